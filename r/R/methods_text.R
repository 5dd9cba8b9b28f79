# The methods paragraph of an analysis from the objects its functions
# returned: the settings they actually used, in the words quarvel-cli
# --methods writes (the same code), and the references of each method.

methods_text <- function(...) {
  objects <- list(...)
  if (!length(objects)) stop("give the results of overlap_test(), kernel_overlap(), activity_tests() or activity_level()",
                             call. = FALSE)
  # A list of results (as from lapply) counts as its elements.
  flat <- list()
  for (o in objects) {
    if (is.list(o) && !is.data.frame(o) && is.null(oldClass(o))) flat <- c(flat, o) else flat[[length(flat) + 1L]] <- o
  }
  records <- NULL
  null_model <- kernel <- difference <- level <- list(given = FALSE)
  take_records <- function(facts, groups) {
    if (is.null(records) && !is.null(facts)) {
      facts$given <- TRUE
      if (is.null(facts$groups)) facts$groups <- groups
      records <<- facts
    }
  }
  for (o in flat) {
    if (inherits(o, "quarvel_test") || inherits(o, "quarvel_tests")) {
      tests <- if (inherits(o, "quarvel_test")) list(o) else unclass(o)
      first <- tests[[1L]]
      rf <- first$records
      null_model <- list(given = TRUE, n = first$n, null = first$null, seed = first$seed, tests = length(tests),
                         intervals = if (is.null(rf)) 0 else rf$intervals,
                         min_records = if (is.null(rf)) 0 else rf$min_records)
      take_records(rf, if (length(tests) > 1L) length(tests) else 0)
    } else if (inherits(o, "quarvel_kernel_overlap")) {
      s <- attr(o, "settings")
      kernel <- list(given = TRUE, estimator = s$estimator, exact = s$exact, adjust = s$adjust, bw_given = s$bw_given,
                     min_records = s$min_records, pairs = nrow(o), bootstrap = s$bootstrap, smooth = s$smooth,
                     ci = s$ci, conf = s$conf, logit = s$logit, seed = s$seed)
      take_records(c(s$records, list(group = s$group)), s$groups)
    } else if (inherits(o, "quarvel_activity_tests")) {
      s <- attr(o, "settings")
      difference <- list(given = TRUE, permutations = s$permutations, min_records = s$min_records, pairs = nrow(o),
                         seed = s$seed, delta = isTRUE(s$delta), wald = isTRUE(s$wald) && any(!is.na(o$wald_p)))
      take_records(c(s$records, list(group = s$group)), s$groups)
    } else if (inherits(o, "quarvel_activity_level")) {
      s <- attr(o, "settings")
      level <- list(given = TRUE, species = nrow(o), bootstrap = s$bootstrap %||% 0,
                    resample = s$resample %||% s$sample %||% "data", conf = s$conf %||% 0.95, seed = s$seed %||% 0,
                    min_records = s$min_records %||% 0)
      take_records(c(s$records, list(group = s$group)), s$groups %||% 0)
    } else {
      stop(sprintf("methods_text() takes the results of overlap_test(), kernel_overlap(), activity_tests() and activity_level(), not an object of class %s",
                   paste(class(o), collapse = "/")), call. = FALSE)
    }
  }
  if (is.null(records)) records <- list(given = FALSE)
  text <- .methods_text(records, null_model, kernel, difference, level,
                        as.character(utils::packageVersion("quarvel")))
  structure(text, class = "quarvel_methods")
}

print.quarvel_methods <- function(x, width = getOption("width"), ...) {
  parts <- strsplit(unclass(x), "\n\nReferences\n", fixed = TRUE)[[1L]]
  cat(strwrap(parts[1L], width = width), sep = "\n")
  if (length(parts) > 1L) {
    cat("\nReferences\n")
    for (r in strsplit(parts[2L], "\n", fixed = TRUE)[[1L]]) cat(strwrap(r, width = width, exdent = 2), sep = "\n")
  }
  invisible(x)
}

as.character.quarvel_methods <- function(x, ...) unclass(x)
