// The process around quarvel-cli's runs: its descriptors, signals, locale,
// limits and memory, the room its results need, its standard output, and the
// thread that makes a batch's finished files durable.
#pragma once

#include "base/OutputFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// At the start: descriptors 0 to 2 open (on /dev/null when closed), and a
// reader of standard output that went away a failed write, not a signal.
void PrepareProcess();

// The locale of the environment, as the window takes it, so that both write
// the same summary; returns its decimal separator.
std::string TakeEnvironmentLocale();

// Before a batch: every output stays open until the end (as many files as
// groups), and the groups allocate and free the same sizes one after another.
void PrepareForBatch();

// The results file's lines take at least 15 bytes each ("0.1234<TAB>0.5678"
// and CR LF): a file that cannot fit on its disk or under the limit on file
// size fails before the first randomization, not after the last. A batch's
// Files results files, in one folder, must fit there together.
void CheckRoomForResults(int32_t N, const TOutputFile& File, size_t Files = 1);

// Standard output may be a full disk or a closed pipe like any file: a report
// that did not arrive whole is a failed run.
void WriteStandardOutput(const std::string& Text);

// A folder made for a batch's results, removed again unless Keep() is called,
// as it was not there before.
class TResultsFolder {
public:
    // Makes Name unless it exists.
    explicit TResultsFolder(const std::string& Name);
    ~TResultsFolder();
    TResultsFolder(const TResultsFolder&) = delete;
    TResultsFolder& operator=(const TResultsFolder&) = delete;
    void Keep() { Kept = true; }

private:
    std::string Made;  // empty: the folder was there
    bool Kept = false;
    std::optional<TFolderMadeForRun> OnSignal;  // a signal removes it too, once its temporaries are gone
};

// Makes finished results files durable on a thread of its own, so that the
// groups' threads compute while the disk writes.
class TFinisher {
public:
    TFinisher();
    ~TFinisher();
    TFinisher(const TFinisher&) = delete;
    TFinisher& operator=(const TFinisher&) = delete;
    void Add(TOutputFile& File);
    // Once every file is finished: the first failure, if any.
    void Wait();

private:
    void Stop();
    void Work();

    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TOutputFile*> Queue;
    bool Stopping = false;
    std::exception_ptr Error;  // written by the thread only, read after it ends
    std::thread Thread;
};
