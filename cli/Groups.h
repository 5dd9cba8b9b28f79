// The groups of a quarvel-cli command: each input matrix, or each site or
// season of a table of records, with where its outputs go; and the one run of
// a group. A lone input is a batch of one group.
#pragma once

#include "base/OutputFile.h"
#include "cli/Command.h"
#include "engine/Analysis.h"
#include "engine/Batch.h"

#include <functional>
#include <string>
#include <vector>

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

// The groups of the command, in order: each input matrix of this process's
// shard, or the groups of the records in it. Inputs gets every file they read,
// the names file of a lone matrix included (read first, and given to it).
std::vector<TGroup> ReadGroups(const TCommand& C, std::vector<TRunFile>& Inputs);

// A batch's matrices' own errors (those of the observed indices) before any
// file is touched, each naming its group.
void CheckObserved(const std::vector<TGroup>& Groups);

// Where each group's results file and picture go (in a batch: a file each in
// the results folder, named after the group), and its count and options, the
// threads and the tables' memory shared out as Plan says.
void PlaceGroups(const TCommand& C, const TBatchPlan& Plan, std::vector<TGroup>& Groups);

// The run of one group: the analysis, with Sink (when given) seeing every
// randomization and Progress hearing of them. Started, when given, is called
// once the observed indices are known, before the first randomization.
TAnalysisResult RunGroup(const TGroup& Group, uint32_t Seed, TRandomizationSink* Sink,
                         const std::function<void()>& Started,
                         const std::function<void(int32_t Done, int32_t Total)>& Progress);

// A file name's last part: "data/site01.csv" gives "site01.csv".
std::string BaseName(const std::string& File);
// A group's name as a part of a file name: letters, digits, ".", "_" and "-"
// kept, anything else "_".
std::string FileNamePart(const std::string& Name);
