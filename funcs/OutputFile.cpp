#include "OutputFile.h"

#include "Files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// ---------------------------------------------------------------- temporaries a signal removes

namespace {

// Fixed storage that a signal handler may read: a slot is Free, being Filled
// by its owner, or Live (its path complete and the file possibly there).
enum : int { Free, Filling, Live };
struct TTemporarySlot {
    std::atomic<int> State{Free};
    char Path[PATH_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free);
TTemporarySlot TemporarySlots[32];

// The slot now holding Path, or -1 when every slot is taken (the file is then
// still removed on errors, but not on a signal).
int RegisterTemporary(const std::string& Path)
{
    if (Path.size() > PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(TemporarySlots)); ++i) {
        int Expected = Free;
        if (!TemporarySlots[i].State.compare_exchange_strong(Expected, Filling)) continue;
        std::memcpy(TemporarySlots[i].Path, Path.c_str(), Path.size() + 1);
        TemporarySlots[i].State.store(Live);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int Slot)
{
    if (Slot >= 0) TemporarySlots[Slot].State.store(Free);
}

extern "C" void RemoveTemporariesAndDie(int Signal)
{
    const int SavedErrno = errno;
    for (TTemporarySlot& Slot : TemporarySlots)
        if (Slot.State.load() == Live) ::unlink(Slot.Path);
    errno = SavedErrno;
    // The handler was installed with SA_RESETHAND: the signal, raised again,
    // ends the process as it would have without the handler once this returns.
    ::raise(Signal);
}

// A name no other run picks: the target's name hidden behind a dot, with a
// random part, in the target's folder, so that the rename stays within one
// file system.
std::string TemporaryName(const std::string& Target, std::mt19937_64& Random)
{
    const size_t Slash = Target.find_last_of('/');
    const std::string Folder = Slash == std::string::npos ? "" : Target.substr(0, Slash + 1);
    // Room for the added characters within a file name's limit of 255 bytes.
    const std::string Base = Target.substr(Slash == std::string::npos ? 0 : Slash + 1).substr(0, 200);
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string Suffix;
    for (int i = 0; i < 8; ++i) Suffix += Letters[Random() % (sizeof Letters - 1)];
    return Folder + "." + Base + "." + Suffix + ".tmp";
}

}  // namespace

void RemoveTemporariesOnSignals()
{
    struct sigaction Action {};
    Action.sa_handler = RemoveTemporariesAndDie;
    Action.sa_flags = SA_RESETHAND;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(Signal, &Action, nullptr);
}

// ---------------------------------------------------------------- the file

TOutputFile::TOutputFile(const std::string& FileName, const std::string& Role)
    : Name(FileName), Role(Role), Target(FileName)
{
    if (Name.empty()) throw EFileError(Role, Name, "Invalid filename");

    struct stat St {};
    const bool Exists = ::stat(Name.c_str(), &St) == 0;
    if (!Exists && errno != ENOENT) Raise(errno);
    if (Exists && S_ISDIR(St.st_mode)) Raise(EISDIR);
    if (Exists && !S_ISREG(St.st_mode)) {
        Fd = ::open(Name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (Fd < 0) Raise(errno);
        return;
    }
    if (Exists) {
        // Replacing would get past the write protection that writing in place
        // respects.
        if (::access(Name.c_str(), W_OK) != 0) Raise(errno);
        // A symbolic link stays a link: the file it leads to is replaced.
        struct stat Link {};
        if (::lstat(Name.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
            std::error_code Failure;
            Target = std::filesystem::canonical(Name, Failure).string();
            if (Failure) Raise(Failure.value());
        }
    }

    std::mt19937_64 Random{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
    for (int Attempt = 0; Fd < 0; ++Attempt) {
        TempName = TemporaryName(Target, Random);
        // Listed before it exists, so that no signal can come between the two.
        Slot = RegisterTemporary(TempName);
        Fd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0) break;
        const int Failure = errno;
        UnregisterTemporary(Slot);
        Slot = -1;
        if (Failure != EEXIST || Attempt == 100) {
            TempName.clear();
            // The temporary's errors are the target's: a missing or unwritable folder.
            Raise(Failure);
        }
    }
    // A new file gets what the umask allows, as an in-place write would have
    // made it; an existing one keeps its permission bits.
    if (Exists && ::fchmod(Fd, St.st_mode & 07777) != 0) {
        const int Failure = errno;
        Discard();  // a constructor that throws gets no destructor call
        Raise(Failure);
    }
    Buffer.reserve(1 << 20);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard()
{
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    if (!Committed && !TempName.empty()) ::unlink(TempName.c_str());
    UnregisterTemporary(Slot);
    Slot = -1;
}

void TOutputFile::Raise(int ErrNo) const { RaiseInOutError(ErrNo, Name, Role); }

void TOutputFile::Write(std::string_view Bytes)
{
    Buffer.append(Bytes);
    if (Buffer.size() >= (1 << 20)) Flush();
}

void TOutputFile::Flush()
{
    size_t Done = 0;
    while (Done < Buffer.size()) {
        const ssize_t Wrote = ::write(Fd, Buffer.data() + Done, Buffer.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0) Raise(errno);
        Done += static_cast<size_t>(Wrote);
    }
    Buffer.clear();
}

void TOutputFile::Finish()
{
    if (Fd < 0) return;
    Flush();
    // Durable before it takes the target's place, so that a crash cannot
    // leave the target empty.
    if (!TempName.empty() && ::fsync(Fd) != 0) Raise(errno);
    const int Closing = Fd;
    Fd = -1;
    if (::close(Closing) != 0) Raise(errno);
}

void TOutputFile::Commit()
{
    if (Fd >= 0) Finish();
    if (!TempName.empty() && ::rename(TempName.c_str(), Target.c_str()) != 0) Raise(errno);
    Committed = true;
    UnregisterTemporary(Slot);
    Slot = -1;
}

void TRunOutputs::Open(const std::vector<TRunFile>& Inputs, const std::vector<TRunFile>& Outputs)
{
    // Each file's identity once: a batch of groups has hundreds of files.
    std::unordered_map<std::string, size_t> InputAt, OutputAt;  // the first file of each identity
    for (size_t i = 0; i < Inputs.size(); ++i) InputAt.emplace(FileIdentity(Inputs[i].Name), i);
    for (size_t o = 0; o < Outputs.size(); ++o) {
        const std::string Identity = FileIdentity(Outputs[o].Name);
        if (const auto In = InputAt.find(Identity); In != InputAt.end())
            throw EQuarvelError("The " + Outputs[o].Role + " would overwrite the " + Inputs[In->second].Role);
        if (const auto Earlier = OutputAt.find(Identity); Earlier != OutputAt.end())
            throw EQuarvelError("The " + Outputs[Earlier->second].Role + " and the " + Outputs[o].Role +
                                " are the same file");
        OutputAt.emplace(Identity, o);
    }
    Files.clear();
    for (const TRunFile& Out : Outputs) Files.push_back(std::make_unique<TOutputFile>(Out.Name, Out.Role));
}

void TRunOutputs::Commit()
{
    for (const auto& File : Files) File->Finish();
    for (const auto& File : Files) File->Commit();
}
