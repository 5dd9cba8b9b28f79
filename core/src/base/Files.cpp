#include "base/Files.h"

#include "base/Errors.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadWholeFile(const std::string& FileName, const std::string& Role, size_t Most)
{
    if (FileName.empty()) throw EFileError(Role, FileName, "Invalid filename");
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) RaiseInOutError(errno, FileName, Role);
    std::string Text;
    int Failure = 0;
    std::string Detail;
    struct stat St {};
    if (::fstat(Fd, &St) != 0) {
        Failure = errno;
    } else if (S_ISDIR(St.st_mode)) {
        Failure = EISDIR;
    } else if (!S_ISREG(St.st_mode) && !S_ISFIFO(St.st_mode) && !::isatty(Fd)) {
        // A device such as /dev/zero or /dev/urandom never ends.
        Failure = EACCES;
        Detail = "It is a device, not a file; give the name of a file, a pipe or a terminal";
    } else if (S_ISREG(St.st_mode) && static_cast<uint64_t>(St.st_size) > Most) {
        Failure = EFBIG;
    }
    char Buffer[65536];
    while (Failure == 0) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) Failure = errno;
        if (Got <= 0) break;
        if (Text.size() + static_cast<size_t>(Got) > Most) Failure = EFBIG;
        Text.append(Buffer, static_cast<size_t>(Got));
    }
    if (::close(Fd) != 0 && Failure == 0) Failure = errno;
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
    struct stat StA {}, StB {};
    if (::stat(A.c_str(), &StA) == 0 && ::stat(B.c_str(), &StB) == 0)
        return StA.st_dev == StB.st_dev && StA.st_ino == StB.st_ino;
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
    struct stat St {};
    if (::stat(Name.c_str(), &St) == 0) {
        std::string Identity = std::to_string(St.st_dev);
        Identity += ':';
        Identity += std::to_string(St.st_ino);
        return Identity;
    }
    std::error_code Fail;
    const auto Path = std::filesystem::weakly_canonical(std::filesystem::absolute(Name, Fail), Fail);
    // Apart from the numbers above by the first character.
    std::string Identity(1, Fail ? 'n' : 'p');
    Identity.append(Fail ? Name.data() : Path.c_str());
    return Identity;
}
