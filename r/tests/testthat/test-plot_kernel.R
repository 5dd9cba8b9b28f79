# The pictures of kernel-density curves, drawn from tables of the shape
# kernel_overlap() and kernel_density() return, built here by hand.

vm_hours <- function(hours, peak, kappa) {
  exp(kappa * (cos((hours - peak) * pi / 12) - 1)) / (2 * pi * besselI(kappa, 0, TRUE)) * (2 * pi / 24)
}

kernel_fixture <- function() {
  hours <- seq(0, 24, length.out = 129)
  peaks <- c(tiger = 8, tapir = 22, muntjac = 11)
  kappas <- c(tiger = 1.5, tapir = 2.5, muntjac = 3)
  dens <- do.call(rbind, lapply(names(peaks), function(s) {
    f <- vm_hours(hours, peaks[[s]], kappas[[s]])
    data.frame(group = "4", species = s, time = hours, density = f, lower = 0.8 * f, upper = 1.2 * f)
  }))
  class(dens) <- c("quarvel_kernel_density", "data.frame")
  set.seed(1)
  rec <- do.call(rbind, lapply(names(peaks), function(s)
    data.frame(group = "4", species = s, time = (peaks[[s]] + 12 / pi * stats::rnorm(40, 0, 1 / sqrt(kappas[[s]]))) %% 24)))
  pairs <- t(utils::combn(names(peaks), 2))
  ov <- data.frame(group = "4", species_a = pairs[, 1], species_b = pairs[, 2], n_a = 40L, n_b = 40L,
                   bw_a = c(6, 6, 9), bw_b = c(9, 12, 12), dhat1 = c(0.41, 0.62, 0.35), dhat4 = c(0.43, 0.6, 0.33),
                   dhat5 = c(0.4, 0.6, 0.3), estimator = "dhat1", estimate = c(0.41, 0.62, 0.35),
                   boot_n = 1000L, boot_mean = c(0.4, 0.6, 0.34), se = 0.05, bias = -0.01,
                   lower = c(0.31, 0.52, 0.25), upper = c(0.5, 0.72, 0.45))
  class(ov) <- c("quarvel_kernel_overlap", "data.frame")
  list(overlap = ov, density = dens, records = rec)
}

test_that("a pair draws both curves with their overlap and returns them invisibly", {
  k <- kernel_fixture()
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({ dev.off(); unlink(tmp) })
  drawn <- expect_invisible(plot(k$overlap, which = c("tiger", "tapir"), densities = k$density, records = k$records))
  expect_equal(names(drawn), c("time", "density_a", "density_b", "overlap"))
  expect_equal(range(drawn$time), c(0, 24))
  expect_equal(drawn$overlap, pmin(drawn$density_a, drawn$density_b))
  # The shaded area is the overlap of the two curves, integrated apart.
  shaded <- sum(diff(drawn$time) * (head(drawn$overlap, -1) + tail(drawn$overlap, -1)) / 2)
  exact <- integrate(function(h) pmin(vm_hours(h, 8, 1.5), vm_hours(h, 22, 2.5)), 0, 24, subdivisions = 500)$value
  expect_equal(shaded, exact, tolerance = 1e-3)
  # The same pair by its row, and the curves computed from the records at the table's bandwidths.
  from_records <- plot(k$overlap, which = 2, records = k$records, col = c("black", "red", "blue"), lwd = 1,
                       main = "Tiger and tapir", legend = "topleft", ylim = c(0, 0.2))
  expect_equal(nrow(from_records), 257)
  expect_true(all(from_records$density_a >= 0))
  # Par is as it was.
  expect_equal(par("mfrow"), c(1L, 1L))
})

test_that("a group's pairs go into a grid of their own, or into the user's layout", {
  k <- kernel_fixture()
  png(tmp <- tempfile(fileext = ".png"), width = 700, height = 700)
  on.exit({ dev.off(); unlink(tmp) })
  before <- par(no.readonly = TRUE)
  drawn <- expect_invisible(plot(k$overlap, densities = k$density, records = k$records))
  expect_equal(names(drawn), c("tiger - tapir", "tiger - muntjac", "tapir - muntjac"))
  expect_equal(par(no.readonly = TRUE)[c("mfrow", "mar", "oma", "cex")], before[c("mfrow", "mar", "oma", "cex")])
  # A layout of the user's is filled, not replaced.
  par(mfrow = c(2, 2))
  plot(k$overlap, densities = k$density)
  expect_equal(par("mfrow"), c(2L, 2L))
  par(mfrow = c(1, 1))
})

test_that("the curves of a group go into one panel with their bands", {
  k <- kernel_fixture()
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({ dev.off(); unlink(tmp) })
  drawn <- expect_invisible(plot(k$density, col = c("red", "blue", "green"), main = "Zone 4", xlab = "Hour"))
  expect_equal(nrow(drawn), nrow(k$density))
  expect_silent(plot(k$density, bands = FALSE, species = c("tiger", "tapir"), legend = FALSE))
  expect_error(plot(k$density, species = "leopard"), "no curve of \"leopard\"")
})

test_that("what cannot be drawn is named", {
  k <- kernel_fixture()
  two <- rbind(k$overlap, transform(k$overlap, group = "5"))
  class(two) <- class(k$overlap)
  pdf(NULL)
  on.exit(dev.off())
  for (case in list(
    list(function() plot(two, densities = k$density), "holds 2 groups \\(4, 5\\); name one with group ="),
    list(function() plot(k$overlap, which = 1), "give densities = \\(from kernel_density\\(\\)\\) or records ="),
    list(function() plot(k$overlap, which = c("tiger", "leopard"), densities = k$density),
         "no pair of \"tiger\" and \"leopard\""),
    list(function() plot(k$overlap, group = "9", densities = k$density), "no group \"9\" in x"),
    list(function() plot(k$overlap, records = k$records[, c("species", "group")]), "columns species and time")))
    expect_error(case[[1]](), case[[2]])
})
