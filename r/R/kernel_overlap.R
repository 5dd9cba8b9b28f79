# The kernel overlap of every pair of species (Ridout & Linkie 2009): von Mises
# activity curves, Dhat1, Dhat4, Dhat5 and their bootstrap, computed by the
# core that quarvel-cli --kernel-overlap runs, so that both give the same table.

kernel_overlap <- function(x, species, time, group = NULL,
                           unit = c("dayfraction", "hours", "radians", "clock"), min_records = 10,
                           estimator = NULL, bootstrap = 0, smooth = TRUE, ci = "basic0", conf = 0.95,
                           exact = FALSE, bw = NULL, adjust = 1, seed = 0, threads = NULL, logit = FALSE,
                           date = NULL, station = NULL, independence = NULL,
                           independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
                           datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL) {
  rec <- kernel_records(x, species, time, group, match.arg(unit), min_records,
                        list(date = date, station = station, independence = independence,
                             independence_from = independence_from[1L], tz = tz, site_tz = site_tz,
                             datetime_format = datetime_format, sun_time = sun_time, latitude = latitude,
                             longitude = longitude))
  if (!is.null(estimator)) estimator <- match.arg(estimator, c("dhat1", "dhat4", "dhat5"))
  bootstrap <- check_whole(bootstrap, "bootstrap", 0, 1e9)
  ci <- match.arg(ci, c("norm", "norm0", "basic", "basic0", "perc"))
  if (!is.numeric(conf) || length(conf) != 1L || is.na(conf) || conf <= 0 || conf >= 1)
    stop("'conf' must be a level between 0 and 1", call. = FALSE)
  for (flag in c("smooth", "exact", "logit")) {
    v <- get(flag)
    if (!is.logical(v) || length(v) != 1L || is.na(v)) stop(sprintf("'%s' must be TRUE or FALSE", flag), call. = FALSE)
  }
  adjust <- check_positive(adjust, "adjust")
  bws <- kernel_bandwidths(bw)
  seed <- check_whole(seed, "seed", 0, 4294967295)
  threads <- if (is.null(threads)) getOption("quarvel.threads", 0L) else threads
  threads <- check_whole(threads, "threads", 0, 256)
  res <- .kernel_overlap(rec$species, rec$time, rec$period, rec$codes, rec$names, min_records,
                         if (is.null(estimator)) "" else estimator, bootstrap, smooth, ci, conf, logit, exact,
                         bws$all, bws$names, bws$values, adjust, seed, as.integer(threads))
  out <- as.data.frame(res$rows, stringsAsFactors = FALSE)
  if (bootstrap > 0) out <- cbind(out, as.data.frame(res$boot))
  if (is.null(group)) out$group <- NULL else out$group <- rec$as_group(out$group)
  left <- as.data.frame(res$left_out, stringsAsFactors = FALSE)
  if (is.null(group)) left$group <- NULL else left$group <- rec$as_group(left$group)
  if (nrow(left))
    message(sprintf("Left out (fewer than %d records): %s", min_records,
                    paste(sprintf("%s%s (%d)", if (is.null(group)) "" else paste0(left$group, ": "), left$species,
                                  left$records), collapse = ", ")))
  structure(out, class = c("quarvel_kernel_overlap", "data.frame"), left_out = left,
            settings = list(bootstrap = bootstrap, smooth = smooth, ci = ci, conf = conf, logit = logit,
                            exact = exact, adjust = adjust, seed = seed, estimator = estimator,
                            group = rec$group_label, bw_given = !is.null(bw), min_records = min_records,
                            groups = length(rec$names), records = rec$facts))
}

