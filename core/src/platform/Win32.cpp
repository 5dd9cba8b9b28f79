// The platform layer on Windows (MinGW-w64). Compiled everywhere (the R
// package builds every source it finds), empty elsewhere.
//
// Names are UTF-8, as everywhere in the program, and reach the system as
// UTF-16. Where Windows lacks a POSIX guarantee, the nearest one it has:
// a held folder cannot be moved or removed (POSIX follows it instead); a
// replaced file keeps its attributes and access list (ReplaceFileW) rather
// than owner and mode bits; a file open in another program without sharing
// cannot be replaced, and the run fails with the old file kept.
#ifdef _WIN32

#include "platform/Platform.h"

#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

// MinGW keeps thread_local variables in storage that a thread-exit hook
// (a winpthreads key) frees, and runs their destructors from another such
// hook; the hooks run in the order of their keys, and the storage's key is
// made at the first thread_local access, before any destructor is listed, so
// that the destructors of a thread's scratch vectors would free freed memory
// when it ends. Listing a first destructor before anything else runs makes
// the destructors' key the older one: they run while the storage is there.
#if defined(__MINGW32__) && !defined(_LIBCPP_VERSION)
extern "C" int __cxa_thread_atexit(void (*)(void*), void*, void*);
namespace {
void NoDestructor(void*) {}
__attribute__((constructor(101))) void DestructorsBeforeStorage()
{
    static char Anchor;
    __cxa_thread_atexit(NoDestructor, &Anchor, &Anchor);
}
}  // namespace
#endif

