\name{kernel_overlap}
\alias{kernel_overlap}
\alias{quarvel_kernel_overlap}
\alias{print.quarvel_kernel_overlap}
\alias{summary.quarvel_kernel_overlap}
\alias{print.summary.quarvel_kernel_overlap}
\title{Kernel-density overlap of every pair of species}
\description{
The coefficient of overlapping \eqn{\Delta} of the activity curves of every
pair of species of every group of a table of camera-trap records: von Mises
kernel densities on the 24-hour circle, the estimators \eqn{\hat\Delta_1},
\eqn{\hat\Delta_4} and \eqn{\hat\Delta_5} of Ridout & Linkie (2009), and a
bootstrap interval. By default the numbers are those of the R package
\pkg{overlap} (0.3.9) to within 1e-6, with the bandwidths' roots found to full
precision; \code{quarvel-cli --kernel-overlap} writes the same table.
}
\usage{
kernel_overlap(x, species, time, group = NULL,
               unit = c("dayfraction", "hours", "radians", "clock"),
               min_records = 10, estimator = NULL, bootstrap = 0,
               smooth = TRUE, ci = "basic0", conf = 0.95, exact = FALSE,
               bw = NULL, adjust = 1, seed = 0, threads = NULL,
               logit = FALSE,
               date = NULL, station = NULL, independence = NULL,
               independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
               datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL)

\method{print}{quarvel_kernel_overlap}(x, digits = 4, ...)
\method{summary}{quarvel_kernel_overlap}(object, ...)
}
\arguments{
  \item{x}{a data frame of records, one row per detection.}
  \item{date, station, independence, independence_from, tz, site_tz, datetime_format, sun_time, latitude, longitude}{the
  records' dates, stations, independent events and sun time, as for
  \code{\link{activity_matrix}}: \code{date}, \code{station}, \code{latitude}
  and \code{longitude} name columns of \code{x} (or give one value per
  record); \code{time} may be a POSIXct column or date-time text. Dropped
  records are reported in messages, and the settings kept for
  \code{\link{methods_text}}.}

  \item{species, time, group}{the names of \code{x}'s columns of species, times
    of day and (optionally) groups: sites, zones or seasons, each analysed on
    its own.}
  \item{unit}{the times' unit: parts of the day (0 ... 1), hours (0 ... 24),
    radians (0 ... 2 pi), or clock times (\code{"HH:MM[:SS]"} text or
    date-times).}
  \item{min_records}{species with fewer records in a group are left out of it
    (with a message naming them). A species needs at least two.}
  \item{estimator}{\code{"dhat1"}, \code{"dhat4"} or \code{"dhat5"}: the
    column \code{estimate} and what the bootstrap resamples. \code{NULL}: the
    recommended one, \code{dhat4} when the smaller sample has at least 50
    records, else \code{dhat1}.}
  \item{bootstrap}{replicates of each pair's estimate (0: none). 10 000 are
    advised for an interval to report; the work is spread over the threads.}
  \item{smooth}{\code{TRUE}: the smoothed bootstrap, each species drawn from its
    kernel density at 511 points of the day, bandwidths estimated again in
    every replicate; \code{FALSE}: the records themselves drawn again.}
  \item{ci}{the interval: \code{"norm"}, \code{"norm0"}, \code{"basic"},
    \code{"basic0"} or \code{"perc"} (see Details).}
  \item{conf}{the interval's confidence level.}
  \item{exact}{\code{TRUE}: grid-free estimates (\eqn{\hat\Delta_1} the integral
    of the smaller curve, \eqn{\hat\Delta_4} and \eqn{\hat\Delta_5} at the
    records whatever their number).}
  \item{bw}{\code{NULL}: each species' bandwidth (a von Mises concentration;
    larger is narrower) by the Ridout & Linkie plug-in rule; one number: that
    concentration for every species; a vector named by species: for those.}
  \item{adjust}{every kernel's concentration is divided by \code{adjust} (on top
    of the estimators' own 0.8, 1 and 4): more is smoother.}
  \item{seed}{the bootstrap's seed (0 ... 4294967295); each replicate has its
    own stream made from the seed, the pair and its number, so the table is
    the same on any number of threads.}
  \item{threads}{threads to use; \code{NULL}: \code{getOption("quarvel.threads")},
    else every core.}
  \item{logit}{the interval computed on the logit scale.}
  \item{digits, object, ...}{passed on to \code{print.data.frame}.}
}
\details{
\eqn{\hat\Delta_1} comes from the 128-point grid of the day (the first point
dropped, each curve renormalised), \eqn{\hat\Delta_4} and \eqn{\hat\Delta_5} from
the curves at the records, interpolated from that grid above 140 records in the
pair, as the package computes them; each estimator's kernel is the bandwidth
divided by 0.8, 1 and 4 (times \code{adjust}). Intervals: with bias
\eqn{b} = mean of the replicates - estimate and \eqn{m} = their SD x
\eqn{z_{(1+conf)/2}}, \code{norm} is estimate - \eqn{b} \eqn{\pm m},
\code{norm0} estimate \eqn{\pm m}, \code{perc} the replicates' percentiles
(interpolated on the normal scale), \code{basic} 2 x estimate - percentiles,
\code{basic0} percentiles - \eqn{b}. For fewer than 50 records in the smaller
sample report \eqn{\hat\Delta_1} with a smoothed bootstrap and \code{basic0}
(or \code{norm0}); above, \eqn{\hat\Delta_4}. A bandwidth that cannot be estimated
(activity too concentrated, or too even) is an error naming the species: give
\code{bw}.
}
\value{
A data frame of class \code{quarvel_kernel_overlap}, one row per pair:
\code{group} (when given), \code{species_a}, \code{species_b}, \code{n_a},
\code{n_b}, \code{bw_a}, \code{bw_b}, \code{dhat1}, \code{dhat4}, \code{dhat5},
\code{estimator}, \code{estimate}, and with a bootstrap \code{boot_n} (finite
replicates), \code{boot_mean}, \code{se}, \code{bias}, \code{lower},
\code{upper}, \code{boot_failed} (replicates whose bandwidth failed). The
species left out are in \code{attr(, "left_out")}.
}
\references{
Ridout, M. S. & Linkie, M. (2009) Estimating overlap of daily activity patterns
from camera trap data. \emph{Journal of Agricultural, Biological and
Environmental Statistics} 14, 322--337.

Meredith, M. & Ridout, M. Overview of the overlap package. R package
vignette.

Schmid, F. & Schmidt, A. (2006) Nonparametric estimation of the coefficient of
overlap: theory and empirical application. \emph{Computational Statistics &
Data Analysis} 50, 1583--1596.
}
\seealso{\code{\link{kernel_density}} for the curves.}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
z2 <- k[k$Zone == 2, ]
kernel_overlap(z2, "Sps", "Time")
\donttest{
kernel_overlap(k, "Sps", "Time", group = "Zone", bootstrap = 1000, seed = 1)
}
}
