\name{plot.quarvel_kernel_overlap}
\alias{plot.quarvel_kernel_overlap}
\title{Pictures of the overlap of two species' activity curves}
\description{
Draws the kernel-density activity curves of a pair of species over the day
(0 to 24 h, ticks every 6 h), the area under the lower of the two shaded (its
integral is the coefficient of overlapping), a rug of each species' records,
the estimate with its confidence interval over the plot and the species in a
legend. For several pairs (all pairs of a group by default), every pair in a
grid of small panels. quarvel-cli draws the same pictures with
\code{--plot-overlap}.
}
\usage{
\method{plot}{quarvel_kernel_overlap}(x, which = NULL, group = NULL,
     densities = NULL, records = NULL, unit = "hours", col = NULL, lwd = 2,
     lty = c(1, 2), overlap_col = "grey80", rug = TRUE, main = NULL,
     xlab = "Time of day (h)", ylab = "Density (per hour)", xlim = c(0, 24),
     ylim = NULL, legend = "topright", mfrow = NULL, ...)
}
\arguments{
\item{x}{a table of pairs from \code{kernel_overlap}: columns
  \code{species_a}, \code{species_b}, \code{n_a}, \code{n_b}, \code{bw_a},
  \code{bw_b}, \code{estimator}, \code{estimate}, with a bootstrap
  \code{lower} and \code{upper}, and \code{group} when the records had
  groups.}
\item{which}{the pair: two species' names, or row numbers of \code{x}.
  \code{NULL} draws every pair of the group: one pair alone, several in a
  grid.}
\item{group}{the group whose pairs to draw, when \code{x} has several; it is
  an error to leave it out then.}
\item{densities}{the curves, a table from \code{kernel_density} (columns
  \code{group}, \code{species}, \code{time} in hours, \code{density} per
  hour). Without it the curves are computed from \code{records} with the
  concentrations \code{bw_a} and \code{bw_b} of \code{x} (the von Mises
  kernel density, as \code{kernel_overlap} estimates it).}
\item{records}{the records, a data frame with columns \code{species},
  \code{time} (and \code{group}), for the rugs and, without
  \code{densities}, the curves.}
\item{unit}{the unit of \code{records$time}: \code{"hours"},
  \code{"dayfraction"} or \code{"radians"}.}
\item{col}{the species' colours, one per species of \code{x} in the order
  they first appear (or named by species); by default Okabe and Ito's
  colour-blind-safe colours, the same species in the same colour in every
  panel.}
\item{lwd, lty}{the width and line type of the first and the second curve of
  a pair (solid and dashed by default, so that they differ in grey print).}
\item{overlap_col}{the colour of the shaded overlap.}
\item{rug}{whether to draw the records: the first species' ticks up from the
  axis, the second's down from zero.}
\item{main, xlab, ylab, xlim, ylim}{as in \code{plot.default}. For a pair the
  default title names both species and the group; for a grid \code{main}
  goes over all the panels, and \code{xlab} and \code{ylab} once in the
  outer margins.}
\item{legend}{where the legend goes (a keyword of \code{legend}, such as
  \code{"topleft"}), or \code{FALSE} for none.}
\item{mfrow}{the grid: \code{NULL} makes one of its own (\code{n2mfrow}) when
  the device has no layout of the user's (\code{par(mfrow)},
  \code{layout}), otherwise fills the user's; \code{c(rows, columns)} forces
  that grid; \code{FALSE} never makes one.}
\item{...}{further graphical arguments for \code{plot.default}
  (\code{cex.axis}, \code{las}, \code{bty}, \code{font.main} ...).}
}
\details{
The graphical parameters the grid changes (\code{mfrow}, \code{mar},
\code{mgp}, \code{oma}, \code{cex}) are restored on exit, so that the
picture leaves the device as it was; a single pair draws into the figure the
user's layout has next, as \code{overlap::overlapPlot} does. The rugs follow
\code{overlapPlot}: the first species above the axis line, the second below
zero.

The caption reads, for example, \eqn{\hat\Delta_4 = 0.781}{Dhat4 = 0.781},
95\% CI 0.702 - 0.853 (basic0): the level and the interval's kind come from
the attributes \code{conf} and \code{ci} of \code{x} where it has them.
}
\value{
Invisibly, what was drawn: for one pair a data frame with columns
\code{time} (hours), \code{density_a}, \code{density_b} and \code{overlap}
(the smaller of the two); for several, a list of such data frames named
\code{"a - b"}.
}
\seealso{\code{\link{plot.quarvel_kernel_density}}}
\examples{
# A table of the shape kernel_overlap() returns, and the records.
set.seed(1)
records <- data.frame(species = rep(c("tiger", "tapir"), each = 60),
                      time = c(rnorm(60, 9, 3), rnorm(60, 22, 2)) \%\% 24)
x <- data.frame(species_a = "tiger", species_b = "tapir", n_a = 60L, n_b = 60L,
                bw_a = 4, bw_b = 8, dhat1 = 0.3, dhat4 = 0.32, dhat5 = 0.3,
                estimator = "dhat4", estimate = 0.32, lower = 0.24, upper = 0.4)
class(x) <- c("quarvel_kernel_overlap", "data.frame")
plot(x, records = records)
}
