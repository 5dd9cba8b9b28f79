# Reference values of the kernel overlap estimators, made with the R package
# overlap itself on the Kerinci records: every zone and all zones pooled, every
# pair of species with at least 10 records in that group.
#
#   R_LIBS=/tmp/kernel-rlib Rscript tests/data/kernel-overlap/make_reference.R \
#     r/inst/extdata/kerinci_records.csv tests/data/kernel-overlap
#
# Writes reference.tsv (bandwidths, the package's and with exact roots, and the three estimates of every pair),
# bootstrap.tsv (mean and SD of a smoothed bootstrap of a few pairs) and
# density.tsv (the package's densityFit of two species on a grid).
suppressPackageStartupMessages(library(overlap))
args <- commandArgs(trailingOnly = TRUE)
records <- if (length(args) >= 1) args[1] else "r/inst/extdata/kerinci_records.csv"
out <- if (length(args) >= 2) args[2] else "tests/data/kernel-overlap"
d <- read.csv(records, stringsAsFactors = FALSE)
fmt <- function(x) formatC(x, digits = 17, format = "g")
# The package's bandwidth rule with its roots found to the last bits in place of
# uniroot's default tolerance (1.2e-4): what Quarvel computes.
exactBandWidth <- function(A, kmax = 3) {
  kappa <- numeric(kmax)
  for (k in 1:kmax) {
    m <- atan2(sum(sin(A)), sum(cos(A)))
    rho <- sqrt(mean(sin(k * (A - m)))^2 + mean(cos(k * (A - m)))^2)
    f <- function(x) besselI(x, k) / besselI(x, 0) - rho
    if (f(1e-4) * f(345) <= 0)
      kappa[k] <- uniroot(f, c(1e-4, 345), tol = 1e-300, maxiter = 10000)$root
  }
  kh <- max(kappa)
  (3 * length(A) * kh^2 * besselI(2 * kh, 2) / (4 * sqrt(pi) * besselI(kh, 0)^2))^(2/5)
}
groups <- c(as.list(sort(unique(d$Zone))), list(NULL))
rows <- list()
for (g in groups) {
  sub <- if (is.null(g)) d else d[d$Zone == g, ]
  counts <- table(sub$Sps)
  sps <- sort(names(counts)[counts >= 10])
  for (i in seq_along(sps)) for (j in seq_along(sps)) if (i < j) {
    A <- sub$Time[sub$Sps == sps[i]] * 2 * pi
    B <- sub$Time[sub$Sps == sps[j]] * 2 * pi
    est <- overlapEst(A, B)
    rows[[length(rows) + 1]] <- data.frame(
      group = if (is.null(g)) "all" else as.character(g),
      species_a = sps[i], species_b = sps[j], n_a = length(A), n_b = length(B),
      bw_a = fmt(getBandWidth(A)), bw_b = fmt(getBandWidth(B)),
      bw_exact_a = fmt(exactBandWidth(A)), bw_exact_b = fmt(exactBandWidth(B)),
      dhat1 = fmt(est[["Dhat1"]]), dhat4 = fmt(est[["Dhat4"]]), dhat5 = fmt(est[["Dhat5"]]))
  }
}
write.table(do.call(rbind, rows), file.path(out, "reference.tsv"), sep = "\t", quote = FALSE,
            row.names = FALSE)

# Smoothed bootstraps of a few pairs: the distribution's mean and SD, which an
# independent sampler must match within Monte Carlo error.
set.seed(20240528)
nb <- 2000
boots <- list(c("2", "clouded", "macaque", "Dhat1"), c("2", "macaque", "muntjac", "Dhat4"),
              c("3", "golden", "tiger", "Dhat1"), c("4", "tapir", "tiger", "Dhat4"),
              c("2", "muntjac", "tiger", "Dhat1"))
brows <- list()
for (b in boots) {
  sub <- d[d$Zone == as.numeric(b[1]), ]
  A <- sub$Time[sub$Sps == b[2]] * 2 * pi
  B <- sub$Time[sub$Sps == b[3]] * 2 * pi
  for (smooth in c(TRUE, FALSE)) {
    bt <- bootstrap(A, B, nb, smooth = smooth, type = b[4])
    brows[[length(brows) + 1]] <- data.frame(group = b[1], species_a = b[2], species_b = b[3],
      estimator = tolower(b[4]), smooth = smooth, replicates = nb, mean = fmt(mean(bt)),
      sd = fmt(sd(bt)))
  }
}
write.table(do.call(rbind, brows), file.path(out, "bootstrap.tsv"), sep = "\t", quote = FALSE,
            row.names = FALSE)

# The density of two zone-2 species at the package's 128-point grid.
sub <- d[d$Zone == 2, ]
grid <- seq(0, 2 * pi, length = 128)
drows <- list()
for (s in c("tiger", "sambar")) {
  x <- sub$Time[sub$Sps == s] * 2 * pi
  drows[[length(drows) + 1]] <- data.frame(species = s, time = fmt(grid),
                                           density = fmt(densityFit(x, grid, getBandWidth(x))))
}
write.table(do.call(rbind, drows), file.path(out, "density.tsv"), sep = "\t", quote = FALSE,
            row.names = FALSE)
cat("overlap", as.character(packageVersion("overlap")), "\n")
