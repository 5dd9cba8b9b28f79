// The picture module: NullPlotBytes in a shared library of its own, which
// quarvel-cli loads only when a run draws a picture, so that every other run
// starts without loading Qt.
#pragma once

#include "plot/ActivityPlot.h"
#include "plot/NullPlot.h"
#include "plot/OverlapPlot.h"

#include <string>
#include <vector>

// The module's entry points, one per picture: Bytes receives the picture, or
// the error's message when it returns false. No exception crosses the library's edge.
extern "C" {
using TNullPlotEntry = bool(const std::string& FileName, const std::string& Title,
                            const std::vector<TPlotPanel>& Panels, const std::string& Subtitle,
                            std::string& Bytes) noexcept;
using TActivityPlotEntry = bool(const std::string& FileName, const std::string& Title,
                                const std::vector<TActivityPanel>& Panels, std::string& Bytes) noexcept;
using TOverlapPlotEntry = bool(const std::string& FileName, const std::string& Title, EOverlapPicture Kind,
                               const TOverlapGroup& Group, std::string& Bytes) noexcept;
}
inline constexpr const char* NullPlotEntryName = "QuarvelNullPlotBytes";
inline constexpr const char* ActivityPlotEntryName = "QuarvelActivityPlotBytes";
inline constexpr const char* OverlapPlotEntryName = "QuarvelOverlapPlotBytes";
inline constexpr const char* PlotModuleFileName = "libquarvel-plot.so";

// The module loaded and its entry points found, or the error saying why not:
// called before a run that draws, so that a missing or damaged module is
// found before the randomizations, not after them.
void LoadPlotModule();

// NullPlotBytes through the module, loaded on first use: from beside the
// program (the build folder) or from the installed library folder.
std::string DrawNullPlot(const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
                         const std::string& Subtitle);
// ActivityPlotBytes through the module.
std::string DrawActivityPlot(const std::string& FileName, const std::string& Title,
                             const std::vector<TActivityPanel>& Panels);
// OverlapPlotBytes through the module: Kind Pair draws the group's first pair,
// Pairs every pair in a grid, Curves every species' curve in one panel.
std::string DrawOverlapPlot(const std::string& FileName, const std::string& Title, EOverlapPicture Kind,
                            const TOverlapGroup& Group);
