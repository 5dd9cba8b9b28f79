#include "base/OutputFile.h"

#include "base/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <map>
#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------- temporaries a signal removes

// Storage that a signal handler may read without locks: slots in chunks that
// are chained as they are needed and never freed, so that a batch of any
// number of outputs has every temporary listed. A slot is Free, being Filled
// by its owner, or Live (its path complete and the file possibly there); a
// slot's buffer only grows, and an outgrown one is left alone, since a handler
// on another thread may still be reading it.
namespace {
enum : int { Free, Filling, Live };
enum class TTemporaryKind : int { File, Folder };
}  // namespace

struct TTemporarySlot {
    std::atomic<int> State{Free};
    std::atomic<int> Kind{static_cast<int>(TTemporaryKind::File)};
    std::atomic<char*> Path{nullptr};
    size_t Capacity = 0;  // the owner's, while Filling
};

namespace {

struct TTemporaryChunk {
    TTemporarySlot Slots[64];
    std::atomic<TTemporaryChunk*> Next{nullptr};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<char*>::is_always_lock_free);
TTemporaryChunk FirstTemporaries;

// While a set of outputs is being renamed, a signal only notes itself here;
// it takes effect once the set is complete.
std::atomic<bool> Renaming{false};
std::atomic<int> HeldSignal{0};

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

TTemporarySlot* ClaimSlot()
{
    for (TTemporaryChunk* Chunk = &FirstTemporaries;;) {
        for (TTemporarySlot& Slot : Chunk->Slots) {
            int Expected = Free;
            if (Slot.State.compare_exchange_strong(Expected, Filling)) return &Slot;
        }
        TTemporaryChunk* Next = Chunk->Next.load();
        if (!Next) {
            auto Fresh = std::make_unique<TTemporaryChunk>();
            if (Chunk->Next.compare_exchange_strong(Next, Fresh.get())) Next = Fresh.release();
        }
        Chunk = Next;
    }
}

// The slot now holding Path, removed by a signal's handler until it is
// unregistered.
TTemporarySlot* RegisterTemporary(const std::string& Path, TTemporaryKind Kind = TTemporaryKind::File)
{
    TTemporarySlot* Slot = ClaimSlot();
    if (Slot->Capacity < Path.size() + 1) {
        Slot->Capacity = std::max<size_t>(Path.size() + 1, 128);
        Slot->Path.store(new char[Slot->Capacity]);
    }
    std::memcpy(Slot->Path.load(), Path.c_str(), Path.size() + 1);
    Slot->Kind.store(static_cast<int>(Kind));
    Slot->State.store(Live);
    return Slot;
}

void UnregisterTemporary(TTemporarySlot* Slot)
{
    if (Slot) Slot->State.store(Free);
}

extern "C" void RemoveTemporariesAndDie(int Signal)
{
    if (Renaming.load()) {
        HeldSignal.store(Signal);
        return;
    }
    const int SavedErrno = errno;
    // Files first, so that the folders made for them are empty when their turn comes.
    for (const TTemporaryKind Kind : {TTemporaryKind::File, TTemporaryKind::Folder})
        for (TTemporaryChunk* Chunk = &FirstTemporaries; Chunk; Chunk = Chunk->Next.load())
            for (TTemporarySlot& Slot : Chunk->Slots)
                if (Slot.State.load() == Live && Slot.Kind.load() == static_cast<int>(Kind)) {
                    if (Kind == TTemporaryKind::File) ::unlink(Slot.Path.load());
                    else ::rmdir(Slot.Path.load());
                }
    errno = SavedErrno;
    // The signal, raised again, ends the process as it would have without the
    // handler once this returns.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(Signal, &Default, nullptr);
    ::raise(Signal);
}

// A name no other run picks: the target's name hidden behind a dot, with a
// random part, for the target's folder, so that the rename stays within one
// file system.
std::string TemporaryBase(const std::string& TargetBase, std::mt19937_64& Random)
{
    // Room for the added characters within a file name's limit of 255 bytes.
    const std::string Base = TargetBase.substr(0, 200);
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string Suffix;
    for (int i = 0; i < 8; ++i) Suffix += Letters[Random() % (sizeof Letters - 1)];
    return "." + Base + "." + Suffix + ".tmp";
}

// ---------------------------------------------------------------- names

// The folder part of Path with its final slash ("" for none), and the rest.
std::pair<std::string, std::string> SplitPath(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) return {"", Path};
    return {Path.substr(0, Slash + 1), Path.substr(Slash + 1)};
}