kernel_density <- function(x, species, time, group = NULL,
                           unit = c("dayfraction", "hours", "radians", "clock"), min_records = 10, bw = NULL,
                           adjust = 1, n = 257, date = NULL, station = NULL, independence = NULL,
                           independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
                           datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL) {
  rec <- kernel_records(x, species, time, group, match.arg(unit), min_records,
                        list(date = date, station = station, independence = independence,
                             independence_from = independence_from[1L], tz = tz, site_tz = site_tz,
                             datetime_format = datetime_format, sun_time = sun_time, latitude = latitude,
                             longitude = longitude))
  adjust <- check_positive(adjust, "adjust")
  n <- check_whole(n, "n", 2, 1e6)
  bws <- kernel_bandwidths(bw)
  res <- .kernel_density(rec$species, rec$time, rec$period, rec$codes, rec$names, min_records, bws$all, bws$names,
                         bws$values, adjust, as.integer(n))
  out <- as.data.frame(res, stringsAsFactors = FALSE)
  if (is.null(group)) out$group <- NULL else out$group <- rec$as_group(out$group)
  structure(out, class = c("quarvel_kernel_density", "data.frame"))
}

check_positive <- function(x, what) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) || x <= 0)
    stop(sprintf("'%s' must be a positive number", what), call. = FALSE)
  as.numeric(x)
}

# NULL: every bandwidth estimated; a number: that concentration for every
# species; a named vector: for those species.
kernel_bandwidths <- function(bw) {
  if (is.null(bw)) return(list(all = NaN, names = character(0), values = numeric(0)))
  if (!is.numeric(bw) || anyNA(bw) || any(!is.finite(bw)) || any(bw <= 0))
    stop("'bw' must be positive concentrations: one for every species, or a vector named by species", call. = FALSE)
  if (is.null(names(bw))) {
    if (length(bw) != 1L)
      stop("'bw' of more than one value must be named by species", call. = FALSE)
    return(list(all = as.numeric(bw), names = character(0), values = numeric(0)))
  }
  list(all = NaN, names = names(bw), values = as.numeric(bw))
}

# The records of x (a data frame; species, time and group name its columns) as
# the core takes them; every missing value an error naming its row.
kernel_records <- function(x, species, time, group, unit, min_records, dated = list()) {
  if (!is.data.frame(x)) stop("'x' must be a data frame of records", call. = FALSE)
  col <- function(name, what) {
    if (!is.character(name) || length(name) != 1L)
      stop(sprintf("'%s' must name a column of 'x'", what), call. = FALSE)
    if (!name %in% names(x))
      stop(sprintf("'x' has no column \"%s\" (the %s); its columns: %s", name, what,
                   paste(names(x), collapse = ", ")), call. = FALSE)
    x[[name]]
  }
  sp <- col(species, "species")
  tm <- col(time, "time")
  gr <- if (is.null(group)) NULL else col(group, "group")
  min_records <- check_whole(min_records, "min_records", 1, .Machine$integer.max)
  sp <- as.character(sp)
  if (anyNA(sp)) stop(sprintf("'%s' is NA in row %d", species, which(is.na(sp))[1L]), call. = FALSE)
  if (anyNA(tm))
    stop(sprintf("'%s' is NA in row %d (species \"%s\"): give every record a time or leave the record out", time,
                 which(is.na(tm))[1L], sp[which(is.na(tm))[1L]]), call. = FALSE)
  if (!is.null(gr) && anyNA(gr)) stop(sprintf("'%s' is NA in row %d", group, which(is.na(gr))[1L]), call. = FALSE)
  # Dates, stations, independent events and sun time as activity_matrix() takes them.
  framed <- do.call(frame_records, c(list(x, sp, tm, gr, unit), dated))
  sp <- framed$species
  tm <- framed$time
  gr <- framed$group
  unit <- framed$unit
  if (unit == "clock") {
    part <- clock_seconds(tm)
    period <- 86400
  } else {
    if (!is.numeric(tm)) stop(sprintf("'%s' must be numeric for unit = \"%s\"", time, unit), call. = FALSE)
    part <- as.numeric(tm)
    period <- switch(unit, dayfraction = 1, hours = 24, radians = 2 * pi)
  }
  check <- .check_times(part, period)
  if (check$bad > 0) {
    bad <- check$bad
    hours <- unit == "dayfraction" && check$hours
    stop(sprintf("'%s' of row %d (%s, species \"%s\") is not a time of day in %s%s", time, bad, format(tm[bad]),
                 sp[bad], switch(unit, dayfraction = "[0, 1]", hours = "[0, 24]", radians = "[0, 2 pi]",
                                 clock = "00:00:00 ... 24:00:00"),
                 if (hours) "; did you mean unit = \"hours\"? (every time lies in [0, 24])" else ""), call. = FALSE)
  }
  if (is.null(gr)) {
    names <- character(0)
    codes <- integer(0)
    as_group <- function(g) g
  } else {
    if (is.factor(gr)) gr <- droplevels(gr)
    levels <- if (is.factor(gr)) levels(gr) else sort(unique(gr), method = "radix")
    codes <- match(gr, levels) - 1L
    names <- as.character(levels)
    # The group column as the records give it: numbers stay numbers.
    as_group <- function(g) {
      v <- levels[match(g, names)]
      if (is.factor(gr)) factor(v, levels = levels) else v
    }
  }
  list(species = sp, time = part, period = period, codes = codes, names = names, as_group = as_group,
       group_label = group, facts = framed$facts)
}

