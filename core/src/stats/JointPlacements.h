// The mean indices' exact test: every placement of all rows at once.
//
// A pair's value depends, in exact arithmetic, only on the state of its second
// row relative to its first, so the placements fall into orbits of N (all rows
// moved by one common state) whose values differ in their last bits only. The
// enumeration walks the orbits, with each pair's value at a relative state
// bracketed by the least and the largest of the N placements' exact terms, and
// decides a whole orbit at once where its bracket lies on one side of a
// threshold; an orbit on the threshold's edge is computed placement by
// placement, each with exactly a randomization's arithmetic (80-bit terms,
// the sum rounded to a double after each pair, pairs in pair order), so that
// every count is the count of the placements' own values.
#pragma once

#include "engine/NicheIndex.h"
#include "stats/ExactTests.h"

#include <array>
#include <cstdint>
#include <vector>

class TJointPlacements {
public:
    // M must have passed CalcNicheIndex; the tables' floating-point faults are
    // left in the flags for the caller.
    TJointPlacements(const TExtMatrix& M, const TPlacements& P);

    // The mean indices of one placement, a state slot per row, as a
    // randomization whose rows stand in those states computes them.
    TNicheIndex Indices(const size_t* Slots) const;

    // Per index (Pianka, Czekanowski): the weight of the placements at or
    // below the observed value (ties by the rule of Tally.h), at or above it,
    // tying the smallest value and tying the largest; Total, the weight of
    // all. Threads share the orbits; every count is the same for any number.
    struct TCounts {
        uint64_t Le = 0, Ge = 0, AtMin = 0, AtMax = 0;
    };
    std::array<TCounts, 2> Count(const TNicheIndex& Observed, double Tolerance, unsigned Threads) const;
    uint64_t Total() const;

private:
    friend class TJointWalk;
    const TPlacements& P;
    size_t S, N, L;  // species, states, the last row (S - 1)
    TExt Count_;
    std::vector<size_t> Compose, Inverse;  // Compose[x * N + y]: slot of x o y
    std::vector<std::array<size_t, 2>> PairRows;
    std::vector<size_t> PairAt;  // PairAt[i * S + j]: the pair of rows i < j
    // Exact terms: [index][pair][a * N + b], first row in state a, second in b.
    std::array<std::vector<std::vector<TExt>>, 2> Terms;
    // Each pair's bracket's middle at each relative state, and for the pairs
    // with the last row, the same for each state of their first row along
    // the last row's states: Last[index][i][ri * N + r].
    std::array<std::vector<std::vector<double>>, 2> Mid, Last;
    // The greatest distance of a placement's exact mean from the orbit's
    // approximate one.
    std::array<double, 2> Reach{};
    // Every pair's term the same in each placement of an orbit: one placement
    // of an orbit gives the exact value of all.
    std::array<bool, 2> Uniform{};
    // The states of weight 2 (the others weigh 1); HeavyAfter[x * N + g]: 1
    // where x o g is one of them; HeavyBefore[h * N + r]: the state g with
    // r o g the h-th of them.
    std::vector<size_t> HeavyStates;
    std::vector<long long> HeavyAfter;
    std::vector<uint32_t> HeavyBefore;
    double InvCount = 0.0;
    bool EqualWeights = true;
};
