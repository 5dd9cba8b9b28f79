// Input matrices as spreadsheets, R and Python save them: delimited tables with
// an optional header row and an optional column of species names, besides the
// program's own matrix format. Kept apart from the standard-library core because
// it needs libcsv.
#pragma once

#include "input/InputMatrix.h"
#include "input/Records.h"

#include <string>
#include <vector>

enum class TInputFormat { Auto, Matrix, Csv, Tsv };

// "csv", "tsv" or "matrix"; anything else raises EQuarvelError.
TInputFormat InputFormatNamed(const std::string& Name);

// Auto: a table for names ending in .csv or .tsv (any case), otherwise the
// program's own matrix format.
TInputFormat InputFormatOf(const std::string& FileName, TInputFormat Asked);

// Reads FileName in Format (Auto as InputFormatOf). An error in the content is
// an EInputError naming the file and, where it has them, line, column and text;
// one in reading the file, an EFileError.
// A header whose labels read as intervals of the day (0 ... 23, 1 ... 24,
// "00:00" ..., R's X0 ...) must cover the day, each interval once, in order;
// IntervalsAsIs takes the columns as the day's intervals as they are.
TInputMatrix ReadInputMatrix(const std::string& FileName, TInputFormat Format = TInputFormat::Auto,
                             bool IntervalsAsIs = false);

// A delimited table already in memory (Format Csv or Tsv); File names it in errors.
TInputMatrix ParseTableText(const std::string& Text, TInputFormat Format, const std::string& File,
                            bool IntervalsAsIs = false);

// The same check of a matrix's column names (a data frame's, R's X prefix and
// check.names' "." for ":" understood), What naming the matrix in errors, the
// columns counted from 1. True when the names label intervals.
bool CheckIntervalNames(const std::vector<std::string>& Names, const std::string& What);

// The columns of a table of records, by their header's names; Group empty when
// the records are one group.
struct TRecordColumns {
    std::string Species;
    std::string Time;
    std::string Group;
};

// A table of records (csv or tsv, Format Auto by the name's ending) with a
// header line naming its columns: each record's species, its time in Unit (a
// clock time in seconds) and its group, the groups in SortGroupNames order.
// A field that is empty, not a time of the unit, or a name with a control
// character is an EInputError naming its line and column.
TRecords ReadRecordsTable(const std::string& FileName, TInputFormat Format, const TRecordColumns& Columns,
                          TTimeUnit Unit);