print.quarvel_kernel_overlap <- function(x, digits = 4, ...) {
  s <- attr(x, "settings")
  est <- if (is.null(s$estimator)) "recommended (dhat4 from 50 records of the smaller sample, else dhat1)"
         else s$estimator
  cat(sprintf("Kernel overlap of %d pair%s, estimate: %s%s\n", nrow(x), if (nrow(x) == 1L) "" else "s", est,
              if (isTRUE(s$exact)) ", grid-free" else ""))
  if (s$bootstrap > 0)
    cat(sprintf("Bootstrap: %d %s replicates, %s %g%% interval%s, seed %s\n", s$bootstrap,
                if (s$smooth) "smoothed" else "plain", s$ci, 100 * s$conf, if (s$logit) " (logit scale)" else "",
                format(s$seed, scientific = FALSE)))
  left <- attr(x, "left_out")
  if (!is.null(left) && nrow(left))
    cat(sprintf("Left out: %s\n", paste(sprintf("%s (%d)", left$species, left$records), collapse = ", ")))
  y <- x
  class(y) <- "data.frame"
  print(y, digits = digits, ...)
  invisible(x)
}

summary.quarvel_kernel_overlap <- function(object, ...) {
  g <- if ("group" %in% names(object)) object$group else rep("", nrow(object))
  groups <- unique(g)
  rows <- lapply(groups, function(v) {
    o <- object[g == v, , drop = FALSE]
    data.frame(group = v, pairs = nrow(o), species = length(unique(c(o$species_a, o$species_b))),
               min = min(o$estimate), median = stats::median(o$estimate), max = max(o$estimate),
               dhat1 = sum(o$estimator == "dhat1"), dhat4 = sum(o$estimator == "dhat4"),
               dhat5 = sum(o$estimator == "dhat5"), stringsAsFactors = FALSE)
  })
  out <- do.call(rbind, rows)
  if (!"group" %in% names(object)) out$group <- NULL
  structure(list(groups = out, settings = attr(object, "settings"), left_out = attr(object, "left_out")),
            class = "summary.quarvel_kernel_overlap")
}

print.summary.quarvel_kernel_overlap <- function(x, digits = 4, ...) {
  cat("Kernel overlap: the estimates of each group's pairs\n")
  print(x$groups, digits = digits, row.names = FALSE, ...)
  if (!is.null(x$left_out) && nrow(x$left_out))
    cat(sprintf("Left out: %s\n", paste(sprintf("%s (%d)", x$left_out$species, x$left_out$records),
                                        collapse = ", ")))
  invisible(x)
}

print.quarvel_kernel_density <- function(x, ...) {
  sp <- unique(x$species)
  cat(sprintf("Kernel densities (per hour, 0 ... 24 h) of %d species at %d times each\n", length(sp),
              nrow(x) / max(1L, nrow(unique(x[intersect(c("group", "species"), names(x))])))))
  y <- x
  class(y) <- "data.frame"
  print(utils::head(y, 6L), ...)
  if (nrow(y) > 6L) cat(sprintf("... %d rows in all\n", nrow(y)))
  invisible(x)
}
