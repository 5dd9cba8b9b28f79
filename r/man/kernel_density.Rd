\name{kernel_density}
\alias{kernel_density}
\alias{quarvel_kernel_density}
\alias{print.quarvel_kernel_density}
\title{Activity curves: each species' kernel density over the day}
\description{
The von Mises kernel density of each species' times (of each group), at
\code{n} equally spaced times from 0 to 24 hours, as a long data frame for
plotting (ggplot2 or base graphics); the bandwidths are those of
\code{\link{kernel_overlap}}, divided by \code{adjust}.
}
\usage{
kernel_density(x, species, time, group = NULL,
               unit = c("dayfraction", "hours", "radians", "clock"),
               min_records = 10, bw = NULL, adjust = 1, n = 257,
               date = NULL, station = NULL, independence = NULL,
               independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
               datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL)
}
\arguments{
  \item{x, species, time, group, unit, min_records, bw, adjust}{as for
    \code{\link{kernel_overlap}}.}
  \item{n}{the number of times, 0 and 24 h included.}
  \item{date, station, independence, independence_from, tz, site_tz, datetime_format, sun_time, latitude, longitude}{as
    for \code{\link{kernel_overlap}}.}
}
\value{
A data frame of class \code{quarvel_kernel_density} with the columns
\code{group} (when given), \code{species}, \code{time} (hours) and
\code{density} (per hour: it integrates to 1 over the 24 hours).
}
\seealso{\code{\link{kernel_overlap}}.}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
d <- kernel_density(k[k$Zone == 2, ], "Sps", "Time")
tiger <- d[d$species == "tiger", ]
plot(tiger$time, tiger$density, type = "l", xlab = "Hour", ylab = "Density")
}
