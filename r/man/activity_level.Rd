\name{activity_level}
\alias{activity_level}
\alias{quarvel_activity_level}
\alias{print.quarvel_activity_level}
\alias{summary.quarvel_activity_level}
\alias{print.summary.quarvel_activity_level}
\title{Activity level of every species}
\description{
The activity level of each species of each group of a table of camera-trap
records (Rowcliffe et al. 2014): the proportion of the day it is active,
\eqn{1 / (2\pi \max f)} with \eqn{f} the von Mises kernel density of its
times, and a bootstrap standard error and interval. The density is fitted as
the R package \pkg{activity} (1.3.4) fits it in \code{fitact}; \code{level_grid}
is that package's value (its maximum over 513 points of the day) to within
1e-15 on the Kerinci records, and \code{level} the density's exact maximum.
\code{quarvel-cli --activity-level} writes the same table.
}
\usage{
activity_level(x, species, time, group = NULL,
               unit = c("dayfraction", "hours", "radians", "clock"),
               min_records = 10, bootstrap = 0, seed = 0, threads = NULL,
               sample = c("data", "model"),
               interval = c("perc", "basic", "basic0", "bc"), conf = 0.95,
               bandwidth = c("minimised", "exact"), adj = 1,
               date = NULL, station = NULL, independence = NULL,
               independence_from = c("independent", "last"), tz = NULL,
               site_tz = NULL, datetime_format = "ymd", sun_time = NULL,
               latitude = NULL, longitude = NULL)

\method{print}{quarvel_activity_level}(x, digits = 4, ...)
\method{summary}{quarvel_activity_level}(object, ...)
}
\arguments{
  \item{x}{a data frame of records, one row per detection.}
  \item{species, time, group}{the names of \code{x}'s columns of species, times
    of day and (optionally) groups: sites, zones or seasons, each analysed on
    its own.}
  \item{unit}{the times' unit: parts of the day (0 ... 1), hours (0 ... 24),
    radians (0 ... 2 pi), or clock times (\code{"HH:MM[:SS]"} text or
    date-times).}
  \item{min_records}{species with fewer records in a group are left out of it
    (with a message naming them); at least 2.}
  \item{bootstrap}{replicates of each species' level (0: none); 10 000 are
    advised for an interval to report. Each replicate estimates the bandwidth
    again.}
  \item{seed}{the bootstrap's seed (0 ... 4294967295); each replicate has its
    own stream made from the seed, the group and species and its number, so
    the table is the same on any number of threads.}
  \item{threads}{threads to use; \code{NULL}: \code{getOption("quarvel.threads")},
    else every core.}
  \item{sample}{\code{"data"}: the records drawn again with replacement (the
    package's \code{sample = "data"}); \code{"model"}: draws from the fitted
    curve, a cell of the 513-point grid by its trapezoid mass and uniform
    within it (the package's \code{sample = "model"}).}
  \item{interval}{\code{"perc"}: the replicates' 2.5 and 97.5 \% quantiles
    (type 7), as the package; \code{"basic"}: 2 x level - those quantiles;
    \code{"basic0"}: the quantiles less the bias (mean of the replicates -
    level); \code{"bc"}: Efron's bias-corrected percentiles.}
  \item{conf}{the interval's confidence level.}
  \item{bandwidth}{\code{"minimised"}: the package's rule, each trigonometric
    moment's concentration found by Brent's minimiser of
    \eqn{(I_k/I_0 - \hat\rho_k)^2} on [0, 100] (what it gives to the last digits);
    \code{"exact"}: the exact roots, as \code{kernel_overlap()} (the
    bandwidth then differs by up to 6.7e-6 relative and the level by up to
    1.2e-6).}
  \item{adj}{multiplies the bandwidth (a concentration) to give the kernel's,
    as the package's \code{adj}: more is narrower.}
  \item{digits, object}{passed on to \code{print.data.frame}.}
  \item{...}{passed on by the methods.}
  \item{date, station, independence, independence_from, tz, site_tz, datetime_format, sun_time, latitude, longitude}{the
  records' dates, stations, independent events and sun time, as for
  \code{\link{activity_matrix}}: \code{date}, \code{station}, \code{latitude}
  and \code{longitude} name columns of \code{x} (or give one value per
  record); \code{time} may be a POSIXct column or date-time text.}
}
\details{
The maximum: the density on the package's grid \eqn{\pi j/256}, j = 0 ... 512,
then every grid maximum that the true maximum could exceed the best by (a bound
on \eqn{f''}) refined by Newton's steps on \eqn{f'} from the density's Fourier
form. The exact level is never above the grid's, and below it by up to 9.7e-5
relative on Kerinci. The bootstrap resamples the exact level.

For small samples the bootstrap distribution of the level lies well below the
estimate (a resample's repeated records and larger bandwidth give a higher
peak): on the pooled Kerinci sambar (25 records) the level 0.752 is above the
package's own 95 \% percentile interval 0.290 - 0.732, and above ours.
\code{ci_excludes_estimate} flags such rows. The basic and BC intervals
follow the skew further and exclude it too; \code{"basic0"} (0.536 - 0.975
there) and \code{sample = "model"} (0.370 - 0.778 in the package) hold it.
Records carry no weights here; the package's weighted bootstrap applies the
weights twice (to the draws and again to the drawn records' densities).
}
\value{
A data frame of class \code{quarvel_activity_level}, one row per species:
\code{group} (when given), \code{species}, \code{n}, \code{bw} (the bandwidth,
a von Mises concentration), \code{level} (exact maximum), \code{level_grid}
(the package's grid), and with a bootstrap \code{se}, \code{lower},
\code{upper} and \code{ci_excludes_estimate}. The species left out are in
\code{attr(, "left_out")}. It can be given to \code{\link{activity_tests}} as
its \code{levels} for the Wald test of every pair.
}
\references{
Rowcliffe, J. M., Kays, R., Kranstauber, B., Carbone, C. & Jansen, P. A.
(2014) Quantifying levels of animal activity using camera trap data.
\emph{Methods in Ecology and Evolution} 5, 1170-1179.

Ridout, M. S. & Linkie, M. (2009) Estimating overlap of daily activity
patterns from camera trap data. \emph{Journal of Agricultural, Biological and
Environmental Statistics} 14, 322-337.

Efron, B. & Tibshirani, R. J. (1993) \emph{An Introduction to the Bootstrap}.
Chapman & Hall.
}
\seealso{\code{\link{kernel_overlap}}, \code{\link{activity_tests}}}
\examples{
rec <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
lv <- activity_level(rec, species = "Sps", time = "Time", group = "Zone",
                     bootstrap = 200, seed = 1, threads = 1)
lv
summary(lv)
tests <- activity_tests(rec, species = "Sps", time = "Time", group = "Zone",
                        permutations = 99, seed = 1, threads = 1, levels = lv)
head(tests[, c("group", "species_a", "species_b", "wald_p")])
}
