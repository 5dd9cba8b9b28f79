// One pair's bootstrap, prepared once and drawn a replicate at a time from any
// thread: what OverlapTable spreads over its threads with every other pair's.
#pragma once

#include "kernel/KernelOverlap.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TSupport;

class TPairBootstrap {
public:
    TPairBootstrap(const std::vector<double>& A, const std::vector<double>& B, double BwA, double BwB,
                   TOverlapEstimator Estimator, const TOverlapOptions& Options, const TBootstrapOptions& Boot,
                   uint64_t Key);
    ~TPairBootstrap();
    TPairBootstrap(const TPairBootstrap&) = delete;
    TPairBootstrap& operator=(const TPairBootstrap&) = delete;

    // Replicate R's value; NaN when a bandwidth cannot be estimated from it.
    double Replicate(size_t R) const;

private:
    struct TSpeciesFit;
    bool Fit(const TSupport& Support, const std::vector<uint32_t>& Counts, const std::vector<uint32_t>& Occupied,
             size_t N, double Bw, TSpeciesFit& Fit) const;

    size_t NA, NB;
    double BwA, BwB;
    TOverlapEstimator Estimator;
    TOverlapOptions Options;
    TBootstrapOptions Boot;
    uint64_t Key;
    TSupport* SupportA = nullptr;
    TSupport* SupportB = nullptr;
};

// Calls Fn(0 ... Tasks - 1) on Threads threads (the calling one among them);
// the first failure by task number is rethrown once all have stopped.
void ParallelTasks(size_t Tasks, unsigned Threads, const std::function<void(size_t)>& Fn);

// 64-bit FNV-1a of Text, for a pair's stream key.
uint64_t TextKey(const std::string& Text);
