# The randomization test of the kernel overlap in the activity package
# (compareCkern), timed on every pair of one Kerinci zone, for
# docs/performance.md. Usage:
#   R_LIBS=/tmp/methods-rlib Rscript bench/delta/compare_ckern.R ZONE REPS
# compareCkern's null draws are made once per call; its time grows linearly in
# reps, so the time for 10 000 is REPS's time scaled.
args <- commandArgs(TRUE)
zone <- as.integer(args[1])
reps <- as.integer(args[2])
suppressMessages(library(activity))
options(pboptions = list(type = "none"))
k <- read.csv(file.path("r", "inst", "extdata", "kerinci_records.csv"))
k <- k[k$Zone == zone, ]
counts <- table(k$Sps)
species <- sort(names(counts)[counts >= 10])
fits <- lapply(species, function(s) fitact(2 * pi * k$Time[k$Sps == s], sample = "none"))
names(fits) <- species
set.seed(1)
rows <- list()
total <- 0
for (i in seq_along(species)) for (j in seq_along(species)) if (i < j) {
  a <- species[i]; b <- species[j]
  t <- system.time(ab <- compareCkern(fits[[a]], fits[[b]], reps = reps))[["elapsed"]]
  ba <- compareCkern(fits[[b]], fits[[a]], reps = reps)
  total <- total + t
  rows[[length(rows) + 1L]] <- data.frame(species_a = a, species_b = b, obs = ab[["obs"]], null_ab = ab[["null"]],
                                          null_ba = ba[["null"]], p_ab = ab[["pNull"]], seconds = t)
}
out <- do.call(rbind, rows)
print(out, digits = 4, row.names = FALSE)
cat(sprintf("zone %d: %d pairs, %d reps: %.2f s; for 10000 reps: %.0f s (activity %s)\n", zone, nrow(out), reps, total,
            total * 10000 / reps, as.character(packageVersion("activity"))))
