// Output files that replace their target whole, so that no failure, signal or
// concurrent run leaves a target half-written or loses its old content.
#pragma once

#include "base/Errors.h"
#include "platform/Platform.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a file as a new temporary file in the target's own folder, renamed
// over the target by Commit(). Until then the target keeps its old content (or
// stays absent); a file never committed is removed by the destructor, and by
// the handlers of RemoveTemporariesOnSignals(). An existing target keeps its
// permission bits, and its owner and group where the process may set them; a
// write-protected target stays refused, as an in-place write would be, and so
// does one that the folder's sticky bit keeps from being replaced. A symbolic
// link stays a link: the file it leads to is replaced, or made. A target that
// is not a regular file (a device such as /dev/null, a FIFO) cannot be
// replaced and is written directly; so is a name of an open descriptor of the
// process (/dev/stdout, /dev/fd/N), through that descriptor, never truncated.
//
// Every failure raises EFileError with the errno's message and Role.
class TOutputFile {
public:
    // Creates the temporary file (or opens the device) at once, so that an
    // output that cannot be written fails before any work is done.
    TOutputFile(const std::string& FileName, const std::string& Role);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Buffered: the bytes reach the system in large blocks.
    void Write(std::string_view Bytes);
    // Writes out the buffer, makes the content durable and closes the file;
    // the target is still untouched. A file written directly has now received
    // everything. Once finished, a file is not finished again.
    void Finish();
    // Writes out the buffer and gives it back, and closes the temporary until
    // the next write or Finish(): a file written whole and waiting to be
    // finished holds neither memory nor a descriptor.
    void Park();
    // Raises the error that would keep Commit() from replacing the target: the
    // folder or the temporary file moved or removed, the target or its folder
    // no longer writable. Nothing is changed.
    void CheckReplaceable() const;
    // Renames the finished file over the target.
    void Commit();

    const std::string& FileName() const { return Name; }
    // A device, FIFO or descriptor, written directly rather than replaced.
    bool WritesDirectly() const { return TempBase.empty(); }

private:
    void Flush();
    void Reopen();
    void Discard();
    void CheckTarget() const;
    [[noreturn]] void Raise(int ErrNo, const std::string& Detail = "") const;

    std::string Name;        // as the user gave it, for messages
    std::string Role;
    std::string Folder;      // of the file replaced (Name, or where its links lead), as a path
    std::string TargetBase;  // the file replaced, in Folder
    std::string TempBase;    // in Folder; empty when the target is written directly
    // Folder itself, wherever it goes: the temporary is renamed and removed
    // there; one handle shared by the outputs in the same folder.
    std::shared_ptr<const Platform::TFolder> FolderHandle_;
    Platform::TFileId TempId;
    // Open only while written: an idle output takes no descriptor.
    Platform::THandle Fd = Platform::NoHandle;
    bool Finished = false;
    struct TTemporarySlot* Slot = nullptr;  // in the signal handlers' list of temporaries
    bool Committed = false;
    // Blocks of 64 KiB: few enough system calls, and a buffer that stays in the
    // cache and takes few page faults, which a block of 1 MiB did not. Taken
    // at the first write and given back once finished.
    static constexpr size_t BlockBytes = size_t{64} << 10;
    std::string Buffer;
};

// A folder a run made for its outputs, removed with them by a signal until
// this is destroyed (as long as nothing else was put into it).
class TFolderMadeForRun {
public:
    explicit TFolderMadeForRun(const std::string& Folder);
    ~TFolderMadeForRun();
    TFolderMadeForRun(const TFolderMadeForRun&) = delete;
    TFolderMadeForRun& operator=(const TFolderMadeForRun&) = delete;

private:
    struct TTemporarySlot* Slot;
};

// A file of a run, with its part in the run as messages name it ("names file").
struct TRunFile {
    std::string Name;
    std::string Role;
};

// Every output of a run: checked against the run's inputs and against each
// other, opened together before the work and replaced together after it.
class TRunOutputs {
public:
    // Refuses an output that would overwrite an input ("The results file would
    // overwrite the input file") or another output, by name or through a link,
    // then opens every output in order.
    void Open(const std::vector<TRunFile>& Inputs, const std::vector<TRunFile>& Outputs);
    // The outputs in the order given to Open.
    TOutputFile& operator[](size_t I) { return *Files[I]; }
    size_t Count() const { return Files.size(); }
    // Writes out every output and makes it durable, then checks that every
    // target can still be replaced; no target is replaced yet.
    void Finish();
    // Finishes every output and checks that every target can still be
    // replaced, then renames them over their targets one by one: an error up to
    // the first rename keeps every old file. SIGINT, SIGTERM and SIGHUP wait
    // until the last rename is done, so they cannot split the set; a crash, a
    // SIGKILL or a rename the system refuses can.
    void Commit();

private:
    std::vector<std::unique_ptr<TOutputFile>> Files;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of outputs not
// yet committed, then end the process as the signal would have; a signal the
// process was started ignoring (nohup) stays ignored. A file size limit
// (ulimit -f) becomes an error of the write that exceeds it ("File too large")
// rather than the end of the process.
void RemoveTemporariesOnSignals();
