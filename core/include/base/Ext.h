// The core's 80-bit extended type, TExt: the x87 long double where the
// machine has it, else TExt80, its exact software form (the same bits). The
// core forms its 80-bit values and fault checks through this header only, so
// the two give the same results.
#pragma once

#include "base/Ext80.h"

#include <cfenv>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

// A long double that is not the x87 format (aarch64's 128-bit, MSVC's 64-bit)
// cannot give x87's bits: such a target always takes the software type.
#if !defined(QUARVEL_PORTABLE_EXT) && LDBL_MANT_DIG != 64
#define QUARVEL_PORTABLE_EXT 1
#endif

// The floating-point faults that fail a run; inexact and underflow do not.
// Always <cfenv>'s bits: the portable type's flags are reported in them.
inline constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
inline constexpr int AllFaults = FE_ALL_EXCEPT;

#ifndef QUARVEL_PORTABLE_EXT

using TExt = long double;
inline constexpr bool PortableExt = false;
#define QUARVEL_EXT_HOT inline

inline TExt ExtSqrt(TExt X) { return std::sqrt(X); }
inline TExt ExtAbs(TExt X) { return std::fabs(X); }
inline TExt ExtTrunc(TExt X) { return std::trunc(X); }
inline bool ExtIsFinite(TExt X) { return std::isfinite(X); }
inline bool ExtIsNaN(TExt X) { return std::isnan(X); }
// The value as a long double, for code that has not moved to TExt.
inline long double ExtToLongDouble(TExt X) { return X; }
inline TExt ExtFromLongDouble(long double X) { return X; }

// The kernels' steps: the term formed in 80 bits, added, the sum rounded to a double.
inline double ExtAddProduct(double Sum, TExt X, TExt Y) { return Sum + X * Y; }
inline double ExtAddAbsDiff(double Sum, TExt X, TExt Y) { return Sum + std::fabs(X - Y); }
inline double ExtAddTerm(double Sum, TExt Term) { return Sum + Term; }
inline TExt ExtJoin(double Hi, float Lo) { return static_cast<long double>(Hi) + Lo; }
inline double ExtAddJoined(double Sum, double Hi, float Lo) { return Sum + ExtJoin(Hi, Lo); }

inline int TestFaults(int Mask) { return std::fetestexcept(Mask); }
inline void ClearFaults(int Mask) { std::feclearexcept(Mask); }

#else

using TExt = TExt80;
inline constexpr bool PortableExt = true;
// The kernels' steps two sums at a time (Ext80.h), where the compiler has vectors.
#ifdef QUARVEL_EXT80_LANES
#define QUARVEL_EXT_LANES 1
#endif
// The kernels' steps, inlined into their loops: see Ext80.h.
#define QUARVEL_EXT_HOT QUARVEL_EXT80_HOT

inline TExt ExtSqrt(TExt X) { return Sqrt(X); }
inline TExt ExtAbs(TExt X) { return Abs(X); }
inline TExt ExtTrunc(TExt X) { return Trunc(X); }
inline bool ExtIsFinite(TExt X) { return !IsNaN(X) && !IsInf(X); }
inline bool ExtIsNaN(TExt X) { return IsNaN(X); }
// The value as a long double, for code that has not moved to TExt: exact where
// long double has 64 significant bits or more (x87, binary128).
inline long double ExtToLongDouble(TExt X)
{
    if (IsNaN(X)) return X.Negative() ? -std::numeric_limits<long double>::quiet_NaN() : std::numeric_limits<long double>::quiet_NaN();
    if (IsInf(X)) return X.Negative() ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
    const long double Magnitude = std::ldexp(static_cast<long double>(X.Significand()), (X.Exponent() == 0 ? 1 : X.Exponent()) - 16383 - 63);
    return X.Negative() ? -Magnitude : Magnitude;
}
// A long double rounded to the format (to nearest even): exact for x87's,
// for the tests' constants written as long double literals. Normal range only.
inline TExt ExtFromLongDouble(long double X)
{
    if (X == 0) return std::signbit(X) ? -TExt80(0.0) : TExt80(0.0);
    if (std::isnan(X)) return TExt80::DefaultNaN();
    if (std::isinf(X)) return TExt80::Infinity(X < 0);
    int E = std::max(std::ilogb(X), -16382);  // below: the format's denormals
    long double Scaled = std::nearbyint(std::ldexp(std::fabs(X), 63 - E));
    if (Scaled >= 0x1p64L) {
        Scaled = std::ldexp(Scaled, -1);
        ++E;
    }
    const auto Sig = static_cast<uint64_t>(Scaled);
    return TExt80::FromBits(X < 0, static_cast<uint16_t>(Sig >> 63 ? E + 16383 : 0), Sig);
}

