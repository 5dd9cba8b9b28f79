# Camera-trap records to the activity matrix overlap_test() takes, binned by
# the programs' own code (quarvel-cli --records bins them the same way).

activity_matrix <- function(species, time, intervals = 24,
                            unit = c("dayfraction", "hours", "radians", "clock"), min_records = 1,
                            na.rm = FALSE, group = NULL, date = NULL, station = NULL, independence = NULL,
                            independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
                            datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL) {
  unit <- match.arg(unit)
  # Before group is replaced by the dated records' own.
  group_label <- group_label_of(substitute(group))
  dated <- prepare_dated(species, time, group, unit, date, station, independence, independence_from, tz, site_tz,
                         datetime_format, sun_time, latitude, longitude, na.rm)
  if (!is.null(dated)) {
    species <- dated$species
    time <- dated$time
    group <- dated$group
    unit <- "dayfraction"
  }
  out <- bin_activity(species, time, intervals, unit, min_records, na.rm, group, group_label)
  facts <- if (is.null(dated)) list(read = length(species)) else dated$facts
  facts$group <- group_label
  with_records_facts(out, facts, intervals, min_records)
}

# What methods_text() reports of the records behind a matrix: what was read
# and dropped, the time base, the binning.
with_records_facts <- function(m, facts, intervals, min_records) {
  attr(m, "records_facts") <- c(facts, list(intervals = intervals, min_records = min_records))
  m
}

# The records' dates, independent events and sun time, before binning; NULL
# for records without dates.
prepare_dated <- function(species, time, group, unit, date, station, independence, independence_from, tz, site_tz,
                          datetime_format, sun_time, latitude, longitude, na.rm) {
  if (length(species) != length(time)) return(NULL)  # bin_activity says so
  if (!is.null(date) || !is.null(station) || !is.null(independence) || !is.null(sun_time) || !is.null(tz))
    if (anyNA(time) && !na.rm) return(NULL)
  keep_time <- !is.na(time)
  if (!all(keep_time)) {
    if (is.null(date) && !inherits(time, "POSIXt") && !is.character(time)) return(NULL)
    species <- species[keep_time]
    time <- time[keep_time]
    if (!is.null(group)) group <- group[keep_time]
    if (!is.null(date)) date <- date[keep_time]
    if (!is.null(station)) station <- station[keep_time]
    if (length(latitude) > 1L) latitude <- latitude[keep_time]
    if (length(longitude) > 1L) longitude <- longitude[keep_time]
  }
  prepared <- prepare_records(species, time, group, unit, date, station, independence, independence_from, tz,
                              site_tz, datetime_format, sun_time, latitude, longitude)
  if (is.null(prepared)) return(NULL)
  list(species = species[prepared$keep], time = prepared$part,
       group = if (is.null(group)) NULL else group[prepared$keep], facts = prepared$facts)
}

