# Pictures of the null distributions, as quarvel-cli --plot draws them: bars
# of the randomized values, the observed value solid, the 2.5 and 97.5 %
# quantiles dashed, and a caption with N, mean, SD, effect size and P-values.
# Text is sized to the device, so that a figure fits R's default pdf() and
# png() sizes as well as a wide one.

plot.quarvel_test <- function(x, which = c("pianka", "czekanowski"), main = NULL, xlab = NULL,
                              ylab = "Randomizations", ...) {
  which <- index_names(which)
  shape <- sprintf("%d species x %d intervals", x$facts$species, x$facts$intervals)
  if (length(which) == 1L) {
    # One index goes into the figure the user's layout has next.
    old <- par(mar = c(8.5, 4.5, 5, 1))
    on.exit(par(old))
    title <- if (!is.null(main)) main
             else if (is.null(x$group)) index_title(which)
             else paste(x$group, index_title(which), sep = ": ")
    plot_null(x, which, title, xlab, ylab, ...)
    return(invisible(x))
  }
  old <- par(mfrow = c(1L, 2L), mar = c(8.5, 4.5, 5, 1), oma = c(0, 0, 2, 0))
  on.exit(par(old))
  for (index in which) plot_null(x, index, index_title(index), xlab, ylab, ...)
  if (is.null(main))
    main <- if (is.null(x$group)) sprintf("Mean overlap (%s)", shape)
            else sprintf("Mean overlap in %s (%s)", x$group, shape)
  mtext(main, outer = TRUE, font = 2, line = 0.3,
        cex = par("cex") * fit_cex(main, par("din")[1] * 0.96, 1.2, 0.7, font = 2))
  invisible(x)
}

# Every group's null distributions on one page or more: a row per group, a
# column per index, at most four rows a page (or a grid of groups for one
# index); each panel with its observed value, quantiles, SES and P.
plot.quarvel_tests <- function(x, which = c("pianka", "czekanowski"), main = NULL, xlab = NULL,
                               ylab = "Randomizations", rows = 4, ...) {
  which <- index_names(which)
  first <- x[[1L]]
  if (is.null(main))
    main <- sprintf("Mean overlap against the %s null model, N = %d", first$null, first$facts$n)
  shape <- if (length(which) == 1L) grDevices::n2mfrow(min(length(x), rows * 3L))
           else c(min(length(x), rows), 2L)
  old <- par(mfrow = shape, mar = c(3.6, 4.4, 2, 0.8), mgp = c(3, 0.6, 0), oma = c(1.6, 0, 2, 0))
  on.exit(par(old))
  page <- prod(shape) / length(which)
  for (k in seq_along(x)) {
    t <- x[[k]]
    for (index in which) {
      label <- if (is.null(t$data_name)) names(x)[k] else t$data_name
      plot_null(t, index, paste(label, index_title(index), sep = ": "), xlab, ylab, compact = TRUE, ...)
    }
    if (k %% page == 0L || k == length(x)) {
      mtext(main, outer = TRUE, font = 2, line = 0.5,
            cex = par("cex") * fit_cex(main, par("din")[1] * 0.96, 1.5, 0.8, font = 2))
      key <- "Solid: the observed value; dashed: the 2.5 % and 97.5 % quantiles of the randomizations"
      mtext(key, side = 1, outer = TRUE, line = 0.4, cex = par("cex") * fit_cex(key, par("din")[1] * 0.96, 1, 0.6))
    }
  }
  invisible(x)
}

index_names <- function(which) {
  which <- unique(match.arg(which, c("pianka", "czekanowski"), several.ok = TRUE))
  c("pianka", "czekanowski")[c("pianka", "czekanowski") %in% which]
}

index_title <- function(index) c(pianka = "Pianka", czekanowski = "Czekanowski")[[index]]

# The largest cex up to Largest (down to Smallest) at which every one of Texts
# is at most Width inches wide, relative to par("cex") as title() and legend()
# take it (mtext() takes par("cex") times it).
fit_cex <- function(texts, width, largest, smallest, font = 1) {
  wide <- max(vapply(texts, function(t) graphics::strwidth(t, units = "inches", cex = 1, font = font), 1))
  max(smallest, min(largest, width / wide))
}

