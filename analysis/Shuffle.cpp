#include "Shuffle.h"

#include <algorithm>

void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst)
{
    const size_t S = Src.size();
    const size_t C = S == 0 ? 0 : Src[0].size();
    Dst.resize(S);
    for (size_t i = 0; i < S; ++i) {
        TExtVector& Row = Src[i];
        if (RandomUniform() > 0.5L) std::reverse(Row.begin(), Row.begin() + static_cast<std::ptrdiff_t>(C));
        const auto Shift = static_cast<size_t>(RandomInt(0, static_cast<double>(C)));
        TExtVector& Out = Dst[i];
        Out.resize(C);
        // A shift of C is a full turn: the row comes out unrotated.
        for (size_t j = 0; j < C; ++j) {
            size_t p = Shift + j;
            if (p > C - 1) p -= C;
            Out[j] = Row[p];
        }
    }
}
