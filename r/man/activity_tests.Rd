\name{activity_tests}
\alias{activity_tests}
\alias{quarvel_activity_tests}
\alias{print.quarvel_activity_tests}
\alias{summary.quarvel_activity_tests}
\alias{print.summary.quarvel_activity_tests}
\title{Tests of difference between the activity times of every pair of species}
\description{
For every pair of species of every group of a table of camera-trap records:
Watson's two-sample U² and the Mardia-Watson-Wheeler uniform-scores test W,
each with a permutation P-value and its asymptotic one; the Wald test of two
activity levels when levels with standard errors are given; and Holm and
Benjamini-Hochberg adjusted P-values of each test over the pairs of a group.
The same call as \code{quarvel-cli --difference-tests}, with the same table.
}
\usage{
activity_tests(x, species, time, group = NULL,
               unit = c("dayfraction", "hours", "radians", "clock"), min_records = 10,
               permutations = 9999, seed = 0, threads = NULL, levels = NULL,
               date = NULL, station = NULL, independence = NULL,
               independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
               datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL)

\method{print}{quarvel_activity_tests}(x, digits = 4, row.names = FALSE, ...)
\method{summary}{quarvel_activity_tests}(object, alpha = 0.05, ...)
}
\arguments{
\item{x}{a data frame of records, one per row.}
\item{species, time, group}{the names of the columns of \code{x} that hold
  each record's species, time of day and (optionally) group (site, zone,
  season), or vectors with one value per record. Groups come in the order of
  \code{\link{activity_matrix}}.}
\item{unit}{the unit of \code{time}, as in \code{\link{activity_matrix}}.}
\item{min_records}{species with fewer records in a group are left out, with a
  message; at least 2.}
\item{permutations}{the number B of random relabellings of each pair's records
  for the permutation P-values; 0 gives the asymptotic P-values only.}
\item{seed}{a whole number from 0 to 2^53: the same seed gives the same
  P-values on any number of threads.}
\item{threads}{threads sharing the pairs' permutations; \code{NULL} takes
  \code{getOption("quarvel.threads", 0)}, 0 every core.}
\item{levels}{\code{NULL}, or a data frame with columns \code{species},
  \code{level} and \code{se} (and \code{group} when the records have groups):
  activity levels with their standard errors, for the Wald test.}
\item{date, station, independence, independence_from, tz, site_tz, datetime_format, sun_time, latitude, longitude}{the
  records' dates, stations, independent events and sun time, as for
  \code{\link{activity_matrix}}: \code{date}, \code{station}, \code{latitude}
  and \code{longitude} name columns of \code{x} (or give one value per
  record); \code{time} may be a POSIXct column or date-time text. Dropped
  records are reported in messages, and the settings kept for
  \code{\link{methods_text}}.}
\item{object}{a result of \code{activity_tests}.}
\item{digits, row.names}{the printed numbers' significant digits, and whether to print row names.}
\item{alpha}{the level at which \code{summary} counts P-values.}
\item{...}{passed to \code{print.data.frame}.}
}
\details{
Each time becomes an angle (2 pi x its part of the day). For a pair of species
A (first in C-locale order of the names) and B:

\code{watson_u2} is Watson's U² as \code{circular::watson.two.test} computes
it (equal to it to 1e-12): the pooled times sorted, A's records before B's
within a run of equal times. \code{watson_p} is the permutation P-value
(b + 1) / (B + 1), b the relabellings with a U² at least the observed one,
and \code{watson_p_asymptotic} the tail of U²'s limiting distribution,
2 sum_k (-1)^(k-1) exp(-2 k² pi² u).

\code{mww_w} is the Mardia-Watson-Wheeler W with uniform scores 2 pi r / N;
tied times share the mean cosine and sine of their ranks' scores, so W is
one number (\code{circular::watson.wheeler.test} breaks ties at random;
without ties both agree). \code{mww_p} is its permutation P-value,
\code{mww_p_asymptotic} the chi-square tail with 2 degrees of freedom.

\code{delta} is the pair's kernel overlap as \code{\link{kernel_overlap}}
estimates it (the plug-in bandwidths, Dhat4 when the smaller sample has at
least 50 records, else Dhat1), and \code{delta_p} its randomization test: the
same relabellings of the pair's records, both bandwidths estimated again from
each relabelled pair, b counting the relabellings with an overlap at most the
observed one (little overlap is the evidence of a difference), P = (b + 1) /
(B + 1); relabellings whose bandwidth cannot be estimated are left out of b
and B. \code{wald_p} is the Wald test of the two species'
activity levels, (a - b)² / (se_a² + se_b²) against chi-square with 1 degree
of freedom, as \code{activity::compareAct}; \code{NA} without \code{levels}.

Each relabelling draws A's records from the pair's pooled records at random,
from a generator seeded by \code{seed}, the pair's group and species names and
the relabelling's number: the P-values do not depend on the number of threads
or on the other species of the table. A permutation statistic within a
relative 1e-6 of the observed one counts as reaching it.

The columns ending \code{_holm} and \code{_bh} adjust each P-value column
over the pairs of a group that have one, as \code{p.adjust(p, "holm")} and
\code{p.adjust(p, "BH")}. docs/statistics.md gives the formulas and
references.
}
\value{
A data frame of class \code{c("quarvel_activity_tests", "data.frame")}, one
row per pair, with the columns \code{group} (when given), \code{species_a},
\code{species_b}, \code{n_a}, \code{n_b}, \code{watson_u2}, \code{watson_p},
\code{watson_p_asymptotic}, \code{mww_w}, \code{mww_p},
\code{mww_p_asymptotic}, \code{delta}, \code{delta_p}, \code{wald_p}, and
\code{_holm}, \code{_bh} of each P-value; its attribute \code{settings} holds
the arguments used.
}
\references{
Watson, G. S. (1962) Goodness-of-fit tests on a circle. II. Biometrika 49, 57-63.

Wheeler, S. and Watson, G. S. (1964) A distribution-free two-sample test on a
circle. Biometrika 51, 256-257.

Mardia, K. V. (1972) Statistics of Directional Data. Academic Press.

Zar, J. H. (2010) Biostatistical Analysis, 5th ed. Prentice Hall.

Rowcliffe, J. M., Kays, R., Kranstauber, B., Carbone, C. and Jansen, P. A.
(2014) Quantifying levels of animal activity using camera trap data. Methods
in Ecology and Evolution 5, 1170-1179.

Holm, S. (1979) A simple sequentially rejective multiple test procedure.
Scandinavian Journal of Statistics 6, 65-70.

Benjamini, Y. and Hochberg, Y. (1995) Controlling the false discovery rate.
Journal of the Royal Statistical Society B 57, 289-300.
}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
tests <- activity_tests(k, species = "Sps", time = "Time", group = "Zone", permutations = 999)
tests
summary(tests)
head(tests[tests$watson_p_holm < 0.05, c("group", "species_a", "species_b", "watson_u2")])
}
