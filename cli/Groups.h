// The groups of a quarvel-cli command: each input matrix, or each site or
// season of a table of records, with where its outputs go; and the one run of
// a group, the same for a lone input and for each group of a batch.
#pragma once

#include "engine/Analysis.h"
#include "input/InputTable.h"
#include "base/OutputFile.h"
#include "cli/Report.h"

#include <functional>
#include <string>
#include <vector>

// What a run of quarvel-cli reads, beyond the options of the analysis itself.
struct TInputOptions {
    std::string File = "InputData.txt";
    TInputFormat Format = TInputFormat::Auto;
    bool Quiet = false;
    bool Rescale = false;
    bool AsIs = false;
    bool DropEmpty = false;
    bool IntervalsAsIs = false;
};

// --records and the options that say how to read and bin them.
struct TRecordOptions {
    std::string File;
    TRecordColumns Columns;
    size_t Intervals = 24;
    std::string Unit = "dayfraction";
    uint64_t MinRecords = 1;
};

struct TGroup {
    std::string Name;     // in the tables and the file names of a batch
    std::string Label;    // a panel's title: "site01", "Zone 4"
    std::string Subject;  // what the picture's default title names: "site01.csv", "records.csv, Zone 4"
    std::string Input;    // the file read, for the run facts
    TAnalysisInput Analysis;
    std::vector<std::string> Names;  // the species' names, in row order; empty: none
    std::string ResultsFile;
    std::string PlotFile;
};

// A note about the input on standard error, unless Quiet.
void Note(const TInputOptions& Options, const std::string& Line);

// One matrix file as a group: read, checked and (with --rescale) rescaled, with
// its notes and warnings. Names holds the names file's list, if any; it becomes
// the table's names unless the file's list is of another length (refused once
// the outputs are open). Named after the file, without its folder and ending.
TGroup MatrixGroup(const TInputOptions& Options, std::vector<std::string>& Names);

// The groups of a table of records, in order, each matrix binned and checked
// as R's activity_matrix() and overlap_test() would; notes name the group.
// With several groups, one of fewer than two species is left out with a note;
// a lone group is checked as a matrix is.
std::vector<TGroup> RecordGroups(const TInputOptions& Input, const TRecordOptions& Records);

// The run of one group: the analysis, then the results file into Files[First]
// and the report's own files after it. Started, when given, is called once
// the observed indices are known (a lone run opens its outputs there), and
// Progress after each randomization.
TAnalysisResult RunGroup(const TGroup& Group, uint32_t Seed, TReport& Report, TRunOutputs& Files, size_t First,
                         const std::function<void()>& Started,
                         const std::function<void(int32_t Done, int32_t Total)>& Progress);

// A file name's last part: "data/site01.csv" gives "site01.csv".
std::string BaseName(const std::string& File);
// A group's name as a part of a file name: letters, digits, ".", "_" and "-"
// kept, anything else "_".
std::string FileNamePart(const std::string& Name);
