// The operating system as the core and its hosts see it: files, memory,
// resources, the end of a run by a signal, locales and loadable modules.
// Posix.cpp implements it for Linux and the other POSIX systems, Win32.cpp
// for Windows; no other source of the tree includes a system header.
//
// Failures are errno values (ENOENT, EACCES, ...), on Windows translated from
// the system's own codes, so that one table of messages serves every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Platform {

// ---------------------------------------------------------------- files

// The characters that end a folder's part of a path.
#ifdef _WIN32
inline constexpr char PathSeparators[] = "/\\";
#else
inline constexpr char PathSeparators[] = "/";
#endif

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using THandle = intptr_t;
inline constexpr THandle NoHandle = -1;

// What makes a file itself, whatever name leads to it: the device and inode
// on POSIX; the volume's serial number and the 128-bit file id on Windows,
// where stat()'s st_ino is 0 for every file.
struct TFileId {
    uint64_t Volume = 0, High = 0, Low = 0;
    bool operator==(const TFileId&) const = default;
};

enum class EFileKind { Regular, Folder, Fifo, Terminal, Other };

struct TFileFacts {
    EFileKind Kind = EFileKind::Other;
    uint64_t Size = 0;
    TFileId Id;
    // POSIX owner, group and permission bits, copied to a replacement; 0 on Windows.
    uint32_t Owner = 0, Group = 0, Mode = 0;
};

// The facts of the file that Path names (links followed); an errno on failure.
int PathFacts(const std::string& Path, TFileFacts& Facts);
// The facts of an open file.
int HandleFacts(THandle File, TFileFacts& Facts);

// Opens an existing file for reading (never as the controlling terminal).
int OpenRead(const std::string& Path, THandle& File);
// Opens an existing file that is not a regular one (a device, a FIFO) for
// writing, truncated.
int OpenDevice(const std::string& Path, THandle& File);
// Reads up to Size bytes; Got is 0 at the end. Interrupted reads are retried.
int Read(THandle File, char* Into, size_t Size, size_t& Got);
// Writes every byte, or fails.
int WriteAll(THandle File, const char* Bytes, size_t Size);
// Makes what was written durable (fsync, FlushFileBuffers).
int Sync(THandle File);
int Close(THandle File);

// What a symbolic link holds, or "" when Path is none (or the system has none).
std::string LinkText(const std::string& Path);

// The descriptor of this process that Path names (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, or a link to one of them), or -1; always -1 on Windows.
int DescriptorNamed(const std::string& Path);
enum class EDescriptorAccess { NotOpen, ReadOnly, Writable };
EDescriptorAccess DescriptorAccess(int Descriptor);
// A new handle of the same open file, above the standard descriptors.
int DuplicateDescriptor(int Descriptor, THandle& File);

// True when Path is a folder.
bool IsFolder(const std::string& Path);

// ---------------------------------------------------------------- a folder's files

// A folder held open while its outputs are written: on POSIX its descriptor,
// through which the files are made, renamed and removed wherever the folder
// goes; on Windows a handle that keeps the folder from being moved or removed
// meanwhile, and its path, through which the files are reached.
struct TFolder {
    THandle Handle = NoHandle;
    std::string Path;  // with its final separator
};

int OpenFolder(const std::string& Path, TFolder& Folder);
void CloseFolder(TFolder& Folder);
int FolderFacts(const TFolder& Folder, TFileFacts& Facts);
// A new file Base in the folder, which must not exist yet, open for writing.
int CreateNew(const TFolder& Folder, const std::string& Base, THandle& File);
// The file Base of the folder for appending, not through a symbolic link.
int OpenAppend(const TFolder& Folder, const std::string& Base, THandle& File);
// The facts of Base in the folder, a link itself rather than where it leads
// when FollowLinks is false.
int FactsIn(const TFolder& Folder, const std::string& Base, bool FollowLinks, TFileFacts& Facts);
int RemoveIn(const TFolder& Folder, const std::string& Base);
// Renames From over To, both in the folder, in one step: To is either its old
// file or the new one, never absent or partial.
int RenameIn(const TFolder& Folder, const std::string& From, const std::string& To);
// What would keep this process from replacing Base in the folder (an existing
// file or none) as an in-place write would be kept from it: 0, or an errno.
// OtherOwner is set when only the folder's sticky bit refuses.
int CheckReplace(const TFolder& Folder, const std::string& Base, bool& OtherOwner);
// Gives File (a replacement of a file with Facts) the owner, group and
// permission bits of that file, as far as this process may.
int CopyOwnership(THandle File, const TFileFacts& Facts);

// ---------------------------------------------------------------- the process

