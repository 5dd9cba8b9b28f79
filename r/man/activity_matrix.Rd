\name{activity_matrix}
\alias{activity_matrix}
\alias{quarvel_activity}
\alias{quarvel_activities}
\alias{print.quarvel_activity}
\alias{plot.quarvel_activity}
\alias{print.quarvel_activities}
\alias{plot.quarvel_activities}
\title{Activity matrix from camera-trap records}
\description{
Turns records (a species and a time of day each) into the species x interval
matrix that \code{\link{overlap_test}} takes: one row per species, in sorted
(C locale) order, each value 100 x the species' records in the interval / all
its records. With \code{group}, one such matrix for each site, zone or season.
The records are binned by the programs' own code, as \code{quarvel-cli
--records} bins them.
}
\usage{
activity_matrix(species, time, intervals = 24,
                unit = c("dayfraction", "hours", "radians", "clock"),
                min_records = 1, na.rm = FALSE, group = NULL, date = NULL,
                station = NULL, independence = NULL,
                independence_from = c("independent", "last"), tz = NULL,
                site_tz = NULL, datetime_format = "ymd", sun_time = NULL,
                latitude = NULL, longitude = NULL)

\method{print}{quarvel_activity}(x, ...)
\method{plot}{quarvel_activity}(x, main = NULL, col = NULL, lty = NULL, lwd = 2,
     legend = TRUE, ...)
\method{print}{quarvel_activities}(x, ...)
\method{plot}{quarvel_activities}(x, main = "Activity over the day", col = NULL,
     lty = NULL, lwd = 2, ...)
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
  naming them. Species kept with fewer than 10 records are named in a warning
  too: the binned profile of a handful of records is mostly chance.}
\item{na.rm}{a record whose \code{time} is \code{NA} is an error naming it;
  with \code{na.rm = TRUE} such records are left out, with a message saying how
  many.}
\item{group}{\code{NULL}, or the group of each record (a site, zone or
  season): one matrix per group. Groups come in the order of a factor's
  levels, otherwise sorted (numbers by value, text in C-locale order).}
\item{date}{the date of each record (Date, POSIXct or text in
  \code{datetime_format}'s order), with \code{time} its time of day in \code{unit}.
  A POSIXct \code{time}, or text of dates and times ("2021-03-28 05:45"), needs none.}
\item{station}{the station (camera site) of each record, for \code{independence}.}
\item{independence}{minutes: a record of a species at a station within this
  interval of the previous one is dropped (counted from the last independent
  record, or with \code{independence_from = "last"} from the last record).}
\item{independence_from}{\code{"independent"} or \code{"last"}.}
\item{tz}{the times are UTC: each is shown on this IANA zone's clock.}
\item{site_tz}{the zone of the site's clock the times are written in (for sunrise and sunset).}
\item{datetime_format}{the order of the dates: \code{"ymd"}, \code{"dmy"} or \code{"mdy"}.}
\item{sun_time}{\code{NULL}, \code{"equinoctial"} or \code{"average"}: bin sun times (see \code{\link{sun_time}}).}
\item{latitude, longitude}{the site, degrees north and east, one or one per record.}
\item{x}{a matrix or list of matrices made by \code{activity_matrix}.}
\item{main}{the title; by default the group's (\code{"Zone 4"}), or
  \code{"Activity over the day"}.}
\item{col, lty, lwd}{the colours, line types and width of the species'
  profiles, one per species in row order (recycled); by default colours that
  stay apart on screen and in print.}
\item{legend}{whether to name the species under the clock.}
\item{...}{for \code{plot}, passed to \code{title}; for \code{print}, to
  the matrix's print.}
}
\details{
With t the time as a fraction of the day, a record falls in interval
floor(intervals x t), 0-based; the end of the day (1, 24 h, 2 pi, 24:00) is
midnight, interval 0. A time outside the unit's range is an error naming the
record; for the default unit, when every time lies in [0, 24], the error asks
whether \code{unit = "hours"} was meant.

With \code{group}, each group's matrix is the matrix of its records alone, and
each message names its group: \code{"Zone 4: Left out (fewer than 20 records):
boar (15), sambar (5)"}, the name of what \code{group} was taken from (the
column \code{Zone} of \code{k$Zone}) before the group's value. A group left
with fewer than two species has no test and is left out, with a message.

\code{plot} draws each species' profile around the 24-hour clock, midnight at
the top and the hours clockwise, the distance from the centre the share of
the species' activity in each interval (at the interval's middle), the species
overlaid so that their overlap shows; a list of groups gets one panel per
group in a grid that fits the device, a species having one colour in every
panel, under one legend.
}
\value{
A numeric matrix of class \code{quarvel_activity} (also \code{"matrix"}, so
that it serves wherever a matrix does) with the species as row names and the
intervals 0, 1, ... as column names, and an attribute \code{records}: the
number of records of each species. With \code{group}, a list of such
matrices named by the groups, of class \code{quarvel_activities}, each
matrix with the attributes \code{group} (its group) and \code{label} (its
title, \code{"Zone 4"}), which \code{\link{overlap_test}} takes for its
tests' titles.
}
\examples{
k <- read.csv(system.file("extdata", "kerinci_records.csv", package = "quarvel"))
z4 <- k[k$Zone == 4, ]
m <- activity_matrix(z4$Sps, z4$Time, min_records = 20)
round(m[, 1:6], 2)
attr(m, "records")
plot(m, main = "Kerinci, zone 4")
zones <- activity_matrix(k$Sps, k$Time, group = k$Zone, min_records = 20)
names(zones)
plot(zones)
activity_matrix(c("fox", "fox", "hare"), c("23:30", "01:15:30", "12:00"), unit = "clock")
}
