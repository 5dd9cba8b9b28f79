kerinci <- function() utils::read.csv(extdata("kerinci_records.csv"))

test_that("kernel_overlap() gives quarvel-cli's table, bootstrap included", {
  cli <- quarvel_cli()
  skip_if(cli == "", "QUARVEL_CLI not set")
  k <- kerinci()
  r <- suppressMessages(kernel_overlap(k, "Sps", "Time", group = "Zone", bootstrap = 200, seed = 5, threads = 2))
  f <- withr::local_tempfile(fileext = ".tsv")
  status <- system2(cli, c("--records", extdata("kerinci_records.csv"), "--species-column", "Sps",
                           "--time-column", "Time", "--group-column", "Zone", "--kernel-overlap", f,
                           "--bootstrap", "200", "--seed", "5", "--quiet"))
  expect_equal(status, 0L)
  t <- utils::read.delim(f, stringsAsFactors = FALSE)
  expect_equal(nrow(r), nrow(t))
  expect_identical(r$group, t$group)
  expect_identical(r$species_a, t$species_a)
  expect_identical(r$estimator, t$estimator)
  for (col in c("n_a", "n_b", "bw_a", "bw_b", "dhat1", "dhat4", "dhat5", "estimate", "boot_n", "boot_mean", "se",
                "bias", "lower", "upper"))
    expect_identical(as.numeric(r[[col]]), as.numeric(t[[col]]), label = col)
})

test_that("kernel_overlap() recommends Dhat4 from 50 records of the smaller sample and takes a named estimator", {
  z2 <- kerinci()
  z2 <- z2[z2$Zone == 2, ]
  r <- suppressMessages(kernel_overlap(z2, "Sps", "Time"))
  expect_s3_class(r, "quarvel_kernel_overlap")
  expect_equal(nrow(r), 21L)
  expect_identical(r$estimator, ifelse(pmin(r$n_a, r$n_b) >= 50, "dhat4", "dhat1"))
  expect_identical(r$estimate, ifelse(r$estimator == "dhat4", r$dhat4, r$dhat1))
  r5 <- suppressMessages(kernel_overlap(z2, "Sps", "Time", estimator = "dhat5"))
  expect_identical(r5$estimate, r5$dhat5)
  expect_message(kernel_overlap(z2, "Sps", "Time"), "boar \\(7\\)")
  expect_output(print(r), "Kernel overlap of 21 pairs")
  expect_output(print(summary(r)), "Kernel overlap")
  # Grid-free values differ from the grid's by little.
  ex <- suppressMessages(kernel_overlap(z2, "Sps", "Time", exact = TRUE))
  expect_lt(max(abs(ex$dhat1 - r$dhat1)), 1e-3)
})

test_that("the bootstrap is the same on 1 and 4 threads", {
  z4 <- kerinci()
  z4 <- z4[z4$Zone == 4, ]
  a <- suppressMessages(kernel_overlap(z4, "Sps", "Time", bootstrap = 100, seed = 9, threads = 1))
  b <- suppressMessages(kernel_overlap(z4, "Sps", "Time", bootstrap = 100, seed = 9, threads = 4))
  expect_identical(as.data.frame(a), as.data.frame(b))
})

test_that("kernel_density() gives each species' curve per hour", {
  z2 <- kerinci()
  z2 <- z2[z2$Zone == 2, ]
  d <- suppressMessages(kernel_density(z2, "Sps", "Time", n = 97))
  expect_s3_class(d, "quarvel_kernel_density")
  expect_named(d, c("species", "time", "density"))
  expect_equal(nrow(d), 7L * 97L)
  tiger <- d[d$species == "tiger", ]
  # Trapezoid over the day: one.
  expect_equal(sum(tiger$density[-1]) * 24 / 96, 1, tolerance = 1e-6)
  g <- suppressMessages(kernel_density(kerinci(), "Sps", "Time", group = "Zone"))
  expect_named(g, c("group", "species", "time", "density"))
  expect_true(is.numeric(g$group))
})

test_that("bad records are named with their fix", {
  owl <- data.frame(sp = rep(c("owl", "bat"), each = 20), t = c(0.5 + 1e-5 * 1:20, 0.03 * 1:20))
  expect_error(kernel_overlap(owl, "sp", "t"), "\"owl\" cannot be estimated: its activity is too concentrated.*give its bandwidth.*with bw =")
  even <- data.frame(sp = rep(c("owl", "bat"), each = 20), t = c(0.03 * 1:20, 0.05 * 1:20))
  expect_error(kernel_overlap(even, "sp", "t"), "\"bat\" cannot be estimated: its activity is too even")
  expect_equal(nrow(kernel_overlap(owl, "sp", "t", bw = c(owl = 300))), 1L)
  bad <- owl
  bad$t[3] <- 1.5
  expect_error(kernel_overlap(bad, "sp", "t"), "row 3")
  bad$t[3] <- NA
  expect_error(kernel_overlap(bad, "sp", "t"), "NA in row 3")
  lone <- rbind(owl, data.frame(sp = "civet", t = 0.2))
  expect_error(kernel_overlap(lone, "sp", "t", min_records = 1, bw = 5), "\"civet\" has 1 record")
  expect_error(kernel_overlap(owl, "sp", "time"), "no column \"time\"")
})
