extdata <- function(name) system.file("extdata", name, package = "quarvel")

kerinci_zone4 <- function() {
  k <- utils::read.csv(extdata("kerinci_records.csv"))
  z4 <- k[k$Zone == 4, ]
  suppressMessages(activity_matrix(z4$Sps, z4$Time, min_records = 20))
}

# The matrix as an input file of the programs, each value as the exact decimal
# of its double, so that they read the very numbers R holds.
write_exact <- function(m, file) {
  lines <- apply(m, 1, function(row) paste(sprintf("%.780g", row), collapse = "\t"))
  writeLines(c(paste(c("Species", seq_len(ncol(m)) - 1), collapse = "\t"), lines), file)
}

# quarvel-cli as scripts/test.sh builds it (QUARVEL_CLI), or "" when absent.
quarvel_cli <- function() {
  cli <- Sys.getenv("QUARVEL_CLI")
  if (nzchar(cli) && file.exists(cli)) normalizePath(cli) else ""
}
