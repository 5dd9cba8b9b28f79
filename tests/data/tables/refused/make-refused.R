# Writes the refused tables of the table test the way R users save them, from
# the Kerinci records of zone 1. Run from this folder: Rscript make-refused.R
k <- read.csv("../../../../r/inst/extdata/kerinci_records.csv")
z <- k[k$Zone == 1, c("Sps", "Time")]
rownames(z) <- NULL
hour <- floor(24 * z$Time) %% 24
# Every site tabulated against the survey's full species list: boar has no
# record in zone 1.
counts <- table(factor(z$Sps, levels = sort(unique(k$Sps))), factor(hour, levels = 0:23))
seen <- counts[rowSums(counts) > 0, ]
percent <- 100 * prop.table(seen, 1)

write.csv(cbind(as.data.frame.matrix(percent), Zone = 1), "zone-column.csv")
write.csv(as.data.frame.matrix(prop.table(seen, 1)), "proportions.csv")
write.csv(as.data.frame.matrix(seen), "counts.csv")
write.table(percent, "write-table.txt")
write.csv(z, "records.csv", row.names = FALSE)
write.csv(as.data.frame.matrix(100 * counts / pmax(rowSums(counts), 1)), "empty-species.csv")

# Records for activity_matrix(): times in hours, and times with NA.
write.csv(data.frame(species = z$Sps, hour = 24 * z$Time), "records-hours.csv", row.names = FALSE)
na <- z
na$Time[c(5, 40)] <- NA
write.csv(na, "records-na.csv", row.names = FALSE)
