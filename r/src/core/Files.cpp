/*
 * Reads a file into a string through POSIX calls, and decides whether two names lead to one file.
 * SameFile and FileIdentity both ask stat for device and inode first and fall back to a normalized
 * path, so a change to the rule in one has to be made in the other too.
 */
#include "Files.h"

#include "Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadWholeFile(const std::string& FileName, const std::string& Role)
{
    if (FileName.empty()) throw EFileError(Role, FileName, "Invalid filename");
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) RaiseInOutError(errno, FileName, Role);
    std::string Text;
    // The first failure is kept here instead of raised at once, so that a failed fstat or read
    // still reaches the close below.
    int Failure = 0;
    struct stat St {};
    if (::fstat(Fd, &St) != 0)
        Failure = errno;
    else if (S_ISDIR(St.st_mode))
        Failure = EISDIR;
    char Buffer[65536];
    while (Failure == 0) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        // A read interrupted by a signal before it got data is repeated; Failure stays 0.
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) Failure = errno;
        if (Got <= 0) break;
        Text.append(Buffer, static_cast<size_t>(Got));
    }
    // An error of close counts only when nothing failed earlier, so it cannot hide the real cause.
    if (::close(Fd) != 0 && Failure == 0) Failure = errno;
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
        // weakly_canonical accepts a path whose last parts don't exist yet.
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
