# Several groups (sites, zones, seasons) in one call: each group's test is the
# test of that group alone, whatever the shapes, and the tables hold them all.

kerinci_records <- function() utils::read.csv(extdata("kerinci_records.csv"))

# Every part of a test but how it was run (threads, time).
results <- function(test) unclass(test)[setdiff(names(test), c("threads", "facts"))]

test_that("records by group become one matrix per group, in the group's order, the messages naming it", {
  k <- kerinci_records()
  messages <- testthat::capture_messages(m <- activity_matrix(k$Sps, k$Time, group = k$Zone, min_records = 20))
  expect_s3_class(m, "quarvel_activities")
  expect_identical(names(m), c("1", "2", "3", "4"))
  expect_match(messages, "^Zone 4: Left out \\(fewer than 20 records\\): boar \\(15\\), sambar \\(5\\)", all = FALSE)
  # Each group's matrix is the one of its records alone.
  alone <- suppressMessages(activity_matrix(k$Sps[k$Zone == 4], k$Time[k$Zone == 4], min_records = 20))
  expect_identical(as.vector(m[["4"]]), as.vector(alone))
  expect_identical(dimnames(m[["4"]]), dimnames(alone))
  expect_identical(attr(m[["4"]], "records"), attr(alone, "records"))
  expect_identical(attr(m[["4"]], "label"), "Zone 4")
  # Still a matrix for whatever takes one.
  expect_true(is.matrix(m[["4"]]))
  expect_identical(dim(as.matrix(m[["4"]][, 1:3])), c(6L, 3L))

  # Numbers sort as numbers, a factor keeps its levels; a group without two
  # species has no test and is left out, named.
  g <- c(10, 10, 10, 2, 2, 2, 2, 2)
  s <- c("a", "b", "b", "a", "b", "c", "c", "a")
  t <- c(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8)
  warnings <- testthat::capture_warnings(m <- suppressMessages(activity_matrix(s, t, group = g)))
  expect_identical(names(m), c("2", "10"))
  expect_match(warnings[1], "^g 2: Fewer than 10 records: a \\(2\\), b \\(1\\), c \\(2\\); a profile of n records")
  suppressWarnings(expect_identical(names(suppressMessages(activity_matrix(s, t, group = factor(g, levels = c(10, 2))))),
                                    c("10", "2")))
  messages <- testthat::capture_messages(suppressWarnings(only <- activity_matrix(s, t, group = g, min_records = 2)))
  expect_match(messages, "^g 10: left out: 1 species with at least 2 records", all = FALSE)
  expect_identical(names(only), "2")
  expect_error(activity_matrix(s, t, group = g[-1]), "'group' 7")
  expect_error(activity_matrix(s, t, group = replace(g, 3, NA)), "'group' is NA in record 3")
})

test_that("each group's test is exactly overlap_test() of that group alone, whatever its shape", {
  k <- kerinci_records()
  zones <- suppressMessages(activity_matrix(k$Sps, k$Time, group = k$Zone, min_records = 10))
  input <- read_quarvel_matrix(extdata("InputData.txt"))
  three <- matrix(c(60, 40, 0, 0, 50, 10, 40, 0, 10, 10, 30, 50), 3, byrow = TRUE, dimnames = list(c("x", "y", "z"), c("dawn", "day", "dusk", "night")))
  groups <- c(unclass(zones), list(input = input, three = three))
  for (null in c("classic", "rotate")) {
    r <- overlap_test(groups, n = 700, seed = 11, null = null, threads = 2)
    expect_s3_class(r, "quarvel_tests")
    expect_identical(names(r), names(groups))
    for (g in names(groups)) {
      alone <- overlap_test(groups[[g]], n = 700, seed = 11, null = null, threads = 1)
      expect_identical(results(r[[g]])[!names(results(alone)) %in% c("data_name", "group")],
                       results(alone)[!names(results(alone)) %in% c("data_name", "group")], label = g)
      expect_identical(r[[g]]$facts$species, nrow(groups[[g]]))
    }
  }
  # A zone's title is its group's, alone or in the list.
  expect_identical(r[["4"]]$data_name, "Zone 4")
  expect_identical(overlap_test(zones[["4"]], n = 10)$data_name, "Zone 4")
  expect_identical(r[["three"]]$data_name, "three")
})

