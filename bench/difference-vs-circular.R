# What the permutation P-values of quarvel's tests of difference take with
# circular: every pair of a Kerinci zone, B relabellings of each pair's records,
# watson.two.test and watson.wheeler.test of each, as a user would loop them.
# circular gives no P-value for U² and only the asymptotic one for W.
#   R_LIBS=LIB Rscript bench/difference-vs-circular.R ZONE B
suppressPackageStartupMessages(library(circular))
args <- commandArgs(TRUE)
zone <- as.integer(args[1]); B <- as.integer(args[2])
k <- read.csv("r/inst/extdata/kerinci_records.csv")
z <- k[k$Zone == zone, ]
counts <- table(z$Sps)
kept <- sort(names(counts)[counts >= 10], method = "radix")
set.seed(1)
pairs <- 0
t0 <- proc.time()[["elapsed"]]
for (i in seq_along(kept)) for (j in seq_along(kept)) if (j > i) {
  a <- z$Time[z$Sps == kept[i]] * 2 * pi
  b <- z$Time[z$Sps == kept[j]] * 2 * pi
  pooled <- c(a, b); na <- length(a); N <- length(pooled)
  angles <- circular(pooled)
  obs_u <- watson.two.test(a, b)$statistic
  obs_w <- suppressWarnings(watson.wheeler.test(angles, group = rep(1:2, c(na, N - na))))$statistic
  cu <- 0; cw <- 0
  for (r in seq_len(B)) {
    s <- sample.int(N, na)
    cu <- cu + (watson.two.test(pooled[s], pooled[-s])$statistic >= obs_u)
    cw <- cw + (suppressWarnings(watson.wheeler.test(angles, group = replace(rep(2, N), s, 1)))$statistic >= obs_w)
  }
  pairs <- pairs + 1
}
cat(sprintf("circular: zone %d, %d pairs, %d permutations of U2 and W each: %.2f s\n", zone, pairs, B,
            proc.time()[["elapsed"]] - t0))
