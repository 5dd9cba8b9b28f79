// Loads the picture module for quarvel-cli.
#include "plot/PlotModule.h"

#include "base/Errors.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Finds the shared library that draws pictures, opens it once per process and passes each drawing
// call to the matching entry point in it. The three Draw functions and LoadPlotModule all go
// through LoadEntry, which has TruncatedElf check a candidate file before the loader maps it, and
// then looks the symbol up. Each Draw function keeps its entry pointer in a static, so a lookup
// that succeeded is not repeated. Loading errors get their text from ModuleError, drawing errors
// come back in the byte string, and both are raised as EQuarvelError.
std::string ModuleError(const std::string& Why)
{
    return "The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" + Why +
           "); reinstall quarvel, or leave out --plot and --plot-activity";
}

// Why the ELF file Module cannot be mapped whole, or "" when it can (or is no
// 64-bit little-endian ELF file, which the loader judges itself): a file cut
// short would map pages past its end, and touching them raises SIGBUS instead
// of an error. The header's fields by their offsets in the format.
std::string TruncatedElf(const std::filesystem::path& Module)
{
    std::ifstream In(Module, std::ios::binary);
    unsigned char Header[64] = {};
    // A file that cannot be opened, or is shorter than the 64-byte header, gets no verdict here,
    // so the loader's own message is the one reported.
    if (!In.read(reinterpret_cast<char*>(Header), sizeof Header)) return {};
    if (Header[0] != 0x7f || Header[1] != 'E' || Header[2] != 'L' || Header[3] != 'F' || Header[4] != 2 ||
        Header[5] != 1)
        return {};
    // Builds a little-endian number from its highest byte down, whatever the host's byte order:
    // the bytes 40 01 (hex) give 0x01, then 0x01 << 8 | 0x40 = 0x140.
    const auto Field = [](const unsigned char* At, int Bytes) {
        uint64_t Value = 0;
        for (int b = Bytes - 1; b >= 0; --b) Value = Value << 8 | At[b];
        return Value;
    };
    std::error_code Failed;
    const uint64_t Size = std::filesystem::file_size(Module, Failed);
    if (Failed) return {};
    const uint64_t PhOff = Field(Header + 32, 8), ShOff = Field(Header + 40, 8);
    const uint64_t PhSize = Field(Header + 54, 2), PhNum = Field(Header + 56, 2);
    const uint64_t ShSize = Field(Header + 58, 2), ShNum = Field(Header + 60, 2);
    // Both header tables must lie inside the file: a section table at 1000 with 10 entries of 64
    // bytes needs 1640 bytes. The segments below can only raise this.
    uint64_t End = std::max(ShOff + ShNum * ShSize, PhOff + PhNum * PhSize);
    // Stops as soon as the file is known to be too short, since the segment headers themselves may
    // then be cut off.
    for (uint64_t k = 0; k < PhNum && Size >= End; ++k) {
        unsigned char Segment[56] = {};
        In.seekg(static_cast<std::streamoff>(PhOff + k * PhSize));
        if (!In.read(reinterpret_cast<char*>(Segment), sizeof Segment)) break;
        // Bytes 8 and 32 of a 64-bit program header hold the segment's offset and its size in the
        // file; its size in memory may be larger and says nothing about the file's length.
        End = std::max(End, Field(Segment + 8, 8) + Field(Segment + 32, 8));
    }
    if (Size >= End) return {};
    return Module.string() + " holds " + std::to_string(Size) + " bytes of its " + std::to_string(End) +
           ": it was cut short";
}

// The module's entry point Name, the module loaded on first use.
void* LoadEntry(const char* Name)
{
#ifdef QUARVEL_NO_PLOT_MODULE
    (void)Name;
    throw EQuarvelError("Pictures need the native build of quarvel-cli, with its picture module (Qt); this build has "
                        "none: leave out the picture options");
#endif
    // The search runs once, even when several threads ask first. If it throws, the static stays
    // unset and the next call searches again.
    static void* const Library = [] {
        const std::string Program = Platform::ProgramFolder();
        const std::filesystem::path Folder = Program.empty() ? std::filesystem::path(".") : std::filesystem::path(Program);
        std::string Why;
        for (const std::filesystem::path& Module :
             {Folder / PlotModuleFileName, Folder / QUARVEL_PLOT_MODULE_FROM_BIN / PlotModuleFileName}) {
            std::error_code Missing;
            if (!std::filesystem::exists(Module, Missing)) continue;
            // A file cut short ends the search at once, while one that merely fails to load lets
            // the second folder be tried.
            if (std::string Cut = TruncatedElf(Module); !Cut.empty()) throw EQuarvelError(ModuleError(Cut));
            std::string Failure;
            if (void* Loaded = Platform::LoadModule(Module.string(), Failure)) return Loaded;
            // The first failure is kept, so when both files fail the message is about the one
            // beside the program.
            if (Why.empty()) Why = Failure;
        }
        if (Why.empty())
            Why = "not found beside the program in " + Folder.string() + " or in " +
                  (Folder / QUARVEL_PLOT_MODULE_FROM_BIN).lexically_normal().string();
        throw EQuarvelError(ModuleError(Why));
    }();
    std::string Why;
    if (void* Entry = Platform::ModuleEntry(Library, Name, Why)) return Entry;
    throw EQuarvelError(ModuleError(Why));
}

}  // namespace

std::string DrawNullPlot(const std::string& FileName, const std::string& Title, const std::vector<TPlotPanel>& Panels,
                         const std::string& Subtitle)
{
    // The looked-up symbol carries no type, so this cast is right only while TNullPlotEntry and
    // the module's function agree in every parameter.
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

void LoadPlotModule()
{
    // Asking for all three names shows a module that lacks one of them before any work starts. The
    // pointers are dropped, but the library stays open for the Draw functions.
    for (const char* Name : {NullPlotEntryName, ActivityPlotEntryName, OverlapPlotEntryName}) LoadEntry(Name);
}
