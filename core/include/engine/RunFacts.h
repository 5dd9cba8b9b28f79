// What a report says about how a run was made: enough to repeat it and to see
// what it cost.
#pragma once

#include "engine/Randomizations.h"
#include "engine/Shuffle.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct TRunFacts {
    // The host's name and version; the run leaves them alone.
    std::string Program;
    std::string Version;
    // The host's files as named, for the report; empty when there are none.
    std::string Input;
    std::string Output;  // the results file
    // Filled in by the run.
    size_t Species = 0;
    size_t Intervals = 0;
    uint32_t Seed = 0;  // the random seed before the first draw
    int32_t Iterations = 0;
    TNullModel NullModel = TNullModel::Classic;
    unsigned Threads = 1;
    // The engine that ran, as the run's options and the policy chose it; not
    // part of any report, as it never changes the results.
    TEngine Engine = TEngine::Direct;
    size_t TabulatedPairs = 0;
    size_t BlockSize = 0;
    std::string StartTime;  // ISO 8601, UTC: 2026-05-04T09:30:00Z
    double ElapsedSeconds = 0.0;  // from Begin to End

    // At the start of a run: the time, the seed and the run's settings.
    void Begin(uint32_t SeedBefore, TNullModel Model, unsigned ThreadCount);
    // Once the randomizations are done; again, by a host that writes outputs,
    // once every one of them is in place.
    void End();

private:
    std::chrono::steady_clock::time_point Started;
};

// A moment as ISO 8601 in UTC, to the second.
std::string Iso8601Utc(std::chrono::system_clock::time_point Time);

// The block of the statistics text on the run, with DecimalSeparator in the elapsed time.
std::vector<std::string> RunFactsTextLines(const TRunFacts& Facts, const std::string& DecimalSeparator);
