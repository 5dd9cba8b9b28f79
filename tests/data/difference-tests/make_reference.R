# Reference values of the two-sample tests on the Kerinci records, made with
# the packages users pair with overlap: circular (Watson's U², the
# Mardia-Watson-Wheeler W) and activity (the Wald test of two activity levels).
# Run from the top of the tree with both packages in R_LIBS:
#   R_LIBS=/tmp/circ-rlib Rscript tests/data/difference-tests/make_reference.R
suppressPackageStartupMessages({
  library(circular)
  library(activity)
})
here <- "tests/data/difference-tests"
records <- read.csv("r/inst/extdata/kerinci_records.csv")
min_records <- 10

# Every pair of species with at least min_records records in a zone, species
# in byte order (C locale), as Quarvel orders them.
rows <- list()
for (zone in sort(unique(records$Zone))) {
  z <- records[records$Zone == zone, ]
  counts <- table(z$Sps)
  kept <- sort(names(counts)[counts >= min_records], method = "radix")
  for (i in seq_along(kept)) for (j in seq_along(kept)) {
    if (j <= i) next
    a <- z$Time[z$Sps == kept[i]] * 2 * pi
    b <- z$Time[z$Sps == kept[j]] * 2 * pi
    u2 <- suppressWarnings(watson.two.test(a, b))$statistic
    band <- if (u2 > 0.385) "<0.001" else if (u2 > 0.268) "0.001-0.01" else if (u2 > 0.187) "0.01-0.05" else
      if (u2 > 0.152) "0.05-0.10" else ">0.10"
    # watson.wheeler.test breaks ties at random: one draw from a fixed seed
    # and the spread over 200 draws.
    angles <- circular(c(a, b))
    g <- rep(1:2, c(length(a), length(b)))
    set.seed(1)
    first <- suppressWarnings(watson.wheeler.test(angles, group = g))
    draws <- sapply(1:200, function(s) suppressWarnings(watson.wheeler.test(angles, group = g))$statistic)
    pooled <- c(a, b)
    rows[[length(rows) + 1L]] <- data.frame(
      zone = zone, species_a = kept[i], species_b = kept[j], n_a = length(a), n_b = length(b),
      tied = sum(duplicated(pooled) | duplicated(pooled, fromLast = TRUE)),
      watson_u2 = sprintf("%.17g", u2), watson_band = band,
      mww_w_seed1 = sprintf("%.17g", first$statistic), mww_p_seed1 = sprintf("%.17g", first$p.value),
      mww_w_min = sprintf("%.17g", min(draws)), mww_w_mean = sprintf("%.17g", mean(draws)),
      mww_w_max = sprintf("%.17g", max(draws)))
  }
}
write.csv(do.call(rbind, rows), file.path(here, "kerinci_reference.csv"), row.names = FALSE, quote = FALSE)

# The exact permutation distribution of a small pair without ties: all
# choose(12, 5) splits of zone 1's first 5 golden cat and 7 tapir records.
z <- records[records$Zone == 1, ]
a <- head(z$Time[z$Sps == "golden"], 5) * 2 * pi
b <- head(z$Time[z$Sps == "tapir"], 7) * 2 * pi
stopifnot(!anyDuplicated(c(a, b)))
pooled <- c(a, b)
u2 <- function(ia) circular:::WatsonTwoTestRad(pooled[ia], pooled[-ia])$statistic
w <- function(ia) {
  g <- rep(2, length(pooled)); g[ia] <- 1
  circular:::WatsonWheelerTestRad(pooled, g)$statistic
}
splits <- combn(length(pooled), length(a))
u2_all <- apply(splits, 2, u2)
w_all <- apply(splits, 2, w)
obs_u2 <- u2(seq_along(a))
obs_w <- w(seq_along(a))
eps <- 1e-9
exact <- data.frame(
  statistic = c("watson_u2", "mww_w"),
  observed = sprintf("%.17g", c(obs_u2, obs_w)),
  exact_p = sprintf("%.17g", c(mean(u2_all >= obs_u2 * (1 - eps)), mean(w_all >= obs_w * (1 - eps)))),
  splits = ncol(splits))
write.csv(exact, file.path(here, "small_exact.csv"), row.names = FALSE, quote = FALSE)
writeLines(sprintf("%.17g", c(a, b)), file.path(here, "small_angles.txt"))

# activity's Wald test: levels with bootstrap SEs of zone 3's species (fitact,
# resampling the data), then compareAct of every pair.
set.seed(2)
z <- records[records$Zone == 3, ]
species <- c("macaque", "muntjac", "tapir", "tiger")
fits <- lapply(species, function(s) fitact(z$Time[z$Sps == s] * 2 * pi, sample = "data", reps = 100, show = FALSE))
levels <- data.frame(species = species, level = sapply(fits, function(f) f@act[["act"]]),
                     se = sapply(fits, function(f) f@act[["se"]]))
cmp <- compareAct(fits)
pairs <- t(combn(length(species), 2))
wald <- data.frame(species_a = species[pairs[, 1]], species_b = species[pairs[, 2]],
                   difference = sprintf("%.17g", cmp[, "Difference"]), se = sprintf("%.17g", cmp[, "SE"]),
                   w = sprintf("%.17g", cmp[, "W"]), p = sprintf("%.17g", cmp[, "p"]))
levels$level <- sprintf("%.17g", levels$level)
levels$se <- sprintf("%.17g", levels$se)
write.csv(levels, file.path(here, "wald_levels.csv"), row.names = FALSE, quote = FALSE)
write.csv(wald, file.path(here, "wald_reference.csv"), row.names = FALSE, quote = FALSE)
