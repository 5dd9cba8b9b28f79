// The picture of a run's null distributions: under a title, for each index a
// histogram of the randomized means, the observed value, the 2.5 % and 97.5 %
// quantiles, and a caption with the effect size and the P-values.
#pragma once

#include "stats/NullStats.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

struct TPlotPanel {
    std::string Title;
    std::string AxisLabel;
    std::vector<double> Simulated;
    TNullStats Stats;
};

// True when Name ends in Suffix, a lower-case ending, in any letter case.
inline bool PlotFileEndsWith(const std::string& Name, const std::string& Suffix)
{
    if (Name.size() < Suffix.size()) return false;
    return std::equal(Suffix.rbegin(), Suffix.rend(), Name.rbegin(),
                      [](char A, char B) { return A == std::tolower(static_cast<unsigned char>(B)); });
}

// True for a name ending in .svg, .png or .pdf (any letter case).
inline bool IsPlotFileName(const std::string& FileName)
{
    return PlotFileEndsWith(FileName, ".svg") || PlotFileEndsWith(FileName, ".png") ||
           PlotFileEndsWith(FileName, ".pdf");
}

// Title, a line of Subtitle under it when there is one, and the panels side by
// side: the bytes of an SVG, PNG or PDF file, by the ending of FileName. PNG and
// PDF have the same physical size, 8 inches (20.3 cm) wide for two panels; the
// PNG has 300 pixels an inch. Needs no display. Errors raise EQuarvelError.
// Built into the picture module (see PlotModule.h), so that only a run that
// draws loads Qt.
std::string NullPlotBytes(const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
                          const std::string& Subtitle = {});
