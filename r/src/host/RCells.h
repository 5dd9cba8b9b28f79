// The matrices' 80-bit cells as R keeps them (the "exact" attribute of a
// matrix read by the package): ten bytes a cell, the x87 format little-endian
// (the significand, then sign and exponent), the same on every machine and
// with either of the core's types, so that a matrix saved on one system gives
// the same results on another. No Rcpp here: configure's self-test takes it.
#pragma once

#include "base/Ext.h"

#include <bit>
#include <cstddef>
#include <cstring>

inline constexpr std::size_t CellBytes = 10;

inline void CellToBytes(TExt X, unsigned char* Out)
{
#ifdef QUARVEL_PORTABLE_EXT
    Ext80ToBytes(X, Out);
#else
    // The native type is x87's, whose first ten bytes in memory are this layout.
    static_assert(std::endian::native == std::endian::little && sizeof(long double) >= CellBytes);
    std::memcpy(Out, &X, CellBytes);
#endif
}

inline TExt CellFromBytes(const unsigned char* In)
{
#ifdef QUARVEL_PORTABLE_EXT
    return Ext80FromBytes(In);
#else
    long double X = 0;  // the padding beyond the ten bytes, if any, zero
    std::memcpy(&X, In, CellBytes);
    return X;
#endif
}

// The bytes a cell takes in Exact, a vector of Cells cells: CellBytes, or the
// 12 or 16 of a native x87 long double with its padding, as versions of the
// package before the fixed layout kept them (built on x86 only, so the first
// ten bytes are the layout above); 0 for any other length (no cells kept).
inline std::size_t CellStride(std::size_t Bytes, std::size_t Cells)
{
    if (Cells == 0 || Bytes % Cells != 0) return 0;
    const std::size_t Stride = Bytes / Cells;
    return Stride == CellBytes || Stride == 12 || Stride == 16 ? Stride : 0;
}
