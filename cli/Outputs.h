// The outputs of a quarvel-cli run, each held by its part in the run, and the
// report's files written into them line by line from typed rows.
#pragma once

#include "base/OutputFile.h"
#include "cli/Command.h"
#include "cli/GroupStats.h"
#include "cli/Groups.h"

#include <vector>

// The files of one group.
struct TGroupOutputs {
    TOutputFile* Results = nullptr;
    TOutputFile* Picture = nullptr;  // --plot
};

// Every output of a run; a file not asked for is null. No output may destroy
// an input or another output, and all are opened before the first
// randomization and replaced together at the end.
class TRunFiles {
public:
    TOutputFile* Table = nullptr;     // --table
    TOutputFile* Pairs = nullptr;     // --pairs
    TOutputFile* Activity = nullptr;  // --plot-activity
    std::vector<TGroupOutputs> Groups;  // one a group, filled by Open

    explicit TRunFiles(size_t Groups) : Groups(Groups) {}

    // Checks and opens the outputs of the groups (placed by PlaceGroups) and of
    // the command, in the order of its layout, which is the order in which
    // their errors are met: a lone group's results file first, a batch's
    // shared files first.
    void Open(const TCommand& C, const std::vector<TGroup>& Groups, const std::vector<TRunFile>& Inputs);
    void Finish() { All.Finish(); }
    void Commit() { All.Commit(); }

private:
    TRunOutputs All;
};

// After the runs, on the main thread: the pictures, the table of groups and
// the pair table.
void WriteReportFiles(TRunFiles& Files, const TCommand& C, const std::vector<TGroup>& Groups,
                      const std::vector<TGroupRun>& Runs);