# activity_matrix() with the name of what the groups are ("Zone"), or NULL.
bin_activity <- function(species, time, intervals, unit, min_records, na.rm, group, group_label) {
  intervals <- check_whole(intervals, "intervals", 1, 100000)
  min_records <- check_whole(min_records, "min_records", 1, .Machine$integer.max)
  stopifnot(is.logical(na.rm), length(na.rm) == 1L, !is.na(na.rm))
  if (length(species) != length(time))
    stop(sprintf("'species' has %d records, 'time' %d", length(species), length(time)), call. = FALSE)
  if (!is.null(group) && length(group) != length(species))
    stop(sprintf("'species' has %d records, 'group' %d", length(species), length(group)), call. = FALSE)
  species <- as.character(species)
  if (anyNA(species)) stop(sprintf("'species' is NA in record %d", which(is.na(species))[1L]), call. = FALSE)
  if (!is.null(group) && anyNA(group))
    stop(sprintf("'group' is NA in record %d", which(is.na(group))[1L]), call. = FALSE)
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
    if (!is.null(group)) group <- group[!no_time]
  }

  # Each time as a part of its period, so that floor(intervals * part / period)
  # is exact for whole hours, minutes and seconds.
  if (unit == "clock") {
    part <- clock_seconds(time)
    period <- 86400
  } else {
    if (!is.numeric(time)) {
      # Clock times are the commonest text in a column of times.
      clock <- (is.character(time) || is.factor(time)) && !anyNA(.clock_seconds(as.character(time[!is.na(time)])))
      stop(sprintf("'time' must be numeric for unit = \"%s\"%s", unit,
                   if (clock) "; the times are clock times (HH:MM): read them with unit = \"clock\"" else ""),
           call. = FALSE)
    }
    part <- as.numeric(time)
    period <- switch(unit, dayfraction = 1, hours = 24, radians = 2 * pi)
  }
  check <- .check_times(part, period)
  if (check$bad > 0) {
    bad <- check$bad
    # Hours are the commonest times read as parts of the day.
    hours <- unit == "dayfraction" && check$hours
    stop(sprintf("'time' of record %d (%s) is not a time of day in %s%s", bad, format(time[bad]),
                 switch(unit, dayfraction = "[0, 1]", hours = "[0, 24]", radians = "[0, 2 pi]",
                        clock = "00:00:00 ... 24:00:00"),
                 if (hours) "; did you mean unit = \"hours\"? (every time lies in [0, 24])" else ""), call. = FALSE)
  }

  # Groups in the order of a factor's levels, else by quarvel-cli's rule:
  # numbers by value and named as as.character() writes them, text in
  # C-locale order.
  if (is.null(group)) {
    names <- character(0)
    codes <- integer(0)
  } else if (is.factor(group)) {
    group <- droplevels(group)
    codes <- as.integer(group) - 1L
    names <- levels(group)
  } else {
    grouped <- .group_records(as.character(group))
    if (!is.na(grouped$missing))
      stop(sprintf("'group' is NA or NaN in record %d: a column of numbers needs a number in every record",
                   grouped$missing), call. = FALSE)
    codes <- grouped$codes
    names <- grouped$names
  }
  binned <- .bin_records(species, part, period, codes, names, intervals, min_records)

  if (is.null(group)) return(activity_group(binned[[1L]], intervals, min_records, NULL))
  groups <- list()
  for (g in seq_along(binned)) {
    title <- if (is.null(group_label)) sprintf("Group %s", names[g]) else paste(group_label, names[g])
    m <- activity_group(binned[[g]], intervals, min_records, title)
    # The test needs two species; a group without them has no test.
    if (nrow(m) < 2L) {
      message(sprintf("%s: left out: %d species with at least %d records; the overlap needs 2", title, nrow(m),
                      min_records))
      next
    }
    attr(m, "group") <- names[g]
    attr(m, "label") <- if (is.null(group_label)) names[g] else title
    groups[[names[g]]] <- m
  }
  structure(groups, class = "quarvel_activities")
}

# One group's matrix from the binned records, with the messages about its
# species, headed by Title when the records have groups.
activity_group <- function(binned, intervals, min_records, title) {
  heading <- function(text) if (is.null(title)) text else paste0(title, ": ", text)
  say <- function(text) message(heading(text))
  left <- binned$left_out
  if (length(left$species))
    say(sprintf("Left out (fewer than %d records): %s", min_records,
                paste(sprintf("%s (%d)", left$species, left$records), collapse = ", ")))
  # Kept, but the binned profile of a handful of records is mostly noise.
  sparse <- binned$sparse
  if (length(sparse$species))
    warning(heading(sprintf(paste0("Fewer than 10 records: %s; a profile of n records fills at most n of the %d ",
                                   "intervals, and its overlaps are mostly chance; min_records = 10 leaves them out"),
                            paste(sprintf("%s (%d)", sparse$species, sparse$records), collapse = ", "), intervals)),
            call. = FALSE)
  m <- binned$percent
  dimnames(m) <- list(binned$species, seq_len(intervals) - 1)
  attr(m, "records") <- stats::setNames(binned$records, binned$species)
  class(m) <- c("quarvel_activity", "matrix", "array")
  m
}

