// The null model's distributions in full, from the placements' probabilities
// instead of randomizations: every pair's exact test, the mean indices' exact
// null mean and standard deviation, and, for matrices of few species, the mean
// indices' exact test.
#pragma once

#include "engine/NicheIndex.h"
#include "stats/NullStats.h"
#include "engine/Shuffle.h"

#include <cstdint>
#include <functional>
#include <vector>

// Each row is placed independently of the others in one state of TRowState.
// Under classic and uniform it is mirrored with probability 1/2 (whatever
// earlier randomizations left it in, one more draw of 1/2 leaves it mirrored
// with probability 1/2), under rotate never; its shift is 0 ... C - 1, each
// with probability 1 / C, but under classic 0 with 2 / (C + 1) and the others
// with 1 / (C + 1). A state g = (m, s) makes the randomized row x o g: its
// value k is x[sigma_m(k + s)], sigma_0(k) = k, sigma_1(k) = C - 1 - k,
// columns counted mod C.
struct TPlacements {
    size_t C = 0;
    std::vector<TRowState> States;  // at StateIndex (engine/PairTerms.h): unmirrored shifts first
    // Each state's probability times Denominator: whole numbers, so that the
    // P-values are sums of whole numbers divided once.
    std::vector<uint64_t> Weights;
    uint64_t Denominator = 1;
};
TPlacements NullPlacements(TNullModel Model, size_t C);

// The state G o H (H placed first, then G) and the inverse of G. A pair's
// value is the same in every common placement of its two rows, so rows in
// states A and B give the value of the first row as observed and the second in
// state B o A^-1.
TRowState ComposeStates(TRowState G, TRowState H, size_t C);
TRowState InverseState(TRowState G, size_t C);

struct TExactPairTest {
    size_t I = 0;
    size_t J = 0;
    TExactTest Pianka;
    TExactTest Czechanowski;
};

struct TExactTests {
    double TieTolerance = 0.0;
    std::vector<TExactPairTest> Pairs;  // in pair order
    // The mean indices; their P-values only when every placement of every row
    // was enumerated.
    TExactTest Pianka;
    TExactTest Czechanowski;
    // The placements of all rows at once that were enumerated (0: more than
    // the limit).
    uint64_t Enumerated = 0;
};

// The placements of all rows at once: (orientations x Intervals)^Species, or
// the largest uint64_t where that is larger.
uint64_t JointPlacementCount(size_t Species, size_t Intervals, TNullModel Model);

// The largest enumeration of the mean indices, in placements of all rows. The
// enumeration takes them an orbit of one common move at a time, so its cost
// is about the placements over the states times the pairs: 6 species at 24
// intervals (48^6 = 1.2e10 placements, 15 pairs) within a second on two
// threads, and as many placements at other shapes alike (docs/performance.md).
inline constexpr uint64_t DefaultEnumerationLimit = 16'000'000'000;

struct TExactOptions {
    uint64_t EnumerationLimit = DefaultEnumerationLimit;
    // Threads of the enumeration (the calling thread one of them).
    unsigned Threads = 1;
    // Every pair's test kept in TExactTests::Pairs; without, the memory is
    // that of the rows, whatever the number of pairs.
    bool KeepPairs = true;
    // Called on the calling thread about every tenth of a second while the
    // tests compute; it may throw to end them.
    std::function<void()> Poll;
};

// The memory CalcExactTests takes beyond the matrix: the tables of the
// enumeration and, with KeepPairs, one TExactPairTest a pair.
uint64_t ExactTestsMemory(size_t Species, size_t Intervals, TNullModel Model, bool KeepPairs,
                          uint64_t EnumerationLimit = DefaultEnumerationLimit);

// The exact tests of M (which must pass CalcNicheIndex) under Model, ties by
// the rule of Tally.h with TieTolerance. A pair's values come from its first
// row as observed and the second in each relative state, in doubles, but for
// the observed placement, which has the run's bits; the tie rule joins the
// last bits in which the others may differ from any randomization's. The mean
// indices' enumeration computes every placement of all rows exactly as a
// randomization would be computed, so that exact ties are ties. A
// floating-point fault in any placement raises the run's error for it.
TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance,
                           const TExactOptions& Options);
TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance,
                           uint64_t EnumerationLimit = DefaultEnumerationLimit);
