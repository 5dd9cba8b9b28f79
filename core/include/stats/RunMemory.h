// The memory a run holds beyond its tables of pair terms, counted before the
// first randomization so that a run too large for the machine is refused at
// once, with the figures, rather than failing late.
#pragma once

#include "engine/Analysis.h"

#include <cstddef>
#include <cstdint>

struct TRunMemory {
    int32_t N = 0;
    // Bytes of randomized values a randomization, and the runs whose values
    // are held at once.
    uint64_t ValueBytes = sizeof(TNicheIndex);
    uint64_t ValuesHeld = 1;
    uint64_t Exact = 0;      // the exact tests of the groups at work (ExactTestsMemory)
    uint64_t Pairs = 0;      // the pair tests, kept until the report (PairTestsMemory)
    uint64_t PairCount = 0;  // of those tests
};

// A pair test's memory: its tallies during the run and its statistics after.
uint64_t PairTestsMemory(size_t Species);

// Raises an error naming each part and what the process can still get when
// the run needs more (AvailableMemory); with values alone, the error of
// CheckMemoryForValues. With pairs, the error is an EInputError whose fix,
// TInputFix::NoPairs, is to test no pair (FixValue: what the run
// needs then).
void CheckRunMemory(const TRunMemory& Need);
