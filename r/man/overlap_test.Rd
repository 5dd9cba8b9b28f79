\name{overlap_test}
\alias{overlap_test}
\alias{quarvel_test}
\alias{print.quarvel_test}
\alias{summary.quarvel_test}
\alias{print.summary.quarvel_test}
\alias{plot.quarvel_test}
\alias{as.data.frame.quarvel_test}
\title{Null-model test of temporal niche overlap}
\description{
Mean pairwise Pianka and Czekanowski overlap of a species x time activity
matrix, compared with \code{n} randomized matrices in which each species'
profile is mirrored with probability 1/2 and rotated circularly. The run is the
compiled analysis of the programs \code{quarvel} and \code{quarvel-cli}: the
same matrix, \code{n} and \code{seed} give the same values, tallies and
randomized values.
}
\usage{
overlap_test(m, n = 10000, seed = 0, null = "classic", threads = NULL,
             pairs = TRUE, rescale = TRUE, drop_empty = TRUE)

\method{print}{quarvel_test}(x, ...)
\method{summary}{quarvel_test}(object, ...)
\method{plot}{quarvel_test}(x, ...)
\method{as.data.frame}{quarvel_test}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{m}{a numeric matrix or data frame, species in rows (row names as species
  names), time intervals in columns, each row in percent of the species'
  activity.}
\item{n}{the number of randomizations, a whole number (\code{1e5} is fine).}
\item{seed}{the seed of the random generator before the first draw, 0 to
  4294967295; 0 repeats the first run of a freshly started window.}
\item{null}{the null model, as \code{quarvel-cli --null}: \code{"classic"}
  (the window's): each row mirrored with probability 1/2 (carried over from one
  randomization to the next), then rotated by a shift drawn from 0 to C, C being
  the number of intervals, a shift of C counting as 0; \code{"uniform"}: the
  same mirroring, the shift drawn from 0 to C - 1; \code{"rotate"}: the shift
  drawn from 0 to C - 1, never mirrored.}
\item{threads}{threads computing the randomizations; \code{NULL} takes
  \code{getOption("quarvel.threads")}, or all cores when that is not set. The
  results do not depend on it.}
\item{pairs}{whether to test every pair of species as well.}
\item{rescale}{rows that do not sum to 100 (within 1, as in
  \code{quarvel-cli}) give a warning; with \code{TRUE} every row is then scaled
  to sum to 100 (in 80-bit arithmetic, as \code{quarvel-cli --rescale}) before
  the test.}
\item{drop_empty}{species without activity (rows of zeros) are left out with
  a message naming them; with \code{FALSE} they are an error.}
\item{x, object}{a \code{quarvel_test}.}
\item{row.names, optional}{not used.}
\item{...}{for \code{plot}, passed to the plotting of the bars.}
}
\details{
Errors: a cell that is \code{NA}, infinite or not numeric, and fewer than two
species with activity. A negative value gives a warning. A long run can be
interrupted with the interrupt key (checked every 256 randomizations).
}
\value{
An object of class \code{quarvel_test}, a list with
\item{observed}{the observed mean indices, \code{pianka} and \code{czekanowski}.}
\item{counts}{the tallies: for each index, how many randomizations came out
  \code{less} than, \code{equal} to and \code{higher} than the observed value
  (exact comparisons).}
\item{randomized}{a data frame of both indices of every randomization, in order.}
\item{stats}{for each index: \code{n}, \code{observed}, the \code{mean},
  \code{sd} (divisor n - 1) and standardized effect size \code{ses} of the
  randomizations (\code{NA} when there is none), the P-values
  \code{p_lower} = (less + equal + 1) / (n + 1), \code{p_upper} = (equal +
  higher + 1) / (n + 1) and \code{p_two_sided} = min(1, 2 min(p_lower,
  p_upper)), the fractions \code{p_less_or_equal} = (less + equal) / n and
  \code{p_equal_or_higher} = (equal + higher) / n, and the 2.5, 5, 50, 95 and
  97.5 \% quantiles (R's default interpolation).}
\item{pairs}{with \code{pairs = TRUE}, the test of every species pair, as
  \code{quarvel-cli --pairs} writes it: names and row numbers, the pair's
  observed indices, and for each index the tallies, the mean, SD and SES of the
  pair's randomized values, the P-values above, and the two-sided P adjusted
  over all pairs by Holm's method (\code{_holm}) and by Benjamini and Hochberg
  (\code{_bh}), as \code{p.adjust} does.}
\item{species, dropped, rescaled}{the species tested, those left out, and
  whether the rows were rescaled.}
\item{n, seed, null, threads}{the run's settings.}
\item{facts}{how the run was made: program, matrix size, seed, n, null model,
  threads, start time (ISO 8601, UTC) and elapsed seconds.}
\item{data_name}{the expression given as \code{m}, for the picture's title.}
\item{summary_lines, stats_lines}{the summary's and the statistics' lines as
  \code{quarvel-cli} (with \code{--stats}) prints them, in the decimal mark of
  \code{getOption("OutDec")}.}
\code{print} shows the summary's lines, \code{summary} the statistics,
\code{plot} both null distributions with the observed value, the 2.5 and 97.5
\% quantiles and a caption with SES and P-values, and \code{as.data.frame} the
pair table.
}
\seealso{\code{\link{activity_matrix}}, \code{\link{read_quarvel_matrix}}}
\examples{
m <- read_quarvel_matrix(system.file("extdata", "kerinci_zone4.txt", package = "quarvel"),
                         names = system.file("extdata", "kerinci_zone4.names.txt", package = "quarvel"))
r <- overlap_test(m, n = 1000, seed = 1, threads = 2)
overlap_test(m, n = 1000, null = "rotate", pairs = FALSE, threads = 2)$stats
r
summary(r)
head(as.data.frame(r))
plot(r)
}
