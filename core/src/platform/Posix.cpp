// The platform layer on Linux and the other POSIX systems. Compiled everywhere
// (the R package builds every source it finds), empty on Windows.
#ifndef _WIN32

#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sched.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#include <xlocale.h>
#endif

#ifndef O_PATH  // macOS: a read-only descriptor of the folder serves as well
// Carries out the program's file, process, signal, memory, number and module requests through
// POSIX calls. Calls that open, read, write or rename return 0 or an errno value and hand results
// back through reference parameters. A THandle holds a plain descriptor, which Fd turns back for
// the system. Work on a folder's files starts with OpenFolder and names them relative to the held
// descriptor until CloseFolder, so creating, checking and renaming reach the same folder even if
// its path changes meanwhile.
#define O_PATH O_RDONLY
#endif

namespace Platform {

namespace {

int Fd(THandle File) { return static_cast<int>(File); }

// Shared by the lookups by path, by handle and within a folder, so their facts can be compared.
// Device and inode together identify a file; Mode keeps the file type bits beside the permissions.
void FromStat(const struct stat& St, TFileFacts& Facts)
{
    Facts.Kind = S_ISREG(St.st_mode)    ? EFileKind::Regular
                 : S_ISDIR(St.st_mode)  ? EFileKind::Folder
                 : S_ISFIFO(St.st_mode) ? EFileKind::Fifo
                                        : EFileKind::Other;
    Facts.Size = static_cast<uint64_t>(St.st_size);
    Facts.Id = {static_cast<uint64_t>(St.st_dev), 0, static_cast<uint64_t>(St.st_ino)};
    Facts.Owner = static_cast<uint32_t>(St.st_uid);
    Facts.Group = static_cast<uint32_t>(St.st_gid);
    Facts.Mode = static_cast<uint32_t>(St.st_mode);
}

// Descriptors 0 to 2 are standard input, output and error to whatever the
// process runs later; a file that got one when it was closed moves up.
int AboveStandardDescriptors(int File)
{
    // A failed open passes through with errno untouched, for Opened to return.
    if (File < 0 || File > 2) return File;
    // Takes the lowest free descriptor from 3 up: if standard output was closed and open() gave 1,
    // the file moves to 3 or higher and 1 is closed again.
    const int Moved = ::fcntl(File, F_DUPFD_CLOEXEC, 3);
    // close() may change errno, which Opened reads if the duplication failed.
    const int Failure = errno;
    ::close(File);
    errno = Failure;
    return Moved;
}

// Ends an open call: Into is set on success and left alone on failure.
int Opened(int File, THandle& Into)
{
    File = AboveStandardDescriptors(File);
    if (File < 0) return errno;
    Into = File;
    return 0;
}

// The folder keeps its slash, so folder + name is a path again: "/a/b" gives "/a/" and "b", while
// "b" gives "" and "b".
std::pair<std::string, std::string> SplitPath(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) return {"", Path};
    return {Path.substr(0, Slash + 1), Path.substr(Slash + 1)};
}

}  // namespace

// Follows links, so the facts are those of the file a link leads to.
int PathFacts(const std::string& Path, TFileFacts& Facts)
{
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0) return errno;
    FromStat(St, Facts);
    return 0;
}

int HandleFacts(THandle File, TFileFacts& Facts)
{
    struct stat St {};
    if (::fstat(Fd(File), &St) != 0) return errno;
    FromStat(St, Facts);
    // A terminal is a character device, which FromStat calls Other; telling it apart takes an open
    // descriptor.
    if (Facts.Kind == EFileKind::Other && ::isatty(Fd(File))) Facts.Kind = EFileKind::Terminal;
    return 0;
}

int OpenRead(const std::string& Path, THandle& File)
{
    // O_NOCTTY keeps a terminal opened by name from becoming the process's controlling terminal.
    const int Opened = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (Opened < 0) return errno;
    File = Opened;
    return 0;
}

int OpenDevice(const std::string& Path, THandle& File)
{
    // Without O_CREAT a missing path is an error rather than a new file.
    return Opened(::open(Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC), File);
}

