#include "base/Resources.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A field given in kB of a /proc file ("MemAvailable" of /proc/meminfo,
// "VmSize" or "VmData" of /proc/self/status), in bytes, or nothing.
std::optional<uint64_t> ProcField(const char* File, const std::string& Field)
{
    std::ifstream In(File);
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.starts_with(Field + ":")) continue;
        std::istringstream Value(Line.substr(Field.size() + 1));
        uint64_t KiB = 0;
        if (Value >> KiB) return KiB * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> Limit(int Resource)
{
    struct rlimit Lim {};
    if (::getrlimit(Resource, &Lim) != 0 || Lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<uint64_t>(Lim.rlim_cur);
}

}  // namespace

std::optional<uint64_t> AvailableMemory(std::string* LimitName)
{
    std::optional<uint64_t> Available = ProcField("/proc/meminfo", "MemAvailable");
    if (!Available) {
        const long Pages = ::sysconf(_SC_AVPHYS_PAGES), PageSize = ::sysconf(_SC_PAGESIZE);
        if (Pages > 0 && PageSize > 0) Available = static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
    }
    if (LimitName) LimitName->clear();
    const struct {
        int Resource;
        const char* Field;
        const char* Name;
    } Limits[] = {{RLIMIT_AS, "VmSize", "ulimit -v"}, {RLIMIT_DATA, "VmData", "ulimit -d"}};
    for (const auto& L : Limits) {
        const std::optional<uint64_t> Max = Limit(L.Resource), Used = ProcField("/proc/self/status", L.Field);
        if (!Max || !Used) continue;
        const uint64_t Left = *Max > *Used ? *Max - *Used : 0;
        if (!Available || Left < *Available) {
            Available = Left;
            if (LimitName) *LimitName = L.Name;
        }
    }
    return Available;
}

std::optional<uint64_t> FreeSpaceFor(const std::string& File)
{
    const size_t Slash = File.find_last_of('/');
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : File.substr(0, Slash);
    struct statvfs Fs {};
    if (::statvfs(Folder.c_str(), &Fs) != 0) return std::nullopt;
    return static_cast<uint64_t>(Fs.f_bavail) * Fs.f_frsize;
}

std::optional<uint64_t> FileSizeLimit() { return Limit(RLIMIT_FSIZE); }

std::string SizeText(uint64_t Bytes)
{
    if (Bytes < 1000) return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
    const char* Units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double Value = static_cast<double>(Bytes) / 1000;
    size_t Unit = 0;
    while (Value >= 999.5 && Unit + 1 < std::size(Units)) Value /= 1000, ++Unit;
    char Text[32];
    std::snprintf(Text, sizeof Text, Value < 9.95 ? "%.1f %s" : "%.0f %s", Value, Units[Unit]);
    return Text;
}
