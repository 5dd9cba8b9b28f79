test_that("the programs' reader reads the bundled matrices with their names", {
  m <- read_quarvel_matrix(extdata("InputData.txt"), names = extdata("InputData.names.txt"))
  expect_identical(dim(m), c(13L, 24L))
  expect_identical(rownames(m)[1:2], c("agouti", "armadillo"))
  expect_lte(max(abs(rowSums(m) - 100)), 5e-6)
  expect_identical(rownames(read_quarvel_matrix(extdata("InputData.txt"), names = letters[1:13])), letters[1:13])
})

test_that("the reader's errors are the programs' messages with the file name", {
  dir <- withr::local_tempdir()
  bad <- file.path(dir, "bad.txt")
  cases <- list(
    list("Species\t0\t1\r\n1\t2\r\n1\t2\t3\r\n",
         "\"bad.txt\", line 3: Line 3 holds 3 values; the first data line holds 2."),
    list("1\tNA\n2\t3\n", "\"bad.txt\", line 1, column 2 (\"NA\"): Invalid numeric input."),
    list("1,5\t2\n", "\"bad.txt\", line 1, column 1 (\"1,5\"): Invalid numeric input.")
  )
  withr::with_dir(dir, for (case in cases) {
    writeBin(charToRaw(case[[1]]), bad)
    expect_error(read_quarvel_matrix("bad.txt"), case[[2]], fixed = TRUE)
  })
  expect_error(read_quarvel_matrix(file.path(dir, "missing.txt")), "^Input file \".*missing.txt\": File not found\\.$")
  expect_error(read_quarvel_matrix(extdata("InputData.txt"), names = letters[1:3]), "3 names for the 13 species")
  expect_error(read_quarvel_matrix(extdata("InputData.txt"), names = file.path(dir, "none.txt")),
               "Names file .*File not found")
})

test_that("a matrix read shows as a plain matrix and keeps its exact cells through changes", {
  m <- read_quarvel_matrix(extdata("kerinci_zone4.txt"))
  expect_false(any(grepl("exact|quarvel_matrix", capture.output(print(m)))))
  plain <- m[seq_len(nrow(m)), ]  # subsetting keeps the doubles only
  expect_identical(capture.output(print(m)), capture.output(print(plain)))
  # The pairs' ties depend on the last bits of the cells.
  expect_false(identical(overlap_test(m, n = 200)$pairs, overlap_test(plain, n = 200)$pairs))
  # A changed cell is taken as the double R shows.
  expect_warning(r <- overlap_test(m / 2, n = 50), "rescaled")
  expect_identical(r$randomized, suppressWarnings(overlap_test(plain / 2, n = 50))$randomized)
})

test_that("tables as R writes them read as the same matrix, names from their first column", {
  dir <- withr::local_tempdir()
  m <- read_quarvel_matrix(extdata("kerinci_zone4.txt"), names = extdata("kerinci_zone4.names.txt"))
  plain <- m[seq_len(nrow(m)), ]
  utils::write.csv(plain, file.path(dir, "m.csv"))
  utils::write.table(plain, file.path(dir, "m.tsv"), sep = "\t", quote = FALSE)
  for (file in c("m.csv", "m.tsv")) {
    read <- read_quarvel_matrix(file.path(dir, file))
    expect_identical(rownames(read), rownames(m))
    expect_identical(unclass(read)[seq_len(nrow(m)), ], unclass(m)[seq_len(nrow(m)), ])
  }
  # A header of interval numbers without a leading name is data to the
  # programs' own format: the reader says so.
  utils::write.table(unname(plain), file.path(dir, "h.txt"), sep = "\t", row.names = FALSE,
                     col.names = as.character(0:23), quote = FALSE)
  expect_warning(read_quarvel_matrix(file.path(dir, "h.txt")), "looks like a header of interval numbers")
  writeLines(c("a,b", "1,NA"), file.path(dir, "bad.csv"))
  expect_error(read_quarvel_matrix(file.path(dir, "bad.csv")), "line 2, column 2 (\"NA\"): Invalid numeric input.",
               fixed = TRUE)
})

