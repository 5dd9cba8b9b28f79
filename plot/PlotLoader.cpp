// Loads the picture module for quarvel-cli.
#include "plot/PlotModule.h"

#include "base/Errors.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::string ModuleError(const std::string& Why)
{
    return "The picture module " + std::string(PlotModuleFileName) + " cannot be loaded (" + Why +
           "); reinstall quarvel, or leave out --plot and --plot-activity";
}

// Why the ELF file Module cannot be mapped whole, or "" when it can (or is no
// ELF file, which dlopen refuses itself): a file cut short would map pages
// past its end, and touching them raises SIGBUS instead of an error.
std::string TruncatedElf(const std::filesystem::path& Module)
{
    std::ifstream In(Module, std::ios::binary);
    Elf64_Ehdr Header{};
    if (!In.read(reinterpret_cast<char*>(&Header), sizeof Header)) return {};
    if (std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 || Header.e_ident[EI_CLASS] != ELFCLASS64) return {};
    std::error_code Failed;
    const uint64_t Size = std::filesystem::file_size(Module, Failed);
    if (Failed) return {};
    uint64_t End = Header.e_shoff + uint64_t{Header.e_shnum} * Header.e_shentsize;
    End = std::max<uint64_t>(End, Header.e_phoff + uint64_t{Header.e_phnum} * Header.e_phentsize);
    for (unsigned k = 0; k < Header.e_phnum && Size >= End; ++k) {
        Elf64_Phdr Segment{};
        In.seekg(static_cast<std::streamoff>(Header.e_phoff + uint64_t{k} * Header.e_phentsize));
        if (!In.read(reinterpret_cast<char*>(&Segment), sizeof Segment)) break;
        End = std::max<uint64_t>(End, Segment.p_offset + Segment.p_filesz);
    }
    if (Size >= End) return {};
    return Module.string() + " holds " + std::to_string(Size) + " bytes of its " + std::to_string(End) +
           ": it was cut short";
}

void* LoadLibrary()
{
    static void* const Library = [] {
        std::error_code Failed;
        const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Failed);
        const std::filesystem::path Folder = Failed ? std::filesystem::path(".") : Program.parent_path();
        std::string Why;
        for (const std::filesystem::path& Module :
             {Folder / PlotModuleFileName, Folder / QUARVEL_PLOT_MODULE_FROM_BIN / PlotModuleFileName}) {
            if (!std::filesystem::exists(Module, Failed)) continue;
            if (std::string Cut = TruncatedElf(Module); !Cut.empty()) throw EQuarvelError(ModuleError(Cut));
            if (void* Loaded = ::dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL)) return Loaded;
            if (Why.empty()) Why = ::dlerror();
        }
        if (Why.empty())
            Why = "not found beside the program in " + Folder.string() + " or in " +
                  (Folder / QUARVEL_PLOT_MODULE_FROM_BIN).lexically_normal().string();
        throw EQuarvelError(ModuleError(Why));
    }();
    return Library;
}

// The module's entry point Name, the module loaded on first use.
void* LoadEntry(const char* Name)
{
    if (void* Entry = ::dlsym(LoadLibrary(), Name)) return Entry;
    throw EQuarvelError(ModuleError(::dlerror()));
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

void LoadPlotModule()
{
    for (const char* Name : {NullPlotEntryName, ActivityPlotEntryName, OverlapPlotEntryName}) LoadEntry(Name);
}
