// The tallies of a run: how many randomizations of each index came out below,
// equal to and above the observed value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// 32-bit, so that long runs do not wrap.
struct TPosResCount {
    uint32_t Less = 0;
    uint32_t Equal = 0;
    uint32_t Higher = 0;
};

struct TResCount {
    TPosResCount Pianka;
    TPosResCount Czechanowski;
};

// Adds one randomization's value to the counter it falls in: an exact
// comparison with the observed value, no tolerance.
inline void Tally(double Randomized, double Observed, TPosResCount& Count)
{
    if (Randomized < Observed)
        ++Count.Less;
    else if (Randomized == Observed)
        ++Count.Equal;
    else if (Randomized > Observed)
        ++Count.Higher;
}

// Every P-value beyond the summary's counts takes values that rounding cannot
// tell from the observed one as equal to it: X ties Observed when
// |X - Observed| <= Tolerance * max(|Observed|, TieScaleFloor). The floor keeps
// values that cancel to about 0 (Czekanowski's index of two rows that never
// meet) from being split by the arithmetic's own last bits. The default joins
// the near-ties of matrices written with 6 decimals and never values that
// differ by a unit in their 6th significant digit (docs/statistics.md).
inline constexpr double DefaultTieTolerance = 1e-6;
inline constexpr double TieScaleFloor = 1e-8;

// The largest distance from Observed that still counts as a tie.
inline double TieBound(double Observed, double Tolerance)
{
    return Tolerance * std::max(std::fabs(Observed), TieScaleFloor);
}

inline bool IsTie(double X, double Observed, double Bound)
{
    return X == Observed || std::fabs(X - Observed) <= Bound;
}

// Tally with the tie rule: Bound from TieBound; 0 is Tally's exact comparison.
inline void TallyTied(double Randomized, double Observed, double Bound, TPosResCount& Count)
{
    if (IsTie(Randomized, Observed, Bound))
        ++Count.Equal;
    else if (Randomized < Observed)
        ++Count.Less;
    else if (Randomized > Observed)
        ++Count.Higher;
}
