# R's interrupt key ends a long run within a moment, also on a matrix where one
# randomization alone takes a good part of a second, and while the run is
# still computing the observed indices or filling its tables.

# Runs the lines of code in a separate R, printing 'running' before the last (the call), sends
# SIGINT `after` seconds later and returns the seconds until the run said
# 'interrupted'.
interrupt_after <- function(code, after) {
  dir <- withr::local_tempdir()
  script <- file.path(dir, "run.R")
  out <- file.path(dir, "out.txt")
  writeLines(c(sprintf(".libPaths(c(%s, .libPaths()))", deparse(dirname(find.package("quarvel")))),
               code[-length(code)],
               "cat('running\\n')",
               sprintf("r <- tryCatch(%s, interrupt = function(e) 'interrupted')", code[length(code)]),
               "cat(r, '\\n')"), script)
  command <- sprintf("'%s' '%s' >'%s' 2>&1 & echo $!", file.path(R.home("bin"), "Rscript"), script, out)
  pid <- as.integer(system2("sh", c("-c", shQuote(command)), stdout = TRUE))
  on.exit(tools::pskill(pid, tools::SIGKILL), add = TRUE)
  shows <- function(text, seconds) {
    until <- Sys.time() + seconds
    while (Sys.time() < until) {
      if (any(grepl(text, readLines(out, warn = FALSE)))) return(TRUE)
      Sys.sleep(0.02)
    }
    FALSE
  }
  expect_true(shows("running", 60))
  Sys.sleep(after)
  tools::pskill(pid, tools::SIGINT)
  sent <- Sys.time()
  expect_true(shows("interrupted", 10))
  as.numeric(difftime(Sys.time(), sent, units = "secs"))
}

test_that("an interrupt ends a long overlap_test at once", {
  skip_on_os("windows")
  seconds <- interrupt_after(c("m <- matrix(runif(3000 * 24), 3000)",
                               "m <- m / rowSums(m) * 100",
                               "quarvel::overlap_test(m, n = 1e6, pairs = FALSE, threads = 2)"), 1)
  expect_lt(seconds, 2)
})

# The exact tests of 8 species at 100 000 intervals take minutes after the one
# randomization: the interrupt ends them too.
test_that("an interrupt ends the exact tests at once", {
  skip_on_os("windows")
  seconds <- interrupt_after(c("m <- matrix(runif(8 * 1e5), 8)",
                               "m <- m / rowSums(m) * 100",
                               "quarvel::overlap_test(m, n = 1, pairs = FALSE, threads = 2)"), 3)
  expect_lt(seconds, 2)
})