# The y of margin line Line above the plot, in user coordinates.
top_line_y <- function(line) {
  per_line <- par("mai")[3] / par("mar")[3]
  grconvertY(grconvertY(par("usr")[4], "user", "inches") + line * per_line, "inches", "user")
}

plot_null <- function(x, index, main, xlab, ylab, compact = FALSE, ...) {
  values <- x$randomized[[index]]
  s <- x$stats[index, ]
  name <- index_title(index)
  observed_col <- grDevices::rgb(200, 30, 30, maxColorValue = 255)
  quantile_col <- grDevices::rgb(30, 90, 200, maxColorValue = 255)
  g <- function(v, digits = 6) format(signif(v, digits), digits = digits)
  none <- function(v, digits = 6) if (is.na(v)) "none" else g(v, digits)
  tail <- function(p) if (p == 0) "< 1/N" else paste("=", g(p))
  figure <- par("fin")[1] * 0.96  # inches the text may take
  width <- function(text, cex = 1) max(vapply(text, function(t) strwidth(t, units = "inches", cex = cex), 1))

  if (!compact) {
    exact_p <- if (is.na(s$exact_p_two_sided)) "" else sprintf(", two-sided P = %s", g(s$exact_p_two_sided, 4))
    # The caption in four lines where they fit the figure's width, else in eight.
    wide <- list(sprintf("N = %d randomizations, mean %s, SD %s, SES %s", s$n, g(s$mean), none(s$sd), none(s$ses, 4)),
                 sprintf("Two-sided P = %s (one-sided %s and %s), as (k + 1) / (N + 1)", g(s$p_two_sided, 4),
                         g(s$p_lower, 4), g(s$p_upper, 4)),
                 bquote(P(randomized <= observed) ~ .(tail(s$p_less_or_equal)) ~ "    " ~
                          P(randomized >= observed) ~ .(tail(s$p_equal_or_higher))),
                 paste0(sprintf("Exact: mean %s, SD %s, SES %s", g(s$exact_mean), g(s$exact_sd), none(s$exact_ses, 4)),
                        exact_p))
    narrow <- list(sprintf("N = %d randomizations, mean %s,", s$n, g(s$mean)),
                   sprintf("SD %s, SES %s", none(s$sd), none(s$ses, 4)),
                   sprintf("Two-sided P = %s (one-sided %s and %s),", g(s$p_two_sided, 4), g(s$p_lower, 4),
                           g(s$p_upper, 4)),
                   "as (k + 1) / (N + 1)",
                   bquote(P(randomized <= observed) ~ .(tail(s$p_less_or_equal))),
                   bquote(P(randomized >= observed) ~ .(tail(s$p_equal_or_higher))),
                   sprintf("Exact: mean %s, SD %s,", g(s$exact_mean), g(s$exact_sd)),
                   paste0(sprintf("SES %s", none(s$exact_ses, 4)), exact_p))
    short <- list(sprintf("N = %d, mean %s, SD %s, SES %s", s$n, g(s$mean, 4), none(s$sd, 4), none(s$ses, 3)),
                  sprintf("two-sided P = %s (one-sided %s and %s)", g(s$p_two_sided, 3), g(s$p_lower, 3),
                          g(s$p_upper, 3)),
                  paste0(sprintf("exact: mean %s, SD %s, SES %s", g(s$exact_mean, 4), g(s$exact_sd, 4),
                                 none(s$exact_ses, 3)),
                         if (is.na(s$exact_p_two_sided)) "" else sprintf(", P = %s", g(s$exact_p_two_sided, 3))))
    fits <- function(lines) max(vapply(lines, function(t) strwidth(t, units = "inches"), 1))
    # A short figure (a cell of the user's layout) keeps room for the bars.
    captions <- if (0.8 * fits(wide) <= figure) wide else if (par("fin")[2] >= 5) narrow else short
    caption_cex <- max(0.5, min(0.8, figure / fits(captions)))
    step <- 1.6 * caption_cex
    # The legend in one row where it fits, else one entry a row.
    legend_text <- c(paste("observed", g(s$observed)),
                     sprintf("2.5 %% and 97.5 %% quantiles %s, %s", g(s$quantile_2_5, 4), g(s$quantile_97_5, 4)))
    one_row <- width(paste(legend_text, collapse = "            "), 0.8) <= figure
    legend_cex <- if (one_row) 0.8 else max(0.5, min(0.8, figure / width(paste0(legend_text, "      "))))
    legend_lines <- if (one_row) 1.2 else 2.2 * legend_cex / 0.8
    main_cex <- max(0.6, min(1.2, figure / width(main, 1) / 1.1))
    par(mar = c(4.1 + step * length(captions), par("mar")[2], 1.2 + legend_lines + 1.5 * main_cex, par("mar")[4]))
  }

  span <- diff(range(values))
  bins <- min(max(ceiling(2 * s$n^(1 / 3)), 5), 50)  # Rice's rule, as in the picture
  if (span / 50 > 0) {
    breaks <- seq(min(values), max(values), length.out = bins + 1L)
    breaks[bins + 1L] <- max(values)
  } else {
    breaks <- min(values) + c(-1, 1) * max(abs(min(values)), 1) * 0.001
  }
  bars <- graphics::hist(values, breaks = breaks, plot = FALSE)
  xlim <- range(breaks, s$observed)
  xlim <- xlim + c(-1, 1) * 0.05 * diff(xlim)
  bar <- diff(breaks[1:2])
  if (diff(xlim) < 10 * bar) xlim <- mean(xlim) + c(-5, 5) * bar  # a lone bar stays a bar
  # The caller's graphical arguments win over these.
  args <- utils::modifyList(list(xlim = xlim, ylim = c(0, max(bars$counts) * 1.05),
                                 col = grDevices::rgb(190, 200, 214, maxColorValue = 255),
                                 border = grDevices::rgb(110, 124, 146, maxColorValue = 255),
                                 main = "", xlab = "", ylab = ylab, las = 1),
                            list(...))
  do.call(plot, c(list(bars), args))
  abline(v = c(s$quantile_2_5, s$quantile_97_5), col = quantile_col, lty = 2, lwd = 1.6)
  abline(v = s$observed, col = observed_col, lwd = 2.2)
  # Text under and over the plot is centred on the figure, so that it stays
  # within the figure whatever the margins.
  centre <- grconvertX(0.5, "nfc", "user")

  if (compact) {
    title(main = main, line = 0.6, cex.main = fit_cex(main, figure, 1, 0.55, font = 2))
    if (!is.null(xlab)) title(xlab = xlab, line = 1.8)
    caption <- sprintf("observed %s, SES %s, two-sided P = %s", g(s$observed, 4), none(s$ses, 3),
                       g(s$p_two_sided, 3))
    mtext(caption, side = 1, line = if (is.null(xlab)) 1.9 else 2.7, at = centre,
          cex = par("cex") * fit_cex(caption, figure, 1, 0.6))
    return(invisible())
  }

  # The legend sits between the title and the plot, so that it hides no bar.
  legend(centre, top_line_y(0.25), legend = legend_text, horiz = one_row, xjust = 0.5, yjust = 0,
               xpd = NA, bty = "n", cex = legend_cex, col = c(observed_col, quantile_col), lty = c(1, 2),
               lwd = c(2.2, 1.6), text.width = if (one_row) NA else max(strwidth(legend_text, cex = legend_cex)))
  title(main = main, line = 0.6 + legend_lines, cex.main = main_cex)
  axis_label <- if (is.null(xlab)) sprintf("Mean %s index of a matrix", name) else xlab
  mtext(axis_label, side = 1, line = 2.3, at = centre, cex = par("cex") * fit_cex(axis_label, figure, 1, 0.6))
  for (k in seq_along(captions))
    mtext(captions[[k]], side = 1, line = 2.3 + step * k, at = centre, cex = par("cex") * caption_cex)
}
