# Tests of difference between the activity times of every pair of species of
# every group, by the programs' own code (quarvel-cli --difference-tests runs
# the same call and writes the same table).

activity_tests <- function(x, species, time, group = NULL,
                           unit = c("dayfraction", "hours", "radians", "clock"), min_records = 10,
                           permutations = 9999, seed = 0, threads = NULL, levels = NULL, date = NULL,
                           station = NULL, independence = NULL, independence_from = c("independent", "last"),
                           tz = NULL, site_tz = NULL, datetime_format = "ymd", sun_time = NULL, latitude = NULL,
                           longitude = NULL) {
  unit <- match.arg(unit)
  group_label <- if (is.character(group) && length(group) == 1L) group else NULL
  if (!is.data.frame(x)) stop("'x' must be a data frame of records", call. = FALSE)
  column <- function(name, what) {
    if (is.character(name) && length(name) == 1L) {
      if (!name %in% names(x)) stop(sprintf("'x' has no column \"%s\" ('%s')", name, what), call. = FALSE)
      return(x[[name]])
    }
    if (length(name) != nrow(x))
      stop(sprintf("'%s' must name a column of 'x' or have one value per record", what), call. = FALSE)
    name
  }
  sp <- column(species, "species")
  tm <- column(time, "time")
  gr <- if (is.null(group)) NULL else column(group, "group")
  min_records <- check_whole(min_records, "min_records", 2, .Machine$integer.max)
  permutations <- check_whole(permutations, "permutations", 0, 1e9)
  seed <- check_whole(seed, "seed", 0, 2^53)
  threads <- if (is.null(threads)) getOption("quarvel.threads", 0L) else threads
  threads <- check_whole(threads, "threads", 0, 256)

  sp <- as.character(sp)
  if (anyNA(sp)) stop(sprintf("'species' is NA in record %d", which(is.na(sp))[1L]), call. = FALSE)
  if (anyNA(tm)) stop(sprintf("'time' of record %d is NA", which(is.na(tm))[1L]), call. = FALSE)
  if (!is.null(gr) && anyNA(gr)) stop(sprintf("'group' is NA in record %d", which(is.na(gr))[1L]), call. = FALSE)
  # Dates, stations, independent events and sun time as activity_matrix() takes them.
  framed <- frame_records(x, sp, tm, gr, unit, date, station, independence, independence_from[1L], tz, site_tz,
                          datetime_format, sun_time, latitude, longitude)
  sp <- framed$species
  tm <- framed$time
  gr <- framed$group
  unit <- framed$unit
  if (unit == "clock") {
    part <- clock_seconds(tm)
    period <- 86400
  } else {
    if (!is.numeric(tm)) stop(sprintf("'time' must be numeric for unit = \"%s\"", unit), call. = FALSE)
    part <- as.numeric(tm)
    period <- switch(unit, dayfraction = 1, hours = 24, radians = 2 * pi)
  }
  check <- .check_times(part, period)
  if (check$bad > 0)
    stop(sprintf("'time' of record %d (%s) is not a time of day in %s", check$bad, format(tm[check$bad]),
                 switch(unit, dayfraction = "[0, 1]", hours = "[0, 24]", radians = "[0, 2 pi]",
                        clock = "00:00:00 ... 24:00:00")), call. = FALSE)

  # Groups in the order activity_matrix() gives them.
  if (is.null(gr)) {
    group_names <- character(0)
    codes <- integer(0)
  } else {
    if (is.factor(gr)) gr <- droplevels(gr)
    group_levels <- if (is.factor(gr)) levels(gr) else sort(unique(gr), method = "radix")
    codes <- match(gr, group_levels) - 1L
    group_names <- as.character(group_levels)
  }

  # Activity levels with standard errors for the Wald test: columns species,
  # level, se (and group when the records have groups).
  lg <- character(0); ls <- character(0); lv <- numeric(0); lse <- numeric(0)
  if (!is.null(levels)) {
    if (!is.data.frame(levels) || !all(c("species", "level", "se") %in% names(levels)))
      stop("'levels' must be a data frame with columns species, level and se", call. = FALSE)
    if (!is.null(gr) && !"group" %in% names(levels))
      stop("'levels' needs a column group when the records have groups", call. = FALSE)
    ls <- as.character(levels$species)
    lg <- if (is.null(gr)) rep("", nrow(levels)) else as.character(levels$group)
    lv <- as.numeric(levels$level)
    lse <- as.numeric(levels$se)
  }

  run <- .difference_tests(sp, part, period, codes, group_names, min_records, permutations, seed,
                           as.integer(threads), lg, ls, lv, lse)
  for (g in seq_along(run$left_out)) {
    left <- run$left_out[[g]]
    if (length(left$species))
      message(sprintf("%sLeft out (fewer than %d records): %s",
                      if (length(group_names)) paste0("Group ", group_names[g], ": ") else "", min_records,
                      paste(sprintf("%s (%d)", left$species, left$records), collapse = ", ")))
  }
  result <- as.data.frame(run$columns, stringsAsFactors = FALSE)
  attr(result, "settings") <- list(unit = unit, min_records = min_records, permutations = permutations,
                                   seed = seed, threads = run$threads, delta = TRUE, wald = !is.null(levels),
                                   group = group_label, groups = length(group_names), records = framed$facts)
  class(result) <- c("quarvel_activity_tests", "data.frame")
  result
}

print.quarvel_activity_tests <- function(x, digits = 4, row.names = FALSE, ...) {
  s <- attr(x, "settings")
  # A subset made by `[` keeps the class but not the settings.
  cat(sprintf("Tests of difference of %d pair%s of species%s\n", nrow(x), if (nrow(x) == 1L) "" else "s",
              if (is.null(s)) "" else
                sprintf(" (at least %d records each), %s", s$min_records,
                        if (s$permutations > 0) sprintf("%d permutations from seed %s", s$permutations, format(s$seed))
                        else "asymptotic P-values only")))
  keep <- intersect(c("group", "species_a", "species_b", "n_a", "n_b", "watson_u2", "watson_p", "mww_w", "mww_p",
                      "delta", "delta_p", "wald_p", "watson_p_holm", "mww_p_holm"), names(x))
  shown <- as.data.frame(unclass(x)[keep], stringsAsFactors = FALSE)
  shown <- shown[, vapply(shown, function(v) !all(is.na(v)), logical(1)), drop = FALSE]
  print(shown, digits = digits, row.names = row.names, ...)
  invisible(x)
}

summary.quarvel_activity_tests <- function(object, alpha = 0.05, ...) {
  p_columns <- grep("_p(_asymptotic)?(_holm|_bh)?$", names(object), value = TRUE)
  counts <- vapply(p_columns, function(col) {
    p <- object[[col]]
    c(tested = sum(!is.na(p)), below = sum(p < alpha, na.rm = TRUE))
  }, numeric(2))
  structure(list(pairs = nrow(object), alpha = alpha, settings = attr(object, "settings"),
                 counts = t(counts)), class = "summary.quarvel_activity_tests")
}

print.summary.quarvel_activity_tests <- function(x, ...) {
  cat(sprintf("%d pairs; P-values below %g of the pairs tested:\n", x$pairs, x$alpha))
  tab <- x$counts
  tab <- tab[tab[, "tested"] > 0, , drop = FALSE]
  print(data.frame(p_value = rownames(tab), tested = tab[, "tested"], below = tab[, "below"]), row.names = FALSE)
  invisible(x)
}
