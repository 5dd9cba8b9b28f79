// The tallies of a run: how many randomizations of each index came out below,
// equal to and above the observed value.
#pragma once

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
