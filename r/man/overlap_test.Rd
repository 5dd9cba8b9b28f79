\name{overlap_test}
\alias{overlap_test}
\alias{quarvel_test}
\alias{print.quarvel_test}
\alias{summary.quarvel_test}
\alias{print.summary.quarvel_test}
\alias{plot.quarvel_test}
\alias{as.data.frame.quarvel_test}
\alias{quarvel_tests}
\alias{print.quarvel_tests}
\alias{summary.quarvel_tests}
\alias{print.summary.quarvel_tests}
\alias{plot.quarvel_tests}
\alias{as.data.frame.quarvel_tests}
\alias{[.quarvel_tests}
\title{Null-model test of temporal niche overlap}
\description{
Mean pairwise Pianka and Czekanowski overlap of a species x time activity
matrix, compared with \code{n} randomized matrices in which each species'
profile is mirrored with probability 1/2 and rotated circularly. The run is the
compiled analysis of the programs \code{quarvel} and \code{quarvel-cli}: the
same matrix, \code{n} and \code{seed} give the same values, tallies and
randomized values. A list of matrices (the sites, zones or seasons of a
network), or a table of records with a column of groups, is tested in one
call, each group exactly as it would be alone.
}
\usage{
overlap_test(m, n = 10000, seed = 0, null = "classic", threads = NULL,
             pairs = TRUE, rescale = TRUE, drop_empty = TRUE, tie_tolerance = 1e-6,
             species = NULL, time = NULL, group = NULL, intervals_as_is = FALSE, ...)

\method{print}{quarvel_test}(x, digits = max(3L, getOption("digits") - 3L), ...)
\method{summary}{quarvel_test}(object, ...)
\method{plot}{quarvel_test}(x, which = c("pianka", "czekanowski"), main = NULL,
     xlab = NULL, ylab = "Randomizations", ...)
\method{as.data.frame}{quarvel_test}(x, row.names = NULL, optional = FALSE, what = "pairs", ...)

\method{print}{quarvel_tests}(x, ...)
\method{summary}{quarvel_tests}(object, ...)
\method{plot}{quarvel_tests}(x, which = c("pianka", "czekanowski"), main = NULL,
     xlab = NULL, ylab = "Randomizations", rows = 4, ...)
\method{as.data.frame}{quarvel_tests}(x, row.names = NULL, optional = FALSE,
              what = c("tests", "pairs", "null"), ...)
\method{[}{quarvel_tests}(x, i)
}
\arguments{
\item{digits}{significant digits of the printed table.}
\item{m}{a numeric matrix or data frame, species in rows (row names as species
  names), time intervals in columns, each row in percent of the species'
  activity; or a list of such matrices named by their groups (as
  \code{\link{activity_matrix}} makes with \code{group}); or, with
  \code{species} and \code{time}, a data frame of records.}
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
\item{intervals_as_is}{column names that read as hours or clock times
  (\code{0} ... \code{23}, \code{1} ... \code{24}, R's \code{X0} ..., or
  \code{"00:00"} ...) must cover the day, as \code{quarvel-cli} requires of a
  table's header: a pivot of records that lost the column of an hour no species
  used is refused, naming the hour. A matrix without column names (or a data
  frame named \code{V1}, \code{V2}, ...) whose columns are not 24 gets a message
  saying how many intervals were taken to span the day. \code{TRUE} takes the
  columns as the day's intervals as they are (\code{--intervals-as-is}), without
  either.}
\item{tie_tolerance}{the tie rule of every P-value beyond the tallies, as
  \code{quarvel-cli --tie-tolerance}: a value x ties the observed value o when
  |x - o| <= \code{tie_tolerance} * max(|o|, 1e-8), so that values equal in
  exact arithmetic are not split by rounding, nor by a matrix written with 6
  decimals. 0 to 0.1; 0 compares exactly.}
\item{species, time, group}{the names of the columns of \code{m}, a data
  frame of records, that hold each record's species, time of day and group
  (site, zone, season; \code{NULL} for one matrix of all records):
  \code{overlap_test(records, species = "Sps", time = "Time", group = "Zone")}
  is \code{overlap_test(activity_matrix(records$Sps, records$Time, group =
  records$Zone))}.}
\item{...}{for \code{overlap_test}, with \code{species} and \code{time}, the
  arguments \code{intervals}, \code{unit}, \code{min_records} and
  \code{na.rm} of \code{\link{activity_matrix}}; for \code{plot}, graphical
  parameters of the bars (\code{col}, \code{border}, \code{xlim}, ...).}
\item{x, object}{a \code{quarvel_test}, or for the methods of
  \code{quarvel_tests} the tests of several groups.}
\item{which}{the index or indices to draw, \code{"pianka"},
  \code{"czekanowski"} or both. One index is drawn into the next figure of the
  layout set up by the caller (\code{par(mfrow = c(2, 2))}), both side by
  side on a page of their own.}
\item{main}{the title: with one index the panel's, with both the page's; by
  default it names the group (\code{"Zone 4"}) or the expression given as
  \code{m}.}
\item{xlab, ylab}{the axis labels.}
\item{rows}{the groups on a page (one row each, a panel per index); with one
  index, up to three times as many in a grid.}
\item{what}{the table: \code{"tests"}, one row per group; \code{"pairs"},
  the pair tables of every group; \code{"null"}, every randomized value. A
  single test has its pair table only (\code{"pairs"}).}
\item{i}{the groups to keep.}
\item{row.names, optional}{not used.}
}
\details{
Errors: a cell that is \code{NA}, infinite or not numeric, and fewer than two
species with activity. A negative value gives a warning. A long run can be
interrupted with the interrupt key.

Several groups: each matrix is checked as a lone one is, its messages,
warnings and errors headed by its group (\code{"Zone 3: ..."}), and tested
with the same \code{n}, \code{seed}, null model and tie rule, so that each
group's results are those of \code{overlap_test} on that group alone, to the
last bit (the tests compare them). The groups run side by side, one thread
each while there are at least as many groups as threads (fewer share the
threads out); this gives the same results as separate runs and keeps every
core busy without threads waiting on each other within one small run. Only
\code{threads} and \code{facts} say how the group was run.

The plots size their text to the device: at R's default \code{pdf()} (7 x 7
in) and \code{png()} (480 x 480 px) sizes the caption takes more lines rather
than running into the next panel, and in a small figure of a layout it is
shortened.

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
statistics document installed with the package,
\code{system.file("doc", "statistics.md", package = "quarvel")}, has the
details: every estimator, P-value and tie rule with its formula and reference.
}
\value{
An object of class \code{quarvel_test}, a list with
\item{observed}{the observed mean indices, \code{pianka} and \code{czekanowski}.}
\item{counts}{the tallies: for each index, how many randomizations came out
  \code{less} than, \code{equal} to and \code{higher} than the observed value
  (exact comparisons).}
\item{randomized}{a data frame of both indices of every randomization, in order.}
\item{stats}{for each index: \code{n}, \code{observed}, the counts by the tie
  rule (\code{less}, \code{equal}, \code{higher}, those of the P-values below)
  beside those compared exactly (\code{less_exactly}, \code{equal_exactly},
  \code{higher_exactly}, as \code{counts}), the \code{mean},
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
\item{data_name}{what the picture's title names: the group's label
  (\code{"Zone 4"}), the expression given as \code{m}, or \code{NULL} for
  an element of a loop such as \code{X[[i]]} in \code{lapply}.}
\item{row}{the test's row of the table of groups (see below).}
\item{summary_lines, stats_lines}{the summary's and the statistics' lines as
  \code{quarvel-cli} (with \code{--stats}) prints them, in the decimal mark of
  \code{getOption("OutDec")}.}
\code{print} shows a compact table (for each index the observed value, the
null mean and SD, the SES, the 2.5 and 97.5 \% quantiles, the two-sided P and,
where it exists, the exact P; the run's shape, null model, N and seed; the
exact counts beside those of the tie rule), \code{summary} every statistic of
both indices side by side with how the run was made,
\code{plot} both null distributions with the observed value, the 2.5 and 97.5
\% quantiles and a caption with SES, P-values and the exact mean, SD and SES,
and \code{as.data.frame} the pair table.

For a list of matrices or grouped records, an object of class
\code{quarvel_tests}: a list of each group's \code{quarvel_test}, named by the
groups (\code{r[["4"]]} is zone 4's test, \code{r[2:3]} two groups'
tests). \code{print} shows one line per group (species, observed indices, SES
and two-sided P), \code{summary} each group's statistics, \code{plot} every
group's null distributions (a row per group, a panel per index), and
\code{as.data.frame} the tidy tables: \code{what = "tests"}, one row per
group with \code{group}, \code{species}, \code{intervals}, \code{n},
\code{null}, the observed \code{pianka} and \code{czekanowski}, and for each
index the counts (by the tie rule, then compared exactly), the \code{stats} above and the exact test
(\code{pianka_less}, \dots, \code{czekanowski_exact_p_two_sided_min}), the
columns of \code{quarvel-cli --table}; \code{what = "pairs"}, every group's
pair table under a column \code{group}; \code{what = "null"}, one row per
randomized value (\code{group}, \code{index}, \code{value}) for
\pkg{ggplot2} and the like.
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
plot(r, which = "pianka", main = "Kerinci, zone 4")

# Every zone of the records in one call.
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
zones <- overlap_test(k, species = "Sps", time = "Time", group = "Zone", min_records = 20,
                      n = 500, seed = 1, threads = 2)
zones
as.data.frame(zones)[, c("group", "species", "pianka", "pianka_ses", "pianka_p_two_sided")]
head(as.data.frame(zones, what = "pairs"))
plot(zones)
}
