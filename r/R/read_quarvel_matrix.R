# The programs' own matrix files, read by the programs' own reader.

read_quarvel_matrix <- function(file, names = NULL, format = c("auto", "matrix", "csv", "tsv"),
                                intervals_as_is = FALSE) {
  if (!is.character(file) || length(file) != 1L || is.na(file))
    stop("'file' must be one file name", call. = FALSE)
  format <- match.arg(format)
  stopifnot(is.logical(intervals_as_is), length(intervals_as_is) == 1L, !is.na(intervals_as_is))
  read <- .read_matrix(path.expand(file), format, intervals_as_is)
  for (text in read$warnings) warning(sprintf("\"%s\": %s", file, text), call. = FALSE)
  if (nzchar(read$note)) message(sprintf("\"%s\": %s", file, read$note))
  m <- read$values
  if (length(read$names)) rownames(m) <- read$names
  if (!is.null(names)) {
    # One name for a matrix of several species is the name of a names file.
    species <- if (length(names) == 1L && nrow(m) != 1L) .read_names(path.expand(names)) else as.character(names)
    if (length(species) != nrow(m))
      stop(sprintf("%d names for the %d species of \"%s\"", length(species), nrow(m), file), call. = FALSE)
    rownames(m) <- species
  }
  # The exact values ride along for overlap_test(); printing hides them.
  class(m) <- c("quarvel_matrix", "matrix", "array")
  m
}

print.quarvel_matrix <- function(x, ...) {
  plain <- x
  attr(plain, "exact") <- NULL
  class(plain) <- NULL
  print(plain, ...)
  invisible(x)
}