namespace Platform {

namespace {

HANDLE Native(THandle File) { return reinterpret_cast<HANDLE>(File); }
THandle Ours(HANDLE File) { return reinterpret_cast<THandle>(File); }

std::wstring Wide(const std::string& Text)
{
    if (Text.empty()) return {};
    const int Size = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Out(static_cast<size_t>(Size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), Size);
    return Out;
}

std::string Narrow(const wchar_t* Text)
{
    const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    if (Size <= 1) return {};
    std::string Out(static_cast<size_t>(Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Out.data(), Size, nullptr, nullptr);
    Out.pop_back();
    return Out;
}

// The errno of the system's last error.
int LastErrno()
{
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

int Opened(HANDLE File, THandle& Into)
{
    if (File == INVALID_HANDLE_VALUE) return LastErrno();
    Into = Ours(File);
    return 0;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenForFacts(const std::string& Path, bool FollowLinks)
{
    return ::CreateFileW(Wide(Path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (FollowLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

}  // namespace

int HandleFacts(THandle File, TFileFacts& Facts)
{
    Facts = {};
    const HANDLE H = Native(File);
    const DWORD Type = ::GetFileType(H);
    if (Type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastErrno();
    if (Type == FILE_TYPE_PIPE) {
        Facts.Kind = EFileKind::Fifo;
        return 0;
    }
    if (Type != FILE_TYPE_DISK) {
        DWORD Mode = 0;
        Facts.Kind = ::GetConsoleMode(H, &Mode) ? EFileKind::Terminal : EFileKind::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION Info {};
    if (!::GetFileInformationByHandle(H, &Info)) return LastErrno();
    Facts.Kind = (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EFileKind::Folder : EFileKind::Regular;
    Facts.Size = uint64_t{Info.nFileSizeHigh} << 32 | Info.nFileSizeLow;
    // The 128-bit id where the file system has one (ReFS), else the 64-bit index.
    FILE_ID_INFO Id {};
    if (::GetFileInformationByHandleEx(H, FileIdInfo, &Id, sizeof Id)) {
        uint64_t Halves[2];
        static_assert(sizeof Halves == sizeof Id.FileId);
        std::memcpy(Halves, &Id.FileId, sizeof Halves);
        Facts.Id = {Id.VolumeSerialNumber, Halves[1], Halves[0]};
    } else {
        Facts.Id = {Info.dwVolumeSerialNumber, 0, uint64_t{Info.nFileIndexHigh} << 32 | Info.nFileIndexLow};
    }
    return 0;
}

int PathFacts(const std::string& Path, TFileFacts& Facts)
{
    const HANDLE H = OpenForFacts(Path, true);
    if (H == INVALID_HANDLE_VALUE) return LastErrno();
    const int Failure = HandleFacts(Ours(H), Facts);
    ::CloseHandle(H);
    return Failure;
}

int OpenRead(const std::string& Path, THandle& File)
{
    // Folders open too, so that they are told apart from files refused.
    return Opened(::CreateFileW(Wide(Path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                  File);
}

int OpenDevice(const std::string& Path, THandle& File)
{
    return Opened(::CreateFileW(Wide(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr),
                  File);
}

int Read(THandle File, char* Into, size_t Size, size_t& Got)
{
    DWORD Read = 0;
    Got = 0;
    if (!::ReadFile(Native(File), Into, static_cast<DWORD>(std::min<size_t>(Size, 1u << 30)), &Read, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;  // the writer ended: the end of the input
        return LastErrno();
    }
    Got = Read;
    return 0;
}

int WriteAll(THandle File, const char* Bytes, size_t Size)
{
    size_t Done = 0;
    while (Done < Size) {
        DWORD Wrote = 0;
        if (!::WriteFile(Native(File), Bytes + Done, static_cast<DWORD>(std::min<size_t>(Size - Done, 1u << 30)),
                         &Wrote, nullptr))
            return LastErrno();
        Done += Wrote;
    }
    return 0;
}

int Sync(THandle File) { return ::FlushFileBuffers(Native(File)) ? 0 : LastErrno(); }

int Close(THandle File) { return ::CloseHandle(Native(File)) ? 0 : LastErrno(); }

// Links are followed by the system when a file is opened; a link replaced is
// replaced itself.
std::string LinkText(const std::string&) { return ""; }

int DescriptorNamed(const std::string&) { return -1; }

EDescriptorAccess DescriptorAccess(int) { return EDescriptorAccess::NotOpen; }

int DuplicateDescriptor(int, THandle&) { return EBADF; }

bool IsFolder(const std::string& Path)
{
    const DWORD Attributes = ::GetFileAttributesW(Wide(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// ---------------------------------------------------------------- a folder's files

int OpenFolder(const std::string& Path, TFolder& Folder)
{
    // Shared for reading and writing, not for deletion: while it is held, the
    // folder can be neither moved nor removed, so that its path stays right.
    const HANDLE H = ::CreateFileW(Wide(Path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE) return LastErrno();
    Folder.Handle = Ours(H);
    Folder.Path = Path;
    if (!Folder.Path.empty() && Folder.Path.back() != '/' && Folder.Path.back() != '\\') Folder.Path += '\\';
    return 0;
}

void CloseFolder(TFolder& Folder)
{
    if (Folder.Handle != NoHandle) ::CloseHandle(Native(Folder.Handle));
    Folder.Handle = NoHandle;
}

int FolderFacts(const TFolder& Folder, TFileFacts& Facts) { return HandleFacts(Folder.Handle, Facts); }

int CreateNew(const TFolder& Folder, const std::string& Base, THandle& File)
{
    return Opened(::CreateFileW(Wide(Folder.Path + Base).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                  File);
}

int OpenAppend(const TFolder& Folder, const std::string& Base, THandle& File)
{
    const HANDLE H = ::CreateFileW(Wide(Folder.Path + Base).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (H == INVALID_HANDLE_VALUE) return LastErrno();
    LARGE_INTEGER Zero {};
    if (!::SetFilePointerEx(H, Zero, nullptr, FILE_END)) {
        const int Failure = LastErrno();
        ::CloseHandle(H);
        return Failure;
    }
    File = Ours(H);
    return 0;
}

int FactsIn(const TFolder& Folder, const std::string& Base, bool FollowLinks, TFileFacts& Facts)
{
    const HANDLE H = OpenForFacts(Folder.Path + Base, FollowLinks);
    if (H == INVALID_HANDLE_VALUE) return LastErrno();
    const int Failure = HandleFacts(Ours(H), Facts);
    ::CloseHandle(H);
    return Failure;
}

int RemoveIn(const TFolder& Folder, const std::string& Base)
{
    return ::DeleteFileW(Wide(Folder.Path + Base).c_str()) ? 0 : LastErrno();
}

int RenameIn(const TFolder& Folder, const std::string& From, const std::string& To)
{
    const std::wstring Source = Wide(Folder.Path + From), Target = Wide(Folder.Path + To);
    // An existing target keeps its attributes and access list; a new one gets
    // the folder's, as any new file.
    if (::ReplaceFileW(Target.c_str(), Source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    const DWORD Why = ::GetLastError();
    if (Why != ERROR_FILE_NOT_FOUND && Why != ERROR_PATH_NOT_FOUND) return LastErrno();
    return ::MoveFileExW(Source.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastErrno();
}

int CheckReplace(const TFolder& Folder, const std::string& Base, bool& OtherOwner)
{
    // A read-only file refuses an in-place write; the folder's own permission
    // shows when the temporary file is made in it.
    OtherOwner = false;
    const DWORD Attributes = ::GetFileAttributesW(Wide(Folder.Path + Base).c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES) {
        const int Failure = LastErrno();
        return Failure == ENOENT ? 0 : Failure;
    }
    if (Attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (Attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    return 0;
}

// ReplaceFileW carries the replaced file's attributes and access list over.
int CopyOwnership(THandle, const TFileFacts&) { return 0; }

// ---------------------------------------------------------------- the process

// A process started without a console or handles has nothing to reopen: its
// files never take the standard handles' places. The C runtime's streams are
// made binary, so that a report has the same bytes (LF, not CR LF) as on
// every other system.
bool OpenStandardDescriptors()
{
    for (int Stream = 0; Stream <= 2; ++Stream) ::_setmode(Stream, _O_BINARY);
    return true;
}

// Windows has no SIGPIPE: a write to a closed pipe fails (EPIPE).
void IgnoreBrokenPipes() {}

THandle StandardHandle(int Which)
{
    const HANDLE H = ::GetStdHandle(Which == 2 ? STD_ERROR_HANDLE : Which == 1 ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
    return H ? Ours(H) : NoHandle;
}

bool IsTerminal(int Which)
{
    DWORD Mode = 0;
    const THandle H = StandardHandle(Which);
    return H != NoHandle && ::GetConsoleMode(Native(H), &Mode);
}

// Handles have no limit below the system's.
void RaiseOpenFileLimit() {}

void KeepFreedMemory() {}

int MakeFolder(const std::string& Path) { return ::CreateDirectoryW(Wide(Path).c_str(), nullptr) ? 0 : LastErrno(); }

// ---------------------------------------------------------------- the end of a run

namespace {

void (*EndHandler)(int) = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD Event)
{
    if (!EndHandler) return FALSE;
    EndHandler(Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM);
    // Held while a set of outputs is renamed: the renaming thread ends the
    // process when it is done. This thread must not return meanwhile, since the
    // system ends the process when a handler of a closed console returns.
    ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void OnEndSignals(void (*Handler)(int Signal))
{
    EndHandler = Handler;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndAsSignalWould(int)
{
    // As the default handler of a console event ends a process, without
    // running its exit handlers from this thread.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
}

void RaiseEndSignal(int Signal)
{
    if (EndHandler) EndHandler(Signal);
}

void RemoveFileNow(const char* Path) { ::DeleteFileW(Wide(Path).c_str()); }

void RemoveFolderNow(const char* Path) { ::RemoveDirectoryW(Wide(Path).c_str()); }

std::string ErrorDescription(int ErrNo)
{
    // glibc's words, so that a message reads the same on every system; the C
    // runtime's (English) for the rest.
    static const struct {
        int ErrNo;
        const char* Text;
    } Texts[] = {
        {EIO, "Input/output error"},   {ELOOP, "Too many levels of symbolic links"},
        {EPIPE, "Broken pipe"},        {EBADF, "Bad file descriptor"},
        {EFBIG, "File too large"},     {ENOMEM, "Cannot allocate memory"},
        {EEXIST, "File exists"},       {EINVAL, "Invalid argument"},
        {EBUSY, "Device or resource busy"}, {ENOTEMPTY, "Directory not empty"},
        {EXDEV, "Invalid cross-device link"}, {ENOENT, "No such file or directory"},
    };
    for (const auto& Known : Texts)
        if (Known.ErrNo == ErrNo) return Known.Text;
    const char* Description = std::strerror(ErrNo);
    if (!Description || std::strncmp(Description, "Unknown error", 13) == 0) return "";
    return Description;
}

// ---------------------------------------------------------------- memory and resources

void* ReservePages(size_t Size) { return ::VirtualAlloc(nullptr, Size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void ReleasePages(void* Base, size_t) { ::VirtualFree(Base, 0, MEM_RELEASE); }

// Large pages need a privilege that ordinary accounts lack.
void AdviseLargePages(void*, size_t) {}

unsigned UsableCores()
{
    DWORD_PTR Process = 0, System = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &Process, &System)) return 0;
    return static_cast<unsigned>(std::popcount(static_cast<uint64_t>(Process)));
}

int CurrentCore() { return -1; }

// Nothing on Windows, where the placement of new threads was not measured.
void LeaveCore(int) {}

uint64_t PhysicalMemory()
{
    MEMORYSTATUSEX Status {};
    Status.dwLength = sizeof Status;
    return ::GlobalMemoryStatusEx(&Status) ? Status.ullTotalPhys : 0;
}

std::optional<uint64_t> AvailableMemory(std::string* LimitName)
{
    if (LimitName) LimitName->clear();
    MEMORYSTATUSEX Status {};
    Status.dwLength = sizeof Status;
    if (!::GlobalMemoryStatusEx(&Status)) return std::nullopt;
    return std::min<uint64_t>(Status.ullAvailPhys, Status.ullAvailVirtual);
}

std::optional<uint64_t> FreeSpace(const std::string& Folder)
{
    ULARGE_INTEGER Free {};
    if (!::GetDiskFreeSpaceExW(Wide(Folder).c_str(), &Free, nullptr, nullptr)) return std::nullopt;
    return Free.QuadPart;
}

std::optional<uint64_t> FileSizeLimit() { return std::nullopt; }

// ---------------------------------------------------------------- numbers and the locale

namespace {

// MinGW's strtold (x87) and strtod, correctly rounded, read the decimal point
// of the C runtime's locale; a token stopped at "." is read again with that
// locale's point in its place.
template <class T>
T ParseInCLocale(const char* Token, T (*Parse)(const char*, char**))
{
    errno = 0;
    char* End = nullptr;
    T Value = Parse(Token, &End);
    if (*End == '.') {
        std::string Local(Token);
        const char* Point = std::localeconv()->decimal_point;
        Local.replace(static_cast<size_t>(End - Token), 1, Point && *Point ? Point : ".");
        errno = 0;
        Value = Parse(Local.c_str(), nullptr);
    }
    return Value;
}

}  // namespace

long double ParseLongDouble(const char* Token, bool& Overflow)
{
    const long double Value =
        ParseInCLocale<long double>(Token, [](const char* T, char** End) { return std::strtold(T, End); });
    Overflow = errno == ERANGE && std::isinf(Value);
    return Value;
}

double ParseDouble(const char* Token)
{
    return ParseInCLocale<double>(Token, [](const char* T, char** End) { return std::strtod(T, End); });
}

std::string LongDoubleText(long double Value, int Digits)
{
    // MinGW's own printf (x87, exact), with the C runtime's point made ".".
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.*Lg", Digits, Value);
    const std::string_view Written(Text);
    const char* Point = std::localeconv()->decimal_point;
    const std::string_view Local = Point && *Point ? Point : ".";
    const size_t At = Local == "." ? std::string_view::npos : Written.find(Local);
    if (At == std::string_view::npos) return std::string(Written);
    return std::string(Written.substr(0, At)) + "." + std::string(Written.substr(At + Local.size()));
}

std::string UserDecimalSeparator()
{
    wchar_t Separator[8] {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, Separator, 8) <= 0) return ".";
    const std::string Text = Narrow(Separator);
    return Text.empty() ? "." : Text;
}

// ---------------------------------------------------------------- loadable modules

std::string ProgramFolder()
{
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Got = ::GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
        if (Got == 0) return "";
        if (Got < Path.size()) {
            Path.resize(Got);
            break;
        }
        Path.resize(Path.size() * 2);
    }
    const size_t Slash = Path.find_last_of(L"\\/");
    return Slash == std::wstring::npos ? "" : Narrow(Path.substr(0, Slash).c_str());
}

namespace {

std::string SystemMessage(DWORD Code)
{
    char Text[512] {};
    const DWORD Size = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code,
                                        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Text, sizeof Text, nullptr);
    std::string Message(Text, Size);
    while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' || Message.back() == '.'))
        Message.pop_back();
    return Message.empty() ? "error " + std::to_string(Code) : Message;
}

}  // namespace

void* LoadModule(const std::string& Path, std::string& Why)
{
    // Its own folder searched first for the libraries it needs (Qt's DLLs beside it).
    if (HMODULE Module = ::LoadLibraryExW(Wide(Path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
        return reinterpret_cast<void*>(Module);
    Why = SystemMessage(::GetLastError());
    return nullptr;
}

void* ModuleEntry(void* Module, const char* Name, std::string& Why)
{
    const FARPROC Entry = ::GetProcAddress(static_cast<HMODULE>(Module), Name);
    if (!Entry) {
        Why = SystemMessage(::GetLastError());
        return nullptr;
    }
    void* Address = nullptr;
    static_assert(sizeof Address == sizeof Entry);
    std::memcpy(&Address, &Entry, sizeof Address);
    return Address;
}

}  // namespace Platform

#endif  // _WIN32
