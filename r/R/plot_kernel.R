# Pictures of kernel-density activity curves, as quarvel-cli --plot-overlap
# draws them: a pair's two curves over the day with the overlap shaded, the
# records as rugs and the estimate with its interval; every pair of a group in
# a grid of small panels; every species' curve of a group in one panel, with
# bootstrap bands. Time runs in hours, 0 to 24; density is per hour.

# Okabe and Ito's colours, yellow left out (too faint on white), as the
# picture module has them.
kernel_palette <- function(n) {
  base <- c("#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000",
            "#962828", "#3C3CA0", "#6E6E14", "#787878", "#286E5A")
  rep_len(base, n)
}

# Times of the unit as hours of the day.
as_hours <- function(time, unit) {
  switch(match.arg(unit, c("hours", "dayfraction", "radians")),
         hours = time, dayfraction = 24 * time, radians = time * 12 / pi)
}

# A von Mises kernel density per hour at Hours, from records at Times (hours)
# with concentration Bw: the curve kernel_overlap() estimates with bw_a, bw_b.
vonmises_density <- function(hours, times, bw) {
  theta <- hours * pi / 12
  x <- times * pi / 12
  # exp(bw (cos - 1)) / (2 pi I0(bw) e^-bw): no overflow for a large bw.
  k <- vapply(theta, function(t) mean(exp(bw * (cos(t - x) - 1))), 1)
  k / (2 * pi * besselI(bw, 0, expon.scaled = TRUE)) * (2 * pi / 24)
}

# The rows of a table for one group: Group names it; NULL takes the only one.
one_group <- function(x, group, what) {
  if (!"group" %in% names(x)) {
    if (!is.null(group)) stop("group = \"", group, "\" given, but ", what, " has no groups", call. = FALSE)
    return(x)
  }
  groups <- unique(as.character(x$group))
  if (is.null(group)) {
    if (length(groups) > 1L)
      stop(what, " holds ", length(groups), " groups (", paste(utils::head(groups, 6), collapse = ", "),
           if (length(groups) > 6) ", ..." else "", "); name one with group =", call. = FALSE)
    group <- groups[1L]
  }
  if (!as.character(group) %in% groups)
    stop("no group \"", group, "\" in ", what, "; it has ", paste(groups, collapse = ", "), call. = FALSE)
  x[as.character(x$group) == as.character(group), , drop = FALSE]
}

# One species' curve: from densities (a kernel_density() table) where given,
# else from its records at bandwidth Bw. A list of time, density, lower, upper.
species_curve <- function(name, bw, densities, records) {
  if (!is.null(densities)) {
    d <- densities[as.character(densities$species) == name, , drop = FALSE]
    if (nrow(d) == 0L) stop("densities has no curve of \"", name, "\"", call. = FALSE)
    d <- d[order(d$time), , drop = FALSE]
    return(list(time = d$time, density = d$density,
                lower = if ("lower" %in% names(d)) d$lower, upper = if ("upper" %in% names(d)) d$upper))
  }
  if (is.null(records)) stop("give densities = (from kernel_density()) or records = to draw the curves", call. = FALSE)
  times <- records$time[as.character(records$species) == name]
  if (length(times) == 0L) stop("records has no record of \"", name, "\"", call. = FALSE)
  hours <- seq(0, 24, length.out = 257L)
  list(time = hours, density = vonmises_density(hours, times, bw))
}

species_records <- function(name, records) {
  if (is.null(records)) return(numeric())
  records$time[as.character(records$species) == name]
}

# The records as a data frame of species and time in hours (and group).
records_table <- function(records, unit) {
  if (is.null(records)) return(NULL)
  if (!is.data.frame(records) || !all(c("species", "time") %in% names(records)))
    stop("records must be a data frame with columns species and time (and group)", call. = FALSE)
  records$time <- as_hours(records$time, unit)
  records
}

# A group as a title names it: "group 4" for a bare number, else as it is ("Zone 4").
group_label <- function(group) if (grepl("^[0-9.]+$", group)) paste("group", group) else group

