# Records with dates: sun time by double anchoring, date-times read as
# quarvel-cli reads them, and independent events per station, by the core's
# time layer.

# Sun time of clock times: sunrise at pi/2 and sunset at 3 pi/2 (equinoctial, as
# overlap's sunTime), or at the records' mean sunrise and sunset (average, as
# activity's solartime), by NOAA's sunrise and sunset. 'time' a POSIXct (then
# 'date' may be left out) or times of day in 'unit' on the clock of 'tz', the
# site's zone; the result in the unit of 'time' (radians for a POSIXct).
# Records in polar day or night are NA, with a warning and the attribute "polar".
sun_time <- function(time, date, latitude, longitude, tz = "UTC", anchoring = c("equinoctial", "average"),
                     unit = "day") {
  unit_given <- !missing(unit)
  tz_given <- !missing(tz)
  anchoring <- match.arg(anchoring)
  unit <- match.arg(unit, c("day", "dayfraction", "hours", "radians", "clock"))
  if (unit == "day") unit <- "dayfraction"
  if (inherits(time, "POSIXt")) {
    # A POSIXct on its own zone's clock unless tz names another.
    site <- site_clock(time, if (tz_given) tz else attr(time, "tzone")[1L] %||% "")
    out_period <- if (unit_given) period_of(unit) else 2 * pi
  } else {
    if (missing(date)) stop("'date' is needed when 'time' is not a POSIXct", call. = FALSE)
    part <- if (unit == "clock") clock_seconds(time) else as.numeric(time)
    if (anyNA(part)) stop(sprintf("'time' of record %d is not a time in unit = \"%s\"", which(is.na(part))[1L], unit),
                          call. = FALSE)
    seconds <- part / period_of(unit) * 86400
    site <- clock_of_dates(date_days(date), seconds, tz)
    out_period <- period_of(unit)
  }
  n <- length(site$seconds)
  recycle <- function(x, what) {
    if (!is.numeric(x) || !(length(x) %in% c(1L, n)) || anyNA(x))
      stop(sprintf("'%s' must be numbers, one or one per record", what), call. = FALSE)
    rep_len(as.numeric(x), n)
  }
  sun <- .sun_times(site$seconds / 86400 * 2 * pi, site$days, site$offset, recycle(latitude, "latitude"),
                    recycle(longitude, "longitude"), anchoring)
  out <- sun$time / (2 * pi) * out_period
  polar <- sun$polar != ""
  if (any(polar)) {
    warning(sprintf("%d record%s in polar day or night (no sunrise or sunset) ha%s no sun time, the first record %d",
                    sum(polar), if (sum(polar) == 1L) "" else "s", if (sum(polar) == 1L) "s" else "ve",
                    which(polar)[1L]), call. = FALSE)
    attr(out, "polar") <- ifelse(polar, sun$polar, NA_character_)
  }
  out
}

period_of <- function(unit) switch(unit, dayfraction = 1, hours = 24, radians = 2 * pi, clock = 86400)

# A POSIXct shown on the clock of tz: days since 1970-01-01 and seconds of the
# day on that clock, and the clock's offset east of UTC.
site_clock <- function(time, tz) {
  lt <- as.POSIXlt(time, tz = tz)
  days <- as.numeric(as.Date(sprintf("%04d-%02d-%02d", lt$year + 1900L, lt$mon + 1L, lt$mday)))
  offset <- lt$gmtoff
  if (is.null(offset) || anyNA(offset)) offset <- rep(0, length(time))
  list(days = days, seconds = 3600 * lt$hour + 60 * lt$min + lt$sec, offset = as.numeric(offset),
       instant = as.numeric(time))
}

# Dates (days since 1970-01-01) and clock seconds on the clock of tz, with its offset.
clock_of_dates <- function(days, seconds, tz) {
  n <- max(length(days), length(seconds))
  days <- rep_len(days, n)
  seconds <- rep_len(seconds, n)
  as_utc <- as.POSIXct(days * 86400 + seconds, origin = "1970-01-01", tz = "UTC")
  local <- as.POSIXct(format(as_utc, "%Y-%m-%d %H:%M:%S"), tz = tz)
  offset <- as.POSIXlt(local)$gmtoff
  if (is.null(offset) || anyNA(offset)) offset <- rep(0, n)
  list(days = days, seconds = seconds, offset = as.numeric(offset), instant = days * 86400 + seconds - offset)
}

