#include "base/OutputFile.h"

#include "base/Files.h"
#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <tuple>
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

void RemoveTemporariesAndDie(int Signal)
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
                    if (Kind == TTemporaryKind::File) Platform::RemoveFileNow(Slot.Path.load());
                    else Platform::RemoveFolderNow(Slot.Path.load());
                }
    errno = SavedErrno;
    Platform::EndAsSignalWould(Signal);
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
    const size_t Slash = Path.find_last_of(Platform::PathSeparators);
    if (Slash == std::string::npos) return {"", Path};
    return {Path.substr(0, Slash + 1), Path.substr(Slash + 1)};
}

// Where the symbolic links that Path is lead, the last one possibly to no file
// yet; Path itself when it is no link. False after too many links.
bool FollowLinks(std::string& Path)
{
    for (int Hop = 0; Hop <= 40; ++Hop) {
        const std::string Link = Platform::LinkText(Path);
        if (Link.empty()) return true;
        Path = Link[0] == '/' ? Link : SplitPath(Path).first + Link;
    }
    return false;
}

// One descriptor for a folder however many outputs of a run it holds: a batch
// of 10^5 results files in one folder must not take 10^5 descriptors. Shared
// only while the path still leads to the same folder.
std::mutex FolderHandlesLock;
std::map<std::string, std::weak_ptr<const Platform::TFolder>> FolderHandles;

