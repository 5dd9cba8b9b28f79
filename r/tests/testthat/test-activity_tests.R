# activity_tests(): the table of tests of difference of every pair, the same
# as quarvel-cli --difference-tests writes for the same records and seed.

kerinci <- function() utils::read.csv(extdata("kerinci_records.csv"))

test_that("the table is quarvel-cli's --difference-tests table", {
  k <- kerinci()
  expect_message(t <- activity_tests(k, "Sps", "Time", group = "Zone", permutations = 199, seed = 3),
                 "Group 3: Left out \\(fewer than 10 records\\): boar \\(6\\), sambar \\(5\\)")
  expect_s3_class(t, c("quarvel_activity_tests", "data.frame"), exact = TRUE)
  expect_identical(nrow(t), 72L)
  expect_identical(names(t)[1:14], c("group", "species_a", "species_b", "n_a", "n_b", "watson_u2", "watson_p",
                                     "watson_p_asymptotic", "mww_w", "mww_p", "mww_p_asymptotic", "delta",
                                     "delta_p", "wald_p"))
  expect_true(all(c("watson_p_holm", "watson_p_bh", "mww_p_holm", "mww_p_bh", "wald_p_holm") %in% names(t)))
  expect_true(all(is.na(t$wald_p)))
  # Δ is kernel_overlap()'s estimate of the pair; its P on the permutations' grid.
  ko <- suppressMessages(kernel_overlap(k, "Sps", "Time", group = "Zone"))
  expect_equal(t$delta, ko$estimate, tolerance = 1e-12)
  expect_true(all(abs(t$delta_p * 200 - round(t$delta_p * 200)) < 1e-9) && all(t$delta_p >= 1 / 200))
  expect_equal(t$delta_p_holm[t$group == 2], p.adjust(t$delta_p[t$group == 2], "holm"), tolerance = 1e-15)
  # Each group one family: Holm and BH as p.adjust gives them.
  for (g in unique(t$group)) {
    rows <- t$group == g
    expect_equal(t$watson_p_holm[rows], p.adjust(t$watson_p[rows], "holm"), tolerance = 1e-15)
    expect_equal(t$mww_p_asymptotic_bh[rows], p.adjust(t$mww_p_asymptotic[rows], "BH"), tolerance = 1e-15)
  }
  # The same P-values on any number of threads.
  again <- suppressMessages(activity_tests(k, "Sps", "Time", group = "Zone", permutations = 199, seed = 3,
                                           threads = 3))
  expect_identical(unclass(again)[names(t)], unclass(t)[names(t)])

  cli <- quarvel_cli()
  skip_if(cli == "", "quarvel-cli not built (QUARVEL_CLI)")
  out <- tempfile(fileext = ".csv")
  on.exit(unlink(out))
  status <- system2(cli, c("--records", shQuote(extdata("kerinci_records.csv")), "--species-column", "Sps",
                           "--time-column", "Time", "--group-column", "Zone", "--difference-tests", shQuote(out),
                           "--permutations", "199", "--seed", "3", "--quiet"), stdout = FALSE)
  expect_identical(status, 0L)
  table <- utils::read.csv(out, stringsAsFactors = FALSE)
  expect_identical(names(table), names(t))
  for (col in names(t)) {
    if (col == "group") expect_identical(as.character(table[[col]]), t[[col]])
    else if (is.character(t[[col]])) expect_identical(table[[col]], t[[col]], label = col)
    else expect_identical(as.numeric(table[[col]]), as.numeric(t[[col]]), label = col)
  }
})

test_that("levels give the Wald test of the pairs that have both, as compareAct computes it", {
  k <- kerinci()
  z3 <- k[k$Zone == 3, ]
  levels <- data.frame(species = c("macaque", "tiger", "tapir"), level = c(0.2299, 0.6784, 0.3479),
                       se = c(0.0446, 0.0915, 0.0513))
  t <- suppressMessages(activity_tests(z3, "Sps", "Time", permutations = 0, levels = levels))
  expect_false("group" %in% names(t))
  both <- t$species_a %in% levels$species & t$species_b %in% levels$species
  expect_identical(sum(both), 3L)
  expect_true(all(is.na(t$wald_p[!both])))
  a <- match(t$species_a[both], levels$species)
  b <- match(t$species_b[both], levels$species)
  w <- (levels$level[a] - levels$level[b])^2 / (levels$se[a]^2 + levels$se[b]^2)
  expect_equal(t$wald_p[both], pchisq(w, 1, lower.tail = FALSE), tolerance = 1e-14)
  expect_equal(t$wald_p_holm[both], p.adjust(t$wald_p[both], "holm"), tolerance = 1e-15)
  # Without permutations only the asymptotic P-values.
  expect_true(all(is.na(t$watson_p)) && all(!is.na(t$watson_p_asymptotic)))
})

test_that("columns or vectors, any unit: the statistics depend on the order of the times alone", {
  k <- kerinci()
  z4 <- k[k$Zone == 4, ]
  by_name <- suppressMessages(activity_tests(z4, "Sps", "Time", permutations = 99, seed = 1))
  by_vector <- suppressMessages(activity_tests(z4, z4$Sps, z4$Time, permutations = 99, seed = 1))
  expect_identical(unclass(by_vector)[names(by_name)], unclass(by_name)[names(by_name)])
  hours <- transform(z4, Time = Time * 24)
  in_hours <- suppressMessages(activity_tests(hours, "Sps", "Time", unit = "hours", permutations = 99, seed = 1))
  expect_equal(in_hours$watson_u2, by_name$watson_u2, tolerance = 1e-15)
  expect_identical(in_hours$watson_p, by_name$watson_p)
  expect_output(print(by_name), "Tests of difference of 21 pairs of species \\(at least 10 records each\\), 99 permutations")
  expect_output(print(summary(by_name)), "watson_p")
  expect_output(print(by_name[by_name$species_a == "tiger", ]), "Tests of difference of 0 pairs of species")
})

test_that("mistakes are named", {
  k <- kerinci()
  expect_error(activity_tests(k, "Species", "Time"), "'x' has no column \"Species\"")
  expect_error(activity_tests(k, "Sps", "Time", min_records = 1), "'min_records' must be a whole number from 2")
  expect_error(activity_tests(k$Sps, "Sps", "Time"), "'x' must be a data frame")
  expect_error(activity_tests(transform(k, Time = Time * 24), "Sps", "Time"), "not a time of day in \\[0, 1\\]")
  expect_error(activity_tests(k, "Sps", "Time", group = "Zone", levels = data.frame(species = "tiger", level = 1,
                                                                                       se = 1)),
               "'levels' needs a column group")
})
