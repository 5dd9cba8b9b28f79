// What the system can still give a run: memory, disk space, file size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Bytes this process can still allocate: the system's available memory, or
// less where a limit on the address space or the data segment (ulimit -v,
// -d) leaves less. LimitName, when given, receives "ulimit -v" or "ulimit -d"
// when such a limit decided, "" when the system's memory did. Nothing when
// neither is known.
std::optional<uint64_t> AvailableMemory(std::string* LimitName = nullptr);

// Bytes free for this process on the file system of the folder that holds
// File, or nothing when unknown.
std::optional<uint64_t> FreeSpaceFor(const std::string& File);

// The largest file this process may write (ulimit -f), or nothing when unlimited.
std::optional<uint64_t> FileSizeLimit();

// "16 GB", "1.5 MB", "900 bytes": decimal units, two or three significant digits.
std::string SizeText(uint64_t Bytes);
