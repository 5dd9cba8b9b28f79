/*
 * Reads a whole file into memory under a size limit, and tells whether two names lead to the same
 * file. Both name functions ask the platform for the identity of the file on disk first, and fall
 * back on the normalized path when that fails, as for a file yet to be created. No state is kept
 * between calls.
 */
#include "base/Files.h"

#include "base/Errors.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

std::string ReadWholeFile(const std::string& FileName, const std::string& Role, size_t Most)
{
    if (FileName.empty()) throw EFileError(Role, FileName, "Invalid filename");
    Platform::THandle File = Platform::NoHandle;
    if (const int Failure = Platform::OpenRead(FileName, File); Failure != 0) RaiseInOutError(Failure, FileName, Role);
    std::string Text;
    // From here on errors are collected in Failure instead of thrown at once, so that the handle
    // is closed before they are reported.
    int Failure = 0;
    std::string Detail;
    Platform::TFileFacts St;
    using Platform::EFileKind;
    if (const int Failed = Platform::HandleFacts(File, St); Failed != 0) {
        Failure = Failed;
    } else if (St.Kind == EFileKind::Folder) {
        Failure = EISDIR;
    } else if (St.Kind == EFileKind::Other) {
        // A device such as /dev/zero or /dev/urandom never ends.
        Failure = EACCES;
        Detail = "It is a device, not a file; give the name of a file, a pipe or a terminal";
    } else if (St.Kind == EFileKind::Regular && St.Size > Most) {
        // Refuses an oversized file before reading any of it; a pipe or terminal passes here and
        // is measured in the loop.
        Failure = EFBIG;
    }
    char Buffer[65536];
    while (Failure == 0) {
        size_t Got = 0;
        Failure = Platform::Read(File, Buffer, sizeof Buffer, Got);
        if (Failure != 0 || Got == 0) break;
        // Counts what really arrived, since a pipe has no size to check beforehand and a file may
        // grow while it is read. Exactly Most bytes still pass.
        if (Text.size() + Got > Most) Failure = EFBIG;
        Text.append(Buffer, Got);
    }
    // An error from closing counts only if nothing failed earlier, so the first cause is the one
    // reported.
    if (const int Failed = Platform::Close(File); Failed != 0 && Failure == 0) Failure = Failed;
    if (Failure == EFBIG)
        Detail = Most < MaxRecordsBytes
                     ? "File too large: over " + std::to_string(Most >> 20) +
                           " MiB, far more than any matrix or list of names (10 000 species x 1000 intervals "
                           "take 130 MB); give the name of the right file"
                     : "File too large: over " + std::to_string(Most >> 30) +
                           " GiB, more than a table of records read at once may hold; split the records by site, "
                           "season or year into tables of their own";
    if (Failure != 0 && !Detail.empty())
        throw EFileError(Role, FileName, InOutErrorMessage(Failure, FileName), Detail);
    if (Failure != 0) RaiseInOutError(Failure, FileName, Role);
    return Text;
}

bool SameFile(const std::string& A, const std::string& B)
{
    if (A == B) return true;
    Platform::TFileFacts StA, StB;
    // Two different names, such as a hard link and its target, match here by identity.
    if (Platform::PathFacts(A, StA) == 0 && Platform::PathFacts(B, StB) == 0) return StA.Id == StB.Id;
    const auto Normal = [](const std::string& Name, std::error_code& Fail) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(Name, Fail), Fail);
    };
    std::error_code FailA, FailB;
    const auto PathA = Normal(A, FailA);
    const auto PathB = Normal(B, FailB);
    return !FailA && !FailB && PathA == PathB;
}

std::string FileIdentity(const std::string& Name)
{
    Platform::TFileFacts St;
    if (Platform::PathFacts(Name, St) == 0) {
        std::string Identity = std::to_string(St.Id.Volume);
        Identity += ':';
        // High is left out when zero: volume 5 and Low 77 give "5:77", with High 2 "5:2:77". The
        // colons keep 1 and 23 apart from 12 and 3.
        if (St.Id.High != 0) Identity += std::to_string(St.Id.High) + ':';
        Identity += std::to_string(St.Id.Low);
        return Identity;
    }
    std::error_code Fail;
    const auto Path = std::filesystem::weakly_canonical(std::filesystem::absolute(Name, Fail), Fail);
    // Apart from the numbers above by the first character.
    std::string Identity(1, Fail ? 'n' : 'p');
    Identity.append(Fail ? Name : Path.string());
    return Identity;
}
