# Records with dates: sun time against overlap's sunTime and activity's
# transtime (the table tests/data/sun-time/sun_times.csv, made by its
# make_reference.R), independent events on a hand-checked table, and the fixes
# that errors name.

reference_file <- function() {
  here <- normalizePath(file.path(testthat::test_path(), "..", "..", "..", "tests", "data", "sun-time",
                                  "sun_times.csv"), mustWork = FALSE)
  if (!file.exists(here)) testthat::skip("the tree's tests/data/sun-time is not beside the package's tests")
  here
}

test_that("sun times agree with overlap's sunTime and activity's transtime", {
  ref <- read.csv(reference_file(), strip.white = TRUE)
  for (place in unique(ref$place)) {
    r <- ref[ref$place == place, ]
    seconds <- sapply(strsplit(r$clock, ":"), function(x) sum(as.numeric(x) * c(3600, 60, 1)))
    for (anchoring in c("equinoctial", "average")) {
      got <- sun_time(seconds / 86400 * 2 * pi, as.Date(r$date), r$latitude, r$longitude, tz = r$zone[1],
                      anchoring = anchoring, unit = "radians")
      expect_lt(max(abs(got - r[[anchoring]])), 1e-6)
    }
    # A POSIXct on the site's clock gives the same, in radians.
    when <- as.POSIXct(paste(r$date, r$clock), tz = r$zone[1])
    expect_lt(max(abs(sun_time(when, latitude = r$latitude[1], longitude = r$longitude[1]) - r$equinoctial)), 1e-6)
  }
})

test_that("records in polar day or night are NA with a warning", {
  expect_warning(s <- sun_time(c(0.5, 0.5), as.Date(c("2021-06-21", "2021-03-20")), 71.29, -156.79,
                               tz = "America/Anchorage"), "polar day or night")
  expect_true(is.na(s[1]))
  expect_false(is.na(s[2]))
  expect_equal(attr(s, "polar"), c("polar day", NA))
})

test_that("independent events per station, from the last independent record or the last record", {
  records <- data.frame(
    station = c("A", "A", "B", "A", "A", "A", "A", "A"),
    species = c("deer", "deer", "deer", "deer", "boar", "deer", "boar", "deer"),
    when = c("2021-05-01 10:00", "2021-05-01 10:20", "2021-05-01 10:10", "2021-05-01 10:40", "2021-05-01 10:05",
             "2021-05-01 11:05", "2021-05-01 10:05", "2021-05-01 12:00"))
  # A handful of records: the warning about their profiles is not the point here.
  suppressWarnings({
    expect_message(m <- activity_matrix(records$species, records$when, station = records$station, independence = 30),
                   "Independent events: 5 records kept, 3 dropped")
    expect_message(activity_matrix(records$species, records$when, station = records$station, independence = 30,
                                   independence_from = "last"), "4 records kept, 4 dropped")
  })
  expect_error(activity_matrix(records$species, records$when, independence = 30), "'independence' needs 'station'")
  suppressWarnings(expect_message(overlap_test(records, species = "species", time = "when", station = "station",
                                               independence = 30, n = 10), "5 records kept"))
})

test_that("errors name the fix", {
  expect_error(activity_matrix(c("a", "b"), c("06:15", "07:00")), "unit = \"clock\"")
  expect_error(activity_matrix(c("a", "b"), c("28.03.2021 06:15", "29.03.2021 07:00"), datetime_format = "mdy"),
               "datetime_format = \"dmy\" reads it")
  expect_error(activity_matrix(c("a", "b"), c("2021-03-28 06:15", "2021-03-29 07:00"), sun_time = "equinoctial",
                               latitude = 0, longitude = 0), "site_tz")
})
