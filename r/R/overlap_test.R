# The null-model test of a species x time matrix, run by the compiled core of
# quarvel and quarvel-cli; of several matrices (the sites or seasons of a
# network) in one call; or of a table of records.

overlap_test <- function(m, n = 10000, seed = 0, null = "classic", threads = NULL,
                         pairs = TRUE, rescale = TRUE, drop_empty = TRUE, tie_tolerance = 1e-6,
                         species = NULL, time = NULL, group = NULL, intervals_as_is = FALSE, ...) {
  label <- data_label(substitute(m))
  null <- match.arg(null, c("classic", "uniform", "rotate"))
  if (!is.null(species) || !is.null(time)) {
    m <- records_activity(m, species, time, group, ...)
  } else if (...length() > 0L) {
    stop(sprintf("unused argument%s %s: the arguments of activity_matrix() come with 'species' and 'time'",
                 if (...length() > 1L) "s" else "", paste(names(list(...)), collapse = ", ")), call. = FALSE)
  }
  several <- is.list(m) && !is.data.frame(m)
  stopifnot(is.logical(intervals_as_is), length(intervals_as_is) == 1L, !is.na(intervals_as_is))
  inputs <- if (several) check_groups(m, rescale, drop_empty, intervals_as_is)
            else list(check_activity(m, rescale, drop_empty, "'m'", intervals_as_is))
  n <- check_whole(n, "n", 1, .Machine$integer.max)
  seed <- check_whole(seed, "seed", 0, 4294967295)
  threads <- if (is.null(threads)) getOption("quarvel.threads", 0L) else threads
  threads <- check_whole(threads, "threads", 0, 256)
  stopifnot(is.logical(pairs), length(pairs) == 1L, !is.na(pairs))
  if (!is.numeric(tie_tolerance) || length(tie_tolerance) != 1L || is.na(tie_tolerance) || tie_tolerance < 0 ||
      tie_tolerance > 0.1)
    stop("'tie_tolerance' must be a number from 0 to 0.1", call. = FALSE)

  runs <- .overlap_runs(inputs, as.integer(n), seed, as.integer(threads), pairs, null, as.numeric(tie_tolerance),
                        getOption("OutDec", "."), as.character(utils::packageVersion("quarvel")),
                        if (several) vapply(names(inputs), function(g) label_of(m[[g]], g), "") else character(0))
  settings <- list(n = n, seed = seed, null = null, pairs = pairs, tie_tolerance = as.numeric(tie_tolerance),
                   records = attr(m, "records_facts"))
  if (!several) return(new_test(runs[[1L]], inputs[[1L]], settings, label_of(m, label), label_of(m, NULL)))
  tests <- Map(function(run, input, g) new_test(run, input, settings, label_of(m[[g]], g), label_of(m[[g]], g)),
               runs, inputs, names(inputs))
  structure(tests, names = names(inputs), class = "quarvel_tests")
}

