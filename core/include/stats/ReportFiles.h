// Files of a run's report besides the results file: the species names it reads
// and the per-pair table it writes.
#pragma once

#include "stats/NullStats.h"
#include "stats/PairTests.h"
#include "engine/Shuffle.h"

#include <string>
#include <vector>

// One name per line, LF or CR LF; a line end at the very end adds no line and a
// UTF-8 byte-order mark is dropped. An empty name or one holding a control
// character (a tab included: it would split the table's columns) is an error.
std::vector<std::string> ReadSpeciesNames(const std::string& FileName);

// One species pair's row of the pair table: in a batch's table its group,
// then the pair's species (by Names when there are any, one per species, else
// by 1-based row numbers) and its tests.
struct TPairRow {
    const std::string* Group;  // none (null) in the table of one run
    const TPairStats& Stats;
    const std::vector<std::string>& Names;
};

// The pair table, tab-separated: the header line, or a row, each without its
// line end (the table of one run puts CR LF before each row and none after the
// last, as the results file does; a batch's ends each line in LF). Grouped
// puts the column of groups first. A standard deviation or effect size that
// does not exist is NA.
std::string PairsFileHeader(bool Grouped);
std::string PairsFileLine(const TPairRow& Row);

// One group's row of the table of groups: the group, its shape, N, the null
// model and both indices' observed values and statistics.
struct TGroupRow {
    std::string Group;
    size_t Species = 0;
    size_t Intervals = 0;
    int32_t Iterations = 0;
    TNullModel NullModel = TNullModel::Classic;
    TRunStats Stats;
};

// The table of groups, one row per group, fields separated by Delimiter (a tab
// or a comma): the header line, or a row, each ending in LF so that the tables
// of a job array's processes concatenate. A field holding the delimiter, a
// quote or a line end is quoted, numbers are as in the pair table, a missing
// value is NA. The columns are those of R's as.data.frame() of several tests.
std::string GroupTableHeader(char Delimiter);
std::string GroupTableLine(const TGroupRow& Row, char Delimiter);
