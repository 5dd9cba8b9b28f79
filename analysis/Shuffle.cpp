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

void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst)
{
    const size_t S = Src.size();
    const size_t C = S == 0 ? 0 : Src[0].size();
    Dst.resize(S);
    for (size_t i = 0; i < S; ++i) {
        long double* Row = Src[i].data();
        if (RandomUniform() > 0.5L)
            for (size_t j = 0; j < C / 2; ++j) SwapCells(Row[j], Row[C - 1 - j]);
        // A shift of C is a full turn: the row comes out unrotated.
        size_t Shift = static_cast<size_t>(RandomInt(0, static_cast<double>(C)));
        if (Shift == C) Shift = 0;
        TExtVector& Out = Dst[i];
        Out.resize(C);
        // Left rotation: the output starts with the source's value number Shift.
        std::copy(Row + Shift, Row + C, Out.begin());
        std::copy(Row, Row + Shift, Out.begin() + static_cast<std::ptrdiff_t>(C - Shift));
    }
}
