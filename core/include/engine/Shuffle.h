// One randomization of the null model.
#pragma once

#include "base/UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a row's randomization is drawn. The draws, row by row in order:
// - Classic: a uniform draw, mirror when it exceeds 0.5; then RandomInt(0, C),
//   a shift of C counting as 0 (so 0 comes up twice as often as any other).
// - Uniform: the same mirror draw; then RandomInt(0, C - 1).
// - Rotate: RandomInt(0, C - 1) only; never mirrors.
enum class TNullModel { Classic, Uniform, Rotate };

// "classic", "uniform", "rotate".
std::string NullModelName(TNullModel Model);
// The model of that name; any other name is an error.
TNullModel NullModelByName(const std::string& Name);

// One row's randomization: mirror it (or not), then rotate it left by Shift.
struct TRowDraw {
    bool Mirror = false;
    size_t Shift = 0;  // 0 ... C - 1
};

// Takes one row's draws from the random source, for a row of C cells.
TRowDraw DrawRow(TRandomSource& Source, TNullModel Model, size_t C);
// The draws of Count rows in turn, as Count calls of DrawRow give them.
void DrawRows(TRandomSource& Source, TNullModel Model, size_t C, TRowDraw* Out, size_t Count);

// Writes into Dst one randomized copy of Src: each row, in order, takes its
// draws; a mirrored row is reversed in place in Src (so Src stays mirrored for
// the next call), then the row is rotated left by the shift into Dst.
void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst, TRandomSource& Source, TNullModel Model = TNullModel::Classic);

// Where a randomized row stands against the observed row: mirrored or not (the
// result of every mirroring so far), then rotated left by Shift places.
struct TRowState {
    bool Mirrored = false;
    uint32_t Shift = 0;
};

// Every observed row in both orientations, each written twice in a row, so
// that the randomized row of any state is C consecutive values.
class TOrientedRows {
public:
    explicit TOrientedRows(const TExtMatrix& Observed);

    size_t Species() const { return S; }
    size_t Columns() const { return C; }
    const TExt* Row(size_t I, TRowState State) const
    {
        return Values.data() + (2 * I + State.Mirrored) * 2 * C + State.Shift;
    }
    // The matrix of one randomization, from its row states.
    void Build(const TRowState* States, TExtMatrix& Out) const;

private:
    size_t S = 0, C = 0;
    std::vector<TExt> Values;
};
