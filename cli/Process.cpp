#include "cli/Process.h"

#include "base/Errors.h"
#include "base/Formats.h"
#include "base/Resources.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void PrepareProcess()
{
    // Descriptors 0 to 2 closed at the start would be taken by the first files
    // the program opens: the progress line or the summary would end up in them.
    for (int Fd = 0; Fd <= 2; ++Fd)
        if (::fcntl(Fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) std::_Exit(1);
    // A reader of standard output that went away is a failed write, reported
    // before any output file is replaced.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string TakeEnvironmentLocale()
{
    std::setlocale(LC_ALL, "");
    return LocaleDecimalSeparator();
}

void PrepareForBatch()
{
    rlimit Limit{};
    if (::getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur < Limit.rlim_max) {
        Limit.rlim_cur = Limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &Limit);
    }
    // Memory freed is kept for the next group (tables of pair terms, values),
    // instead of going back to the system and coming back as fresh pages to be
    // faulted in and zeroed.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void CheckRoomForResults(int32_t N, const TOutputFile& File, size_t Files)
{
    if (File.WritesDirectly()) return;
    const uint64_t Size = 19 + 15 * static_cast<uint64_t>(N);
    const std::string Needs = "N = " + std::to_string(N) + " randomizations make it at least " + SizeText(Size);
    if (const std::optional<uint64_t> Limit = FileSizeLimit(); Limit && Size > *Limit)
        throw EFileError("results file", File.FileName(), InOutErrorMessage(EFBIG, File.FileName()),
                         "File too large: " + Needs + ", over the limit on file size (ulimit -f) of " +
                             SizeText(*Limit) + "; raise the limit or run fewer randomizations");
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
    size_t Done = 0;
    while (Done < Text.size()) {
        const ssize_t Wrote = ::write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote < 0)
            throw EQuarvelError("standard output: " + (errno == EPIPE ? InOutErrorDetail(EPIPE, "")
                                                                      : InOutErrorMessage(errno, "")));
        Done += static_cast<size_t>(Wrote);
    }
}

TResultsFolder::TResultsFolder(const std::string& Name)
{
    if (::mkdir(Name.c_str(), 0777) == 0) {
        Made = Name;
        OnSignal.emplace(Name);
    } else if (errno != EEXIST) {
        RaiseInOutError(errno, Name, "results folder");
    }
}

TResultsFolder::~TResultsFolder()
{
    if (!Made.empty() && !Kept) ::rmdir(Made.c_str());
}

TFinisher::TFinisher() : Thread([this] { Work(); }) {}

TFinisher::~TFinisher() { Stop(); }

void TFinisher::Add(TOutputFile& File)
{
    {
        std::lock_guard<std::mutex> Guard(Lock);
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
    if (Thread.joinable()) Thread.join();
}

void TFinisher::Work()
{
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
        Changed.wait(Guard, [this] { return Stopping || !Queue.empty(); });
        if (Queue.empty()) return;
        TOutputFile* File = Queue.front();
        Queue.pop_front();
        Guard.unlock();
        try {
            if (!Error) File->Finish();
        } catch (...) {
            Error = std::current_exception();
        }
        Guard.lock();
    }
}