// Descriptors 0 to 2 open (on the null device when closed at the start), so
// that the first files a program opens do not take their place; false when
// that failed.
bool OpenStandardDescriptors();
// A reader of standard output that went away is a failed write, not a signal.
void IgnoreBrokenPipes();
// Standard output (1) and error (2).
THandle StandardHandle(int Which);
bool IsTerminal(int Which);
// As many open files as the process may have.
void RaiseOpenFileLimit();
// Memory freed is kept for the next allocations of the same sizes, where the
// allocator can be told so (glibc).
void KeepFreedMemory();
// Makes a folder: 0, EEXIST, or the errno of the failure.
int MakeFolder(const std::string& Path);

// ---------------------------------------------------------------- the end of a run

// The signals a run ends by: SIGINT, SIGTERM and SIGHUP on POSIX; on Windows
// the console's events (Ctrl-C, Ctrl-Break, the window closed, log-off and
// shut-down), given to Handler as SIGINT or SIGTERM. Handler runs on a signal
// (POSIX) or on a thread of its own (Windows); it may call only the functions
// below marked safe. A signal the process was started ignoring (nohup) stays
// ignored. A file size limit (ulimit -f) becomes a write error ("File too
// large") instead of the end of the process.
void OnEndSignals(void (*Handler)(int Signal));
// Ends the process as Signal would have without a handler: at once on
// Windows, on POSIX when the handler returns. Safe.
void EndAsSignalWould(int Signal);
// Delivers Signal to the process again (a signal held while it could not be
// served), through the handler of OnEndSignals.
void RaiseEndSignal(int Signal);
// Removes a file or an empty folder by name. Safe.
void RemoveFileNow(const char* Path);
void RemoveFolderNow(const char* Path);
// English text of an errno, whatever the locale, or "" when unknown.
std::string ErrorDescription(int ErrNo);

// ---------------------------------------------------------------- memory and resources

// Size bytes of zeroed memory, page-aligned, straight from the system; nullptr
// when refused.
void* ReservePages(size_t Size);
void ReleasePages(void* Base, size_t Size);
// Advice that [Start, Start + Size) be held in large pages; nothing where the
// system gives none on request.
void AdviseLargePages(void* Start, size_t Size);

// The cores this process may run on (an affinity mask: taskset, a container's
// share), or 0 when unknown.
unsigned UsableCores();
// The core the calling thread runs on now, or -1 when unknown.
int CurrentCore();
// Moves the calling thread off Core when it may run on another, and leaves it
// free to run on any again. A new thread may start on the core of the thread
// that made it and share that core with it for tens of milliseconds before
// the system moves either (a KVM guest: two threads of 20 ms of work each
// took 50 to 72 ms, 37 ms when the new one left its maker's core); a thread
// that works beside its maker leaves the maker's core first. Nothing where
// the system has no such call.
void LeaveCore(int Core);
// The machine's physical memory in bytes, or 0 when unknown.
uint64_t PhysicalMemory();
// Bytes this process can still allocate: the system's available memory, or
// less where a limit leaves less; LimitName gets the limit's name (ulimit -v,
// ulimit -d) when one decided, "" otherwise.
std::optional<uint64_t> AvailableMemory(std::string* LimitName);
// Bytes free for this process on the file system that holds Folder.
std::optional<uint64_t> FreeSpace(const std::string& Folder);
// The largest file this process may write (ulimit -f), or nothing.
std::optional<uint64_t> FileSizeLimit();

// ---------------------------------------------------------------- numbers and the locale

// The value of a decimal token ([+-] digits [. digits] [e [+-] digits], checked
// by the caller) in the C locale, whatever locale the process set, correctly
// rounded to long double; Overflow is set when it is out of range.
long double ParseLongDouble(const char* Token, bool& Overflow);
// The same token's value correctly rounded to double: infinite on overflow, a
// subnormal or zero on underflow.
double ParseDouble(const char* Token);
// Value with Digits significant digits as printf's %.*Lg writes it in the C
// locale ("." whatever the process's locale): to_chars's general format,
// which libc++ has for long double only through double.
std::string LongDoubleText(long double Value, int Digits);
// The decimal separator of the user's locale (the environment's LC_NUMERIC,
// the Windows regional setting), "." when unknown.
std::string UserDecimalSeparator();

// ---------------------------------------------------------------- loadable modules

// The folder of the running program, "" when unknown.
std::string ProgramFolder();
// A shared module (.so, .dll) loaded for good, or nullptr with Why set.
void* LoadModule(const std::string& Path, std::string& Why);
// An entry point of a loaded module, or nullptr with Why set.
void* ModuleEntry(void* Module, const char* Name, std::string& Why);

}  // namespace Platform
