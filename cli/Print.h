// What quarvel-cli prints on standard output once every file is written: each
// group's summary (the window's, without the line about the clipboard) and
// --stats, or --json.
#pragma once

#include "cli/Command.h"
#include "cli/GroupStats.h"
#include "cli/Groups.h"

#include <string>
#include <vector>

// The text of the run, LF line ends, numbers in the text with the command's
// decimal separator. A lone group prints its summary and statistics, or one
// JSON object over several lines; a batch prints each group's under a line
// "Group NAME:", or one JSON object a line, the group first.
std::string ReportText(const TCommand& C, const std::vector<TGroup>& Groups, const std::vector<TGroupRun>& Runs);
