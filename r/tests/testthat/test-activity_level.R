kerinci <- function() utils::read.csv(extdata("kerinci_records.csv"))

test_that("activity_level() gives quarvel-cli's table, bootstrap included", {
  cli <- quarvel_cli()
  skip_if(cli == "", "QUARVEL_CLI not set")
  r <- suppressMessages(activity_level(kerinci(), "Sps", "Time", group = "Zone", bootstrap = 300, seed = 5,
                                       threads = 2, sample = "model", interval = "bc"))
  f <- withr::local_tempfile(fileext = ".csv")
  status <- system2(cli, c("--records", extdata("kerinci_records.csv"), "--species-column", "Sps",
                           "--time-column", "Time", "--group-column", "Zone", "--activity-level", f,
                           "--bootstrap", "300", "--seed", "5", "--level-sample", "model", "--level-interval", "bc",
                           "--quiet"))
  expect_equal(status, 0L)
  t <- utils::read.csv(f, stringsAsFactors = FALSE)
  expect_named(t, c("group", "species", "n", "bw", "level", "level_grid", "se", "lower", "upper",
                    "ci_excludes_estimate"))
  expect_named(as.data.frame(r), names(t))
  expect_identical(r$group, t$group)
  expect_identical(r$species, t$species)
  expect_identical(r$ci_excludes_estimate, t$ci_excludes_estimate)
  for (col in c("n", "bw", "level", "level_grid", "se", "lower", "upper"))
    expect_identical(as.numeric(r[[col]]), as.numeric(t[[col]]), label = col)
})

test_that("activity_level() keeps the package's grid value and flags an interval without the estimate", {
  k <- kerinci()
  r <- suppressMessages(activity_level(k, "Sps", "Time", bootstrap = 1000, seed = 2, threads = 2))
  expect_s3_class(r, "quarvel_activity_level")
  expect_named(r, c("species", "n", "bw", "level", "level_grid", "se", "lower", "upper", "ci_excludes_estimate"))
  # fitact(pooled sambar)@act["act"] with activity 1.3.4
  # (tests/data/activity-level/levels.csv).
  sambar <- r[r$species == "sambar", ]
  expect_equal(sambar$level_grid, 0.7518390820023988, tolerance = 1e-12)
  expect_true(all(r$level <= r$level_grid))
  expect_true(sambar$ci_excludes_estimate)
  expect_gt(sambar$level, sambar$upper)
  expect_output(print(r), "excludes the estimate for: sambar")
  shifted <- suppressMessages(activity_level(k, "Sps", "Time", bootstrap = 1000, seed = 2, threads = 2,
                                             interval = "basic0"))
  expect_false(shifted$ci_excludes_estimate[shifted$species == "sambar"])
  expect_identical(shifted$se, r$se)
  expect_output(print(summary(r)), "grid_difference")
  plain <- suppressMessages(activity_level(k, "Sps", "Time"))
  expect_named(plain, c("species", "n", "bw", "level", "level_grid"))
})

test_that("the bootstrap is the same on 1 and 4 threads and its levels feed the Wald test", {
  z <- kerinci()
  z <- z[z$Zone %in% c(2, 4), ]
  a <- suppressMessages(activity_level(z, "Sps", "Time", group = "Zone", bootstrap = 100, seed = 9, threads = 1))
  b <- suppressMessages(activity_level(z, "Sps", "Time", group = "Zone", bootstrap = 100, seed = 9, threads = 4))
  expect_identical(as.data.frame(a), as.data.frame(b))
  t <- suppressMessages(activity_tests(z, "Sps", "Time", group = "Zone", permutations = 0, threads = 1, levels = a))
  row <- t[t$group == 2 & t$species_a == "macaque" & t$species_b == "tiger", ]
  la <- a[a$group == 2 & a$species == "macaque", ]
  lb <- a[a$group == 2 & a$species == "tiger", ]
  expect_equal(row$wald_p, stats::pchisq((la$level - lb$level)^2 / (la$se^2 + lb$se^2), 1, lower.tail = FALSE),
               tolerance = 1e-12)
  expect_error(activity_tests(z, "Sps", "Time", group = "Zone", permutations = 0,
                              levels = suppressMessages(activity_level(z, "Sps", "Time", group = "Zone"))),
               "bootstrap")
})

test_that("activity_level() refuses what it cannot use", {
  k <- kerinci()
  expect_error(activity_level(k, "Sps", "Time", min_records = 1), "at least 2")
  expect_error(activity_level(k, "Sps", "Time", sample = "records"), "should be one of")
  expect_error(activity_level(k, "Sps", "Time", station = "Camera"), "no column \"Camera\" ('station')", fixed = TRUE)
  expect_error(activity_level(k, "Sps", "Time", conf = 1), "'conf'")
})
