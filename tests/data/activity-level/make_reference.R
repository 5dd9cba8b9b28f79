# The activity package's activity levels (fitact, circular kernel, its
# 513-point grid) for the Kerinci records: every zone and all zones pooled,
# species with at least 10 records. Run from the top of the tree:
#   R_LIBS=/tmp/actlevel-rlib Rscript tests/data/activity-level/make_reference.R
# Writes levels.csv (estimates) and bootstrap.csv (bootstrap SE and interval
# of a few species, sample = "data" and "model", 2000 replicates).
suppressPackageStartupMessages(library(activity))
stopifnot(packageVersion("activity") == "1.3.4")
here <- "tests/data/activity-level"
rec <- read.csv("r/inst/extdata/kerinci_records.csv", stringsAsFactors = FALSE)
rec$Zone <- as.character(rec$Zone)
num <- function(d) { for (c in names(d)) if (is.double(d[[c]])) d[[c]] <- sprintf("%.17g", d[[c]]); d }
sets <- c(lapply(split(rec, rec$Zone), identity), list(pooled = rec))
rows <- list()
for (g in names(sets)) {
  d <- sets[[g]]
  for (s in sort(unique(d$Sps), method = "radix")) {
    x <- d$Time[d$Sps == s] * 2 * pi
    if (length(x) < 10) next
    f <- fitact(x, sample = "none", show = FALSE)
    rows[[length(rows) + 1]] <- data.frame(group = g, species = s, n = length(x),
                                           bw = f@bw, level_grid = unname(f@act["act"]))
  }
}
lv <- do.call(rbind, rows)
write.csv(num(lv), file.path(here, "levels.csv"), row.names = FALSE, quote = FALSE)

# Bootstrap: pooled sambar (n = 25, the small sample whose percentile
# interval excludes the estimate) and two larger ones, both resampling modes.
boot <- list()
for (case in list(c("pooled", "sambar"), c("1", "tiger"), c("2", "macaque"))) {
  d <- sets[[case[1]]]
  x <- d$Time[d$Sps == case[2]] * 2 * pi
  for (mode in c("data", "model")) {
    set.seed(31)
    f <- fitact(x, sample = mode, reps = 2000, show = FALSE)
    boot[[length(boot) + 1]] <- data.frame(group = case[1], species = case[2], n = length(x),
                                           sample = mode, reps = 2000,
                                           level_grid = unname(f@act["act"]), se = unname(f@act["se"]),
                                           lower = unname(f@act["lcl.2.5%"]), upper = unname(f@act["ucl.97.5%"]))
  }
}
bt <- do.call(rbind, boot)
write.csv(num(bt), file.path(here, "bootstrap.csv"), row.names = FALSE, quote = FALSE)