int Read(THandle File, char* Into, size_t Size, size_t& Got)
{
    for (;;) {
        const ssize_t Read = ::read(Fd(File), Into, Size);
        // A signal arrived before any data did; the read is simply repeated.
        if (Read < 0 && errno == EINTR) continue;
        if (Read < 0) return errno;
        // May be less than Size, as with pipes and terminals; 0 is the end of the file.
        Got = static_cast<size_t>(Read);
        return 0;
    }
}

// write() may take a part: if 60 of 100 bytes go, the next round sends the remaining 40 from
// offset 60. After an error some bytes may already be written.
int WriteAll(THandle File, const char* Bytes, size_t Size)
{
    size_t Done = 0;
    while (Done < Size) {
        const ssize_t Wrote = ::write(Fd(File), Bytes + Done, Size - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0) return errno;
        Done += static_cast<size_t>(Wrote);
    }
    return 0;
}

int Sync(THandle File) { return ::fsync(Fd(File)) == 0 ? 0 : errno; }

int Close(THandle File) { return ::close(Fd(File)) == 0 ? 0 : errno; }

// Reads one link without following it further; empty when Path is no link or cannot be read.
std::string LinkText(const std::string& Path)
{
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return "";
    // Links in /proc report a size of 0, so the size is a first guess with a floor of 64.
    std::string Text(std::max<size_t>(static_cast<size_t>(St.st_size), 64) + 1, '\0');
    for (;;) {
        const ssize_t Got = ::readlink(Path.c_str(), Text.data(), Text.size());
        if (Got < 0) return "";
        // readlink() cuts silently, so a full buffer may hold a shortened text; it is then doubled
        // and read again.
        if (static_cast<size_t>(Got) < Text.size()) return Text.substr(0, static_cast<size_t>(Got));
        Text.resize(Text.size() * 2);
    }
}

// Finds the descriptor number a name stands for, or -1. It follows links one at a time and
// resolves just the folder, since resolving the whole name would lose the number: "/dev/stdout"
// leads to "/proc/self/fd/1", whose folder is this process's own fd folder, giving 1.
int DescriptorNamed(const std::string& Name)
{
    // Opening such a name would reach the file behind the descriptor, which a
    // rename would then replace, whatever was written through it before.
    const std::string Own = "/proc/" + std::to_string(::getpid()) + "/";
    std::string Path = Name;
    // The bound ends a circle of links, with -1.
    for (int Hop = 0; Hop <= 40; ++Hop) {
        const auto [Folder, Base] = SplitPath(Path);
        std::error_code Failure;
        const std::string Real = std::filesystem::canonical(Folder.empty() ? "." : Folder, Failure).string();
        if (Failure) return -1;
        // /proc/PID/fd, or /proc/PID/task/TID/fd of /proc/thread-self; /dev/fd
        // itself where it is a folder of its own (macOS).
        const bool ProcFds = Real.starts_with(Own) && Real.ends_with("/fd") &&
                             (Real.size() == Own.size() + 2 || Real.starts_with(Own + "task/"));
#ifdef __APPLE__
        const bool DevFds = Real == "/dev/fd";
#else
        // On Linux /dev/fd is a link into /proc, which canonical() has already resolved.
        const bool DevFds = false;
#endif
        if (ProcFds || DevFds) {
            int Descriptor = 0;
            const auto [End, Error] = std::from_chars(Base.data(), Base.data() + Base.size(), Descriptor);
            // The whole name must be a number: "1" gives 1, "1x" gives -1.
            return Error == std::errc() && End == Base.data() + Base.size() && !Base.empty() ? Descriptor : -1;
        }
#ifdef __APPLE__
        if (Real == "/dev" && (Base == "stdin" || Base == "stdout" || Base == "stderr"))
            return Base == "stdin" ? 0 : Base == "stdout" ? 1 : 2;
#endif
        const std::string Link = LinkText(Path);
        if (Link.empty()) return -1;
        // A relative target counts from the link's own folder: "out" read from "dir/link" becomes
        // "dir/out".
        Path = Link[0] == '/' ? Link : Folder + Link;
    }
    return -1;
}