// What a symbolic link holds, or "" when Path is none.
std::string LinkText(const std::string& Path)
{
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return "";
    std::string Text(std::max<size_t>(St.st_size, 64) + 1, '\0');
    for (;;) {
        const ssize_t Got = ::readlink(Path.c_str(), Text.data(), Text.size());
        if (Got < 0) return "";
        if (static_cast<size_t>(Got) < Text.size()) return Text.substr(0, static_cast<size_t>(Got));
        Text.resize(Text.size() * 2);
    }
}

// Where the symbolic links that Path is lead, the last one possibly to no file
// yet; Path itself when it is no link. False after too many links.
bool FollowLinks(std::string& Path)
{
    for (int Hop = 0; Hop <= 40; ++Hop) {
        const std::string Link = LinkText(Path);
        if (Link.empty()) return true;
        Path = Link[0] == '/' ? Link : SplitPath(Path).first + Link;
    }
    return false;
}

// The descriptor of this process that Path names (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, or a link to one of them), or -1. Opening such a name
// would reach the file behind the descriptor, which a rename would then
// replace, whatever was written through the descriptor before.
int DescriptorNamed(std::string Path)
{
    const std::string Own = "/proc/" + std::to_string(::getpid()) + "/";
    for (int Hop = 0; Hop <= 40; ++Hop) {
        const auto [Folder, Base] = SplitPath(Path);
        std::error_code Failure;
        const std::string Real = std::filesystem::canonical(Folder.empty() ? "." : Folder, Failure).string();
        if (Failure) return -1;
        // /proc/PID/fd, or /proc/PID/task/TID/fd of /proc/thread-self.
        if (Real.starts_with(Own) && Real.ends_with("/fd") &&
            (Real.size() == Own.size() + 2 || Real.starts_with(Own + "task/"))) {
            int Descriptor = 0;
            const auto [End, Error] = std::from_chars(Base.data(), Base.data() + Base.size(), Descriptor);
            return Error == std::errc() && End == Base.data() + Base.size() && !Base.empty() ? Descriptor : -1;
        }
        const std::string Link = LinkText(Path);
        if (Link.empty()) return -1;
        Path = Link[0] == '/' ? Link : Folder + Link;
    }
    return -1;
}

// Descriptors 0 to 2 are standard input, output and error to whatever the
// process runs later; an output that got one when it was closed moves up.
int AboveStandardDescriptors(int Fd)
{
    if (Fd < 0 || Fd > 2) return Fd;
    const int Moved = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
    const int Failure = errno;
    ::close(Fd);
    errno = Failure;
    return Moved;
}

// One descriptor for a folder however many outputs of a run it holds: a batch
// of 10^5 results files in one folder must not take 10^5 descriptors. Shared
// only while the path still leads to the same folder.
std::mutex FolderHandlesLock;
std::map<std::string, std::weak_ptr<const int>> FolderHandles;

std::shared_ptr<const int> FolderHandle(const std::string& Folder)
{
    std::lock_guard Hold(FolderHandlesLock);
    std::weak_ptr<const int>& Cached = FolderHandles[Folder];
    if (std::shared_ptr<const int> Shared = Cached.lock()) {
        struct stat Held {}, Now {};
        if (::fstat(*Shared, &Held) == 0 && ::stat(Folder.c_str(), &Now) == 0 && Held.st_dev == Now.st_dev &&
            Held.st_ino == Now.st_ino)
            return Shared;
    }
    const int Fd = ::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return nullptr;
    std::shared_ptr<const int> Fresh(new int(Fd), [](const int* Held) {
        ::close(*Held);
        delete Held;
    });
    Cached = Fresh;
    // Forget the folders no output holds any more.
    std::erase_if(FolderHandles, [](const auto& Entry) { return Entry.second.expired(); });
    FolderHandles[Folder] = Fresh;
    return Fresh;
}

}  // namespace

