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

# Columns nothing labels, other than 24: a message says how the day was divided,
# once, by whichever reader met the matrix first.
test_that("a matrix without labels and not of 24 columns says how its columns span the day", {
  m <- matrix(c(60, 40, 0, 10, 30, 60), 2, byrow = TRUE)
  expect_message(overlap_test(m, n = 10),
                 "'m' has no column names: its 3 columns are taken as 3 intervals spanning the day, 8 hours each",
                 fixed = TRUE)
  quarters <- matrix(rep(100 / 96, 2 * 96), 2) + c(0.5, 0) * rep(c(1, -1), each = 2)
  expect_message(overlap_test(quarters, n = 10), "96 intervals spanning the day, 15 minutes each", fixed = TRUE)
  expect_message(overlap_test(m, n = 10, intervals_as_is = TRUE), NA)
  expect_message(overlap_test(kerinci_zone4(), n = 10), NA)
  expect_message(overlap_test(unname(unclass(kerinci_zone4())), n = 10), NA)
  labelled <- m
  colnames(labelled) <- c("dawn", "day", "night")
  expect_message(overlap_test(labelled, n = 10), NA)
  dir <- withr::local_tempdir()
  file <- file.path(dir, "three.csv")
  utils::write.table(m, file, sep = ",", row.names = FALSE, col.names = FALSE)
  expect_message(overlap_test(utils::read.csv(file, header = FALSE), n = 10), "its 3 columns are taken as 3")
  expect_message(read <- read_quarvel_matrix(file), sprintf("\"%s\": no header labels the 3 columns", file),
                 fixed = TRUE)
  expect_message(overlap_test(read, n = 10), NA)
})
