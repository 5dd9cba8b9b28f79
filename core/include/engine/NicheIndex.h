// Mean pairwise niche overlap (Pianka and Czekanowski) of a species x time matrix.
#pragma once

#include "base/UntFuncs.h"
#include "engine/PairTerms.h"

#include <vector>

// The mean pairwise indices of one matrix.
struct TNicheIndex {
    double Pianka = 0.0;
    double Czechanowski = 0.0;
};

// The observed or randomized indices of M. Pairs (i, j), i < j, are visited in
// row order and the columns in ascending order; products, squares, differences
// and quotients are formed in 80-bit precision and every sum is rounded to a
// double after each single addition, so that the result is the same bits on
// every run. Floating-point faults raise "Invalid floating point operation"
// (also for fewer than two species or a species without activity),
// "Floating point division by zero" or "Floating point overflow".
TNicheIndex CalcNicheIndex(const TExtMatrix& M);
// The same, and each pair's own two terms in pair order, each rounded to a
// double: the index of a matrix of those two rows alone.
TNicheIndex CalcNicheIndex(const TExtMatrix& M, std::vector<TNicheIndex>& PairTerms);

// The sums of the two terms of the pairs (i, j) with i < RowEnd (even, or at
// least the species count), in pair order, with the arithmetic of
// CalcNicheIndex: its means before the division. Each pair's terms go to
// PairTerms when given. The floating-point fault flags are neither cleared nor
// read: the caller does both.
TNicheIndex SumPairTermsBefore(const TExtMatrix& M, size_t RowEnd, TNicheIndex* PairTerms);

// The same computation written statement by statement, each statement checked
// for a fault as soon as it is done. Slow; it names the first fault exactly.
TNicheIndex CalcNicheIndexChecked(const TExtMatrix& M);
