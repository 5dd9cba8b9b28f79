// Loads the picture module for quarvel-cli.
#include "plot/PlotModule.h"

#include "base/Errors.h"
#include "platform/Platform.h"

#include <filesystem>

namespace {

// The module's entry point Name, the module loaded on first use.
void* LoadEntry(const char* Name)
{
#ifdef QUARVEL_NO_PLOT_MODULE
    (void)Name;
    throw EQuarvelError("Pictures need the native build of quarvel-cli, with its picture module (Qt); this build has "
                        "none: leave out the picture options");
#endif
    static void* const Library = [] {
        const std::string Program = Platform::ProgramFolder();
        const std::filesystem::path Folder = Program.empty() ? std::filesystem::path(".") : std::filesystem::path(Program);
        std::string Why;
        for (const std::filesystem::path& Module :
             {Folder / PlotModuleFileName, Folder / QUARVEL_PLOT_MODULE_FROM_BIN / PlotModuleFileName}) {
            std::string Failure;
            if (void* Loaded = Platform::LoadModule(Module.string(), Failure)) return Loaded;
            if (Why.empty()) Why = Failure;
        }
        throw EQuarvelError("The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" + Why +
                            "); reinstall quarvel, or leave out --plot");
    }();
    std::string Why;
    if (void* Entry = Platform::ModuleEntry(Library, Name, Why)) return Entry;
    throw EQuarvelError("The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" + Why +
                        "); reinstall quarvel, or leave out --plot");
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
