// Output files that replace their target whole, so that no failure, signal or
// concurrent run leaves a target half-written or loses its old content.
#pragma once

#include "Errors.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a file as a new temporary file in the target's own folder, renamed
// over the target by Commit(). Until then the target keeps its old content (or
// stays absent); a file never committed is removed by the destructor, and by
// the handlers of RemoveTemporariesOnSignals(). An existing target keeps its
// permission bits; a write-protected target stays refused, as an in-place
// write would be. A target that is not a regular file (a device such as
// /dev/null, a FIFO) cannot be replaced and is written directly.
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
    // the target is still untouched. Once finished, a file is not finished again.
    void Finish();
    // Renames the finished file over the target.
    void Commit();

    const std::string& FileName() const { return Name; }

private:
    void Flush();
    void Discard();
    [[noreturn]] void Raise(int ErrNo) const;

    std::string Name;     // as the user gave it, for messages
    std::string Role;
    std::string Target;   // the file replaced: Name, or where a symbolic link leads
    std::string TempName; // empty when the target is written directly
    int Fd = -1;
    int Slot = -1;        // in the signal handlers' list of temporaries
    bool Committed = false;
    std::string Buffer;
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
    // Every output complete before any target is replaced.
    void Commit();

private:
    std::vector<std::unique_ptr<TOutputFile>> Files;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of outputs not
// yet committed, then end the process as the signal would have.
void RemoveTemporariesOnSignals();
