/*
 * Passes the program's questions about memory, free disk space and file size limits to Platform,
 * and words byte counts for messages in decimal units.
 */
#include "base/Resources.h"

#include "platform/Platform.h"

#include <cstdio>
#include <iterator>

std::optional<uint64_t> AvailableMemory(std::string* LimitName) { return Platform::AvailableMemory(LimitName); }

std::optional<uint64_t> FreeSpaceFor(const std::string& File)
{
    const size_t Slash = File.find_last_of(Platform::PathSeparators);
    // "/x" asks about "/", and a name without a separator asks about the current directory.
    return Platform::FreeSpace(Slash == std::string::npos ? "." : Slash == 0 ? File.substr(0, 1) : File.substr(0, Slash));
}

std::optional<uint64_t> FileSizeLimit() { return Platform::FileSizeLimit(); }

std::string SizeText(uint64_t Bytes)
{
    if (Bytes < 1000) return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
    const char* Units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double Value = static_cast<double>(Bytes) / 1000;
    // Moving up at 999.5 keeps "1000 kB" from being printed: 999600 bytes become "1.0 MB".
    size_t Unit = 0;
    while (Value >= 999.5 && Unit + 1 < std::size(Units)) Value /= 1000, ++Unit;
    char Text[32];
    std::snprintf(Text, sizeof Text, Value < 9.95 ? "%.1f %s" : "%.0f %s", Value, Units[Unit]);
    return Text;
}
