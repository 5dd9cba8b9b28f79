// Loads the picture module for quarvel-cli.
#include "plot/PlotModule.h"

#include "base/Errors.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {

// The module's entry point Name, the module loaded on first use.
void* LoadEntry(const char* Name)
{
    static void* const Library = [] {
        std::error_code Failed;
        const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Failed);
        const std::filesystem::path Folder = Failed ? std::filesystem::path(".") : Program.parent_path();
        std::string Why;
        for (const std::filesystem::path& Module :
             {Folder / PlotModuleFileName, Folder / QUARVEL_PLOT_MODULE_FROM_BIN / PlotModuleFileName}) {
            if (void* Loaded = ::dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL)) return Loaded;
            if (Why.empty()) Why = ::dlerror();
        }
        throw EQuarvelError("The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" + Why +
                            "); reinstall quarvel, or leave out --plot");
    }();
    if (void* Entry = ::dlsym(Library, Name)) return Entry;
    throw EQuarvelError("The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" +
                        ::dlerror() + "); reinstall quarvel, or leave out --plot");
}

}  // namespace

std::string DrawNullPlot(const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
                         const std::string& Subtitle)
{
    static auto* const Entry = reinterpret_cast<TNullPlotEntry*>(LoadEntry(NullPlotEntryName));
    std::string Bytes;
    if (!Entry(FileName, Title, Panels, Subtitle, Bytes)) throw EQuarvelError(Bytes);
    return Bytes;
}

std::string DrawActivityPlot(const std::string& FileName, const std::string& Title,
                             const std::vector<TActivityPanel>& Panels)
{
    static auto* const Entry = reinterpret_cast<TActivityPlotEntry*>(LoadEntry(ActivityPlotEntryName));
    std::string Bytes;
    if (!Entry(FileName, Title, Panels, Bytes)) throw EQuarvelError(Bytes);
    return Bytes;
}

std::string DrawOverlapPlot(const std::string& FileName, const std::string& Title, EOverlapPicture Kind,
                            const TOverlapGroup& Group)
{
    static auto* const Entry = reinterpret_cast<TOverlapPlotEntry*>(LoadEntry(OverlapPlotEntryName));
    std::string Bytes;
    if (!Entry(FileName, Title, Kind, Group, Bytes)) throw EQuarvelError(Bytes);
    return Bytes;
}
