\name{methods_text}
\alias{methods_text}
\alias{print.quarvel_methods}
\alias{as.character.quarvel_methods}
\title{A methods paragraph of an analysis, with its references}
\description{
The paragraph a paper's methods can take from the results an analysis
returned: the records read and dropped, the independence interval, the time
base (clock or sun time and its anchoring), the bandwidth rule and estimator,
the bootstraps and intervals, the tests with their permutations and
corrections, the null model and its number of randomizations; and the
references of each method used, each once. The same text as
\code{quarvel-cli --methods FILE} writes for the same settings.
}
\usage{
methods_text(...)

\method{print}{quarvel_methods}(x, width = getOption("width"), ...)
}
\arguments{
\item{...}{results of \code{\link{overlap_test}} (of records or of matrices
  made by \code{\link{activity_matrix}}), \code{\link{kernel_overlap}},
  \code{\link{activity_tests}} and \code{activity_level}, or lists of them.
  The records' settings come from the first that carries them.}
\item{x}{a result of \code{methods_text}.}
\item{width}{the width the paragraph and references are wrapped to.}
}
\value{
A character string of class \code{quarvel_methods}: the paragraph, a blank
line, \code{"References"} and one reference a line. \code{print} wraps it;
\code{as.character} gives the plain text.
}
\seealso{\code{citation("quarvel")} for the package itself.}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
ko <- kernel_overlap(k, "Sps", "Time", group = "Zone", bootstrap = 99)
tests <- activity_tests(k, "Sps", "Time", group = "Zone", permutations = 99)
methods_text(ko, tests)
}