# The name of what `group` was taken from: "Zone" for k$Zone, k[["Zone"]] or
# a variable Zone; NULL for anything else.
group_label_of <- function(expr) {
  if (is.name(expr)) return(as.character(expr))
  if (is.call(expr) && length(expr) == 3L && (identical(expr[[1L]], as.name("$")) ||
                                              identical(expr[[1L]], as.name("[["))) &&
      (is.name(expr[[3L]]) || is.character(expr[[3L]])))
    return(as.character(expr[[3L]]))
  NULL
}

# Seconds since midnight of POSIXct times (in their own time zone) or of
# "HH:MM" / "HH:MM:SS" strings, read as quarvel-cli reads them; NA where a
# string is not a clock time.
clock_seconds <- function(time) {
  if (inherits(time, "POSIXt")) {
    t <- as.POSIXlt(time)
    return(3600 * t$hour + 60 * t$min + t$sec)
  }
  if (!is.character(time) && !is.factor(time))
    stop("'time' must be POSIXct or \"HH:MM[:SS]\" text for unit = \"clock\"", call. = FALSE)
  .clock_seconds(as.character(time))
}

# Rows and columns taken keep the class, the records of the rows kept and the
# label, so that a subset prints, plots and tests as the whole does; anything
# else (one cell, a vector) is plain.
`[.quarvel_activity` <- function(x, i, j, ..., drop = TRUE) {
  plain <- unclass(x)
  keep <- attributes(x)[c("records", "label", "group")]
  r <- if (missing(i) && missing(j)) plain[, , drop = drop]
       else if (missing(i)) plain[, j, drop = drop]
       else if (missing(j)) plain[i, , drop = drop]
       else plain[i, j, drop = drop]
  if (!is.matrix(r)) return(r)
  attr(r, "records") <- NULL
  if (!is.null(keep$records)) {
    rows <- if (missing(i)) seq_len(nrow(x)) else stats::setNames(seq_len(nrow(x)), rownames(x))[i]
    attr(r, "records") <- keep$records[rows]
  }
  attr(r, "label") <- keep$label
  attr(r, "group") <- keep$group
  class(r) <- class(x)
  r
}

print.quarvel_activity <- function(x, ...) {
  plain <- x
  attr(plain, "group") <- NULL
  attr(plain, "label") <- NULL
  attr(plain, "records_facts") <- NULL
  class(plain) <- NULL
  print(plain, ...)
  invisible(x)
}

print.quarvel_activities <- function(x, ...) {
  for (g in names(x)) {
    cat(attr(x[[g]], "label"), ":\n", sep = "")
    print(x[[g]], ...)
  }
  invisible(x)
}

# The profiles of a matrix's species around the 24-hour clock, overlaid in one
# panel, as quarvel-cli --plot-activity draws them: midnight at the top, time
# running clockwise, each interval's share of the species' activity at the
# interval's middle.
plot.quarvel_activity <- function(x, main = NULL, col = NULL, lty = NULL, lwd = 2, legend = TRUE, ...) {
  if (is.null(main)) main <- if (is.null(attr(x, "label"))) "Activity over the day" else attr(x, "label")
  species <- rownames(x)
  if (is.null(species)) species <- as.character(seq_len(nrow(x)))
  styles <- activity_styles(species, col, lty)
  old <- par(mar = c(if (legend) 0.5 + 1.1 * ceiling(length(species) / 3) else 0.5, 0.5, 2.5, 0.5), xpd = NA)
  on.exit(par(old))
  draw_clock(x, species, styles, main, lwd, ...)
  # The legend at the foot of the figure, under the clock.
  if (legend)
    graphics::legend(grconvertX(0.5, "nfc", "user"), grconvertY(0.01, "nfc", "user"), xjust = 0.5, yjust = 0,
                     legend = species, col = styles$col, lty = styles$lty, lwd = lwd,
                     ncol = min(3L, length(species)), bty = "n", cex = 0.8)
  invisible(x)
}