test_that("a table of records goes to the tests of its groups in one call, and to tidy tables", {
  k <- kerinci_records()
  r <- suppressMessages(overlap_test(k, species = "Sps", time = "Time", group = "Zone", min_records = 20,
                                     n = 500, seed = 1))
  zones <- suppressMessages(activity_matrix(k$Sps, k$Time, group = k$Zone, min_records = 20))
  same <- overlap_test(zones, n = 500, seed = 1)
  for (g in names(r)) expect_identical(results(r[[g]]), results(same[[g]]))

  tests <- as.data.frame(r)
  expect_identical(as.character(tests$group), names(r))
  expect_identical(tests$species, vapply(names(r), function(g) nrow(zones[[g]]), 1L, USE.NAMES = FALSE))
  expect_identical(tests$pianka, unname(vapply(r, function(t) t$observed[["pianka"]], 1)))
  expect_identical(tests$czekanowski_p_two_sided, unname(vapply(r, function(t) t$stats["czekanowski", "p_two_sided"], 1)))
  # The counts of the P-values, ties within the tie tolerance equal.
  expect_equal(tests$pianka_less + tests$pianka_equal, tests$pianka_p_less_or_equal * tests$n)
  expect_true(all(c("pianka_exact_mean", "czekanowski_exact_p_two_sided") %in% names(tests)))
  expect_identical(tests$czekanowski_exact_sd, unname(vapply(r, function(t) t$stats["czekanowski", "exact_sd"], 1)))
  expect_true(all(c("n", "null", "pianka_ses", "czekanowski_quantile_97_5") %in% names(tests)))

  pairs <- as.data.frame(r, what = "pairs")
  expect_equal(nrow(pairs), sum(choose(tests$species, 2)))
  expect_identical(pairs[pairs$group == "4", -1], `rownames<-`(as.data.frame(r[["4"]]), which(pairs$group == "4")))

  null <- as.data.frame(r, what = "null")
  expect_identical(names(null), c("group", "index", "value"))
  expect_identical(nrow(null), 4L * 2L * 500L)
  expect_identical(null$value[null$group == "2" & null$index == "czekanowski"], r[["2"]]$randomized$czekanowski)

  expect_output(print(r), "Null-model tests of 4 groups: classic null model, N = 500, seed 1")
  expect_output(print(summary(r)), "Group 4:\n\nNull-model test of temporal overlap: Zone 4\n[0-9]+ species x 24 intervals; classic null model, seed 1, N = 500")
  expect_s3_class(r[2:3], "quarvel_tests")
  expect_error(as.data.frame(overlap_test(zones, n = 10, pairs = FALSE), what = "pairs"), "pairs = FALSE")
})

test_that("problems of one group are named with it", {
  good <- matrix(c(60, 40, 0, 40, 50, 10, 10, 10, 80), 3, byrow = TRUE, dimnames = list(NULL, c("night", "day", "dusk")))
  expect_message(overlap_test(list(a = good, b = rbind(good, 0)), n = 10),
                 "^b: Dropped species without activity: species 4")
  expect_error(overlap_test(list(a = good, b = good[1, , drop = FALSE]), n = 10), "^b: .*holds 1 species; the overlap needs at least 2")
  expect_warning(overlap_test(list(a = good / 10, b = good), n = 10), "^a: 3 of 3 species do not sum to 100")
  expect_error(overlap_test(list(good, good), n = 10), "named by their groups")
  expect_error(overlap_test(list(), n = 10), "empty list")
  expect_error(overlap_test(data.frame(s = "a", t = 0.5), species = "s", time = "x"), "'time' must name a column")
  expect_error(overlap_test(good, n = 10, min_records = 5), "come with 'species' and 'time'")
})

