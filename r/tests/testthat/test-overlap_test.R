# Runs quarvel-cli in Dir on File with --stats --pairs, the names of M and
# Options, and overlap_test() on M with the same count, seed and null model;
# compares every output.
expect_same_as_cli <- function(cli, dir, file, m, n, seed, null = "classic", options = character()) {
  writeLines(rownames(m), file.path(dir, "names.txt"))
  out <- withr::with_envvar(c(LC_ALL = "C"), withr::with_dir(dir, system2(cli,
    c(file, "-o", "res.txt", "-n", n, "--seed", seed, "--null", null, "--stats", "--pairs", "pairs.txt",
      "--names", "names.txt", "--quiet", options), stdout = TRUE)))

  r <- overlap_test(m, n = n, seed = seed, null = null, threads = 2)
  # The summary, then the run facts (time and all), then the statistics.
  expect_identical(out[1:14], c(r$summary_lines[1:12], "", "Detailed results exported to the file specified."))
  expect_identical(out[-(1:19)], r$stats_lines)

  results <- readLines(file.path(dir, "res.txt"), warn = FALSE)
  expect_identical(results, c("Pianka\tCzechanowski",
                              sprintf("%.4f\t%.4f", r$randomized$pianka, r$randomized$czekanowski)))

  cli_pairs <- utils::read.delim(file.path(dir, "pairs.txt"), colClasses = "character")
  p <- as.data.frame(r)
  expect_identical(cli_pairs$Species1, p$species1)
  expect_identical(cli_pairs$Species2, p$species2)
  columns <- c(Less = "less", Equal = "equal", Higher = "higher", PLessOrEqual = "p_less_or_equal",
               PEqualOrHigher = "p_equal_or_higher", Mean = "mean", SD = "sd", SES = "ses", PLower = "p_lower",
               PUpper = "p_upper", PTwoSided = "p_two_sided", PTwoSidedHolm = "p_two_sided_holm",
               PTwoSidedBH = "p_two_sided_bh", ExactMean = "exact_mean", ExactSD = "exact_sd",
               ExactSES = "exact_ses", ExactPLessOrEqual = "exact_p_less_or_equal",
               ExactPEqualOrHigher = "exact_p_equal_or_higher", ExactPTwoSided = "exact_p_two_sided",
               ExactPTwoSidedMin = "exact_p_two_sided_min", ExactPTwoSidedHolm = "exact_p_two_sided_holm",
               ExactPTwoSidedBH = "exact_p_two_sided_bh")
  # Both indices' estimates, then both indices' exact tests.
  expect_identical(names(cli_pairs)[-(1:4)],
                   paste0(c("Pianka", "Czekanowski")[c(rep(1:2, each = 13), rep(1:2, each = 9))],
                          names(columns)[c(1:13, 1:13, 14:22, 14:22)]))
  expect_identical(names(p)[-(1:32)], paste0(rep(c("pianka", "czekanowski"), each = 9), "_", columns[c(14:22, 14:22)]))
  for (index in c(Pianka = "pianka", Czekanowski = "czekanowski")) {
    cli_name <- names(which(c(Pianka = "pianka", Czekanowski = "czekanowski") == index))
    expect_identical(as.numeric(cli_pairs[[cli_name]]), p[[index]])
    # R reads some 16- and 17-digit texts a unit off in the last bit (the file
    # has the shortest text of each double), so the reals may differ by that.
    for (k in seq_along(columns))
      expect_equal(as.numeric(cli_pairs[[paste0(cli_name, names(columns)[k])]]),
                   as.numeric(p[[paste0(index, "_", columns[[k]])]]), tolerance = 4 * .Machine$double.eps,
                   label = paste(index, columns[[k]]))
  }
}

test_that("the same matrix, n, seed and null model give exactly what quarvel-cli gives", {
  cli <- quarvel_cli()
  skip_if(cli == "", "quarvel-cli not found (set QUARVEL_CLI)")
  dir <- withr::local_tempdir()
  # A matrix made in R, written so that quarvel-cli reads its very doubles.
  m <- kerinci_zone4()
  write_exact(m, file.path(dir, "m.txt"))
  expect_same_as_cli(cli, dir, "m.txt", m, 3000, 4242)
  expect_same_as_cli(cli, dir, "m.txt", m, 1000, 7, null = "uniform")
  # Counts rather than percent: R's warning and rescaling are quarvel-cli's --rescale.
  counts <- m * attr(m, "records") / 100
  write_exact(counts, file.path(dir, "counts.txt"))
  expect_warning(expect_same_as_cli(cli, dir, "counts.txt", counts, 1000, 3, null = "rotate", "--rescale"),
                 "6 of 6 species do not sum to 100")
  # A matrix file read in R: the cells as read (80-bit), not their doubles, on
  # which the pairs' ties depend.
  file <- extdata("InputData.txt")
  expect_same_as_cli(cli, dir, file, read_quarvel_matrix(file, names = extdata("InputData.names.txt")), 2000, 1)
})

