// The arithmetic of one species pair, written once for every engine: the
// direct kernels, the tables of pair terms, the exact tests and the checks of
// an input. Each gives its sums the same bits only because each forms them
// with these functions, with the same operands in the same order: products,
// squares and differences in 80-bit precision, every sum rounded to a double
// after each single addition.
#pragma once

#include "base/Ext.h"
#include "engine/Shuffle.h"

#include <cstddef>

// How many pairs (i, j), i < j, S species make.
inline size_t PairCount(size_t S) { return S < 2 ? 0 : S * (S - 1) / 2; }

// One column's step of a sum: x * y or |x - y| in 80 bits, added to the sum
// and the sum rounded to a double.
QUARVEL_EXT_HOT double AddProduct(double Sum, TExt X, TExt Y) { return ExtAddProduct(Sum, X, Y); }
QUARVEL_EXT_HOT double AddDistance(double Sum, TExt X, TExt Y) { return ExtAddAbsDiff(Sum, X, Y); }

// One column of a pair's two sums: Sxy, the sum of x * y, and D, the sum of |x - y|.
QUARVEL_EXT_HOT void AddColumn(double& Sxy, double& D, TExt X, TExt Y)
{
    Sxy = AddProduct(Sxy, X, Y);
    D = AddDistance(D, X, Y);
}

// A row's sum of squares over its C columns: Pianka's Sxx and Syy.
inline double SumSquares(const TExt* X, size_t C)
{
    double Sxx = 0.0;
    for (size_t k = 0; k < C; ++k) Sxx = AddProduct(Sxx, X[k], X[k]);
    return Sxx;
}

// One species pair's terms, in 80-bit precision, from its column sums (each a
// double): Pianka's from the sum of x * y and the two sums of squares,
// Czekanowski's from the sum of |x - y| of values in percent.
inline TExt PiankaTerm(double Sxy, double Sxx, double Syy)
{
    return TExt(Sxy) / ExtSqrt(TExt(Sxx) * TExt(Syy));
}
inline TExt CzekanowskiTerm(double D)
{
    return TExt(1.0) - (TExt(D) / TExt(100.0)) * TExt(0.5);
}

// A row state as an index below 2C, unmirrored shifts first: Mirrored * C + Shift.
inline size_t StateIndex(TRowState State, size_t C) { return (State.Mirrored ? C : 0) + State.Shift; }
