\name{plot.quarvel_kernel_density}
\alias{plot.quarvel_kernel_density}
\title{Every species' activity curve of a group in one panel}
\description{
Draws the kernel-density activity curves of \code{kernel_density} over the
day (0 to 24 h, ticks every 6 h), one line per species in one linear panel,
with each curve's bootstrap band shaded when the table has one.
}
\usage{
\method{plot}{quarvel_kernel_density}(x, group = NULL, species = NULL,
     bands = TRUE, col = NULL, lwd = 2, lty = 1, main = NULL,
     xlab = "Time of day (h)", ylab = "Density (per hour)", xlim = c(0, 24),
     ylim = NULL, legend = "topright", ...)
}
\arguments{
\item{x}{a table from \code{kernel_density}: columns \code{group} (when the
  records had groups), \code{species}, \code{time} (hours), \code{density}
  (per hour), and with a bootstrap \code{lower} and \code{upper}.}
\item{group}{the group to draw, when \code{x} has several; it is an error to
  leave it out then.}
\item{species}{the species to draw, in the legend's order; all by default.}
\item{bands}{whether to shade each curve's band (\code{lower} to
  \code{upper}) where \code{x} has one.}
\item{col, lwd, lty}{per species, recycled; by default Okabe and Ito's
  colour-blind-safe colours.}
\item{main}{the title; by default it names the group.}
\item{xlab, ylab, xlim, ylim}{as in \code{plot.default}.}
\item{legend}{where the legend goes (a keyword of \code{legend}), or
  \code{FALSE} for none.}
\item{...}{further graphical arguments for \code{plot.default}.}
}
\details{
The picture goes into the figure the user's layout has next; no graphical
parameter is changed.
}
\value{Invisibly, the rows of \code{x} that were drawn.}
\seealso{\code{\link{plot.quarvel_kernel_overlap}}}
\examples{
hours <- seq(0, 24, length.out = 129)
vm <- function(peak, kappa) exp(kappa * (cos((hours - peak) * pi / 12) - 1)) /
  (2 * pi * besselI(kappa, 0, TRUE)) * 2 * pi / 24
x <- rbind(data.frame(species = "tiger", time = hours, density = vm(9, 1.5)),
           data.frame(species = "tapir", time = hours, density = vm(22, 3)))
class(x) <- c("quarvel_kernel_density", "data.frame")
plot(x, main = "Zone 4")
}