# Days since 1970-01-01 of Dates, POSIXct or "YYYY-MM-DD" text.
date_days <- function(date, order = "ymd") {
  if (inherits(date, "Date")) return(as.numeric(date))
  if (inherits(date, "POSIXt")) return(as.numeric(as.Date(format(date, "%Y-%m-%d"))))
  read <- .parse_dates(as.character(date), order, FALSE)
  bad <- which(is.na(read$seconds))
  if (length(bad)) {
    other <- read$order[bad[1L]]
    stop(sprintf("'date' of record %d (\"%s\") is not a date in the %s order%s", bad[1L], as.character(date)[bad[1L]],
                 order, if (nzchar(other)) sprintf("; datetime_format = \"%s\" reads it", other) else ""),
         call. = FALSE)
  }
  read$seconds / 86400
}

# The records' dates and times as the site's clock: from POSIXct, from
# date-time text (in datetime_format's order; UTC when tz is given), or from a
# date and a time of day in unit. NULL when the records have no dates.
record_clock <- function(time, date, unit, tz, site_tz, datetime_format) {
  if (inherits(time, "POSIXt")) return(site_clock(time, if (is.null(tz)) attr(time, "tzone")[1L] %||% "" else tz))
  # Text of dates and times, in this order or (then refused, naming it) in another.
  first <- if (is.character(time) || is.factor(time)) .parse_dates(as.character(time[!is.na(time)][1L]),
                                                                    datetime_format, TRUE)
  text_dates <- is.null(date) && !is.null(first) && (!is.na(first$seconds) || nzchar(first$order))
  if (!text_dates && is.null(date)) return(NULL)
  if (text_dates) {
    read <- .parse_dates(as.character(time), datetime_format, TRUE)
    bad <- which(is.na(read$seconds))
    if (length(bad)) {
      other <- read$order[bad[1L]]
      stop(sprintf("'time' of record %d (\"%s\") is not a date and time in the %s order%s", bad[1L],
                   as.character(time)[bad[1L]], datetime_format,
                   if (nzchar(other)) sprintf("; datetime_format = \"%s\" reads it", other) else ""), call. = FALSE)
    }
    secs <- read$seconds
  } else {
    part <- if (unit == "clock") clock_seconds(time) else as.numeric(time)
    secs <- date_days(date, datetime_format) * 86400 + part / period_of(unit) * 86400
  }
  if (!is.null(tz)) return(site_clock(as.POSIXct(secs, origin = "1970-01-01", tz = "UTC"), tz))
  days <- floor(secs / 86400)
  clock_of_dates(days, secs - days * 86400, if (is.null(site_tz)) "UTC" else site_tz)
}

`%||%` <- function(a, b) if (is.null(a) || is.na(a)) b else a

