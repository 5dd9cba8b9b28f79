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
    // The pair's records pooled (A's angles, then B's; NA of A) for statistics
    // of relabellings: every species' bandwidth estimated again from its
    // records under each labelling.
    TPairBootstrap(const std::vector<double>& Pooled, size_t NA, TOverlapEstimator Estimator,
                   const TOverlapOptions& Options);
    ~TPairBootstrap();
    TPairBootstrap(const TPairBootstrap&) = delete;
    TPairBootstrap& operator=(const TPairBootstrap&) = delete;

    // Replicate R's value; NaN when a bandwidth cannot be estimated from it.
    double Replicate(size_t R) const;
    // The estimate when the pooled records with InA[i] != 0 are A's (as many
    // as the pair's A has); NaN when a bandwidth cannot be estimated.
    double Relabelled(const std::vector<char>& InA) const;

private:
    struct TSpeciesFit;
    bool Fit(const TSupport& Support, const std::vector<uint32_t>& Counts, const std::vector<uint32_t>& Occupied,
             size_t N, double Bw, TSpeciesFit& Fit) const;
    double Estimate(const std::vector<uint32_t>& CountsA, const std::vector<uint32_t>& OccA,
                    const std::vector<uint32_t>& CountsB, const std::vector<uint32_t>& OccB) const;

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
