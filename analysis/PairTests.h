// The null-model test for every pair of species, made in the run's pass: each
// pair's own Pianka and Czekanowski terms, observed and randomized, and tallies
// of the randomized against the observed.
#pragma once

#include "UntMain.h"

#include <string>
#include <vector>

// One species pair (I < J, 0-based rows).
struct TPairResult {
    size_t I = 0;
    size_t J = 0;
    TNicheIndex Observed;
    TResCount Count;
};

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

    void Start(const TExtMatrix& Observed, int32_t Iterations) override;
    // The run counts the pairs into Tally; the randomizations are not needed.
    void Add(const TRandomization&) override {}
    TPairTally* PairTally() override { return &Tally; }

    // The pairs with the counts of the run so far.
    std::vector<TPairResult> Results() const;
    int32_t Iterations() const { return N; }

private:
    std::vector<TPairResult> Pairs;  // without their counts
    TPairTally Tally;
    int32_t N = 0;
};

// Raises an error unless Names is empty or holds one name per species.
void CheckNamesCount(const std::vector<std::string>& Names, size_t Species);
