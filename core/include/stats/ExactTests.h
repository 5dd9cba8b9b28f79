// The null model's distributions in full, from the placements' probabilities
// instead of randomizations: every pair's exact test, the mean indices' exact
// null mean and standard deviation, and, for matrices of few species, the mean
// indices' exact test.
#pragma once

#include "engine/NicheIndex.h"
#include "stats/NullStats.h"
#include "engine/Shuffle.h"

#include <cstdint>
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
    // The placements of all rows at once that were enumerated (0: too many).
    uint64_t Enumerated = 0;
};

// The largest enumeration of the mean indices, in pair terms added: the
// placements of all rows times the pairs. It takes in 4 species at 24
// intervals (5.3 million placements, 6 pairs) and stays well under a second
// (docs/performance.md).
inline constexpr uint64_t DefaultEnumerationLimit = 40'000'000;

// The exact tests of M (which must pass CalcNicheIndex) under Model, ties by
// the rule of Tally.h with TieTolerance. A pair's values come from its first
// row as observed and the second in each relative state, in doubles, but for
// the observed placement, which has the run's bits; the tie rule joins the
// last bits in which the others may differ from any randomization's. The mean
// indices' enumeration computes every placement of all rows exactly as a
// randomization would be computed, so that exact ties are ties. A
// floating-point fault in any placement raises the run's error for it.
TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance,
                           uint64_t EnumerationLimit = DefaultEnumerationLimit);
