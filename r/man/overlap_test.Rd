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
             pairs = TRUE, rescale = TRUE, drop_empty = TRUE, tie_tolerance = 1e-6)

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
\item{tie_tolerance}{the tie rule of every P-value beyond the tallies, as
  \code{quarvel-cli --tie-tolerance}: a value x ties the observed value o when
  |x - o| <= \code{tie_tolerance} * max(|o|, 1e-8), so that values equal in
  exact arithmetic are not split by rounding, nor by a matrix written with 6
  decimals. 0 to 0.1; 0 compares exactly.}
\item{x, object}{a \code{quarvel_test}.}
\item{row.names, optional}{not used.}
\item{...}{for \code{plot}, passed to the plotting of the bars.}
}
\details{
Errors: a cell that is \code{NA}, infinite or not numeric, and fewer than two
species with activity. A negative value gives a warning. A long run can be
interrupted with the interrupt key (checked every 256 randomizations).

Exact tests: under each null model a species' placement is one of 2C mirrored
or unmirrored shifts (C for \code{"rotate"}) with known probabilities (classic:
mirrored with 1/2, shift 0 with 2/(C + 1), each other with 1/(C + 1); uniform:
mirrored with 1/2, each shift 1/C; rotate: each shift 1/C), independently of the
other species. So every pair's null distribution is a short list of values with
probabilities, and the test computes it in full beside the randomizations: the
exact P-values of every pair (the ones to report; the pair table's other
P-values are Monte Carlo estimates), the smallest two-sided P a pair can reach
at all (with 24 intervals often above 0.04, so that no pair can pass Holm's
adjustment over many pairs), and the mean indices' exact null mean and SD; for
two to four species at 24 intervals also the mean indices' exact P-values. The
statistics document of the program (\file{docs/statistics.md}) has the details.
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
  \code{p_equal_or_higher} = (equal + higher) / n (ties by
  \code{tie_tolerance}), the 2.5, 5, 50, 95 and 97.5 \% quantiles (R's
  default interpolation), and the exact test: \code{exact_mean},
  \code{exact_sd}, \code{exact_ses}, and \code{exact_p_less_or_equal},
  \code{exact_p_equal_or_higher}, \code{exact_p_two_sided} and
  \code{exact_p_two_sided_min} (\code{NA} when there are too many placements
  of all species to enumerate).}
\item{pairs}{with \code{pairs = TRUE}, the test of every species pair, as
  \code{quarvel-cli --pairs} writes it: names and row numbers, the pair's
  observed indices, and for each index the tallies, the mean, SD and SES of the
  pair's randomized values, the P-values above, and the two-sided P adjusted
  over all pairs by Holm's method (\code{_holm}) and by Benjamini and Hochberg
  (\code{_bh}), as \code{p.adjust} does: the Monte Carlo estimates; then for
  each index the exact test (\code{pianka_exact_mean}, \dots,
  \code{czekanowski_exact_p_two_sided_bh}): the keys of \code{stats} above and
  the exact two-sided P adjusted by Holm and by Benjamini and Hochberg.}
\item{species, dropped, rescaled}{the species tested, those left out, and
  whether the rows were rescaled.}
\item{n, seed, null, threads, tie_tolerance}{the run's settings.}
\item{facts}{how the run was made: program, matrix size, seed, n, null model,
  threads, start time (ISO 8601, UTC), elapsed seconds, the tie tolerance and
  the number of joint placements enumerated for the mean indices' exact P (0
  when there were too many).}
\item{data_name}{the expression given as \code{m}, for the picture's title.}
\item{summary_lines, stats_lines}{the summary's and the statistics' lines as
  \code{quarvel-cli} (with \code{--stats}) prints them, in the decimal mark of
  \code{getOption("OutDec")}.}
\code{print} shows the summary's lines, \code{summary} the statistics,
\code{plot} both null distributions with the observed value, the 2.5 and 97.5
\% quantiles and a caption with SES, P-values and the exact mean, SD and SES,
and \code{as.data.frame} the pair table.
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