# A table of records (a data frame) to one matrix, or one per group, by
# activity_matrix(); Species, Time and Group name its columns.
records_activity <- function(records, species, time, group, ...) {
  if (!is.data.frame(records))
    stop("'m' must be a data frame of records when 'species' and 'time' name its columns", call. = FALSE)
  column <- function(name, what) {
    if (!is.character(name) || length(name) != 1L || !name %in% names(records))
      stop(sprintf("'%s' must name a column of 'm' (%s)", what, paste(names(records), collapse = ", ")),
           call. = FALSE)
    records[[name]]
  }
  args <- list(...)
  unit <- match.arg(if (is.null(args$unit)) "dayfraction" else args$unit,
                    c("dayfraction", "hours", "radians", "clock"))
  dated <- c("date", "station", "latitude", "longitude")
  unknown <- setdiff(names(args), c("intervals", "unit", "min_records", "na.rm", dated, "independence",
                                    "independence_from", "tz", "site_tz", "datetime_format", "sun_time"))
  if (length(unknown) || (length(args) && is.null(names(args))))
    stop(sprintf("unused argument %s", paste(unknown, collapse = ", ")), call. = FALSE)
  # Columns named by text: the date, the station and the site of each record.
  for (what in dated)
    if (is.character(args[[what]]) && length(args[[what]]) == 1L) args[[what]] <- column(args[[what]], what)
  species_of <- column(species, "species")
  time_of <- column(time, "time")
  group_of <- if (is.null(group)) NULL else column(group, "group")
  na.rm <- if (is.null(args$na.rm)) FALSE else args$na.rm
  prepared <- prepare_dated(species_of, time_of, group_of, unit, args$date, args$station, args$independence,
                            if (is.null(args$independence_from)) "independent" else args$independence_from,
                            args$tz, args$site_tz, if (is.null(args$datetime_format)) "ymd" else args$datetime_format,
                            args$sun_time, args$latitude, args$longitude, na.rm)
  if (!is.null(prepared)) {
    species_of <- prepared$species
    time_of <- prepared$time
    group_of <- prepared$group
    unit <- "dayfraction"
  }
  intervals <- if (is.null(args$intervals)) 24 else args$intervals
  min_records <- if (is.null(args$min_records)) 1 else args$min_records
  m <- bin_activity(species_of, time_of, intervals, unit, min_records, na.rm, group_of, group)
  facts <- if (is.null(prepared)) list(read = length(species_of)) else prepared$facts
  facts$group <- group
  with_records_facts(m, facts, intervals, min_records)
}

# What a test's title names: a matrix's group ("Zone 4"), or the expression
# the matrix came from unless it is a loop's element (X[[i]] in lapply).
data_label <- function(expr) {
  if (is.call(expr) && (identical(expr[[1L]], as.name("[[")) || identical(expr[[1L]], as.name("["))) &&
      any(vapply(as.list(expr)[-(1:2)], is.name, logical(1))))
    return(NULL)
  paste(deparse(expr, width.cutoff = 60L), collapse = " ")
}

label_of <- function(m, otherwise) {
  label <- attr(m, "label")
  if (is.character(label) && length(label) == 1L) label else otherwise
}

# Each matrix of a list checked as overlap_test() checks one, its messages,
# warnings and errors headed by its group, which names it in the run's errors.
check_groups <- function(ms, rescale, drop_empty, intervals_as_is) {
  if (!length(ms)) stop("'m' is an empty list: there is no group to test", call. = FALSE)
  groups <- names(ms)
  if (is.null(groups) || anyNA(groups) || any(!nzchar(groups)) || anyDuplicated(groups))
    stop("'m' must be a list of matrices named by their groups, each name once", call. = FALSE)
  inputs <- lapply(groups, function(g) {
    label <- label_of(ms[[g]], g)
    input <- in_group(label, check_activity(ms[[g]], rescale, drop_empty, "", intervals_as_is))
    input$name <- label
    input
  })
  stats::setNames(inputs, groups)
}

in_group <- function(label, expr) {
  withCallingHandlers(
    tryCatch(expr, error = function(e) stop(sprintf("%s: %s", label, conditionMessage(e)), call. = FALSE)),
    warning = function(w) {
      warning(sprintf("%s: %s", label, conditionMessage(w)), call. = FALSE)
      invokeRestart("muffleWarning")
    },
    message = function(m) {
      message(sprintf("%s: %s", label, conditionMessage(m)), appendLF = FALSE)
      invokeRestart("muffleMessage")
    })
}

