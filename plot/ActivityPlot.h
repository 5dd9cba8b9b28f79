// The picture of activity over the day: each species' profile around the
// 24-hour clock, one panel per group.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TActivityPanel {
    std::string Title;                         // the group's name; empty for a lone panel
    std::vector<std::string> Species;          // in row order
    std::vector<std::vector<double>> Shares;   // per species, percent of its activity in each interval
};

// The most panels a picture holds: 25 rows of four, a PNG of 3040 x 20 000
// dots (240 MB to draw); a picture of thousands of panels is no figure.
inline constexpr size_t MaxActivityPanels = 100;

// Title over the panels (in rows of at most four) and one legend for all: a
// species has one colour in every panel. Each profile runs clockwise from
// midnight at the top, its distance from the centre the share of the
// species' activity in the interval, plotted at the interval's middle. The
// bytes of an SVG, PNG or PDF file by the ending of FileName (PNG at 300 dots
// an inch). Errors raise EQuarvelError. Built into the picture module.
std::string ActivityPlotBytes(const std::string& FileName, const std::string& Title,
                              const std::vector<TActivityPanel>& Panels);
