// Files of a run's report besides the results file: the species names it reads
// and the per-pair table it writes.
#pragma once

#include "PairTests.h"

#include <string>
#include <vector>

// One name per line, LF or CR LF; a line end at the very end adds no line and a
// UTF-8 byte-order mark is dropped. An empty name or one holding a control
// character (a tab included: it would split the table's columns) is an error.
std::vector<std::string> ReadSpeciesNames(const std::string& FileName);

// The pair table: tab-separated, a header line, CR LF before each data line and
// none after the last, as in the results file. Species are 1-based row numbers,
// or Names when there are any (one per species). A standard deviation or
// effect size that does not exist is NA.
std::string PairsFileText(const std::vector<TPairStats>& Pairs, const std::vector<std::string>& Names);
