// The null-model test for every pair of species, made in the run's pass: each
// pair's own Pianka and Czekanowski terms, observed and randomized, tallies of
// the randomized against the observed and their mean and spread.
#pragma once

#include "stats/ExactTests.h"
#include "stats/NullStats.h"
#include "engine/Randomizations.h"
#include "engine/Tally.h"

#include <optional>
#include <string>
#include <vector>

// One species pair (I < J, 0-based rows).
struct TPairResult {
    size_t I = 0;
    size_t J = 0;
    TNicheIndex Observed;
    TResCount Count;
    // The randomized terms' moments, centred on the observed terms.
    TRunningMoments Pianka;
    TRunningMoments Czechanowski;
    // The tie rule's bounds around the observed terms (TieBound); 0 compares exactly.
    TNicheIndex TieBound;
};

// Takes one randomization's terms of the pair into its tallies and moments.
void AddPairTerm(TPairResult& Pair, const TNicheIndex& Term);

// The test of one index of a pair, with its two-sided P adjusted over all pairs:
// the estimate from the randomizations and the exact test.
struct TPairIndexStats : TNullTest {
    double PTwoSidedHolm = 0.0;
    double PTwoSidedBH = 0.0;  // Benjamini-Hochberg
    TExactTest Exact;
    double ExactPTwoSidedHolm = 0.0;
    double ExactPTwoSidedBH = 0.0;
};

struct TPairStats {
    size_t I = 0;
    size_t J = 0;
    TPairIndexStats Pianka;
    TPairIndexStats Czechanowski;
};

// The tests of all pairs of a run of N randomizations, with the exact tests of
// the same matrix (pairs in the same order); each index's two-sided P-values,
// the estimates and the exact ones, are adjusted as one family each.
std::vector<TPairStats> CalcPairStats(const std::vector<TPairResult>& Pairs, int32_t N, const TExactTests& Exact);

// The pair terms of M, pairs in the run's order: (0, 1), (0, 2), ..., (1, 2), ...
// Each term has exactly the arithmetic of the pair's term in CalcNicheIndex,
// rounded to a double, so a pair's value is CalcNicheIndex of its two rows.
// M must have passed CalcNicheIndex.
std::vector<TNicheIndex> CalcPairTerms(const TExtMatrix& M);

// Attach to a run as its RandomizationSink; Results() then holds the pairs.
class TPairTestSink : public TRandomizationSink {
public:
    // Optional names of the species in row order; Start refuses a list of
    // another length before the first randomization is spent.
    std::vector<std::string> Names;
    // The tie rule of the tallies (Tally.h); 0 compares exactly.
    double TieTolerance = DefaultTieTolerance;

    void Start(const TExtMatrix& Observed, int32_t Iterations) override;
    void Add(const TRandomization& Randomized) override;

    // Complete once the run has handed over all its randomizations.
    const std::vector<TPairResult>& Results() const { return Pairs; }
    int32_t Iterations() const { return N; }

private:
    std::vector<TPairResult> Pairs;
    int32_t N = 0;
    int32_t Added = 0;
    // The randomizations' terms, taken pair by pair a batch at a time.
    std::optional<TPairTermBatch> Batch;
};

// Raises an error unless Names is empty or holds one name per species.
void CheckNamesCount(const std::vector<std::string>& Names, size_t Species);
