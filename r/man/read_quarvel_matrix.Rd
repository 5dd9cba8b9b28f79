\name{read_quarvel_matrix}
\alias{read_quarvel_matrix}
\title{Read a matrix file of quarvel}
\description{
Reads an activity matrix in the programs' own text format, with the programs'
own reader: the same rules and the same error messages as \code{quarvel} and
\code{quarvel-cli} (values separated by blanks or tabs, an optional header line,
"." as the decimal point whatever the locale).
}
\usage{
read_quarvel_matrix(file, names = NULL)
}
\arguments{
\item{file}{the matrix file.}
\item{names}{optional species names for the rows: a character vector, or the
  name of a file with one name a line (as \code{quarvel-cli --names} reads it).}
}
\value{A numeric matrix, species in rows.}
\examples{
f <- system.file("extdata", "InputData.txt", package = "quarvel")
m <- read_quarvel_matrix(f, names = system.file("extdata", "InputData.names.txt", package = "quarvel"))
dim(m)
rowSums(m)
}