test_that("the records' groups give what quarvel-cli --records gives for them, file by file", {
  cli <- quarvel_cli()
  skip_if(cli == "", "quarvel-cli not found (set QUARVEL_CLI)")
  dir <- withr::local_tempdir()
  out <- system2(cli, c("--records", extdata("kerinci_records.csv"), "--species-column", "Sps", "--time-column",
                        "Time", "--group-column", "Zone", "--min-records", "20", "-n", "800", "--seed", "5",
                        "-o", file.path(dir, "zones"), "--table", file.path(dir, "zones.csv"),
                        "--pairs", file.path(dir, "pairs.tsv"), "--quiet"), stdout = TRUE)
  r <- suppressMessages(overlap_test(kerinci_records(), species = "Sps", time = "Time", group = "Zone",
                                     min_records = 20, n = 800, seed = 5))
  table <- utils::read.csv(file.path(dir, "zones.csv"), colClasses = c(group = "character", null = "character"))
  tests <- as.data.frame(r)
  tests$group <- as.character(tests$group)
  expect_identical(names(table), names(tests))
  for (column in names(tests)) expect_equal(table[[column]], tests[[column]], tolerance = 0, label = column)
  for (g in names(r))
    expect_identical(readLines(file.path(dir, "zones", paste0(g, ".txt")), warn = FALSE),
                     c("Pianka\tCzechanowski", sprintf("%.4f\t%.4f", r[[g]]$randomized$pianka,
                                                       r[[g]]$randomized$czekanowski)))
  pairs <- utils::read.delim(file.path(dir, "pairs.tsv"), colClasses = c(Group = "character"))
  expect_identical(pairs$Group, as.character(as.data.frame(r, what = "pairs")$group))
  expect_identical(pairs$PiankaPTwoSidedHolm, as.data.frame(r, what = "pairs")$pianka_p_two_sided_holm)
})

test_that("quarvel-cli and R name and order the same groups by one rule", {
  cli <- quarvel_cli()
  skip_if(cli == "", "quarvel-cli not found (set QUARVEL_CLI)")
  dir <- withr::local_tempdir()
  k <- kerinci_records()
  # Zones as text as a spreadsheet may write them: "1", "1.0" and "01" are zone 1.
  k$Zone <- c("1", "1.0", "01", "2", "2e0", "3")[match(k$Zone, 1:6) + (k$Zone == 1) * (seq_len(nrow(k)) %% 3)]
  k$Zone[is.na(k$Zone)] <- "10"
  file <- file.path(dir, "records.csv")
  utils::write.csv(k, file, row.names = FALSE)
  out <- system2(cli, c("--records", file, "--species-column", "Sps", "--time-column", "Time", "--group-column",
                        "Zone", "--min-records", "10", "-n", "10", "-o", file.path(dir, "zones"), "--table",
                        file.path(dir, "zones.tsv"), "--quiet"), stdout = TRUE)
  table <- utils::read.delim(file.path(dir, "zones.tsv"), colClasses = c(group = "character"))
  for (zones in list(k$Zone, utils::read.csv(file)$Zone)) {
    m <- suppressMessages(activity_matrix(k$Sps, k$Time, group = zones, min_records = 10))
    expect_identical(names(m), table$group)
  }
  expect_identical(table$group[1:2], c("1", "2"))
  expect_error(activity_matrix(c("a", "b"), c(0.1, 0.2), group = c("1", "NaN")), "NA or NaN in record 2")
})

test_that("plots take the usual graphical arguments, one index into the user's layout, and fit the device", {
  k <- kerinci_records()
  r <- suppressMessages(overlap_test(k, species = "Sps", time = "Time", group = "Zone", min_records = 20, n = 300))
  file <- withr::local_tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(r[["4"]], main = "Zone 4", xlab = "Mean overlap", col = "grey"))
  old <- par(mfrow = c(2, 2))
  for (z in names(r)) plot(r[[z]], which = "pianka")
  expect_identical(par("mfg")[1:2], c(2L, 2L))  # all four in the one layout
  par(old)
  expect_silent(plot(r))
  expect_silent(plot(r, which = "czekanowski", main = "Czekanowski's index by zone"))
  expect_error(plot(r[["4"]], which = "morisita"), "should be one of")
  m <- suppressMessages(activity_matrix(k$Sps, k$Time, group = k$Zone, min_records = 20))
  expect_silent(plot(m))
  expect_silent(plot(m[["4"]], main = "Zone 4"))
})

test_that("citation() names the package and the two indices' papers", {
  cited <- utils::citation("quarvel")
  expect_length(cited, 3L)
  text <- format(cited, style = "text")
  expect_match(text[1], "Quarvel maintainers \\(2027\\).*quarvel.*R package version")
  expect_match(text[2], "Pianka.*1973.*lizard communities")
  expect_match(text[3], "Czekanowski.*1909.*Neandertal")
})
