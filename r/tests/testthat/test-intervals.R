# A pivot of records loses the column of an hour no species used; read back,
# its columns must still make a day, or the run rotates over a shorter one.
test_that("a pivot that lost an hour is refused with its fix, and runs on the day once fixed", {
  m <- kerinci_zone4()
  dir <- withr::local_tempdir()
  for (hour in c(0, 23, 20)) {
    lost <- m[, colnames(m) != as.character(hour)]
    file <- file.path(dir, sprintf("missing%d.csv", hour))
    utils::write.csv(unclass(lost), file)
    fix <- "intervals_as_is = TRUE"
    expect_error(read_quarvel_matrix(file), fix, fixed = TRUE)
    expect_error(overlap_test(utils::read.csv(file, row.names = 1), n = 10),
                 sprintf("^'m': .*[Ii]nterval X?%s.* is missing.*%s", hour, fix))
    expect_identical(suppressWarnings(overlap_test(utils::read.csv(file, row.names = 1), n = 10,
                                                   intervals_as_is = TRUE))$facts$intervals,
                     23L)
  }
  # The column put back: the same test as the matrix itself, from either reader.
  fixed <- file.path(dir, "fixed.csv")
  utils::write.csv(unclass(m), fixed)
  whole <- overlap_test(m, n = 500, seed = 2)
  for (again in list(utils::read.csv(fixed, row.names = 1), read_quarvel_matrix(fixed))) {
    r <- overlap_test(again, n = 500, seed = 2)
    expect_identical(r$facts$intervals, 24L)
    expect_equal(r$observed, whole$observed, tolerance = 1e-12)
  }
})
