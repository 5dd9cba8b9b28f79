// The picture of a run's null distributions: for each index a histogram of the
// randomized means, the observed value and the 2.5 % and 97.5 % quantiles.
#pragma once

#include "NullStats.h"

#include <string>
#include <vector>

struct TPlotPanel {
    std::string Title;
    std::string AxisLabel;
    std::vector<double> Simulated;
    TNullStats Stats;
};

// True for a name ending in .svg or .png (any letter case).
bool IsPlotFileName(const std::string& FileName);

// The panels drawn side by side: the bytes of an SVG or PNG file, by the
// ending of FileName. Needs no display. Errors raise EQuarvelError.
std::string NullPlotBytes(const std::string& FileName, const std::vector<TPlotPanel>& Panels);
