// The arithmetic of one species pair, written once for every engine: the
// direct kernels, the tables of pair terms, the exact tests and the checks of
// an input. Each gives its sums the same bits only because each forms them
// with these functions, with the same operands in the same order: products,
// squares and differences in 80-bit precision, every sum rounded to a double
// after each single addition.
#pragma once

#include "engine/Shuffle.h"

#include <cfenv>
#include <cmath>
#include <cstddef>

// The floating-point faults that fail a run; inexact and underflow do not.
inline constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// How many pairs (i, j), i < j, S species make.
inline size_t PairCount(size_t S) { return S < 2 ? 0 : S * (S - 1) / 2; }

// One column's step of a sum: x * y or |x - y| in 80 bits, added to the sum
// and the sum rounded to a double.
inline double AddProduct(double Sum, long double X, long double Y) { return Sum + X * Y; }
inline double AddDistance(double Sum, long double X, long double Y) { return Sum + std::fabs(X - Y); }

// One column of a pair's two sums: Sxy, the sum of x * y, and D, the sum of |x - y|.
inline void AddColumn(double& Sxy, double& D, long double X, long double Y)
{
    Sxy = AddProduct(Sxy, X, Y);
    D = AddDistance(D, X, Y);
}

// A row's sum of squares over its C columns: Pianka's Sxx and Syy.
inline double SumSquares(const long double* X, size_t C)
{
    double Sxx = 0.0;
    for (size_t k = 0; k < C; ++k) Sxx = AddProduct(Sxx, X[k], X[k]);
    return Sxx;
}

// One species pair's terms, in 80-bit precision, from its column sums (each a
// double): Pianka's from the sum of x * y and the two sums of squares,
// Czekanowski's from the sum of |x - y| of values in percent.
inline long double PiankaTerm(double Sxy, double Sxx, double Syy)
{
    return Sxy / std::sqrt(static_cast<long double>(Sxx) * Syy);
}
inline long double CzekanowskiTerm(double D)
{
    return 1.0L - (static_cast<long double>(D) / 100.0L) * 0.5L;
}

// A row state as an index below 2C, unmirrored shifts first: Mirrored * C + Shift.
inline size_t StateIndex(TRowState State, size_t C) { return (State.Mirrored ? C : 0) + State.Shift; }
