test_that("the Kerinci records of zone 4 give the bundled matrix to its 6 decimals", {
  expect_message(m <- {
    k <- utils::read.csv(extdata("kerinci_records.csv"))
    z4 <- k[k$Zone == 4, ]
    activity_matrix(z4$Sps, z4$Time, min_records = 20)
  }, "Left out \\(fewer than 20 records\\): boar \\(15\\), sambar \\(5\\)")
  bundled <- read_quarvel_matrix(extdata("kerinci_zone4.txt"), names = extdata("kerinci_zone4.names.txt"))
  expect_identical(rownames(m), rownames(bundled))
  expect_identical(colnames(m), as.character(0:23))
  expect_lte(max(abs(unname(m) - unname(bundled))), 5e-7)
  expect_equal(unname(attr(m, "records")), c(32, 26, 66, 29, 65, 51))
  expect_equal(unname(rowSums(m)), rep(100, 6))
})

# Three records a species: the message about few records is not the point here.
test_that("every unit puts the same records in the same intervals", {suppressWarnings(suppressMessages({
  hours <- c(0, 0.5, 5.999, 6, 12, 23.99, 24)
  species <- c("b", "a", "b", "a", "B", "a", "b")
  expected <- activity_matrix(species, hours / 24, intervals = 4)
  expect_identical(rownames(expected), c("B", "a", "b"))  # C-locale order
  expect_identical(unname(expected["b", ]), c(100, 0, 0, 0))
  expect_identical(unname(expected["a", ]), 100 * c(1, 1, 0, 1) / 3)
  expect_identical(activity_matrix(species, hours, 4, unit = "hours"), expected)
  expect_identical(activity_matrix(species, hours / 24 * 2 * pi, 4, unit = "radians"), expected)
  clock <- c("00:00", "0:30", "05:59:24", "06:00:00", "12:00", "23:59:24", "24:00")
  expect_identical(activity_matrix(species, clock, 4, unit = "clock"), expected)
  posix <- as.POSIXct(paste("2020-03-01", c("00:00:00", "00:30:00", "05:59:24", "06:00:00", "12:00:00",
                                            "23:59:24", "00:00:00")), tz = "UTC")
  # Read as dated records, which methods_text() reports as such.
  from_posix <- activity_matrix(species, posix, 4, unit = "clock")
  expect_identical(attr(from_posix, "records_facts")$read, 7L)
  attr(from_posix, "records_facts") <- attr(expected, "records_facts")
  expect_identical(from_posix, expected)
  # A whole hour is exact in any unit: 7 h is interval 7, not 6.
  expect_identical(unname(which(activity_matrix("x", 7, unit = "hours")[1, ] > 0)), 8L)
}))})

test_that("bad records are errors naming the first of them", {
  expect_error(activity_matrix(c("a", "b"), c(0.5, 1.2)), "record 2 \\(1.2\\) is not a time of day in \\[0, 1\\]")
  expect_error(activity_matrix(c("a", "b"), c(0.5, NA)), "record 2")
  expect_error(activity_matrix(c("a", "b"), c("12:00", "12:60"), unit = "clock"), "record 2 \\(12:60\\)")
  expect_error(activity_matrix(c("a", "b"), c("12:00", "24:01"), unit = "clock"), "record 2")
  expect_error(activity_matrix(c("a", NA), c(0.1, 0.2)), "'species' is NA in record 2")
  expect_error(activity_matrix("a", c(0.1, 0.2)), "1 records, 'time' 2")
  expect_error(activity_matrix("a", 0.1, intervals = 0), "'intervals' must be")
})

test_that("records that are not what they seem say so, with the argument that fixes them", {
  k <- utils::read.csv(extdata("kerinci_records.csv"))
  z <- k[k$Zone == 1, ]
  expect_error(activity_matrix(z$Sps, 24 * z$Time),
               "'time' of record 1 \\(4.2\\) is not a time of day in \\[0, 1\\]; did you mean unit = \"hours\"\\?")
  expect_error(activity_matrix(z$Sps, c(25, 24 * z$Time[-1])), "in \\[0, 1\\]$")  # not hours either

  na <- z$Time
  na[c(5, 40)] <- NA
  expect_error(activity_matrix(z$Sps, na), "'time' of record 5 is NA \\(2 records without a time\\); na.rm = TRUE")
  messages <- testthat::capture_messages(suppressWarnings(m <- activity_matrix(z$Sps, na, na.rm = TRUE)))
  expect_match(messages[1], "^Left out 2 records without a time \\(na.rm = TRUE\\)")
  expect_identical(sum(attr(m, "records")), nrow(z) - 2)

  # Zone 1 has one sambar: kept, and named.
  expect_warning(m <- activity_matrix(z$Sps, z$Time),
                 "Fewer than 10 records: sambar \\(1\\); a profile of n records fills at most n of the 24 intervals")
  expect_true("sambar" %in% rownames(m))
  expect_identical(testthat::capture_messages(activity_matrix(z$Sps, z$Time, min_records = 10)),
                   "Left out (fewer than 10 records): sambar (1)\n")
})