# data_name: what the data came from (a group, or the expression given);
# group: the group's own label, for titles, NULL for a matrix of no group.
new_test <- function(run, input, settings, label, group) {
  index <- c("pianka", "czekanowski")
  stats <- do.call(rbind, lapply(run$stats, as.data.frame))
  rownames(stats) <- index
  table <- NULL
  if (settings$pairs) {
    table <- as.data.frame(run$pairs)
    table <- cbind(species1 = input$species[table$row1], species2 = input$species[table$row2],
                   table, stringsAsFactors = FALSE)
  }
  structure(list(
    observed = stats::setNames(run$observed, index),
    counts = matrix(run$counts, 2L, dimnames = list(index, c("less", "equal", "higher"))),
    randomized = data.frame(pianka = run$pianka, czekanowski = run$czekanowski),
    stats = stats,
    pairs = table,
    species = input$species,
    dropped = input$dropped,
    rescaled = input$rescale,
    n = settings$n, seed = settings$seed, null = settings$null, threads = run$facts$threads,
    tie_tolerance = settings$tie_tolerance,
    records = settings$records,
    facts = run$facts,
    data_name = label,
    group = group,
    summary_lines = run$summary,
    stats_lines = run$stats_lines,
    row = run$row
  ), class = "quarvel_test")
}

# A whole number in [lo, hi], given as a number (1e5 is fine).
check_whole <- function(x, what, lo, hi) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x != floor(x) || x < lo || x > hi)
    stop(sprintf("'%s' must be a whole number from %s to %s", what, format(lo), format(hi, scientific = FALSE)),
         call. = FALSE)
  x
}

# The matrix as the run takes it, with R's errors, warnings and messages for
# what quarvel-cli would refuse or warn about; name, what the core's errors
# call the matrix ("'m'", or "" where its group heads them).
check_activity <- function(m, rescale, drop_empty, name, intervals_as_is = FALSE) {
  # read.csv(header = FALSE) names the columns V1, V2, ...: no labels.
  unlabelled <- if (is.data.frame(m)) identical(names(m), paste0("V", seq_along(m))) else is.null(colnames(m))
  if (is.data.frame(m)) {
    bad <- names(m)[!vapply(m, is.numeric, logical(1))]
    if (length(bad))
      stop(sprintf("'m' has columns that are not numeric: %s (species names belong in the row names)",
                   paste(bad, collapse = ", ")), call. = FALSE)
    m <- as.matrix(m)
  }
  if (!is.matrix(m) || !is.numeric(m))
    stop("'m' must be a numeric matrix or data frame (species in rows, intervals in columns)", call. = FALSE)
  # Column names that label hours must cover the day, as a table's header must.
  if (!intervals_as_is && !is.null(colnames(m)))
    .check_interval_names(colnames(m), name)
  # The cells as read by read_quarvel_matrix(), one slice per cell.
  exact <- attr(m, "exact")
  if (!is.raw(exact) || !identical(dim(exact)[-1L], dim(m))) exact <- raw(0)
  species <- rownames(m)
  if (is.null(species)) species <- as.character(seq_len(nrow(m)))
  label <- function(i) sprintf("'%s'", species[i])

  if (anyNA(m)) {
    at <- which(is.na(m), arr.ind = TRUE)[1L, ]
    stop(sprintf("'m' holds %d NA values, the first for species %s in column %d", sum(is.na(m)),
                 label(at[[1L]]), at[[2L]]), call. = FALSE)
  }
  if (any(!is.finite(m))) stop("'m' holds infinite values", call. = FALSE)
  # The core's checks, as quarvel-cli makes them; the fixes in R's terms.
  storage.mode(m) <- "double"
  checked <- .check_matrix(unname(m), species, drop_empty, name)
  for (w in checked$warnings) warning(w, call. = FALSE)
  # Nothing says how the columns divide the day: say how they were taken (the
  # reader of a file has said it for its matrix).
  if (unlabelled && !intervals_as_is && ncol(m) != 24L && !inherits(m, "quarvel_matrix"))
    message(sprintf("%s has no column names: its %d columns are taken as %s",
                    if (nzchar(name)) name else "the matrix", ncol(m), checked$intervals))
  dropped <- species[!checked$kept]
  if (length(dropped)) {
    message(sprintf("Dropped species without activity: %s", paste(checked$dropped, collapse = ", ")))
    m <- m[checked$kept, , drop = FALSE]
    if (length(exact)) exact <- exact[, checked$kept, , drop = FALSE]
    species <- species[checked$kept]
  }
  # Beyond quarvel-cli's tolerance a warning, and with rescale every row scaled
  # to sum to 100 as --rescale does.
  off <- nzchar(checked$row_sums)
  if (off)
    warning(sprintf("%s; %s", checked$row_sums,
                    if (rescale) "every row was rescaled to sum to 100" else "used as they are (rescale = FALSE)"),
            call. = FALSE)
  list(values = unname(unclass(m)), exact = as.vector(exact), species = species, dropped = dropped,
       rescale = off && rescale, name = name)
}

