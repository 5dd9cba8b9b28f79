# R's interrupt key ends a long run within a moment, also on a matrix where one
# randomization alone takes a good part of a second, and while the run is
# still computing the observed indices or filling its tables.
test_that("an interrupt ends a long overlap_test at once", {
  skip_on_os("windows")
  dir <- withr::local_tempdir()
  script <- file.path(dir, "run.R")
  out <- file.path(dir, "out.txt")
  writeLines(c(sprintf(".libPaths(c(%s, .libPaths()))", deparse(dirname(find.package("quarvel")))),
               "m <- matrix(runif(3000 * 24), 3000)",
               "m <- m / rowSums(m) * 100",
               "cat('running\\n')",
               "r <- tryCatch(quarvel::overlap_test(m, n = 1e6, pairs = FALSE, threads = 2),",
               "              interrupt = function(e) 'interrupted')",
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
  Sys.sleep(1)
  tools::pskill(pid, tools::SIGINT)
  sent <- Sys.time()
  expect_true(shows("interrupted", 10))
  expect_lt(as.numeric(difftime(Sys.time(), sent, units = "secs")), 2)
})
