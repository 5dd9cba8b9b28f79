# The null-model test of a species x time matrix, run by the compiled core of
# quarvel and quarvel-cli.

overlap_test <- function(m, n = 10000, seed = 0, null = "classic", threads = NULL,
                         pairs = TRUE, rescale = TRUE, drop_empty = TRUE, tie_tolerance = 1e-6) {
  data_name <- paste(deparse(substitute(m), width.cutoff = 60L), collapse = " ")
  null <- match.arg(null, c("classic", "uniform", "rotate"))
  input <- check_activity(m, rescale = rescale, drop_empty = drop_empty)
  n <- check_whole(n, "n", 1, .Machine$integer.max)
  seed <- check_whole(seed, "seed", 0, 4294967295)
  threads <- if (is.null(threads)) getOption("quarvel.threads", 0L) else threads
  threads <- check_whole(threads, "threads", 0, 256)
  stopifnot(is.logical(pairs), length(pairs) == 1L, !is.na(pairs))
  if (!is.numeric(tie_tolerance) || length(tie_tolerance) != 1L || is.na(tie_tolerance) || tie_tolerance < 0 ||
      tie_tolerance > 0.1)
    stop("'tie_tolerance' must be a number from 0 to 0.1", call. = FALSE)

  run <- .overlap_run(input$values, input$exact, input$rescale, as.integer(n), seed, as.integer(threads),
                      pairs, null, as.numeric(tie_tolerance), getOption("OutDec", "."),
                      as.character(utils::packageVersion("quarvel")))
  index <- c("pianka", "czekanowski")
  stats <- do.call(rbind, lapply(run$stats, as.data.frame))
  rownames(stats) <- index
  table <- NULL
  if (pairs) {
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
    n = n, seed = seed, null = null, threads = run$facts$threads, tie_tolerance = as.numeric(tie_tolerance),
    facts = run$facts,
    data_name = data_name,
    summary_lines = run$summary,
    stats_lines = run$stats_lines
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
# what quarvel-cli would refuse or warn about.
check_activity <- function(m, rescale, drop_empty) {
  if (is.data.frame(m)) {
    bad <- names(m)[!vapply(m, is.numeric, logical(1))]
    if (length(bad))
      stop(sprintf("'m' has columns that are not numeric: %s (species names belong in the row names)",
                   paste(bad, collapse = ", ")), call. = FALSE)
    m <- as.matrix(m)
  }
  if (!is.matrix(m) || !is.numeric(m))
    stop("'m' must be a numeric matrix or data frame (species in rows, intervals in columns)", call. = FALSE)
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
  checked <- .check_matrix(unname(m), species, drop_empty)
  for (w in checked$warnings) warning(w, call. = FALSE)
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
  list(values = unname(m), exact = as.vector(exact), species = species, dropped = dropped,
       rescale = off && rescale)
}

print.quarvel_test <- function(x, ...) {
  # The run's summary lines: an R run has neither clipboard nor results file.
  cat(x$summary_lines, sep = "\n")
  invisible(x)
}

summary.quarvel_test <- function(object, ...) {
  structure(list(stats = object$stats, lines = object$stats_lines, facts = object$facts),
            class = "summary.quarvel_test")
}

print.summary.quarvel_test <- function(x, ...) {
  f <- x$facts
  cat(sprintf("Null model: %s, seed %s, N = %d, %d thread%s", f$null, format(f$seed, scientific = FALSE), f$n,
              f$threads, if (f$threads == 1L) "" else "s"), x$lines, sep = "\n")
  invisible(x)
}

as.data.frame.quarvel_test <- function(x, row.names = NULL, optional = FALSE, ...) {
  if (is.null(x$pairs)) stop("the test was run with pairs = FALSE: it has no pair table", call. = FALSE)
  x$pairs
}

plot.quarvel_test <- function(x, ...) {
  old <- par(mfrow = c(1L, 2L), mar = c(9.8, 4.5, 5, 1), oma = c(0, 0, 2, 0))
  on.exit(par(old))
  plot_null(x$randomized$pianka, x$stats["pianka", ], "Pianka", ...)
  plot_null(x$randomized$czekanowski, x$stats["czekanowski", ], "Czekanowski", ...)
  mtext(sprintf("Mean overlap in %s (%d species x %d intervals)", x$data_name, x$facts$species,
                x$facts$intervals), outer = TRUE, font = 2, line = 0.3)
  invisible(x)
}

# One index's null distribution as quarvel-cli --plot draws it: bars of the
# randomized values, the observed value solid, the 2.5 and 97.5 % quantiles
# dashed, and a caption with N, mean, SD, both tails and the exact test.
plot_null <- function(values, s, name, ...) {
  observed_col <- grDevices::rgb(200, 30, 30, maxColorValue = 255)
  quantile_col <- grDevices::rgb(30, 90, 200, maxColorValue = 255)
  g <- function(v, digits = 6) format(signif(v, digits), digits = digits)
  span <- diff(range(values))
  bins <- min(max(ceiling(2 * s$n^(1 / 3)), 5), 50)  # Rice's rule, as in the picture
  if (span / 50 > 0) {
    breaks <- seq(min(values), max(values), length.out = bins + 1L)
    breaks[bins + 1L] <- max(values)
  } else {
    breaks <- min(values) + c(-1, 1) * max(abs(min(values)), 1) * 0.001
  }
  bars <- hist(values, breaks = breaks, plot = FALSE)
  xlim <- range(breaks, s$observed)
  xlim <- xlim + c(-1, 1) * 0.05 * diff(xlim)
  width <- diff(breaks[1:2])
  if (diff(xlim) < 10 * width) xlim <- mean(xlim) + c(-5, 5) * width  # a lone bar stays a bar
  plot(bars, xlim = xlim, ylim = c(0, max(bars$counts) * 1.05), col = grDevices::rgb(190, 200, 214, maxColorValue = 255),
       border = grDevices::rgb(110, 124, 146, maxColorValue = 255), main = "", xlab = "", ylab = "Randomizations",
       las = 1, ...)
  abline(v = c(s$quantile_2_5, s$quantile_97_5), col = quantile_col, lty = 2, lwd = 1.6)
  abline(v = s$observed, col = observed_col, lwd = 2.2)
  title(main = name, line = 3.4)
  title(xlab = sprintf("Mean %s index of a matrix", name), line = 2.3)
  legend("top", inset = c(0, -0.16), xpd = TRUE, horiz = TRUE, bty = "n", cex = 0.8, text.width = NA,
         col = c(observed_col, quantile_col), lty = c(1, 2), lwd = c(2.2, 1.6),
         legend = c(paste("observed", g(s$observed)),
                    sprintf("2.5 %% and 97.5 %% quantiles %s, %s", g(s$quantile_2_5, 4), g(s$quantile_97_5, 4))))
  none <- function(v, digits = 6) if (is.na(v)) "none" else g(v, digits)
  mtext(sprintf("N = %d randomizations, mean %s, SD %s, SES %s", s$n, g(s$mean), none(s$sd), none(s$ses, 4)),
        side = 1, line = 4.3, cex = 0.8)
  mtext(sprintf("Two-sided P = %s (one-sided %s and %s), as (k + 1) / (N + 1)", g(s$p_two_sided, 4),
                g(s$p_lower, 4), g(s$p_upper, 4)), side = 1, line = 5.6, cex = 0.8)
  tail <- function(p) if (p == 0) "< 1/N" else paste("=", g(p))
  mtext(bquote(P(randomized <= observed) ~ .(tail(s$p_less_or_equal)) ~ "    " ~
               P(randomized >= observed) ~ .(tail(s$p_equal_or_higher))), side = 1, line = 6.9, cex = 0.8)
  mtext(paste0(sprintf("Exact: mean %s, SD %s, SES %s", g(s$exact_mean), g(s$exact_sd), none(s$exact_ses, 4)),
               if (is.na(s$exact_p_two_sided)) "" else sprintf(", two-sided P = %s", g(s$exact_p_two_sided, 4))),
        side = 1, line = 8.2, cex = 0.8)
}
