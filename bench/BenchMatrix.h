// Matrices for the benchmarks.
#pragma once

#include "base/UntFuncs.h"

#include <random>

// S rows of C activity values, each row in percent (summing to about 100), with
// a few empty intervals as in field data. The same matrix for the same size.
inline TExtMatrix BenchMatrix(size_t S, size_t C)
{
    std::mt19937_64 Gen(S * 1000 + C);
    std::uniform_real_distribution<double> Weight(0.0, 1.0);
    TExtMatrix M(S, TExtVector(C));
    for (TExtVector& Row : M) {
        long double Sum = 0;
        for (long double& Value : Row) {
            Value = Weight(Gen) < 0.2 ? 0.0L : static_cast<long double>(Weight(Gen));
            Sum += Value;
        }
        Row[0] += 0.01L;  // no empty row
        Sum += 0.01L;
        for (long double& Value : Row) Value = Value / Sum * 100;
    }
    return M;
}

