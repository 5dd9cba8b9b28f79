\name{activity_matrix}
\alias{activity_matrix}
\title{Activity matrix from camera-trap records}
\description{
Turns records (a species and a time of day each) into the species x interval
matrix that \code{\link{overlap_test}} takes: one row per species, in sorted
(C locale) order, each value 100 x the species' records in the interval / all
its records.
}
\usage{
activity_matrix(species, time, intervals = 24,
                unit = c("dayfraction", "hours", "radians", "clock"),
                min_records = 1, na.rm = FALSE)
}
\arguments{
\item{species}{the species of each record.}
\item{time}{the time of day of each record: a fraction of the day in [0, 1]
  (\code{"dayfraction"}), hours in [0, 24] (\code{"hours"}), radians in
  [0, 2 pi] (\code{"radians"}), or for \code{"clock"} \code{POSIXct} times
  (their clock time in their own time zone) or \code{"HH:MM"} /
  \code{"HH:MM:SS"} text.}
\item{intervals}{the number of equal intervals the day is cut into.}
\item{unit}{the unit of \code{time}.}
\item{min_records}{species with fewer records are left out, with a message
  naming them. Species kept with fewer than 10 records are named in a message
  too: the binned profile of a handful of records is mostly chance.}
\item{na.rm}{a record whose \code{time} is \code{NA} is an error naming it;
  with \code{na.rm = TRUE} such records are left out, with a message saying how
  many.}
}
\details{
With t the time as a fraction of the day, a record falls in interval
floor(intervals x t), 0-based; the end of the day (1, 24 h, 2 pi, 24:00) is
midnight, interval 0. A time outside the unit's range is an error naming the
record; for the default unit, when every time lies in [0, 24], the error asks
whether \code{unit = "hours"} was meant.
}
\value{
A numeric matrix with the species as row names and the intervals 0, 1, ... as
column names, and an attribute \code{records}: the number of records of each
species.
}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
z4 <- k[k$Zone == 4, ]
m <- activity_matrix(z4$Sps, z4$Time, min_records = 20)
round(m[, 1:6], 2)
attr(m, "records")
activity_matrix(c("fox", "fox", "hare"), c("23:30", "01:15:30", "12:00"), unit = "clock")
}
