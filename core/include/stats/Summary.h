// The summary of a run, in parts: each host shows the parts that hold for it.
#pragma once

#include "engine/NicheIndex.h"
#include "engine/Tally.h"

#include <string>
#include <vector>

// The window's closing lines: where the summary and the randomizations went.
inline constexpr const char* ClipboardSummaryLine = "Analytical results copied to the clipboard (Use MS Word to paste)";
inline constexpr const char* ResultsFileSummaryLine = "Detailed results exported to the file specified.";

// The twelve lines of the results: the heading, the observed values with
// DecimalSeparator, and the six counts, with their blank lines.
std::vector<std::string> SummaryResultLines(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                                            const std::string& DecimalSeparator);

// The window's 15 summary lines, joined by single CRs: the results, a blank
// line and both closing lines.
std::string BuildSummary(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                         const std::string& DecimalSeparator);
