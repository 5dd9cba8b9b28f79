\name{sun_time}
\alias{sun_time}
\title{Sun time of clock times by double anchoring}
\description{
Re-expresses clock times relative to the day's sunrise and sunset (NOAA's
equations): equinoctial anchoring puts sunrise at pi/2 and sunset at 3 pi/2
(as overlap's \code{sunTime}), average anchoring at the records' mean sunrise
and sunset (as activity's \code{solartime}).
}
\usage{
sun_time(time, date, latitude, longitude, tz = "UTC",
         anchoring = c("equinoctial", "average"), unit = "day")
}
\arguments{
\item{time}{a POSIXct (shown on the clock of \code{tz} when given, else its own
zone), or times of day in \code{unit}.}
\item{date}{the dates of the records (Date, POSIXct or "YYYY-MM-DD"), when
\code{time} is not a POSIXct.}
\item{latitude, longitude}{the site, degrees north and east: one, or one per record.}
\item{tz}{the IANA zone of the site's clock, as \code{"Asia/Jakarta"}.}
\item{anchoring}{\code{"equinoctial"} or \code{"average"}.}
\item{unit}{the unit of \code{time} and of the result: \code{"day"} (a part of
the day), \code{"hours"}, \code{"radians"} or \code{"clock"} (seconds); a POSIXct
gives radians unless a unit is named.}
}
\value{The sun times, NA for records in polar day or night (with a warning and
the attribute \code{"polar"}).}
\examples{
sun_time(c(0.25, 0.5, 0.9), as.Date("2021-06-21"), -1.7, 101.3, tz = "Asia/Jakarta")
}