QUARVEL_EXT_HOT double ExtAddProduct(double Sum, TExt X, TExt Y) { return Ext80AddProductToDouble(Sum, X, Y); }
QUARVEL_EXT_HOT double ExtAddAbsDiff(double Sum, TExt X, TExt Y) { return Ext80AddAbsDiffToDouble(Sum, X, Y); }
QUARVEL_EXT_HOT double ExtAddTerm(double Sum, TExt Term) { return Ext80AddToDouble(Sum, Term); }
inline TExt ExtJoin(double Hi, float Lo) { return TExt80(Hi) + TExt80(Lo); }
QUARVEL_EXT_HOT double ExtAddJoined(double Sum, double Hi, float Lo) { return Ext80AddJoinedToDouble(Sum, Hi, Lo); }

namespace ExtDetail {
inline unsigned ToExt80Flags(int Mask)
{
    return (Mask & FE_INVALID ? Ext80Invalid : 0u) | (Mask & FE_DIVBYZERO ? Ext80DivByZero : 0u) |
           (Mask & FE_OVERFLOW ? Ext80Overflow : 0u) | (Mask & FE_UNDERFLOW ? Ext80Underflow : 0u);
}
inline int FromExt80Flags(unsigned Flags)
{
    return (Flags & Ext80Invalid ? FE_INVALID : 0) | (Flags & Ext80DivByZero ? FE_DIVBYZERO : 0) |
           (Flags & Ext80Overflow ? FE_OVERFLOW : 0) | (Flags & Ext80Underflow ? FE_UNDERFLOW : 0);
}
}  // namespace ExtDetail

// The faults of the portable type's operations and of the machine's own
// double arithmetic together.
inline int TestFaults(int Mask)
{
    return (std::fetestexcept(Mask) | ExtDetail::FromExt80Flags(Ext80TestFlags(ExtDetail::ToExt80Flags(Mask)))) & Mask;
}
inline void ClearFaults(int Mask)
{
    std::feclearexcept(Mask);
    Ext80ClearFlags(ExtDetail::ToExt80Flags(Mask));
}

#endif

// The x87 unit rounds every result to the precision its control word names,
// and a host may have set another than the format's 64 bits (a Windows thread
// starts with 53, and some runtimes and DLLs set it), which would round the
// 80-bit terms to doubles. Every thread of the core's 80-bit work holds one of
// these while it computes: 64-bit precision, rounding to nearest, faults masked
// (flagged, not trapped); the host's word is back when it ends.
class TExtMode {
public:
#if !defined(QUARVEL_PORTABLE_EXT) && (defined(__x86_64__) || defined(__i386__))
    TExtMode() noexcept
    {
        __asm__ volatile("fnstcw %0" : "=m"(Saved));
        if (Saved != Wanted) Load(Wanted);
    }
    ~TExtMode()
    {
        if (Saved == Wanted) return;
        // The host's word may unmask a fault the core has flagged, and
        // reported: cleared, so that the host's next x87 instruction does not trap.
        if ((Saved & 0x3F) != 0x3F) __asm__ volatile("fnclex");
        Load(Saved);
    }
    static unsigned short ControlWord() noexcept
    {
        unsigned short Word;
        __asm__ volatile("fnstcw %0" : "=m"(Word));
        return Word;
    }
    static void SetControlWord(unsigned short Word) noexcept { Load(Word); }
    static constexpr unsigned short Wanted = 0x037F;

private:
    static void Load(unsigned short Word) noexcept { __asm__ volatile("fldcw %0" : : "m"(Word)); }
    unsigned short Saved;
#else
    TExtMode() noexcept {}  // the software type has no mode
#endif
    TExtMode(const TExtMode&) = delete;
    TExtMode& operator=(const TExtMode&) = delete;
};