EDescriptorAccess DescriptorAccess(int Descriptor)
{
    const int Flags = ::fcntl(Descriptor, F_GETFL);
    if (Flags < 0) return EDescriptorAccess::NotOpen;
    // The access mode is a field of its own within the flags, hence the mask. Read-write counts as
    // Writable.
    return (Flags & O_ACCMODE) == O_RDONLY ? EDescriptorAccess::ReadOnly : EDescriptorAccess::Writable;
}

int DuplicateDescriptor(int Descriptor, THandle& File)
{
    // The copy can be closed without closing the original, but the two share one file position.
    const int Copy = ::fcntl(Descriptor, F_DUPFD_CLOEXEC, 3);
    if (Copy < 0) return errno;
    File = Copy;
    return 0;
}

bool IsFolder(const std::string& Path)
{
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// ---------------------------------------------------------------- a folder's files

int OpenFolder(const std::string& Path, TFolder& Folder)
{
    // With O_PATH, Linux needs no read permission on the folder itself; O_DIRECTORY refuses
    // anything else.
    const int Opened = ::open(Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Opened < 0) return errno;
    Folder.Handle = Opened;
    Folder.Path = Path;
    return 0;
}

void CloseFolder(TFolder& Folder)
{
    if (Folder.Handle != NoHandle) ::close(Fd(Folder.Handle));
    // Marks the folder closed, so a second call does not close a descriptor since given to another
    // file.
    Folder.Handle = NoHandle;
}

int FolderFacts(const TFolder& Folder, TFileFacts& Facts) { return HandleFacts(Folder.Handle, Facts); }

// O_EXCL makes creation fail with EEXIST when the name is taken, even by a dangling link, so an
// existing file is not overwritten. The umask narrows 0666.
int CreateNew(const TFolder& Folder, const std::string& Base, THandle& File)
{
    return Opened(::openat(Fd(Folder.Handle), Base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), File);
}

// Opens an existing file; writes go to its end, and a link as the last part of the name is
// refused.
int OpenAppend(const TFolder& Folder, const std::string& Base, THandle& File)
{
    return Opened(::openat(Fd(Folder.Handle), Base.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC), File);
}

// Without FollowLinks a link is described itself, and its Kind is Other.
int FactsIn(const TFolder& Folder, const std::string& Base, bool FollowLinks, TFileFacts& Facts)
{
    struct stat St {};
    if (::fstatat(Fd(Folder.Handle), Base.c_str(), &St, FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
    FromStat(St, Facts);
    return 0;
}

int RemoveIn(const TFolder& Folder, const std::string& Base)
{
    return ::unlinkat(Fd(Folder.Handle), Base.c_str(), 0) == 0 ? 0 : errno;
}

// rename() replaces an existing To in one step, so others see either the old file or the new one.
int RenameIn(const TFolder& Folder, const std::string& From, const std::string& To)
{
    return ::renameat(Fd(Folder.Handle), From.c_str(), Fd(Folder.Handle), To.c_str()) == 0 ? 0 : errno;
}

// Tells beforehand, without changing anything, whether Base may be replaced by a rename. The
// rename alone would ask for rights on the folder, not on the target.
int CheckReplace(const TFolder& Folder, const std::string& Base, bool& OtherOwner)
{
    // A folder this process may write in and, for an existing target, write
    // permission (as an in-place write would) and, in a folder with the sticky
    // bit (/tmp), a target or folder of its own.
    OtherOwner = false;
    const int Dir = Fd(Folder.Handle);
    struct stat Held {}, Target {};
    if (::fstat(Dir, &Held) != 0) return errno;
    // AT_EACCESS tests the effective user, under whom the later calls run, instead of the real
    // one.
    if (::faccessat(Dir, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
    // No such target means nothing to protect, so that is success.
    if (::fstatat(Dir, Base.c_str(), &Target, 0) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(Target.st_mode)) return EISDIR;
    if (::faccessat(Dir, Base.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    const uid_t Me = ::geteuid();
    // In a root-owned /tmp, another user's file stops here and one's own passes. OtherOwner tells
    // this EPERM from one the system returned.
    if ((Held.st_mode & S_ISVTX) && Me != 0 && Target.st_uid != Me && Held.st_uid != Me) {
        OtherOwner = true;
        return EPERM;
    }
    return 0;
}

// Gives File the owner, group and permissions in Facts. A refused change of owner is tolerated;
// failure to read File's facts or set its permissions is returned.
int CopyOwnership(THandle File, const TFileFacts& Facts)
{
    struct stat St {};
    if (::fstat(Fd(File), &St) != 0) return errno;
    const auto Uid = static_cast<uid_t>(Facts.Owner);
    const auto Gid = static_cast<gid_t>(Facts.Group);
    // The group alone is often allowed; with neither, the replacement is this
    // process's, as a new file would be.
    if ((St.st_uid != Uid || St.st_gid != Gid) && ::fchown(Fd(File), Uid, Gid) != 0 &&
        ::fchown(Fd(File), static_cast<uid_t>(-1), Gid) != 0) {
    }
    // The permission bits after the owner, whose change clears the set-ID bits.
    return ::fchmod(Fd(File), static_cast<mode_t>(Facts.Mode & 07777)) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------- the process

bool OpenStandardDescriptors()
{
    // open() returns the lowest free descriptor, so going upwards puts /dev/null into the very gap
    // just found.
    for (int File = 0; File <= 2; ++File)
        if (::fcntl(File, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) return false;
    return true;
}

// Writing to a closed pipe then fails with EPIPE, which WriteAll returns, instead of ending the
// process.
void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

THandle StandardHandle(int Which) { return Which; }

bool IsTerminal(int Which) { return ::isatty(Which) != 0; }

// Lifts the soft limit to the hard one, which needs no privilege. A failure leaves the limit as it
// was.
void RaiseOpenFileLimit()
{
    rlimit Limit{};
    if (::getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur < Limit.rlim_max) {
        Limit.rlim_cur = Limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &Limit);
    }
}

// With glibc, blocks under 32 MiB come from the heap instead of their own mappings, and up to 256
// MiB free at its top is kept, which saves returning pages and faulting them in again.
void KeepFreedMemory()
{
#ifdef __GLIBC__
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// The parent must exist, and an existing Path gives EEXIST.
int MakeFolder(const std::string& Path) { return ::mkdir(Path.c_str(), 0777) == 0 ? 0 : errno; }

// ---------------------------------------------------------------- the end of a run

namespace {
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
}

// Installs Handler for the end signals. SIGXFSZ is ignored so that writing past the file size
// limit fails with EFBIG instead of killing the process.
void OnEndSignals(void (*Handler)(int Signal))
{
    struct sigaction Action {};
    // No SA_RESTART is set, so a blocked call may return EINTR, which Read and WriteAll retry.
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : EndSignals) {
        struct sigaction Before {};
        ::sigaction(Signal, nullptr, &Before);
        // A signal ignored from the start, such as SIGHUP under nohup, stays ignored. sa_handler
        // is meaningful just without SA_SIGINFO.
        if (!(Before.sa_flags & SA_SIGINFO) && Before.sa_handler == SIG_IGN) continue;
        ::sigaction(Signal, &Action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

void EndAsSignalWould(int Signal)
{
    // Raised again with the default action, the signal ends the process once
    // its handler returns.
    struct sigaction Default {};
    // Ending by the signal, not by an exit code, lets the parent see what stopped the process.
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    ::raise(Signal);
}

void RaiseEndSignal(int Signal) { ::raise(Signal); }

// Takes a plain C string and makes one system call, without allocating, so a signal handler may
// call it.
void RemoveFileNow(const char* Path) { ::unlink(Path); }

void RemoveFolderNow(const char* Path) { ::rmdir(Path); }

std::string ErrorDescription(int ErrNo)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // Untranslated, and null for an unknown number, which becomes an empty text.
    const char* Description = ::strerrordesc_np(ErrNo);
    return Description ? Description : "";
#else
    // The C locale's texts are English.
    static const locale_t C = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* Description = C ? ::strerror_l(ErrNo, C) : nullptr;
    // strerror_l() makes up a text for unknown numbers; it is turned into the same empty result.
    return Description && !std::strstr(Description, "Unknown error") ? Description : "";
#endif
}

// ---------------------------------------------------------------- memory and resources

void* ReservePages(size_t Size)
{
    // The pages read as zero and take physical memory when first touched.
    void* Base = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return Base == MAP_FAILED ? nullptr : Base;
}

void ReleasePages(void* Base, size_t Size) { ::munmap(Base, Size); }

void AdviseLargePages([[maybe_unused]] void* Start, [[maybe_unused]] size_t Size)
{
#ifdef MADV_HUGEPAGE
    ::madvise(Start, Size, MADV_HUGEPAGE);
#endif
}

// Counts the cores the calling thread may run on, so a restriction as by taskset is respected; 0
// means unknown.
unsigned UsableCores()
{
#ifdef CPU_COUNT
    cpu_set_t Cores;
    CPU_ZERO(&Cores);
    if (::sched_getaffinity(0, sizeof Cores, &Cores) == 0 && CPU_COUNT(&Cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&Cores));
#endif
    return 0;
}

// The thread may move right after the call, so the answer is a hint; -1 where the system offers
// none.
int CurrentCore()
{
#ifdef CPU_COUNT
    return ::sched_getcpu();
#else
    return -1;
#endif
}

void LeaveCore(int Core)
{
#ifdef CPU_COUNT
    cpu_set_t Cores;
    CPU_ZERO(&Cores);
    if (Core < 0 || Core >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof Cores, &Cores) != 0) return;
    // Nothing to do when the core is already excluded, and no other place to go when it is the
    // single one allowed.
    if (!CPU_ISSET(Core, &Cores) || CPU_COUNT(&Cores) < 2) return;
    cpu_set_t Others = Cores;
    CPU_CLR(Core, &Others);
    // The system moves a thread at once off a core its mask leaves out; the
    // whole mask again then lets it go anywhere, from where it is.
    if (::sched_setaffinity(0, sizeof Others, &Others) == 0) ::sched_setaffinity(0, sizeof Cores, &Cores);
#else
    (void)Core;
#endif
}

uint64_t PhysicalMemory()
{
    const long Pages = ::sysconf(_SC_PHYS_PAGES), PageSize = ::sysconf(_SC_PAGESIZE);
    if (Pages <= 0 || PageSize <= 0) return 0;
    // Widened before multiplying, so the product does not overflow a 32-bit long. 0 stands for
    // unknown.
    return static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
}

namespace {

// A field given in kB of a /proc file ("MemAvailable" of /proc/meminfo,
// "VmSize" or "VmData" of /proc/self/status), in bytes, or nothing.
std::optional<uint64_t> ProcField(const char* File, const std::string& Field)
{
    std::ifstream In(File);
    std::string Line;
    while (std::getline(In, Line)) {
        // The colon makes the whole field name match, not a longer name that begins alike.
        if (!Line.starts_with(Field + ":")) continue;
        std::istringstream Value(Line.substr(Field.size() + 1));
        uint64_t KiB = 0;
        if (Value >> KiB) return KiB * 1024;
    }
    return std::nullopt;
}

// The soft limit, the one in force; nothing when unlimited or unreadable.
std::optional<uint64_t> Limit(int Resource)
{
    struct rlimit Lim {};
    if (::getrlimit(Resource, &Lim) != 0 || Lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<uint64_t>(Lim.rlim_cur);
}

}  // namespace

// The smallest of the system's available memory and what the process limits leave. With 8 GiB
// available, a 4 GiB address space limit and 1 GiB used, it is 3 GiB and LimitName is "ulimit -v".
// LimitName stays empty when no limit is the tighter bound.
std::optional<uint64_t> AvailableMemory(std::string* LimitName)
{
    std::optional<uint64_t> Available = ProcField("/proc/meminfo", "MemAvailable");
#ifdef _SC_AVPHYS_PAGES
    if (!Available) {
        const long Pages = ::sysconf(_SC_AVPHYS_PAGES), PageSize = ::sysconf(_SC_PAGESIZE);
        if (Pages > 0 && PageSize > 0) Available = static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
    }
#endif
    if (LimitName) LimitName->clear();
    const struct {
        int Resource;
        const char* Field;
        const char* Name;
    } Limits[] = {{RLIMIT_AS, "VmSize", "ulimit -v"}, {RLIMIT_DATA, "VmData", "ulimit -d"}};
    for (const auto& L : Limits) {
        const std::optional<uint64_t> Max = Limit(L.Resource), Used = ProcField("/proc/self/status", L.Field);
        if (!Max || !Used) continue;
        // Usage can exceed a limit lowered later; the unsigned difference would then wrap to a
        // huge number.
        const uint64_t Left = *Max > *Used ? *Max - *Used : 0;
        if (!Available || Left < *Available) {
            Available = Left;
            if (LimitName) *LimitName = L.Name;
        }
    }
    return Available;
}

std::optional<uint64_t> FreeSpace(const std::string& Folder)
{
    struct statvfs Fs {};
    if (::statvfs(Folder.c_str(), &Fs) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize.
    return static_cast<uint64_t>(Fs.f_bavail) * Fs.f_frsize;
}

std::optional<uint64_t> FileSizeLimit() { return Limit(RLIMIT_FSIZE); }

// ---------------------------------------------------------------- numbers and the locale

namespace {

// The "C" locale, so that the conversion reads "." whatever setlocale() did to
// the process (the window's toolkit sets the locale from the environment).
locale_t CLocale()
{
    // Created once at first use and kept for the life of the process.
    static const locale_t Loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return Loc;
}

}  // namespace

long double ParseLongDouble(const char* Token, bool& Overflow)
{
    // strtold_l rounds correctly for any number of digits, and keeps underflow
    // as a subnormal or zero instead of refusing it as std::from_chars would.
    errno = 0;
    const long double Value = ::strtold_l(Token, nullptr, CLocale());
    // ERANGE also reports underflow, so infinity is required too: "1e5000" overflows, "1e-5000"
    // does not, and a literal "inf" sets no ERANGE.
    Overflow = errno == ERANGE && std::isinf(Value);
    return Value;
}

double ParseDouble(const char* Token) { return ::strtod_l(Token, nullptr, CLocale()); }

std::string LongDoubleText(long double Value, int Digits)
{
    // snprintf() takes its decimal point from the current locale; uselocale() switches this thread
    // alone, and the old one is put back below.
    const locale_t Old = ::uselocale(CLocale());
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.*Lg", Digits, Value);
    ::uselocale(Old);
    return Text;
}

std::string UserDecimalSeparator()
{
    // Loads the user's number settings from the environment without changing the process's locale.
    const locale_t Loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (Loc == static_cast<locale_t>(nullptr)) return ".";
    // Copied before the locale is freed, as the text belongs to it.
    std::string Separator = ::nl_langinfo_l(RADIXCHAR, Loc);
    ::freelocale(Loc);
    return Separator.empty() ? "." : Separator;
}

// ---------------------------------------------------------------- loadable modules

std::string ProgramFolder()
{
    std::error_code Failed;
#ifdef __APPLE__
    char Buffer[4096];
    uint32_t Size = sizeof Buffer;
    // Fails when the path does not fit the buffer; the folder is then reported as empty.
    if (_NSGetExecutablePath(Buffer, &Size) != 0) return "";
    const std::filesystem::path Program = std::filesystem::canonical(Buffer, Failed);
#else
    const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Failed);
#endif
    return Failed ? "" : Program.parent_path().string();
}

void* LoadModule(const std::string& Path, std::string& Why)
{
    // RTLD_NOW resolves the functions while loading, so a missing one is reported here and not at
    // a later call. RTLD_LOCAL keeps the module's symbols from those loaded after it.
    if (void* Loaded = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL)) return Loaded;
    const char* Error = ::dlerror();
    Why = Error ? Error : "unknown error";
    return nullptr;
}

void* ModuleEntry(void* Module, const char* Name, std::string& Why)
{
    if (void* Entry = ::dlsym(Module, Name)) return Entry;
    // dlerror() may itself be null, for instance when the symbol exists with a null address.
    const char* Error = ::dlerror();
    Why = Error ? Error : "unknown error";
    return nullptr;
}

}  // namespace Platform

#endif  // _WIN32
