// The run of a quarvel-cli command: a lone input, or a batch of groups side by
// side, along one path. A lone input is a batch of one group in the layout of
// one run (its results file named by -o, no group column, no results folder).
#pragma once

#include "cli/Command.h"
#include "cli/Progress.h"

// Reads every group, opens every output, runs the groups, writes the report's
// files, prints the report and replaces every output at once. Nothing reaches
// standard output unless every file was written, and no file is replaced
// unless standard output took the report: a failure anywhere keeps every old
// file. An output that is standard output itself (/dev/stdout) got its bytes
// before the report. Errors are exceptions.
void RunCommand(const TCommand& C, TProgressLine& ProgressLine);
