/*
 * Readies the process for a run and looks after its results. The preparing functions change the
 * state of the whole process, so they belong before the work they affect. CheckRoomForResults then
 * refuses a run whose results cannot fit, and TResultsFolder undoes a folder it made. TFinisher
 * passes pointers to finished files through a locked queue to one worker thread; Wait ends that
 * thread and raises the failure it kept.
 */
#include "cli/Process.h"

#include "base/Errors.h"
#include "base/Formats.h"
#include "base/Resources.h"
#include "platform/Platform.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <optional>

void PrepareProcess()
{
    // Descriptors 0 to 2 closed at the start would be taken by the first files
    // the program opens: the progress line or the summary would end up in them.
    if (!Platform::OpenStandardDescriptors()) std::_Exit(1);
    // A reader of standard output that went away is a failed write, reported
    // before any output file is replaced.
    Platform::IgnoreBrokenPipes();
}

std::string TakeEnvironmentLocale()
{
    // setlocale may race with threads that use the locale, so this belongs before they start; the
    // separator is read after the switch, or it would be the previous locale's.
    std::setlocale(LC_ALL, "");
    return LocaleDecimalSeparator();
}

void PrepareForBatch()
{
    Platform::RaiseOpenFileLimit();
    // Memory freed is kept for the next group (tables of pair terms, values),
    // instead of going back to the system and coming back as fresh pages to be
    // faulted in and zeroed.
    Platform::KeepFreedMemory();
}

void CheckRoomForResults(int32_t N, const TOutputFile& File, size_t Files)
{
    if (File.WritesDirectly()) return;
    // Cast before the product, which 32 bits cannot hold for a large N: 200,000,000 randomizations
    // give 3,000,000,019 bytes.
    const uint64_t Size = 19 + 15 * static_cast<uint64_t>(N);
    const std::string Needs = "N = " + std::to_string(N) + " randomizations make it at least " + SizeText(Size);
    if (const std::optional<uint64_t> Limit = FileSizeLimit(); Limit && Size > *Limit)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(EFBIG, File.FileName()),
                         "File too large: " + Needs + ", over the limit on file size (ulimit -f) of " +
                             SizeText(*Limit) + "; raise the limit or run fewer randomizations");
    // The size limit applies to each file alone, the free space to all together: for N = 1000, 3
    // files of 15,019 bytes need 45,057.
    const uint64_t All = Size * Files;
    const std::string AllNeed =
        Files == 1 ? Needs : Needs + ", " + std::to_string(Files) + " results files " + SizeText(All);
    if (const std::optional<uint64_t> Free = FreeSpaceFor(File.FileName()); Free && All > *Free)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(ENOSPC, File.FileName()),
                         "Disk full: " + AllNeed + ", and its disk has " + SizeText(*Free) +
                             " free; free some space, write it elsewhere or run fewer randomizations");
}

void WriteStandardOutput(const std::string& Text)
{
    if (const int Failure = Platform::WriteAll(Platform::StandardHandle(1), Text.data(), Text.size()); Failure != 0)
        throw EQuarvelError("standard output: " + (Failure == EPIPE ? InOutErrorDetail(EPIPE, "")
                                                                    : InOutErrorMessage(Failure, "")));
}

TResultsFolder::TResultsFolder(const std::string& Name)
{
    // EEXIST leaves Made empty, so the destructor removes only a folder made here; a file of that
    // name gives EEXIST too, hence the look at its kind below.
    if (const int Failure = Platform::MakeFolder(Name); Failure == 0) {
        Made = Name;
        OnSignal.emplace(Name);
    } else if (Failure != EEXIST) {
        RaiseInOutError(Failure, Name, "results folder");
    } else if (Platform::TFileFacts Info;
               Platform::PathFacts(Name, Info) != 0 || Info.Kind != Platform::EFileKind::Folder) {
        const bool Dangling = Platform::PathFacts(Name, Info) != 0;
        throw EFileError("results folder", Name, InOutErrorMessage(ENOTDIR, Name),
                         std::string(Dangling ? "It is a symbolic link to something that does not exist"
                                              : "It is a file, not a folder") +
                             "; with several groups, -o names the folder of their results files (made if "
                             "missing): give a folder's name");
    }
}

TResultsFolder::~TResultsFolder()
{
    if (!Made.empty() && !Kept) Platform::RemoveFolderNow(Made.c_str());
}

// Thread is declared last, so the lock, the queue and the flag exist before Work uses them.
TFinisher::TFinisher() : Thread([this] { Work(); }) {}

TFinisher::~TFinisher() { Stop(); }

void TFinisher::Add(TOutputFile& File)
{
    {
        std::lock_guard<std::mutex> Guard(Lock);
        // Only the address is queued: File must stay alive until the thread has ended.
        Queue.push_back(&File);
    }
    Changed.notify_one();
}

void TFinisher::Wait()
{
    Stop();
    if (Error) std::rethrow_exception(Error);
}

void TFinisher::Stop()
{
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Stopping = true;
    }
    Changed.notify_one();
    // The destructor comes here again after Wait and then finds nothing to join.
    if (Thread.joinable()) Thread.join();
}

void TFinisher::Work()
{
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
        Changed.wait(Guard, [this] { return Stopping || !Queue.empty(); });
        // Stopping alone does not end the thread: files still queued are taken first.
        if (Queue.empty()) return;
        TOutputFile* File = Queue.front();
        Queue.pop_front();
        Guard.unlock();
        try {
            // After a failure the remaining files are taken off the queue unfinished, so Error
            // stays the first one.
            if (!Error) File->Finish();
        } catch (...) {
            Error = std::current_exception();
        }
        Guard.lock();
    }
}
