# methods_text(): the settings of the objects given, the records' arguments of
# every function that takes records, and the package's citation.

dated_records <- function() {
  start <- as.POSIXct("2021-03-01 00:00", tz = "Asia/Jakarta")
  d <- data.frame(sp = rep(c("a", "b"), each = 20), st = rep(c("S1", "S2"), each = 20),
                  when = start + c(0:19 * 86400 + 3600 * (1 + 0:19 %% 4) + 60 * (0:19 * 7 %% 60),
                                   0:19 * 86400 + 3600 * (12 + 0:19 %% 5) + 60 * (0:19 * 11 %% 60)))
  # The same animal again, 5 minutes on, three times.
  rbind(d, data.frame(sp = "a", st = "S1", when = d$when[1:3] + 300))
}

test_that("kernel_overlap() and activity_tests() take the records' arguments as activity_matrix() does", {
  d <- dated_records()
  expect_message(ko <- kernel_overlap(d, "sp", "when", station = "st", independence = 30), "3 dropped")
  expect_equal(c(ko$n_a, ko$n_b), c(20, 20))
  expect_message(kd <- kernel_density(d, "sp", "when", station = "st", independence = 30), "3 dropped")
  m <- suppressMessages(activity_matrix(d$sp, d$when, station = d$st, independence = 30))
  expect_equal(unname(attr(m, "records")), c(20, 20))
  # Sun time on every path: the same times reach the kernel and the tests.
  sun <- list(station = "st", independence = 30, sun_time = "equinoctial", tz = "Asia/Jakarta", latitude = -2,
              longitude = 101.5)
  ks <- suppressMessages(do.call(kernel_overlap, c(list(d, "sp", "when"), sun)))
  ts <- suppressMessages(do.call(activity_tests, c(list(d, "sp", "when", permutations = 99), sun)))
  expect_equal(ts$delta, ks$estimate, tolerance = 1e-12)
  expect_false(isTRUE(all.equal(ks$estimate, ko$estimate)))
  expect_error(kernel_overlap(d, "sp", "when", independence = 30), "'independence' needs 'station'")
  expect_error(activity_tests(d, "sp", "when", station = "nope", independence = 30), "no column \"nope\"")
})

test_that("methods_text() reports the settings each object carries and cites each method once", {
  d <- dated_records()
  tests <- suppressMessages(activity_tests(d, "sp", "when", station = "st", independence = 30, permutations = 99,
                                           seed = 4))
  ko <- suppressMessages(kernel_overlap(d, "sp", "when", station = "st", independence = 30, bootstrap = 50))
  text <- methods_text(ko, tests)
  expect_s3_class(text, "quarvel_methods")
  for (part in c("43 camera-trap records", "within 30 minutes of the last independent record",
                 "3 records dropped, 40 kept", "50 smoothed bootstrap replicates", "99 permutations",
                 "seeded by 4", "overlap at most the observed one", "Holm"))
    expect_true(grepl(part, text, fixed = TRUE), label = part)
  refs <- strsplit(as.character(text), "\nReferences\n", fixed = TRUE)[[1L]][2L]
  expect_identical(lengths(regmatches(refs, gregexpr("Ridout, M. S.", refs, fixed = TRUE))), 1L)
  expect_false(grepl("Pianka", refs))
  expect_output(print(text), "References")

  k <- utils::read.csv(extdata("kerinci_records.csv"))
  ot <- suppressMessages(suppressWarnings(overlap_test(k, species = "Sps", time = "Time", group = "Zone", n = 99,
                                                       min_records = 10)))
  null <- methods_text(ot)
  expect_true(grepl("1098 camera-trap records in 4 groups (Zone)", null, fixed = TRUE))
  expect_true(grepl("99 randomizations", null, fixed = TRUE) && grepl("Pianka", null, fixed = TRUE))
  expect_error(methods_text(k), "not an object of class data.frame")
})

test_that("citation() cites the package itself", {
  cit <- citation("quarvel")
  expect_true(any(vapply(cit, function(e) identical(e$bibtype, "Manual") && grepl("quarvel", e$title, ignore.case = TRUE), logical(1))))
})