# A compact table, as R's tests of community null models print: each index's
# observed value against its null distribution, the effect size and the P.
print.quarvel_test <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  f <- x$facts
  cat("\n\tNull-model test of temporal overlap\n\n")
  if (!is.null(x$data_name)) cat("data: ", x$data_name, "\n", sep = "")
  cat(sprintf("%d species x %d intervals, %s null model, N = %d, seed %s\n\n", f$species, f$intervals, x$null,
              f$n, format(x$seed, scientific = FALSE)))
  print(test_table(x), digits = digits, ...)
  cat("\nP: two-sided, twice the smaller tail, (b + 1) / (N + 1); exact P: over every placement of the\n",
      "null model", if (all(is.na(x$stats$exact_p_two_sided))) " (none: too many placements to enumerate)", ".\n",
      sep = "")
  cat("less / equal / higher, exact comparison and with the tie rule:\n")
  print(tally_table(x))
  if (!is.null(x$pairs)) cat(sprintf("%d pairs: as.data.frame() gives each pair's test.\n", nrow(x$pairs)))
  invisible(x)
}

# One row per index: observed, null mean and SD, SES, quantiles and P-values.
test_table <- function(x) {
  s <- x$stats
  out <- data.frame(statistic = s$observed, mean = s$mean, sd = s$sd, SES = s$ses,
                    `2.5%` = s$quantile_2_5, `97.5%` = s$quantile_97_5, P = s$p_two_sided, check.names = FALSE)
  if (!all(is.na(s$exact_p_two_sided))) out$`exact P` <- s$exact_p_two_sided
  rownames(out) <- c("Pianka", "Czekanowski")
  out
}

# The summary's exact counts beside those of the tie rule, under which a value
# within the tie tolerance of the observed one counts as equal; the latter are
# the P-values' (at or below the observed: (less + equal) / N, and so on).
tally_table <- function(x) {
  s <- x$stats
  out <- data.frame(s$less_exactly, s$equal_exactly, s$higher_exactly, s$less, s$equal, s$higher)
  names(out) <- c("exact less", "equal", "higher", "tie rule less", "equal", "higher")
  rownames(out) <- c("Pianka", "Czekanowski")
  out
}

# Everything the run computed: the statistics of both indices side by side,
# the counts, and how the run was made.
summary.quarvel_test <- function(object, ...) {
  s <- object$stats
  # The counts are the tallies' table; n is in the facts.
  counts <- c("less", "equal", "higher", "less_exactly", "equal_exactly", "higher_exactly")
  stats <- t(as.matrix(s[, setdiff(names(s), c("n", counts))]))
  colnames(stats) <- c("Pianka", "Czekanowski")
  structure(list(stats = stats, tallies = tally_table(object), facts = object$facts, data_name = object$data_name,
                 tie_tolerance = object$tie_tolerance, pairs = object$pairs),
            class = "summary.quarvel_test")
}