estimate_label <- function(row, short = FALSE) {
  k <- sub("^dhat", "", row$estimator)
  est <- formatC(row$estimate, format = "f", digits = 3)
  has_ci <- all(c("lower", "upper") %in% names(row)) && !is.na(row$lower) && !is.na(row$upper)
  if (!has_ci) return(bquote(hat(Delta)[.(k)] == .(est)))
  range <- paste0(formatC(row$lower, format = "f", digits = 3), " - ", formatC(row$upper, format = "f", digits = 3))
  if (short) return(bquote(hat(Delta)[.(k)] == .(est) ~ "(" * .(range) * ")"))
  conf <- attr(row, "conf")
  ci <- attr(row, "ci")
  text <- paste0(", ", if (is.null(conf)) "" else paste0(100 * conf, "% "), "CI ", range,
                 if (is.null(ci)) "" else paste0(" (", ci, ")"))
  bquote(hat(Delta)[.(k)] == .(est) * .(text))
}

# Both curves of a pair, the area under the lower shaded, the rugs of records.
draw_pair <- function(row, a, b, ra, rb, col, lwd, lty, overlap_col, rug, xlim, ylim, xlab, ylab, ...) {
  grid <- seq(0, 24, length.out = max(length(a$time), length(b$time), 257L))
  fa <- stats::approx(a$time, a$density, grid, rule = 2)$y
  fb <- stats::approx(b$time, b$density, grid, rule = 2)$y
  low <- pmin(fa, fb)
  if (is.null(ylim)) ylim <- c(0, max(fa, fb) * 1.04)
  args <- utils::modifyList(list(x = 0, y = 0, type = "n", xlim = xlim, ylim = ylim, xaxt = "n", las = 1,
                                 xlab = xlab, ylab = ylab, bty = "l", main = ""), list(...))
  do.call(plot, args)
  graphics::axis(1, at = seq(0, 24, 6))
  graphics::polygon(c(grid, rev(grid)), c(low, rep(0, length(grid))), col = overlap_col, border = NA)
  lines(a$time, a$density, col = col[1], lwd = lwd[1], lty = lty[1])
  lines(b$time, b$density, col = col[2], lwd = lwd[2], lty = lty[2])
  if (rug) {
    # A's records above the axis line, B's below, as overlap::overlapPlot has them.
    if (length(ra)) graphics::axis(1, at = ra, labels = FALSE, tcl = 0.35, lwd = 0, lwd.ticks = 0.6, col = col[1])
    if (length(rb)) graphics::axis(1, at = rb, labels = FALSE, tcl = -0.35, lwd = 0, lwd.ticks = 0.6, col = col[2],
                                   pos = ylim[1])
  }
  data.frame(time = grid, density_a = fa, density_b = fb, overlap = low)
}

