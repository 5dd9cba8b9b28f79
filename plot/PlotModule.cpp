// The entry points of the picture module.
#include "plot/PlotModule.h"

#include <exception>

// Wraps the three picture functions in exported functions with C linkage, which the loader finds
// by name, so a rename here needs the same change in the header's name constants. Each one returns
// true with the picture in Bytes, or turns an exception into false with its message there. The
// functions are noexcept, so errors thrown by the picture code must derive from std::exception to
// reach the caller as text.
extern "C" __attribute__((visibility("default"))) bool QuarvelNullPlotBytes(
    const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
    const std::string& Subtitle, std::string& Bytes) noexcept
{
    try {
        Bytes = NullPlotBytes(FileName, Title, Panels, Subtitle);
        return true;
    } catch (const std::exception& Error) {
        Bytes = Error.what();
        return false;
    }
}

extern "C" __attribute__((visibility("default"))) bool QuarvelActivityPlotBytes(
    const std::string& FileName, const std::string& Title, const std::vector<TActivityPanel>& Panels,
    std::string& Bytes) noexcept
{
    try {
        Bytes = ActivityPlotBytes(FileName, Title, Panels);
        return true;
    } catch (const std::exception& Error) {
        Bytes = Error.what();
        return false;
    }
}

extern "C" __attribute__((visibility("default"))) bool QuarvelOverlapPlotBytes(
    const std::string& FileName, const std::string& Title, EOverlapPicture Kind, const TOverlapGroup& Group,
    std::string& Bytes) noexcept
{
    try {
        Bytes = OverlapPlotBytes(FileName, Title, Kind, Group);
        return true;
    } catch (const std::exception& Error) {
        Bytes = Error.what();
        return false;
    }
}
