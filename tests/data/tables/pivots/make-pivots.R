# Writes the R pivot of the interval-header tests: zone 4's records per species
# and hour in percent, as table() and write.csv() make it, hour 0's records
# left out so that its column is missing; and the fixed table with the empty
# column. Run from this folder: Rscript make-pivots.R
k <- read.csv("../../../../r/inst/extdata/kerinci_records.csv")
k <- k[k$Zone == 4, ]
keep <- names(which(table(k$Sps) >= 20))
k <- k[k$Sps %in% keep, ]
k$Hour <- floor(24 * k$Time) %% 24
k <- k[k$Hour != 0, ]
counts <- table(k$Sps, k$Hour)
m <- unclass(prop.table(counts, 1)) * 100
write.csv(round(m, 6), "r-write-csv-missing0.csv")
fixed <- cbind("0" = 0, m)
write.csv(round(fixed, 6), "r-write-csv-fixed0.csv")
