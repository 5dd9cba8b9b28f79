// Output files that replace their target whole, so that no failure, signal or
// concurrent run leaves a target half-written or loses its old content.
#pragma once

#include "UntFuncs.h"

#include <string>
#include <string_view>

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
    // the target is still untouched.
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

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of outputs not
// yet committed, then end the process as the signal would have.
void RemoveTemporariesOnSignals();