print.summary.quarvel_test <- function(x, digits = max(3L, getOption("digits") - 2L), ...) {
  f <- x$facts
  cat(sprintf("\nNull-model test of temporal overlap%s\n", if (is.null(x$data_name)) "" else paste0(": ", x$data_name)))
  cat(sprintf("%d species x %d intervals; %s null model, seed %s, N = %d, %d thread%s; %s\n\n", f$species,
              f$intervals, f$null, format(f$seed, scientific = FALSE), f$n, f$threads, if (f$threads == 1L) "" else "s",
              f$program))
  print(format_rows(x$stats, digits), quote = FALSE, right = TRUE, ...)
  cat("\nless / equal / higher, exact comparison and with the tie rule:\n")
  print(x$tallies)
  cat(sprintf(paste0("\nTies: a value within a relative %g of the observed one counts as equal in every P-value",
                     " and probability above; the counts compare exactly.\n"), x$tie_tolerance))
  if (!is.null(x$pairs)) {
    p <- x$pairs
    cat(sprintf("%d pairs; as.data.frame() gives each pair's test.\n", nrow(p)))
  }
  invisible(x)
}

# Each row of a numeric matrix formatted on its own, so that a row of small
# P-values (the smallest attainable exact P) does not put every row in
# scientific notation; NA as "none".
format_rows <- function(m, digits) {
  out <- t(apply(m, 1L, function(row) {
    shown <- format(row, digits = digits)
    shown[is.na(row)] <- "none"
    shown
  }))
  dimnames(out) <- dimnames(m)
  out
}

as.data.frame.quarvel_test <- function(x, row.names = NULL, optional = FALSE, ...) {
  if (is.null(x$pairs)) stop("the test was run with pairs = FALSE: it has no pair table", call. = FALSE)
  x$pairs
}

# Several tests: the list of each group's test, whose results are those of
# overlap_test() on that group alone.

`[.quarvel_tests` <- function(x, i) structure(unclass(x)[i], class = "quarvel_tests")

print.quarvel_tests <- function(x, ...) {
  first <- x[[1L]]
  cat(sprintf("Null-model tests of %d groups: %s null model, N = %d, seed %s\n\n", length(x), first$null,
              first$facts$n, format(first$seed, scientific = FALSE)))
  d <- as.data.frame(x)
  shown <- data.frame(group = d$group, species = d$species,
                      pianka = signif(d$pianka, 4), ses = signif(d$pianka_ses, 3), p = signif(d$pianka_p_two_sided, 3),
                      czekanowski = signif(d$czekanowski, 4), ses = signif(d$czekanowski_ses, 3),
                      p = signif(d$czekanowski_p_two_sided, 3), check.names = FALSE)
  print(shown, row.names = FALSE)
  cat("\nObserved mean overlap, SES and two-sided P; as.data.frame() has every statistic.\n")
  invisible(x)
}

summary.quarvel_tests <- function(object, ...) {
  structure(lapply(unclass(object), summary), class = "summary.quarvel_tests")
}

print.summary.quarvel_tests <- function(x, ...) {
  for (g in names(x)) {
    cat(if (g != names(x)[1L]) "\n", "Group ", g, ":\n", sep = "")
    print(x[[g]], ...)
  }
  invisible(x)
}

as.data.frame.quarvel_tests <- function(x, row.names = NULL, optional = FALSE,
                                        what = c("tests", "pairs", "null"), ...) {
  what <- match.arg(what)
  groups <- factor(names(x), levels = names(x))
  tables <- lapply(seq_along(x), function(k) {
    t <- x[[k]]
    g <- groups[k]
    switch(what,
      tests = data.frame(group = g, species = t$facts$species, intervals = t$facts$intervals, n = t$facts$n,
                         null = t$null, t$row, stringsAsFactors = FALSE, check.names = FALSE),
      pairs = {
        if (is.null(t$pairs)) stop("the tests were run with pairs = FALSE: they have no pair table", call. = FALSE)
        cbind(group = rep(g, nrow(t$pairs)), t$pairs)
      },
      null = data.frame(group = g, index = factor(rep(c("pianka", "czekanowski"), each = nrow(t$randomized)),
                                                  levels = c("pianka", "czekanowski")),
                        value = c(t$randomized$pianka, t$randomized$czekanowski)))
  })
  table <- do.call(rbind, tables)
  rownames(table) <- row.names
  table
}
