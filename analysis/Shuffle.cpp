#include "Shuffle.h"

#include <algorithm>
#include <cstring>

namespace {

// Cells move as bytes: an x87 load and store of each 80-bit value would cost
// more than the rest of the randomization.
void SwapCells(long double& A, long double& B)
{
    unsigned char Temp[sizeof(long double)];
    std::memcpy(Temp, &A, sizeof Temp);
    std::memcpy(&A, &B, sizeof Temp);
    std::memcpy(&B, Temp, sizeof Temp);
}

}  // namespace

std::string NullModelName(TNullModel Model)
{
    switch (Model) {
    case TNullModel::Uniform: return "uniform";
    case TNullModel::Rotate: return "rotate";
    case TNullModel::Classic: break;
    }
    return "classic";
}

TNullModel NullModelByName(const std::string& Name)
{
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate})
        if (NullModelName(Model) == Name) return Model;
    throw EQuarvelError("Unknown null model \"" + Name + "\"; it must be classic, uniform or rotate");
}

TRowDraw DrawRow(TNullModel Model, size_t C)
{
    TRowDraw Draw;
    if (Model != TNullModel::Rotate) Draw.Mirror = RandomUniform() > 0.5L;
    const double Top = static_cast<double>(C) - (Model == TNullModel::Classic ? 0 : 1);
    Draw.Shift = static_cast<size_t>(RandomInt(0, Top));
    // A shift of C is a full turn: the row comes out unrotated.
    if (Draw.Shift == C) Draw.Shift = 0;
    return Draw;
}

void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst, TNullModel Model)
{
    const size_t S = Src.size();
    const size_t C = S == 0 ? 0 : Src[0].size();
    Dst.resize(S);
    for (size_t i = 0; i < S; ++i) {
        long double* Row = Src[i].data();
        const TRowDraw Draw = DrawRow(Model, C);
        if (Draw.Mirror)
            for (size_t j = 0; j < C / 2; ++j) SwapCells(Row[j], Row[C - 1 - j]);
        const size_t Shift = Draw.Shift;
        TExtVector& Out = Dst[i];
        Out.resize(C);
        // Left rotation: the output starts with the source's value number Shift.
        std::copy(Row + Shift, Row + C, Out.begin());
        std::copy(Row, Row + Shift, Out.begin() + static_cast<std::ptrdiff_t>(C - Shift));
    }
}