test_that("the result holds values, tallies and statistics that agree with each other", {
  m <- kerinci_zone4()
  r <- overlap_test(m, n = 2000, seed = 9, threads = 1)
  expect_s3_class(r, "quarvel_test")
  same <- setdiff(names(r), c("threads", "facts"))
  expect_identical(unclass(overlap_test(m, n = 2000, seed = 9, threads = 3))[same], unclass(r)[same])
  expect_equal(nrow(r$randomized), 2000)
  for (index in c("pianka", "czekanowski")) {
    v <- r$randomized[[index]]
    o <- r$observed[[index]]
    # The tallies compare exactly; the P-values take ties within the tolerance.
    expect_identical(unname(r$counts[index, ]), c(sum(v < o), sum(v == o), sum(v > o)))
    s <- r$stats[index, ]
    expect_identical(c(s$less_exactly, s$equal_exactly, s$higher_exactly), unname(r$counts[index, ]))
    expect_equal(s$mean, mean(v))
    expect_equal(s$sd, sd(v))
    expect_equal(c(s$quantile_2_5, s$quantile_97_5), unname(stats::quantile(v, c(0.025, 0.975))))
    expect_identical(s$p_less_or_equal, sum(v <= o + 1e-6 * max(abs(o), 1e-8)) / 2000)
    # The null model's own mean and SD, which the 2000 randomizations estimate.
    expect_lt(abs(s$mean - s$exact_mean), 4 * s$exact_sd / sqrt(2000))
    expect_lt(abs(s$sd - s$exact_sd), 5 * s$exact_sd / sqrt(4000))
    # Six species at 24 intervals: every placement enumerated.
    expect_true(s$exact_p_two_sided >= 0 && s$exact_p_two_sided <= 1)
  }
  expect_equal(nrow(as.data.frame(r)), choose(6, 2))
  expect_identical(unique(as.data.frame(r)$species1), rownames(m)[1:5])
  expect_null(overlap_test(m, n = 10, pairs = FALSE)$pairs)
  expect_error(as.data.frame(overlap_test(m, n = 10, pairs = FALSE)), "pairs = FALSE")
})

test_that("print is a compact table of both indices and summary has every statistic", {
  r <- overlap_test(kerinci_zone4(), n = 100, seed = 3, threads = 2)
  printed <- capture.output(print(r))
  expect_lte(length(printed), 20)
  expect_match(printed, "^Pianka +0\\.[0-9]+ +0\\.[0-9]+", all = FALSE)
  expect_match(printed, "6 species x 24 intervals, classic null model, N = 100, seed 3", fixed = TRUE, all = FALSE)
  # The exact counts beside those of the tie rule, both as the run counted them.
  tallies <- quarvel:::tally_table(r)
  expect_identical(unname(unlist(tallies[1, 1:3])), unname(r$counts[1, ]))
  expect_identical(sum(unlist(tallies[1, 4:6])), 100L)
  expect_identical(r$stats$p_less_or_equal, (r$stats$less + r$stats$equal) / 100)
  stats <- capture.output(summary(r))
  expect_lte(length(stats), 40)
  # Row by row: the smallest attainable P in scientific notation, the rest not.
  expect_match(stats, "^exact_sd +0\\.0[0-9]+ +0\\.0[0-9]+$", all = FALSE)
  expect_match(stats, "^exact_p_two_sided_min +[0-9.]+e-[0-9]+ +[0-9.]+e-[0-9]+$", all = FALSE)
  expect_match(stats, "^p_two_sided +0\\.[0-9]+ +0\\.[0-9]+$", all = FALSE)
  expect_false(any(grepl("^(less|equal|higher)(_exactly)? +[0-9]", stats)))
  withr::with_options(list(OutDec = ","), expect_match(capture.output(overlap_test(kerinci_zone4(), n = 10)),
                                                       "^Pianka +0,[0-9]+", all = FALSE))
})

