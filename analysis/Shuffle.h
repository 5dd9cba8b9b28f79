// One randomization of the null model.
#pragma once

#include "UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The draws of one row: whether its source row is mirrored in place (and so
// stays mirrored for the next randomization), then its left rotation, from 0
// to C - 1. The null model's draws for a row are made here and nowhere else.
struct TRowDraw {
    bool Mirror = false;
    size_t Shift = 0;
};
TRowDraw DrawRow(size_t C);

// Where a randomized row stands against the observed row: mirrored or not (the
// result of every mirroring so far), then rotated left by Shift places.
struct TRowState {
    bool Mirrored = false;
    uint32_t Shift = 0;
};

// Writes into Dst one randomized copy of Src: each row, in order, is mirrored in
// place in Src when DrawRow says so, then rotated left into Dst.
void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst);

// Every observed row in both orientations, each written twice in a row, so
// that the randomized row of any state is C consecutive values.
class TOrientedRows {
public:
    explicit TOrientedRows(const TExtMatrix& Observed);

    size_t Species() const { return S; }
    size_t Columns() const { return C; }
    const long double* Row(size_t I, TRowState State) const
    {
        return Values.data() + (2 * I + State.Mirrored) * 2 * C + State.Shift;
    }
    // The matrix of one randomization, from its row states.
    void Build(const TRowState* States, TExtMatrix& Out) const;

private:
    size_t S = 0, C = 0;
    std::vector<long double> Values;
};