test_that("tables that cannot be analysed are errors naming what fixes them in R's terms", {
  dir <- withr::local_tempdir()
  k <- utils::read.csv(extdata("kerinci_records.csv"))
  z <- k[k$Zone == 1, c("Sps", "Time")]
  counts <- table(z$Sps, factor(floor(24 * z$Time) %% 24, levels = 0:23))
  percent <- as.data.frame.matrix(100 * prop.table(counts, 1))
  # A pivot of the hours that have records, its header unquoted as Python's csv writes it.
  pivot <- percent[c("clouded", "golden", "tiger"), colSums(counts[c("clouded", "golden", "tiger"), ]) > 0]
  utils::write.csv(cbind(Species = rownames(pivot), pivot), file.path(dir, "pivot.csv"), quote = FALSE,
                   row.names = FALSE)
  utils::write.csv(cbind(percent, Zone = 1), file.path(dir, "zone.csv"))
  utils::write.table(percent, file.path(dir, "write-table.txt"))
  utils::write.csv(z, file.path(dir, "records.csv"), row.names = FALSE)
  cases <- list(
    c("pivot.csv", "\"pivot.csv\", line 1, column 22 (\"21\"): Interval 20 is missing (the header goes from \"19\" to \"21\"); add its column"),
    c("zone.csv", "\"zone.csv\", line 1, column 26 (\"Zone\"): The column is not an interval of the day like the header's others (\"0\" ... \"23\"); leave it out of the table."),
    c("write-table.txt", "\"write-table.txt\", line 2, column 1 (\"\"clouded\"\"): Invalid numeric input; the file looks like a table as R's write.table saves one (names in quotes): read it with format = \"csv\""),
    c("records.csv", "\"records.csv\", line 3, column 1 (\"tiger\"): The name is on line 2 too: this looks like a table of records (one line per record), not a species x time matrix (one line per species, one column per interval); make the matrix from the records with activity_matrix(species, time)")
  )
  withr::with_dir(dir, for (case in cases) expect_error(read_quarvel_matrix(case[[1]]), case[[2]], fixed = TRUE))
  # The fix named runs.
  expect_identical(dim(read_quarvel_matrix(file.path(dir, "write-table.txt"), format = "csv")), c(7L, 24L))

  # Proportions and counts read as they are; the test warns and rescales them.
  utils::write.csv(as.data.frame.matrix(prop.table(counts, 1)), file.path(dir, "proportions.csv"))
  p <- read_quarvel_matrix(file.path(dir, "proportions.csv"))
  expect_warning(r <- overlap_test(p, n = 50), "7 of 7 species do not sum to 100 .*every row was rescaled")
  expect_equal(r$observed, overlap_test(read_quarvel_matrix(file.path(dir, "write-table.txt"), format = "csv"),
                                            n = 50)$observed)
})

test_that("the exact cells are x87's ten bytes on every machine, and padded cells of older objects still read", {
  dir <- withr::local_tempdir()
  writeLines(c("1\t0.1", "100\t0"), file.path(dir, "m.txt"))
  exact <- attr(suppressMessages(read_quarvel_matrix(file.path(dir, "m.txt"))), "exact")
  expect_identical(dim(exact), c(10L, 2L, 2L))
  # Significand little-endian, then sign and exponent (biased by 16383); 0.1
  # rounded to 64 bits, which no double holds.
  bytes <- function(...) as.raw(c(...))
  expect_identical(exact[, 1, 1], bytes(0, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x3f))
  expect_identical(exact[, 1, 2], bytes(0xcd, rep(0xcc, 7), 0xfb, 0x3f))
  expect_identical(exact[, 2, 1], bytes(rep(0, 7), 0xc8, 0x05, 0x40))
  expect_identical(exact[, 2, 2], raw(10))
  # Before the fixed layout a cell was a native long double: 16 bytes on
  # x86-64, the ten above and padding.
  m <- read_quarvel_matrix(extdata("kerinci_zone4.txt"))
  old <- array(as.raw(0xa5), c(16L, dim(m)))
  old[1:10, , ] <- attr(m, "exact")
  padded <- m
  attr(padded, "exact") <- old
  expect_identical(overlap_test(padded, n = 200)$pairs, overlap_test(m, n = 200)$pairs)
})
