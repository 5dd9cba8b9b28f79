# Writes the input tables of the table tests the way R users save a matrix.
# Run from this folder: Rscript make-tables.R
m <- as.matrix(read.table("../../../examples/InputData.txt", skip = 1))
names <- readLines("../../../examples/InputData.names.txt")
names[2] <- "nine-banded armadillo"
names[3] <- "brocket, \"red\""
rownames(m) <- names
colnames(m) <- 0:23
writeLines(names, "names.txt")
unnamed <- m
rownames(unnamed) <- NULL
hours <- m
colnames(hours) <- sprintf("%02d:00", 0:23)

write.csv(hours, "r-write-csv.csv")
write.csv(m, "r-write-csv-no-rownames.csv", row.names = FALSE, eol = "\r\n")
write.csv(unnamed, "r-write-csv-unnamed.csv")
write.csv2(m, "r-write-csv2.csv")
# write.table escapes a quote in a name as \", which is not how tables quote.
unquoted <- m
rownames(unquoted)[3] <- "brocket, red"
write.table(unquoted, "r-write-table.txt")
write.table(m, "r-write-table-tab.tsv", sep = "\t", quote = FALSE)