// The held folder, or nullptr with errno set.
std::shared_ptr<const Platform::TFolder> FolderHandle(const std::string& Folder)
{
    std::lock_guard Hold(FolderHandlesLock);
    std::weak_ptr<const Platform::TFolder>& Cached = FolderHandles[Folder];
    if (std::shared_ptr<const Platform::TFolder> Shared = Cached.lock()) {
        Platform::TFileFacts Held, Now;
        if (Platform::FolderFacts(*Shared, Held) == 0 && Platform::PathFacts(Folder, Now) == 0 && Held.Id == Now.Id)
            return Shared;
    }
    auto Opened = std::make_unique<Platform::TFolder>();
    if (const int Failure = Platform::OpenFolder(Folder, *Opened); Failure != 0) {
        errno = Failure;
        return nullptr;
    }
    std::shared_ptr<const Platform::TFolder> Fresh(Opened.release(), [](const Platform::TFolder* Held) {
        Platform::TFolder Closing = *Held;
        Platform::CloseFolder(Closing);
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

void RemoveTemporariesOnSignals() { Platform::OnEndSignals(RemoveTemporariesAndDie); }

// ---------------------------------------------------------------- the file

TOutputFile::TOutputFile(const std::string& FileName, const std::string& Role) : Name(FileName), Role(Role)
{
    if (Name.empty()) throw EFileError(Role, Name, "Invalid filename");

    if (const int Descriptor = Platform::DescriptorNamed(Name); Descriptor >= 0) {
        const Platform::EDescriptorAccess Access = Platform::DescriptorAccess(Descriptor);
        if (Access == Platform::EDescriptorAccess::NotOpen)
            Raise(EBADF, "Bad file descriptor: it names descriptor " + std::to_string(Descriptor) +
                             ", which is not open");
        if (Access == Platform::EDescriptorAccess::ReadOnly)
            Raise(EBADF, "Bad file descriptor: it names descriptor " + std::to_string(Descriptor) +
                             ", which is open for reading only");
        if (const int Failure = Platform::DuplicateDescriptor(Descriptor, Fd); Failure != 0) Raise(Failure);
        return;
    }

    std::string Target = Name;
    if (!FollowLinks(Target)) Raise(ELOOP);
    Platform::TFileFacts St;
    const int Missing = Platform::PathFacts(Target, St);
    const bool Exists = Missing == 0;
    if (!Exists && Missing != ENOENT) Raise(Missing);
    if (Exists && St.Kind == Platform::EFileKind::Folder) Raise(EISDIR);
    if (Exists && St.Kind != Platform::EFileKind::Regular) {
        if (const int Failure = Platform::OpenDevice(Target, Fd); Failure != 0) Raise(Failure);
        return;
    }

    std::tie(Folder, TargetBase) = SplitPath(Target);
    if (Folder.empty()) Folder = "./";
    FolderHandle_ = FolderHandle(Folder);
    if (!FolderHandle_) Raise(errno);
    try {
        CheckTarget();
        std::mt19937_64 Random{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
        for (int Attempt = 0; Fd < 0; ++Attempt) {
            TempBase = TemporaryBase(TargetBase, Random);
            // Listed before it exists, so that no signal can come between the two.
            Slot = RegisterTemporary(Folder + TempBase);
            const int Failure = Platform::CreateNew(*FolderHandle_, TempBase, Fd);
            if (Failure == 0) break;
            UnregisterTemporary(Slot);
            Slot = nullptr;
            if (Failure != EEXIST || Attempt == 100) {
                TempBase.clear();
                // The temporary's errors are the target's: a missing or unwritable folder.
                Raise(Failure);
            }
        }
        Platform::TFileFacts Temp;
        if (const int Failure = Platform::HandleFacts(Fd, Temp); Failure != 0) Raise(Failure);
        TempId = Temp.Id;
        // The replacement belongs to whom the file belonged, as far as this
        // process may give it away, and keeps its permission bits; a new file
        // gets what the umask allows, as an in-place write would have made it.
        if (Exists)
            if (const int Failure = Platform::CopyOwnership(Fd, St); Failure != 0) Raise(Failure);
        // Idle until written: no descriptor and no buffer, however many outputs a batch holds.
        const Platform::THandle Closing = Fd;
        Fd = Platform::NoHandle;
        if (const int Failure = Platform::Close(Closing); Failure != 0) Raise(Failure);
    } catch (...) {
        Discard();  // a constructor that throws gets no destructor call
        throw;
    }
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Discard()
{
    if (Fd != Platform::NoHandle) Platform::Close(Fd);
    Fd = Platform::NoHandle;
    // Through the held folder: found also when the folder was moved.
    if (!Committed && !TempBase.empty()) Platform::RemoveIn(*FolderHandle_, TempBase);
    TempBase.clear();
    FolderHandle_.reset();
    UnregisterTemporary(Slot);
    Slot = nullptr;
}

void TOutputFile::Raise(int ErrNo, const std::string& Detail) const
{
    if (Detail.empty()) RaiseInOutError(ErrNo, Name, Role);
    throw EFileError(Role, Name, InOutErrorMessage(ErrNo, Name), Detail);
}

// What a rename over the target needs: what an in-place write would.
void TOutputFile::CheckTarget() const
{
    bool OtherOwner = false;
    const int Failure = Platform::CheckReplace(*FolderHandle_, TargetBase, OtherOwner);
    if (OtherOwner)
        Raise(EPERM, "File access denied: it belongs to another user, and its folder lets only the owner replace it");
    if (Failure != 0) Raise(Failure);
}

void TOutputFile::CheckReplaceable() const
{
    if (TempBase.empty()) return;
    // The name must still lead to the folder that holds the temporary.
    Platform::TFileFacts Now, Held;
    if (const int Failure = Platform::FolderFacts(*FolderHandle_, Held); Failure != 0) Raise(Failure);
    const int Found = Platform::PathFacts(Folder, Now);
    if (Found != 0 || Now.Id != Held.Id)
        Raise(Found ? Found : ENOENT, "Its folder was moved or removed during the run; no file was replaced");
    Platform::TFileFacts Temp;
    if (Platform::FactsIn(*FolderHandle_, TempBase, false, Temp) != 0 || Temp.Id != TempId)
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
    if (const int Failure = Platform::OpenAppend(*FolderHandle_, TempBase, Fd); Failure != 0) {
        if (Failure == ENOENT || Failure == ELOOP)
            Raise(ENOENT, "Its temporary file \"" + Folder + TempBase + "\" was moved or removed during the run");
        Raise(Failure);
    }
    Platform::TFileFacts Temp;
    if (const int Failure = Platform::HandleFacts(Fd, Temp); Failure != 0) Raise(Failure);
    if (Temp.Id != TempId)
        Raise(ENOENT, "Its temporary file \"" + Folder + TempBase + "\" was replaced during the run");
}

void TOutputFile::Flush()
{
    if (Fd == Platform::NoHandle && !Finished && !TempBase.empty()) Reopen();
    if (const int Failure = Platform::WriteAll(Fd, Buffer.data(), Buffer.size()); Failure != 0) Raise(Failure);
    Buffer.clear();
}

void TOutputFile::Park()
{
    if (Finished) return;
    if (!Buffer.empty()) Flush();
    std::string().swap(Buffer);
    if (Fd == Platform::NoHandle || TempBase.empty()) return;
    const Platform::THandle Closing = Fd;
    Fd = Platform::NoHandle;
    if (const int Failure = Platform::Close(Closing); Failure != 0) Raise(Failure);
}

void TOutputFile::Finish()
{
    if (Finished) return;
    Flush();
    // Durable before it takes the target's place, so that a crash cannot
    // leave the target empty.
    if (!TempBase.empty())
        if (const int Failure = Platform::Sync(Fd); Failure != 0) Raise(Failure);
    Finished = true;
    std::string().swap(Buffer);
    const Platform::THandle Closing = Fd;
    Fd = Platform::NoHandle;
    if (const int Failure = Platform::Close(Closing); Failure != 0) Raise(Failure);
}

void TOutputFile::Commit()
{
    Finish();
    if (!TempBase.empty())
        if (const int Failure = Platform::RenameIn(*FolderHandle_, TempBase, TargetBase); Failure != 0)
            Raise(Failure);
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
        if (const int Signal = HeldSignal.exchange(0)) Platform::RaiseEndSignal(Signal);
        throw;
    }
    Renaming.store(false);
    if (const int Signal = HeldSignal.exchange(0)) Platform::RaiseEndSignal(Signal);
}