plot.quarvel_kernel_overlap <- function(x, which = NULL, group = NULL, densities = NULL, records = NULL,
                                        unit = "hours", col = NULL, lwd = 2, lty = c(1, 2), overlap_col = "grey80",
                                        rug = TRUE, main = NULL, xlab = "Time of day (h)",
                                        ylab = "Density (per hour)", xlim = c(0, 24), ylim = NULL,
                                        legend = "topright", mfrow = NULL, ...) {
  records <- records_table(records, unit)
  rows <- x
  if (is.numeric(which)) {
    rows <- x[which, , drop = FALSE]
  } else if (is.character(which)) {
    if (length(which) != 2L) stop("which = names two species, or gives the rows of x", call. = FALSE)
    rows <- one_group(x, group, "x")
    hit <- (rows$species_a == which[1] & rows$species_b == which[2]) |
           (rows$species_a == which[2] & rows$species_b == which[1])
    if (!any(hit)) stop("no pair of \"", which[1], "\" and \"", which[2], "\" in x", call. = FALSE)
    rows <- rows[hit, , drop = FALSE]
  } else {
    rows <- one_group(x, group, "x")
  }
  if (nrow(rows) == 0L) stop("no pair to draw", call. = FALSE)
  if ("group" %in% names(rows) && length(unique(as.character(rows$group))) > 1L)
    stop("the pairs to draw are in several groups; name one with group =", call. = FALSE)
  the_group <- if ("group" %in% names(rows)) as.character(rows$group[1]) else NULL
  if (!is.null(the_group)) {
    if (!is.null(densities) && "group" %in% names(densities)) densities <- one_group(densities, the_group, "densities")
    if (!is.null(records) && "group" %in% names(records)) records <- one_group(records, the_group, "records")
  }
  species <- unique(c(as.character(rows$species_a), as.character(rows$species_b)))
  all_species <- unique(c(as.character(x$species_a), as.character(x$species_b)))
  if (is.null(col)) col <- kernel_palette(length(all_species))
  if (length(col) < length(all_species)) col <- rep_len(col, length(all_species))
  names(col) <- if (is.null(names(col))) all_species else names(col)
  lwd <- rep_len(lwd, 2L)
  lty <- rep_len(lty, 2L)
  ci_attrs <- function(row) {
    attr(row, "conf") <- attr(x, "conf")
    attr(row, "ci") <- attr(x, "ci")
    row
  }
  curve_of <- function(name, bw) species_curve(name, bw, densities, records)

  if (nrow(rows) == 1L) {
    row <- ci_attrs(rows[1L, , drop = FALSE])
    a <- curve_of(row$species_a, row$bw_a)
    b <- curve_of(row$species_b, row$bw_b)
    ra <- species_records(row$species_a, records)
    rb <- species_records(row$species_b, records)
    pair_col <- unname(col[c(row$species_a, row$species_b)])
    if (is.null(ylim) && !identical(legend, FALSE) && !is.null(legend))
      ylim <- c(0, max(a$density, b$density) * 1.2)  # room for the legend over the curves
    drawn <- draw_pair(row, a, b, ra, rb, pair_col, lwd, lty, overlap_col, rug, xlim, ylim, xlab, ylab, ...)
    if (is.null(main))
      main <- paste0(row$species_a, " and ", row$species_b,
                     if (is.null(the_group)) "" else paste0(", ", group_label(the_group)))
    title(main = main, line = 2)
    mtext(estimate_label(row), side = 3, line = 0.5, cex = par("cex"))
    if (!identical(legend, FALSE) && !is.null(legend))
      graphics::legend(legend, legend = c(sprintf("%s (n = %d)", row$species_a, row$n_a),
                                          sprintf("%s (n = %d)", row$species_b, row$n_b), "overlap"),
                       col = c(pair_col, NA), lwd = c(lwd, NA), lty = c(lty, NA),
                       fill = c(NA, NA, overlap_col), border = NA, bty = "n", inset = 0.02, cex = 0.9,
                       x.intersp = 0.8, seg.len = 2.5)
    return(invisible(drawn))
  }

  # Every pair in a grid of small panels: into the user's layout when one is
  # set (par(mfrow) or layout()), else into a grid of its own, undone on exit.
  n <- nrow(rows)
  own <- if (is.null(mfrow)) all(par("mfrow") == c(1L, 1L)) else !identical(mfrow, FALSE)
  # Read before any is set: a new mfrow changes cex, so cex is restored last.
  old <- par(c("mfrow", "mar", "mgp", "tcl", "lab", "oma", "cex"))
  on.exit(par(old))
  if (own) {
    # Near square: small panels of a day's curves read best about as wide as tall.
    columns <- ceiling(sqrt(n))
    shape <- if (is.numeric(mfrow)) mfrow else c(ceiling(n / columns), columns)
    par(mfrow = shape)
    par(mar = c(2.2, 2.6, 3, 0.6), mgp = c(1.5, 0.45, 0), tcl = -0.3, lab = c(5, 3, 7),
        oma = c(2.5, 2.5, if (is.null(main) && is.null(the_group)) 1 else 3, 0), cex = 0.62)
  } else {
    old$mfrow <- NULL  # the user's layout goes on to its next figure
    par(mar = c(2.2, 2.6, 3, 0.6), mgp = c(1.5, 0.45, 0), tcl = -0.3, lab = c(5, 3, 7))
  }
  drawn <- vector("list", n)
  for (k in seq_len(n)) {
    row <- ci_attrs(rows[k, , drop = FALSE])
    a <- curve_of(row$species_a, row$bw_a)
    b <- curve_of(row$species_b, row$bw_b)
    pair_col <- unname(col[c(row$species_a, row$species_b)])
    drawn[[k]] <- draw_pair(row, a, b, species_records(row$species_a, records), species_records(row$species_b, records),
                            pair_col, rep_len(lwd * 0.75, 2L), lty, overlap_col, rug, xlim, ylim,
                            if (own) "" else xlab, if (own) "" else ylab, ...)
    if (k == 1L) {
      # One size for every panel's title, the widest fitting its panel.
      widest <- max(graphics::strwidth(paste(rows$species_a, "-", rows$species_b), units = "inches", font = 2,
                                       cex = 1.25))
      shrink <- min(1, par("pin")[1] * 1.12 / widest)
    }
    pair_title(row$species_a, row$species_b, pair_col, line = 1.3, cex = 1.25, shrink = shrink)
    mtext(estimate_label(row, short = TRUE), side = 3, line = 0.25, cex = par("cex") * 0.95)
  }
  names(drawn) <- paste(rows$species_a, rows$species_b, sep = " - ")
  if (own) {
    mtext(xlab, side = 1, outer = TRUE, line = 1, cex = 0.85)
    mtext(ylab, side = 2, outer = TRUE, line = 1, cex = 0.85)
    if (is.null(main) && !is.null(the_group)) main <- paste("Overlap of every pair in", group_label(the_group))
    if (!is.null(main)) mtext(main, side = 3, outer = TRUE, line = 1, font = 2, cex = 1.1)
  }
  invisible(drawn)
}

