# Sun times of a small table of dated records by the R packages users compare
# with: overlap::sunTime (equinoctial double anchoring, sunrise and sunset from
# suntools::sunriset, NOAA's equations) and activity::transtime(type =
# "average") given the same suntools anchors. Run from this folder with the
# packages in a private library:
#   R_LIBS=/tmp/sun-rlib Rscript make_reference.R
suppressPackageStartupMessages({
    library(overlap)
    library(suntools)
    library(activity)
})

# Three places: a Kerinci-like forest site (Sumatra, UTC+7 without daylight
# time), a temperate site with a daylight-time switch (Berlin) and one in the
# southern hemisphere with its own switch (Santiago). Records on dates through
# the year, clock times spread over the day and at the switches of the clock.
places <- data.frame(
    place = c("kerinci", "berlin", "santiago"),
    latitude = c(-1.7, 52.52, -33.45),
    longitude = c(101.3, 13.40, -70.67),
    zone = c("Asia/Jakarta", "Europe/Berlin", "America/Santiago"))
dates <- c("2021-01-05", "2021-03-20", "2021-03-28", "2021-06-21", "2021-09-04",
           "2021-09-23", "2021-10-31", "2021-12-21")
clocks <- c("00:10:00", "05:45:30", "06:30:00", "11:59:59", "13:15:00", "18:05:00", "19:40:00", "23:50:00")

rows <- list()
for (p in seq_len(nrow(places))) {
    for (d in seq_along(dates)) {
        for (k in c(d, (d + 3) %% length(clocks) + 1)) {
            rows[[length(rows) + 1]] <- data.frame(
                place = places$place[p], latitude = places$latitude[p], longitude = places$longitude[p],
                zone = places$zone[p], date = dates[d], clock = clocks[k])
        }
    }
}
records <- do.call(rbind, rows)

out <- list()
for (p in seq_len(nrow(places))) {
    r <- records[records$place == places$place[p], ]
    when <- as.POSIXct(paste(r$date, r$clock), tz = places$zone[p])
    # The clock's reading, not the time elapsed since midnight (they differ on a day the clock changes).
    hms <- strsplit(r$clock, ":")
    clock <- sapply(hms, function(x) sum(as.numeric(x) * c(3600, 60, 1))) / 86400 * 2 * pi
    coords <- matrix(c(places$longitude[p], places$latitude[p]), nrow = 1)
    sunrise <- suntools::sunriset(coords, when, direction = "sunrise")$day_frac
    sunset <- suntools::sunriset(coords, when, direction = "sunset")$day_frac
    equinoctial <- overlap::sunTime(clock, when, sf::st_as_sf(data.frame(x = places$longitude[p], y = places$latitude[p]),
                                                              coords = c("x", "y"), crs = 4326))
    average <- activity::transtime(clock, cbind(sunrise, sunset) * 2 * pi, type = "average")
    out[[p]] <- data.frame(r, clock_radians = clock, sunrise_dayfraction = sunrise, sunset_dayfraction = sunset,
                           equinoctial = equinoctial, average = average)
}
reference <- do.call(rbind, out)
write.csv(format(reference, digits = 15), "sun_times.csv", row.names = FALSE, quote = FALSE)

# Polar day and night: suntools gives NA, so overlap's sunTime gives NA too.
polar <- as.POSIXct(c("2021-06-21 12:00:00", "2021-12-21 12:00:00"), tz = "UTC")
polar_coords <- matrix(c(-156.79, 71.29), nrow = 1)
stopifnot(all(is.na(suntools::sunriset(polar_coords, polar, direction = "sunrise")$day_frac)))

writeLines(c(paste("overlap", packageVersion("overlap")), paste("suntools", packageVersion("suntools")),
             paste("activity", packageVersion("activity")), R.version.string), "versions.txt")