# One panel per group, in a grid that fits the device; one legend for all.
plot.quarvel_activities <- function(x, main = "Activity over the day", col = NULL, lty = NULL, lwd = 2, ...) {
  species <- unique(unlist(lapply(x, rownames)))
  styles <- activity_styles(species, col, lty)
  shape <- grDevices::n2mfrow(length(x))
  rows <- ceiling(length(species) / 4)
  old <- par(mfrow = shape, mar = c(0.5, 0.5, 2, 0.5), oma = c(1 + 1.2 * rows, 0, if (is.null(main)) 0 else 2, 0),
             xpd = NA)
  on.exit(par(old))
  for (g in names(x)) {
    k <- match(rownames(x[[g]]), species)
    draw_clock(x[[g]], rownames(x[[g]]), list(col = styles$col[k], lty = styles$lty[k]), attr(x[[g]], "label"),
               lwd, ...)
  }
  if (!is.null(main)) mtext(main, outer = TRUE, font = 2, line = 0.5)
  # The legend across the whole device, in the outer margin kept for it.
  par(mfrow = c(1L, 1L), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0), new = TRUE)
  plot.new()
  graphics::legend("bottom", legend = species, col = styles$col, lty = styles$lty, lwd = lwd,
                   ncol = min(4L, length(species)), bty = "n", cex = 0.8)
  invisible(x)
}

# Colours that stay apart on screen and in print, then line styles.
activity_styles <- function(species, col, lty) {
  palette <- grDevices::rgb(c(0, 213, 0, 204, 230, 86, 0, 150, 60, 110, 120, 40),
                            c(114, 94, 158, 121, 159, 180, 0, 40, 60, 110, 120, 110),
                            c(178, 0, 115, 167, 0, 233, 0, 40, 160, 20, 120, 90), maxColorValue = 255)
  n <- length(species)
  list(col = if (is.null(col)) palette[(seq_len(n) - 1L) %% length(palette) + 1L] else rep_len(col, n),
       lty = if (is.null(lty)) ((seq_len(n) - 1L) %/% length(palette)) %% 4L + 1L else rep_len(lty, n))
}

draw_clock <- function(x, species, styles, main, lwd, ...) {
  shares <- 100 * unclass(x) / rowSums(unclass(x))
  shares[!is.finite(shares)] <- 0
  top <- max(shares, 1e-9)
  step <- pretty(c(0, top), n = 3)
  step <- step[2L] - step[1L]
  outer <- ceiling(top / step - 1e-9) * step
  at <- function(hours, r) cbind(r * sin(hours / 24 * 2 * pi), r * cos(hours / 24 * 2 * pi))
  plot.new()
  plot.window(c(-1.2, 1.2), c(-1.2, 1.2), asp = 1)
  title(main = main, line = 0.8, ...)
  circle <- at(seq(0, 24, length.out = 241), 1)
  for (r in seq(step, outer, by = step) / outer) graphics::lines(circle * r, col = "grey80", lwd = 0.8)
  for (h in 0:23) {
    p <- at(h, c(0, 1))
    graphics::lines(p, col = if (h %% 3 == 0) "grey75" else "grey88", lwd = 0.8)
    graphics::lines(at(h, c(1, if (h %% 3 == 0) 1.05 else 1.025)))
  }
  graphics::lines(circle)
  labels <- sprintf("%02d:00", seq(0, 21, by = 3))
  p <- at(seq(0, 21, by = 3), 1.16)
  graphics::text(p[, 1], p[, 2], labels, cex = 0.8)
  rings <- seq(step, outer, by = step)
  p <- at(1.5, rings / outer)
  graphics::text(p[, 1], p[, 2], paste(format(rings), "%"), cex = 0.6, col = "grey40", pos = 4, offset = 0.2)
  mid <- (seq_len(ncol(x)) - 0.5) * 24 / ncol(x)
  for (i in seq_len(nrow(x))) {
    p <- at(mid, shares[i, ] / outer)
    graphics::polygon(p[, 1], p[, 2], border = styles$col[i], lty = styles$lty[i], lwd = lwd)
  }
}