test_that("rows and columns of an activity matrix keep its class, records and plot", {
  m <- kerinci_zone4()
  two <- m[c("tiger", "muntjac"), ]
  expect_s3_class(two, "quarvel_activity")
  expect_identical(attr(two, "records"), attr(m, "records")[c("tiger", "muntjac")])
  expect_s3_class(m[, 1:12], "quarvel_activity")
  expect_false(inherits(m[1, ], "quarvel_activity"))
  withr::with_tempfile("png", fileext = ".png", {
    grDevices::png(png)
    expect_invisible(plot(two))
    grDevices::dev.off()
  })
  expect_equal(overlap_test(two, n = 10)$facts$species, 2L)
})

test_that("the statistics document the help pages point to is installed", {
  expect_true(file.exists(system.file("doc", "statistics.md", package = "quarvel")))
})

test_that("exact pair tests: the records in full precision and the file of 6 decimals agree", {
  full <- kerinci_zone4()
  six <- read_quarvel_matrix(extdata("kerinci_zone4.txt"), names = extdata("kerinci_zone4.names.txt"))
  exact <- c("exact_p_less_or_equal", "exact_p_equal_or_higher", "exact_p_two_sided", "exact_p_two_sided_min",
             "exact_p_two_sided_holm", "exact_p_two_sided_bh")
  columns <- c(paste0("pianka_", exact), paste0("czekanowski_", exact))
  for (null in c("classic", "uniform", "rotate")) {
    a <- as.data.frame(overlap_test(full, n = 10, null = null, threads = 1))
    b <- as.data.frame(overlap_test(six, n = 10, null = null, threads = 1))
    expect_identical(a[columns], b[columns], label = null)
    # Without a tolerance the 6 decimals split exact ties.
    expect_false(identical(as.data.frame(overlap_test(full, n = 10, null = null, tie_tolerance = 0))[columns],
                           as.data.frame(overlap_test(six, n = 10, null = null, tie_tolerance = 0))[columns]))
  }
  # Muntjac and tapir: Pianka 0.1144, the lowest value the classic model gives.
  p <- as.data.frame(overlap_test(full, n = 10))
  mt <- p[p$species1 == "muntjac" & p$species2 == "tapir", ]
  expect_equal(mt$pianka_exact_p_less_or_equal, 0.0432)
  expect_equal(mt$pianka_exact_p_two_sided, 0.0864)
  expect_identical(p$pianka_exact_p_two_sided_holm, stats::p.adjust(p$pianka_exact_p_two_sided, "holm"))
  expect_identical(p$pianka_exact_p_two_sided_bh, stats::p.adjust(p$pianka_exact_p_two_sided, "BH"))
  # With 24 intervals no pair can reach 0.04, so none passes Holm over 15 pairs.
  expect_gt(min(p$pianka_exact_p_two_sided_min), 0.04)
  expect_gt(min(p$pianka_exact_p_two_sided_holm), 0.6)

  # Two species: the assemblage's exact P is the pair's.
  two <- overlap_test(full[c("muntjac", "tapir"), ], n = 10)
  expect_equal(two$stats["pianka", "exact_p_two_sided"], 0.0864)
  expect_match(two$stats_lines, "^Pianka: Exact two-sided P, min\\(1, 2 x the smaller exact P\\): 0.0864$", all = FALSE)
  expect_error(overlap_test(full, n = 10, tie_tolerance = -1), "'tie_tolerance' must be")
  expect_identical(overlap_test(full, n = 10, tie_tolerance = 1e-9)$facts$tie_tolerance, 1e-9)
})

test_that("plot draws both null distributions, also for a distribution without spread", {
  file <- withr::local_tempfile(fileext = ".png")
  grDevices::png(file, width = 1200, height = 440)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(overlap_test(kerinci_zone4(), n = 500)))
  flat <- matrix(100 / 4, 3, 4)  # every randomization equals the observed
  expect_message(r <- overlap_test(flat, n = 20), "its 4 columns are taken as 4 intervals")
  expect_silent(plot(r))
})

