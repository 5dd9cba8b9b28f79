# Camera-trap records to the activity matrix overlap_test() takes.

activity_matrix <- function(species, time, intervals = 24,
                            unit = c("dayfraction", "hours", "radians", "clock"), min_records = 1,
                            na.rm = FALSE) {
  unit <- match.arg(unit)
  intervals <- check_whole(intervals, "intervals", 1, 100000)
  min_records <- check_whole(min_records, "min_records", 1, .Machine$integer.max)
  stopifnot(is.logical(na.rm), length(na.rm) == 1L, !is.na(na.rm))
  if (length(species) != length(time))
    stop(sprintf("'species' has %d records, 'time' %d", length(species), length(time)), call. = FALSE)
  species <- as.character(species)
  if (anyNA(species)) stop(sprintf("'species' is NA in record %d", which(is.na(species))[1L]), call. = FALSE)
  # A record without a time has no interval: an error unless asked to leave it out.
  no_time <- is.na(time)
  if (any(no_time)) {
    if (!na.rm)
      stop(sprintf("'time' of record %d is NA (%d record%s without a time); na.rm = TRUE leaves them out",
                   which(no_time)[1L], sum(no_time), if (sum(no_time) == 1L) "" else "s"), call. = FALSE)
    message(sprintf("Left out %d record%s without a time (na.rm = TRUE)", sum(no_time),
                    if (sum(no_time) == 1L) "" else "s"))
    species <- species[!no_time]
    time <- time[!no_time]
  }

  # Each time as a part of its period, so that floor(intervals * part / period)
  # is exact for whole hours, minutes and seconds.
  if (unit == "clock") {
    part <- clock_seconds(time)
    period <- 86400
  } else {
    if (!is.numeric(time)) stop(sprintf("'time' must be numeric for unit = \"%s\"", unit), call. = FALSE)
    part <- as.numeric(time)
    period <- switch(unit, dayfraction = 1, hours = 24, radians = 2 * pi)
  }
  bad <- which(is.na(part) | part < 0 | part > period)
  if (length(bad)) {
    # Hours are the commonest times read as parts of the day.
    hours <- unit == "dayfraction" && all(part >= 0 & part <= 24)
    stop(sprintf("'time' of record %d (%s) is not a time of day in %s%s", bad[1L], format(time[bad[1L]]),
                 switch(unit, dayfraction = "[0, 1]", hours = "[0, 24]", radians = "[0, 2 pi]",
                        clock = "00:00:00 ... 24:00:00"),
                 if (hours) "; did you mean unit = \"hours\"? (every time lies in [0, 24])" else ""), call. = FALSE)
  }
  interval <- floor(intervals * part / period)
  interval[interval >= intervals] <- 0  # the end of the day is midnight

  names <- sort(unique(species), method = "radix")  # C-locale order, as the bundled matrices
  counts <- table(factor(species, levels = names), factor(interval, levels = seq_len(intervals) - 1))
  records <- rowSums(counts)
  few <- records < min_records
  if (any(few))
    message(sprintf("Left out (fewer than %d records): %s", min_records,
                    paste(sprintf("%s (%d)", names[few], records[few]), collapse = ", ")))
  # Kept, but the binned profile of a handful of records is mostly noise.
  sparse <- !few & records < 10
  if (any(sparse))
    message(sprintf("Fewer than 10 records, a profile mostly of chance: %s; min_records = 10 leaves them out",
                    paste(sprintf("%s (%d)", names[sparse], records[sparse]), collapse = ", ")))
  counts <- counts[!few, , drop = FALSE]
  m <- 100 * unclass(counts) / records[!few]
  dimnames(m) <- list(names[!few], seq_len(intervals) - 1)
  attr(m, "records") <- records[!few]
  m
}

# Seconds since midnight of POSIXct times (in their own time zone) or of
# "HH:MM" / "HH:MM:SS" strings; NA where a string is not a clock time.
clock_seconds <- function(time) {
  if (inherits(time, "POSIXt")) {
    t <- as.POSIXlt(time)
    return(3600 * t$hour + 60 * t$min + t$sec)
  }
  if (!is.character(time) && !is.factor(time))
    stop("'time' must be POSIXct or \"HH:MM[:SS]\" text for unit = \"clock\"", call. = FALSE)
  parts <- regmatches(as.character(time),
                      regexec("^([0-9]{1,2}):([0-5][0-9])(:([0-5][0-9](\\.[0-9]+)?))?$", as.character(time)))
  vapply(parts, function(p) {
    if (length(p) == 0L) return(NA_real_)
    s <- 3600 * as.numeric(p[2L]) + 60 * as.numeric(p[3L]) + if (nzchar(p[5L])) as.numeric(p[5L]) else 0
    if (s > 86400) NA_real_ else s
  }, numeric(1))
}