# A panel's title: the two names in their curves' colours.
# Shrink is the factor that makes the widest of all panels' titles fit.
pair_title <- function(a, b, cols, line, cex = 1, shrink = 1) {
  parts <- c(a, " - ", b)  # plain text: pdf()'s fonts have no en dash
  widths <- graphics::strwidth(parts, units = "user", font = 2, cex = cex)
  left <- mean(par("usr")[1:2]) - sum(widths) * shrink / 2
  starts <- left + c(0, cumsum(widths[-3])) * shrink
  for (k in 1:3)
    mtext(parts[k], side = 3, line = line, at = starts[k], adj = 0, font = 2,
          col = c(cols[1], "black", cols[2])[k], cex = par("cex") * cex * shrink)
}

plot.quarvel_kernel_density <- function(x, group = NULL, species = NULL, bands = TRUE, col = NULL, lwd = 2,
                                        lty = 1, main = NULL, xlab = "Time of day (h)",
                                        ylab = "Density (per hour)", xlim = c(0, 24), ylim = NULL,
                                        legend = "topright", ...) {
  d <- one_group(x, group, "x")
  the_group <- if ("group" %in% names(d)) as.character(d$group[1]) else NULL
  names_all <- unique(as.character(d$species))
  if (!is.null(species)) {
    missing <- setdiff(species, names_all)
    if (length(missing)) stop("no curve of ", paste0("\"", missing, "\"", collapse = ", "), " in x", call. = FALSE)
    names_all <- species
    d <- d[as.character(d$species) %in% species, , drop = FALSE]
  }
  n <- length(names_all)
  if (is.null(col)) col <- kernel_palette(n)
  col <- rep_len(col, n)
  lwd <- rep_len(lwd, n)
  lty <- rep_len(lty, n)
  has_bands <- isTRUE(bands) && all(c("lower", "upper") %in% names(d))
  high <- max(d$density, if (has_bands) d$upper, na.rm = TRUE)
  if (is.null(ylim)) ylim <- c(0, high * if (!identical(legend, FALSE) && !is.null(legend)) 1.25 else 1.04)
  if (is.null(main))
    main <- if (is.null(the_group)) "Activity over the day" else paste("Activity over the day in", group_label(the_group))
  args <- utils::modifyList(list(x = 0, y = 0, type = "n", xlim = xlim, ylim = ylim, xaxt = "n", las = 1,
                                 xlab = xlab, ylab = ylab, bty = "l", main = main), list(...))
  do.call(plot, args)
  graphics::axis(1, at = seq(0, 24, 6))
  curves <- lapply(names_all, function(s) {
    one <- d[as.character(d$species) == s, , drop = FALSE]
    one[order(one$time), , drop = FALSE]
  })
  if (has_bands)
    for (k in seq_len(n))
      graphics::polygon(c(curves[[k]]$time, rev(curves[[k]]$time)), c(curves[[k]]$upper, rev(curves[[k]]$lower)),
                        col = grDevices::adjustcolor(col[k], alpha.f = 0.2), border = NA)
  for (k in seq_len(n)) lines(curves[[k]]$time, curves[[k]]$density, col = col[k], lwd = lwd[k], lty = lty[k])
  if (!identical(legend, FALSE) && !is.null(legend))
    graphics::legend(legend, legend = names_all, col = col, lwd = lwd, lty = lty, bty = "n", inset = 0.02,
                     cex = 0.85, ncol = if (n > 4) 2L else 1L, seg.len = 2.5)
  invisible(d)
}
