\name{read_quarvel_matrix}
\alias{read_quarvel_matrix}
\alias{print.quarvel_matrix}
\title{Read a matrix file of quarvel}
\description{
Reads an activity matrix as \code{quarvel-cli} reads it, with its own reader:
the same rules, warnings and error messages (with the file, line, column and
text). The programs' own text format (values separated by blanks or tabs, an
optional header line, "." as the decimal point whatever the locale) or a
delimited table as R, spreadsheets and Python write it (\code{.csv} with "," or
";" and a decimal comma, \code{.tsv}), with an optional header row and an
optional first column of species names.
}
\usage{
read_quarvel_matrix(file, names = NULL, format = c("auto", "matrix", "csv", "tsv"),
                    intervals_as_is = FALSE)
}
\arguments{
\item{file}{the matrix file.}
\item{names}{optional species names for the rows: a character vector, or the
  name of a file with one name a line (as \code{quarvel-cli --names} reads it).
  By default the names of the table's first column, if it has one.}
\item{format}{\code{"auto"}: a table for names ending in \code{.csv} or
  \code{.tsv}, else the programs' own format.}
\item{intervals_as_is}{\code{TRUE} takes a table's columns as the day's
  intervals as they are, also when its header's hours do not cover the day
  (\code{quarvel-cli --intervals-as-is}).}
}
\details{
A table that cannot be analysed as it stands is an error that says where and
what fixes it, as in \code{quarvel-cli}: a header whose interval labels (whole
numbers, clock times such as \code{"0:00"} or \code{"00:00"}, or R's
\code{X0}, \code{X00.00}) skip or repeat an interval, or a column whose label is
not an interval (\code{Zone}); a name on several lines (a table of records:
make the matrix with \code{\link{activity_matrix}}); a name in quotes in the
programs' own format (a \code{write.table} file: \code{format = "csv"}). A
table without a header is not checked for its intervals; when its columns are
not 24, a message says how many intervals were taken to span the day (as
\code{quarvel-cli} notes on standard error). Rows that do not sum
to 100 are read as they are; \code{\link{overlap_test}} warns of them and
rescales them.
}
\value{A numeric matrix, species in rows, of class \code{quarvel_matrix}: it
also holds the cells as read, in 80-bit precision (the attribute
\code{"exact"}: ten bytes a cell, the x87 format little-endian, the same on
every machine, so that a matrix saved with \code{saveRDS} gives the same
results on another), which \code{\link{overlap_test}} uses, so that a matrix read here gives exactly the
results of \code{quarvel-cli} for the file. A cell changed in R is taken as the
double it holds; subsetting gives a plain matrix.}
\examples{
f <- system.file("extdata", "InputData.txt", package = "quarvel")
m <- read_quarvel_matrix(f, names = system.file("extdata", "InputData.names.txt", package = "quarvel"))
dim(m)
rowSums(m)
csv <- tempfile(fileext = ".csv")
write.csv(m[seq_len(nrow(m)), ], csv)
identical(rownames(read_quarvel_matrix(csv)), rownames(m))
}