TFolderMadeForRun::TFolderMadeForRun(const std::string& Folder)
    : Slot(RegisterTemporary(Folder, TTemporaryKind::Folder))
{
}

TFolderMadeForRun::~TFolderMadeForRun() { UnregisterTemporary(Slot); }

void RemoveTemporariesOnSignals()
{
    struct sigaction Action {};
    Action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : HandledSignals) {
        struct sigaction Before {};
        ::sigaction(Signal, nullptr, &Before);
        if (!(Before.sa_flags & SA_SIGINFO) && Before.sa_handler == SIG_IGN) continue;
        ::sigaction(Signal, &Action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

// ---------------------------------------------------------------- the file

TOutputFile::TOutputFile(const std::string& FileName, const std::string& Role) : Name(FileName), Role(Role)
{
    if (Name.empty()) throw EFileError(Role, Name, "Invalid filename");

    if (const int Descriptor = DescriptorNamed(Name); Descriptor >= 0) {
        const int Flags = ::fcntl(Descriptor, F_GETFL);
        if (Flags < 0) Raise(EBADF, "Bad file descriptor: it names descriptor " + std::to_string(Descriptor) +
                                        ", which is not open");
        if ((Flags & O_ACCMODE) == O_RDONLY)
            Raise(EBADF, "Bad file descriptor: it names descriptor " + std::to_string(Descriptor) +
                             ", which is open for reading only");
        Fd = ::fcntl(Descriptor, F_DUPFD_CLOEXEC, 3);
        if (Fd < 0) Raise(errno);
        return;
    }

    std::string Target = Name;
    if (!FollowLinks(Target)) Raise(ELOOP);
    struct stat St {};
    const bool Exists = ::stat(Target.c_str(), &St) == 0;
    if (!Exists && errno != ENOENT) Raise(errno);
    if (Exists && S_ISDIR(St.st_mode)) Raise(EISDIR);
    if (Exists && !S_ISREG(St.st_mode)) {
        Fd = AboveStandardDescriptors(::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (Fd < 0) Raise(errno);
        return;
    }

    std::tie(Folder, TargetBase) = SplitPath(Target);
    if (Folder.empty()) Folder = "./";
    FolderHandle_ = FolderHandle(Folder);
    if (!FolderHandle_) Raise(errno);
    FolderFd = *FolderHandle_;
    try {
        CheckTarget();
        std::mt19937_64 Random{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
        for (int Attempt = 0; Fd < 0; ++Attempt) {
            TempBase = TemporaryBase(TargetBase, Random);
            // Listed before it exists, so that no signal can come between the two.
            Slot = RegisterTemporary(Folder + TempBase);
            Fd = AboveStandardDescriptors(
                ::openat(FolderFd, TempBase.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (Fd >= 0) break;
            const int Failure = errno;
            UnregisterTemporary(Slot);
            Slot = nullptr;
            if (Failure != EEXIST || Attempt == 100) {
                TempBase.clear();
                // The temporary's errors are the target's: a missing or unwritable folder.
                Raise(Failure);
            }
        }
        struct stat Temp {};
        if (::fstat(Fd, &Temp) != 0) Raise(errno);
        TempDevice = Temp.st_dev;
        TempInode = Temp.st_ino;
        if (Exists) {
            // The replacement belongs to whom the file belonged, as far as this
            // process may give it away: the group alone is often allowed.
            if ((St.st_uid != Temp.st_uid || St.st_gid != Temp.st_gid) && ::fchown(Fd, St.st_uid, St.st_gid) != 0 &&
                ::fchown(Fd, static_cast<uid_t>(-1), St.st_gid) != 0) {
                // Neither: the replacement is this process's, as a new file would be.
            }
            // An existing file keeps its permission bits (after the owner,
            // whose change clears the set-ID bits); a new file gets what the
            // umask allows, as an in-place write would have made it.
            if (::fchmod(Fd, St.st_mode & 07777) != 0) Raise(errno);
        }
        // Idle until written: no descriptor and no buffer, however many outputs a batch holds.
        const int Closing = Fd;
        Fd = -1;
        if (::close(Closing) != 0) Raise(errno);
    } catch (...) {
        Discard();  // a constructor that throws gets no destructor call
        throw;
    }
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard()
{
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    // Through the folder's descriptor: found also when the folder was moved.
    if (!Committed && !TempBase.empty()) ::unlinkat(FolderFd, TempBase.c_str(), 0);
    TempBase.clear();
    FolderHandle_.reset();
    FolderFd = -1;
    UnregisterTemporary(Slot);
    Slot = nullptr;
}

void TOutputFile::Raise(int ErrNo, const std::string& Detail) const
{
    if (Detail.empty()) RaiseInOutError(ErrNo, Name, Role);
    throw EFileError(Role, Name, InOutErrorMessage(ErrNo, Name), Detail);
}

// What a rename over the target needs: a folder this process may write in and,
// for an existing target, write permission (as an in-place write would) and,
// in a folder with the sticky bit (/tmp), a target or folder of its own.
void TOutputFile::CheckTarget() const
{
    struct stat Dir {}, Target {};
    if (::fstat(FolderFd, &Dir) != 0) Raise(errno);
    if (::faccessat(FolderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) Raise(errno);
    if (::fstatat(FolderFd, TargetBase.c_str(), &Target, 0) != 0) {
        if (errno == ENOENT) return;
        Raise(errno);
    }
    if (S_ISDIR(Target.st_mode)) Raise(EISDIR);
    if (::faccessat(FolderFd, TargetBase.c_str(), W_OK, AT_EACCESS) != 0) Raise(errno);
    const uid_t Me = ::geteuid();
    if ((Dir.st_mode & S_ISVTX) && Me != 0 && Target.st_uid != Me && Dir.st_uid != Me)
        Raise(EPERM, "File access denied: it belongs to another user, and its folder lets only the owner replace it");
}

void TOutputFile::CheckReplaceable() const
{
    if (TempBase.empty()) return;
    // The name must still lead to the folder that holds the temporary.
    struct stat Now {}, Held {};
    if (::fstat(FolderFd, &Held) != 0) Raise(errno);
    const int Found = ::stat(Folder.c_str(), &Now) == 0 ? 0 : errno;
    if (Found != 0 || Now.st_dev != Held.st_dev || Now.st_ino != Held.st_ino)
        Raise(Found ? Found : ENOENT, "Its folder was moved or removed during the run; no file was replaced");
    struct stat Temp {};
    if (::fstatat(FolderFd, TempBase.c_str(), &Temp, AT_SYMLINK_NOFOLLOW) != 0 || Temp.st_dev != TempDevice ||
        Temp.st_ino != TempInode)
        Raise(ENOENT, "Its temporary file \"" + Folder + TempBase +
                          "\" was moved or removed during the run; no file was replaced");
    CheckTarget();
}

void TOutputFile::Write(std::string_view Bytes)
{
    Buffer.append(Bytes);
    if (Buffer.size() >= BlockBytes) Flush();
}

// The temporary again, by its name in the held folder, and only if it is still
// the file this output made.
void TOutputFile::Reopen()
{
    Fd = AboveStandardDescriptors(
        ::openat(FolderFd, TempBase.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (Fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            Raise(ENOENT, "Its temporary file \"" + Folder + TempBase + "\" was moved or removed during the run");
        Raise(errno);
    }
    struct stat Temp {};
    if (::fstat(Fd, &Temp) != 0) Raise(errno);
    if (Temp.st_dev != TempDevice || Temp.st_ino != TempInode)
        Raise(ENOENT, "Its temporary file \"" + Folder + TempBase + "\" was replaced during the run");
}

void TOutputFile::Flush()
{
    if (Fd < 0 && !Finished && !TempBase.empty()) Reopen();
    size_t Done = 0;
    while (Done < Buffer.size()) {
        const ssize_t Wrote = ::write(Fd, Buffer.data() + Done, Buffer.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0) Raise(errno);
        Done += static_cast<size_t>(Wrote);
    }
    Buffer.clear();
}

void TOutputFile::Park()
{
    if (Finished) return;
    if (!Buffer.empty()) Flush();
    std::string().swap(Buffer);
    if (Fd < 0 || TempBase.empty()) return;
    const int Closing = Fd;
    Fd = -1;
    if (::close(Closing) != 0) Raise(errno);
}

void TOutputFile::Finish()
{
    if (Finished) return;
    Flush();
    // Durable before it takes the target's place, so that a crash cannot
    // leave the target empty.
    if (!TempBase.empty() && ::fsync(Fd) != 0) Raise(errno);
    Finished = true;
    std::string().swap(Buffer);
    const int Closing = Fd;
    Fd = -1;
    if (::close(Closing) != 0) Raise(errno);
}

void TOutputFile::Commit()
{
    Finish();
    if (!TempBase.empty() && ::renameat(FolderFd, TempBase.c_str(), FolderFd, TargetBase.c_str()) != 0)
        Raise(errno);
    Committed = true;
    UnregisterTemporary(Slot);
    Slot = nullptr;
}

void TRunOutputs::Open(const std::vector<TRunFile>& Inputs, const std::vector<TRunFile>& Outputs)
{
    // Each file's identity once: a batch of groups has hundreds of files.
    std::unordered_map<std::string, size_t> InputAt, OutputAt;  // the first file of each identity
    for (size_t i = 0; i < Inputs.size(); ++i) InputAt.emplace(FileIdentity(Inputs[i].Name), i);
    for (size_t o = 0; o < Outputs.size(); ++o) {
        const std::string Identity = FileIdentity(Outputs[o].Name);
        // The message alone for the window; a host with room names the files,
        // both when the names differ (a link, a folder's file "out/a.txt").
        const auto Named = [&](const TRunFile& File) {
            return File.Name == Outputs[o].Name ? std::string() : " \"" + File.Name + "\"";
        };
        if (const auto In = InputAt.find(Identity); In != InputAt.end())
            throw EFileError(Outputs[o].Role, Outputs[o].Name,
                             "The " + Outputs[o].Role + " would overwrite the " + Inputs[In->second].Role,
                             "It would overwrite the " + Inputs[In->second].Role + Named(Inputs[In->second]) +
                                 "; give the " + Outputs[o].Role + " another name");
        if (const auto Earlier = OutputAt.find(Identity); Earlier != OutputAt.end())
            throw EFileError(Outputs[o].Role, Outputs[o].Name,
                             "The " + Outputs[Earlier->second].Role + " and the " + Outputs[o].Role +
                                 " are the same file",
                             "It is the " + Outputs[Earlier->second].Role + Named(Outputs[Earlier->second]) +
                                 " too; give one of them another name");
        OutputAt.emplace(Identity, o);
    }
    Files.clear();
    for (const TRunFile& Out : Outputs) Files.push_back(std::make_unique<TOutputFile>(Out.Name, Out.Role));
}

void TRunOutputs::Finish()
{
    for (const auto& File : Files) File->Finish();
    for (const auto& File : Files) File->CheckReplaceable();
}

void TRunOutputs::Commit()
{
    Finish();
    Renaming.store(true);
    try {
        for (const auto& File : Files) File->Commit();
    } catch (...) {
        Renaming.store(false);
        if (const int Signal = HeldSignal.exchange(0)) ::raise(Signal);
        throw;
    }
    Renaming.store(false);
    if (const int Signal = HeldSignal.exchange(0)) ::raise(Signal);
}