test_that("input problems are the core's errors, warnings and messages in R's way", {
  m <- matrix(c(60, 40, 0, 40, 50, 10, 10, 10, 80), 3, byrow = TRUE,
              dimnames = list(c("a", "b", "c"), c("night", "day", "dusk")))
  na <- m
  na[2, 3] <- NA
  expect_error(overlap_test(na, n = 10), "1 NA values, the first for species 'b' in column 3")
  expect_error(overlap_test(m[1, , drop = FALSE], n = 10), "holds 1 species; the overlap needs at least 2")
  expect_error(overlap_test(matrix(as.character(m), 3), n = 10), "numeric matrix")
  expect_error(overlap_test(data.frame(x = c("1", "2"), y = 1:2), n = 10), "not numeric: x")
  expect_error(overlap_test(replace(m, 1, Inf), n = 10), "infinite")
  for (bad in list(0, 1.5, NA, "10", c(10, 20))) expect_error(overlap_test(m, n = bad), "'n' must be")
  expect_error(overlap_test(m, n = 10, seed = 2^32), "'seed' must be")
  expect_identical(overlap_test(m, n = 1e3)$n, 1000)
  expect_equal(overlap_test(as.data.frame(m), n = 50)$observed, overlap_test(m, n = 50)$observed)

  counts <- m / 10 * c(1, 3, 7)  # counts, not percent
  expect_warning(r <- overlap_test(counts, n = 50), "3 of 3 species do not sum to 100 .*\"a\"\\), sums to 10\\).*rescaled")
  expect_identical(r$randomized, overlap_test(m, n = 50)$randomized)
  expect_true(r$rescaled)
  expect_warning(r <- overlap_test(counts, n = 50, rescale = FALSE), "used as they are")
  expect_false(identical(r$observed, overlap_test(m, n = 50)$observed))
  expect_warning(overlap_test(rbind(m, d = c(-1, 51, 50)), n = 10), "negative value, the first in species 4 \\(\"d\"\\)")

  empty <- rbind(m[1:2, ], e = 0, m[3, , drop = FALSE], f = 0)
  expect_message(r <- overlap_test(empty, n = 50), "Dropped species without activity: species 3 \\(\"e\"\\), species 5 \\(\"f\"\\)")
  expect_identical(r$observed, overlap_test(m, n = 50)$observed)
  expect_identical(r$dropped, c("e", "f"))
  expect_error(overlap_test(empty, n = 50, drop_empty = FALSE), "Species 3 \\(\"e\"\\) has no activity.*drop_empty = TRUE")
  expect_error(suppressMessages(overlap_test(empty[c(1, 3), ], n = 50)), "holds 1 species")
})

test_that("the core's errors name a matrix in memory as R does and its fix as an argument", {
  # Values the overlap cannot square: the fix is an argument, the matrix is 'm', no file.
  huge <- matrix(c(1e200, 1e200, 1e200, 1e200, 1e200, 1e200), nrow = 2, dimnames = list(NULL, c("night", "day", "dusk")))
  e <- tryCatch(suppressWarnings(overlap_test(huge, n = 10, rescale = FALSE)), error = conditionMessage)
  expect_identical(e, paste0("'m': Species 1 (\"1\") has values too large for the overlap (the largest is 1e+200): ",
                             "Floating point overflow; rescale = TRUE scales each row to sum to 100."))
  tiny <- rbind(c(day = 1e-170, night = 0), c(50, 50))
  expect_error(suppressWarnings(overlap_test(tiny, n = 10, rescale = FALSE)),
               "^'m': Species 1 \\(\"1\"\\) has values too small .*; rescale = TRUE scales", perl = TRUE)
  expect_error(overlap_test(rbind(c(day = 50, night = 50), 0), n = 10, drop_empty = FALSE),
               "^'m': Species 2 \\(\"2\"\\) has no activity.*; drop_empty = TRUE leaves such species out\\.$")
  # In a list, the group names it.
  good <- matrix(c(60, 40, 0, 40, 50, 10, 10, 10, 80), 3, byrow = TRUE, dimnames = list(NULL, c("night", "day", "dusk")))
  expect_error(suppressWarnings(overlap_test(list(a = good, b = huge), n = 10, rescale = FALSE)),
               "^b: Species 1 \\(\"1\"\\) has values too large .*; rescale = TRUE scales each row to sum to 100\\.$")
  expect_error(overlap_test(list(a = good, b = rbind(good, 0)), n = 10, drop_empty = FALSE),
               "^b: Species 4 \\(\"4\"\\) has no activity")
  for (call in list(quote(overlap_test(huge, n = 10, rescale = FALSE)),
                    quote(overlap_test(list(a = good, b = huge), n = 10, rescale = FALSE)))) {
    e <- tryCatch(suppressWarnings(eval(call)), error = conditionMessage)
    expect_false(grepl('""', e, fixed = TRUE), info = e)
    expect_false(grepl("--", e, fixed = TRUE), info = e)
  }
})
