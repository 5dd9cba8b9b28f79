# The activity level of every species of every group (Rowcliffe et al. 2014):
# 1 / (2 pi max f) of its von Mises kernel density, with a bootstrap SE and
# interval, computed by the core that quarvel-cli --activity-level runs.

activity_level <- function(x, species, time, group = NULL,
                           unit = c("dayfraction", "hours", "radians", "clock"), min_records = 10,
                           bootstrap = 0, seed = 0, threads = NULL, sample = c("data", "model"),
                           interval = c("perc", "basic", "basic0", "bc"), conf = 0.95,
                           bandwidth = c("minimised", "exact"), adj = 1,
                           date = NULL, station = NULL, independence = NULL,
                           independence_from = c("independent", "last"), tz = NULL, site_tz = NULL,
                           datetime_format = "ymd", sun_time = NULL, latitude = NULL, longitude = NULL) {
  rec <- kernel_records(x, species, time, group, match.arg(unit), min_records,
                        list(date = date, station = station, independence = independence,
                             independence_from = independence_from[1L], tz = tz, site_tz = site_tz,
                             datetime_format = datetime_format, sun_time = sun_time, latitude = latitude,
                             longitude = longitude))
  if (min_records < 2) stop("'min_records' must be at least 2: a kernel density needs two records", call. = FALSE)
  bootstrap <- check_whole(bootstrap, "bootstrap", 0, 1e9)
  seed <- check_whole(seed, "seed", 0, 4294967295)
  threads <- if (is.null(threads)) getOption("quarvel.threads", 0L) else threads
  threads <- check_whole(threads, "threads", 0, 256)
  sample <- match.arg(sample)
  interval <- match.arg(interval)
  bandwidth <- match.arg(bandwidth)
  if (!is.numeric(conf) || length(conf) != 1L || is.na(conf) || conf <= 0 || conf >= 1)
    stop("'conf' must be a level between 0 and 1", call. = FALSE)
  adj <- check_positive(adj, "adj")
  res <- .activity_level(rec$species, rec$time, rec$period, rec$codes, rec$names, min_records, bootstrap, sample,
                         interval, conf, bandwidth, adj, seed, as.integer(threads))
  out <- as.data.frame(res$rows, stringsAsFactors = FALSE)
  if (bootstrap > 0) out <- cbind(out, as.data.frame(res$boot))
  if (is.null(group)) out$group <- NULL else out$group <- rec$as_group(out$group)
  left <- as.data.frame(res$left_out, stringsAsFactors = FALSE)
  if (is.null(group)) left$group <- NULL else left$group <- rec$as_group(left$group)
  if (nrow(left))
    message(sprintf("Left out (fewer than %d records): %s", min_records,
                    paste(sprintf("%s%s (%d)", if (is.null(group)) "" else paste0(left$group, ": "), left$species,
                                  left$records), collapse = ", ")))
  structure(out, class = c("quarvel_activity_level", "data.frame"), left_out = left,
            settings = list(bootstrap = bootstrap, sample = sample, interval = interval, conf = conf,
                            bandwidth = bandwidth, adj = adj, seed = seed, group = rec$group_label,
                            boot_failed = sum(res$boot_failed)))
}

print.quarvel_activity_level <- function(x, digits = 4, ...) {
  s <- attr(x, "settings")
  cat(sprintf("Activity level of %d species (1 / (2 pi max f): level at the exact maximum, level_grid on the\n",
              nrow(x)))
  cat(sprintf("513-point grid; bandwidth rule \"%s\"%s)\n", s$bandwidth,
              if (s$adj != 1) sprintf(", concentration x %g", s$adj) else ""))
  if (s$bootstrap > 0) {
    cat(sprintf("Bootstrap: %d replicates drawn from the %s, %s %g%% interval, seed %s\n", s$bootstrap,
                if (s$sample == "data") "records" else "fitted curve", s$interval, 100 * s$conf,
                format(s$seed, scientific = FALSE)))
    ex <- which(x$ci_excludes_estimate %in% TRUE)
    if (length(ex))
      cat(sprintf(paste0("The interval excludes the estimate for: %s (small samples: interval = \"basic0\" or\n",
                         "sample = \"model\")\n"), paste(x$species[ex], collapse = ", ")))
  }
  left <- attr(x, "left_out")
  if (!is.null(left) && nrow(left))
    cat(sprintf("Left out: %s\n", paste(sprintf("%s%s (%d)", if (is.null(left$group)) "" else paste0(left$group, ": "),
                                                left$species, left$records), collapse = ", ")))
  y <- x
  class(y) <- "data.frame"
  print(y, digits = digits, ...)
  invisible(x)
}

summary.quarvel_activity_level <- function(object, ...) {
  g <- if ("group" %in% names(object)) object$group else rep("", nrow(object))
  groups <- unique(g)
  rows <- lapply(groups, function(v) {
    o <- object[g == v, , drop = FALSE]
    data.frame(group = v, species = nrow(o), records = sum(o$n), min = min(o$level),
               median = stats::median(o$level), max = max(o$level),
               grid_difference = max(abs(o$level_grid - o$level)),
               excluding = if ("ci_excludes_estimate" %in% names(o)) sum(o$ci_excludes_estimate %in% TRUE) else NA,
               stringsAsFactors = FALSE)
  })
  out <- do.call(rbind, rows)
  if (!"group" %in% names(object)) out$group <- NULL
  structure(list(groups = out, settings = attr(object, "settings"), left_out = attr(object, "left_out")),
            class = "summary.quarvel_activity_level")
}

print.summary.quarvel_activity_level <- function(x, digits = 4, ...) {
  cat("Activity level: each group's species (grid_difference: largest |level_grid - level|;\n")
  cat("excluding: species whose bootstrap interval excludes the estimate)\n")
  print(x$groups, digits = digits, row.names = FALSE, ...)
  if (!is.null(x$left_out) && nrow(x$left_out))
    cat(sprintf("Left out: %s\n", paste(sprintf("%s (%d)", x$left_out$species, x$left_out$records),
                                        collapse = ", ")))
  invisible(x)
}