# Independent events, sun time: the records' species, times (day fractions
# when dated) and groups after both, with messages of what was dropped.
prepare_records <- function(species, time, group, unit, date, station, independence, independence_from, tz,
                            site_tz, datetime_format, sun_time, latitude, longitude) {
  independence_from <- match.arg(independence_from, c("independent", "last"))
  datetime_format <- match.arg(datetime_format, c("ymd", "auto", "dmy", "mdy"))
  if (!is.null(sun_time)) sun_time <- match.arg(sun_time, c("equinoctial", "average"))
  if (!is.null(tz) && !is.null(site_tz)) stop("'tz' (times stored in UTC) or 'site_tz' (the site's clock), not both",
                                              call. = FALSE)
  site <- record_clock(time, date, unit, tz, site_tz, datetime_format)
  if (is.null(site)) {
    for (what in c("independence", "sun_time", "tz"))
      if (!is.null(get(what))) stop(sprintf("'%s' needs the records' dates: a POSIXct 'time', date-time text or 'date'",
                                            what), call. = FALSE)
    return(NULL)
  }
  keep <- rep(TRUE, length(species))
  facts <- list(read = length(species), independence = independence, independence_from = independence_from,
                dropped_dependent = 0L, sun_time = sun_time, dropped_polar = 0L, tz = tz, site_tz = site_tz)
  codes <- if (is.null(group)) integer(0) else match(group, unique(group)) - 1L
  if (!is.null(independence)) {
    if (is.null(station)) stop("'independence' needs 'station'", call. = FALSE)
    if (!is.numeric(independence) || length(independence) != 1L || is.na(independence) || independence < 0)
      stop("'independence' must be a number of minutes, 0 or more", call. = FALSE)
    keep <- .independent_records(as.character(species), as.character(station), codes, site$instant,
                                 independence, independence_from == "last")
    dropped <- tapply(!keep, if (is.null(group)) species else paste(group, species, sep = ": "), sum)
    for (k in names(dropped)[dropped > 0])
      message(sprintf("%s: %d records dropped, within %g minutes of the %s at its station", k, dropped[[k]],
                      independence, if (independence_from == "last") "last record" else "last independent record"))
    message(sprintf("Independent events: %d records kept, %d dropped", sum(keep), sum(!keep)))
    facts$dropped_dependent <- sum(!keep)
  }
  part <- site$seconds / 86400
  if (!is.null(sun_time)) {
    if (is.null(tz) && is.null(site_tz))
      stop("sun time needs the zone of the site's clock: site_tz (times as the cameras wrote them) or tz (times stored in UTC)",
           call. = FALSE)
    if (is.null(latitude) || is.null(longitude)) stop("sun time needs 'latitude' and 'longitude'", call. = FALSE)
    lat <- rep_len(latitude, length(part))
    lon <- rep_len(longitude, length(part))
    sun <- rep(NA_real_, length(part))
    for (g in if (length(codes)) unique(codes) else 0L) {
      members <- which(keep & (if (length(codes)) codes == g else TRUE))
      s <- .sun_times(part[members] * 2 * pi, site$days[members], site$offset[members], lat[members], lon[members],
                      sun_time)
      sun[members] <- s$time / (2 * pi)
    }
    polar <- keep & is.na(sun)
    if (any(polar))
      message(sprintf("Left out of sun time: %d record%s in polar day or night (the first record %d)", sum(polar),
                      if (sum(polar) == 1L) "" else "s", which(polar)[1L]))
    keep <- keep & !polar
    facts$dropped_polar <- sum(polar)
    part <- sun
  }
  list(keep = keep, part = part[keep], facts = facts)
}

# A data frame's records after the records' arguments (dates, stations,
# independent events, sun time), as activity_matrix() and overlap_test() take
# them: species, time (day fractions once dated), group, the unit of time and
# the facts methods_text() reports. date, station, latitude and longitude name
# columns of x or give one value per record.
frame_records <- function(x, species, time, group, unit, date = NULL, station = NULL, independence = NULL,
                          independence_from = "independent", tz = NULL, site_tz = NULL, datetime_format = "ymd",
                          sun_time = NULL, latitude = NULL, longitude = NULL) {
  column <- function(v, what) {
    if (!is.character(v) || length(v) != 1L || (what %in% c("date", "station") && nrow(x) == 1L && !v %in% names(x)))
      return(v)
    if (!v %in% names(x))
      stop(sprintf("'x' has no column \"%s\" ('%s'); its columns: %s", v, what, paste(names(x), collapse = ", ")),
           call. = FALSE)
    x[[v]]
  }
  date <- column(date, "date")
  station <- column(station, "station")
  latitude <- column(latitude, "latitude")
  longitude <- column(longitude, "longitude")
  prepared <- prepare_dated(species, time, group, unit, date, station, independence, independence_from, tz, site_tz,
                            datetime_format, sun_time, latitude, longitude, FALSE)
  if (is.null(prepared))
    return(list(species = species, time = time, group = group, unit = unit, facts = list(read = length(species))))
  list(species = prepared$species, time = prepared$time, group = prepared$group, unit = "dayfraction",
       facts = prepared$facts)
}
