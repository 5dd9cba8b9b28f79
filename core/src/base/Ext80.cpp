#include "base/Ext80.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 128-bit unsigned integer in two halves: portable, and only the few
// operations the rounding needs.
struct TU128 {
    uint64_t Hi = 0, Lo = 0;
};

bool IsZero(TU128 X) { return (X.Hi | X.Lo) == 0; }
bool Less(TU128 A, TU128 B) { return A.Hi != B.Hi ? A.Hi < B.Hi : A.Lo < B.Lo; }
TU128 Add(TU128 A, TU128 B)
{
    TU128 R{A.Hi + B.Hi, A.Lo + B.Lo};
    R.Hi += R.Lo < A.Lo;
    return R;
}
TU128 Sub(TU128 A, TU128 B)
{
    TU128 R{A.Hi - B.Hi, A.Lo - B.Lo};
    R.Hi -= A.Lo < B.Lo;
    return R;
}
TU128 Shl(TU128 X, int N)  // 0 <= N < 128
{
    if (N == 0) return X;
    if (N >= 64) return {X.Lo << (N - 64), 0};
    return {X.Hi << N | X.Lo >> (64 - N), X.Lo << N};
}
TU128 Shr(TU128 X, int N)  // 0 <= N < 128
{
    if (N == 0) return X;
    if (N >= 64) return {0, X.Hi >> (N - 64)};
    return {X.Hi >> N, X.Lo >> N | X.Hi << (64 - N)};
}
// Shifted right, any bit shifted out kept in bit 0.
TU128 ShrJam(TU128 X, int N)
{
    if (N <= 0) return X;
    if (N >= 128) return {0, IsZero(X) ? 0u : 1u};
    const TU128 Out = Shr(X, N);
    const bool Lost = !IsZero(Sub(X, Shl(Out, N)));
    return {Out.Hi, Out.Lo | (Lost ? 1u : 0u)};
}
int Clz(TU128 X) { return X.Hi ? std::countl_zero(X.Hi) : 64 + std::countl_zero(X.Lo); }
TU128 Mul(uint64_t A, uint64_t B)
{
    TU128 R;
    R.Hi = Ext80Detail::MulHi(A, B, R.Lo);
    return R;
}

// (Hi:Lo) / D and its remainder, for Hi < D.
uint64_t DivRem(uint64_t Hi, uint64_t Lo, uint64_t D, uint64_t& Rem)
{
#ifdef __SIZEOF_INT128__
    const Ext80Detail::TUInt128 N = static_cast<Ext80Detail::TUInt128>(Hi) << 64 | Lo;
    Rem = static_cast<uint64_t>(N % D);
    return static_cast<uint64_t>(N / D);
#else
    uint64_t Q = 0;
    for (int i = 63; i >= 0; --i) {
        const bool Top = Hi >> 63;
        Hi = Hi << 1 | Lo >> 63;
        Lo <<= 1;
        if (Top || Hi >= D) {
            Hi -= D;
            Q |= uint64_t{1} << i;
        }
    }
    Rem = Hi;
    return Q;
#endif
}

constexpr int Bias = 16383;
constexpr uint64_t IntBit = 0x8000000000000000u;
constexpr uint64_t QuietBit = 0x4000000000000000u;

enum class EKind { Zero, Finite, Inf, NaN, Unsupported };

// An operand as x87 sees it. Finite: |X| = Sig * 2^(Exp - 63), Sig normalized
// (top bit set), Exp unbounded.
struct TUnpacked {
    EKind Kind;
    bool Negative;
    int Exp;
    uint64_t Sig;
};

TUnpacked Unpack(TExt80 X)
{
    const int E = X.Exponent();
    const uint64_t M = X.Significand();
    TUnpacked U{EKind::Finite, X.Negative(), 0, M};
    if (E == 0x7fff) {
        if (!(M & IntBit)) U.Kind = EKind::Unsupported;
        else U.Kind = (M << 1) == 0 ? EKind::Inf : EKind::NaN;
        return U;
    }
    if (E == 0) {
        if (M == 0) {
            U.Kind = EKind::Zero;
            return U;
        }
        // Denormals and pseudo-denormals both have the scale of exponent 1.
        const int Lz = std::countl_zero(M);
        U.Sig = M << Lz;
        U.Exp = 1 - Bias - Lz;
        return U;
    }
    if (!(M & IntBit)) U.Kind = EKind::Unsupported;
    U.Exp = E - Bias;
    return U;
}

bool IsSignalling(TExt80 X) { return Unpack(X).Kind == EKind::NaN && !(X.Significand() & QuietBit); }
TExt80 Quiet(TExt80 X) { return TExt80::FromBits(X.Negative(), 0x7fff, X.Significand() | QuietBit); }

TExt80 Invalid()
{
    Ext80RaiseFlags(Ext80Invalid);
    return TExt80::DefaultNaN();
}

// The result of an operation with a NaN or unsupported operand, as x87 gives
// it: an unsupported operand is invalid; of two NaNs the one with the larger
// significand as it is (the first on a tie), quieted; a signalling NaN raises
// Invalid.
TExt80 PropagateNaN(TExt80 A, TExt80 B, const TUnpacked& Ua, const TUnpacked& Ub)
{
    if (Ua.Kind == EKind::Unsupported || Ub.Kind == EKind::Unsupported) return Invalid();
    if (IsSignalling(A) || IsSignalling(B)) Ext80RaiseFlags(Ext80Invalid);
    if (Ua.Kind == EKind::NaN && Ub.Kind == EKind::NaN) {
        // As they are: a quiet NaN wins over a signalling one.
        const uint64_t Ma = A.Significand(), Mb = B.Significand();
        return Quiet(Mb > Ma ? B : A);
    }
    return Quiet(Ua.Kind == EKind::NaN ? A : B);
}

// The rounding of Sign * N * 2^(Exp - 127) (N's top bit set, Exp unbounded)
// to a binary format of P bits with normal exponents EMin..EMax: Sig * 2^(Out
// - P + 1) with Out >= EMin, Sig < 2^(P - 1) only when Out == EMin
// (subnormal or zero). Overflow and underflow as x87 detects them.
struct TRounded {
    uint64_t Sig;
    int Exp;
    bool Overflow;
    unsigned Flags;
};

TRounded Round(TU128 N, int Exp, int P, int EMin, int EMax)
{
    TRounded R{0, Exp, false, 0};
    int Shift = 128 - P;
    const bool Subnormal = Exp < EMin;
    if (Subnormal) {
        Shift += EMin - Exp;
        R.Exp = EMin;
    }
    // Kept: N rounded at bit S; true in Carry when it reached 2^(128 - S).
    const auto RoundAt = [&](int S, uint64_t& Kept, bool& Carry) {  // true when inexact
        Carry = false;
        if (S > 128) {
            Kept = 0;
            return true;
        }
        const TU128 K = S == 128 ? TU128{} : Shr(N, S);
        const TU128 Rem = S == 128 ? N : Sub(N, Shl(K, S));
        const TU128 Half = Shl(TU128{0, 1}, S - 1);
        Kept = K.Lo;
        if (Less(Half, Rem) || (!Less(Rem, Half) && (Kept & 1))) {
            ++Kept;
            Carry = S <= 64 ? Kept == 0 : Kept >> (128 - S) != 0;
        }
        return !IsZero(Rem);
    };
    bool Carry;
    const bool Inexact = RoundAt(Shift, R.Sig, Carry);
    if (!Subnormal && Carry) {  // a new top bit: 2^P
        R.Sig = uint64_t{1} << (P - 1);
        ++R.Exp;
    }
    if (R.Exp > EMax) {
        R.Overflow = true;
        R.Flags = Ext80Overflow;
        return R;
    }
    if (Subnormal && Inexact) {
        // Tiny after rounding: below the smallest normal even when rounded
        // to P bits with the exponent unbounded.
        bool Tiny = true;
        if (Exp == EMin - 1) {
            uint64_t Unbounded;
            bool Up;
            RoundAt(128 - P, Unbounded, Up);
            Tiny = !Up;
        }
        if (Tiny) R.Flags = Ext80Underflow;
    }
    return R;
}

TExt80 Pack(bool Negative, TU128 N, int Exp)
{
    if (IsZero(N)) return TExt80::FromBits(Negative, 0, 0);
    const int Lz = Clz(N);
    // A normal result, even after a carry: the rounding alone, no flag.
    if (const int E = Exp - Lz; E >= 1 - Bias && E < Bias) {
        const TU128 M = Shl(N, Lz);
        uint64_t Sig = M.Hi;
        int Out = E;
        if (M.Lo > IntBit || (M.Lo == IntBit && (Sig & 1))) {
            if (++Sig == 0) {
                Sig = IntBit;
                ++Out;
            }
        }
        return TExt80::FromBits(Negative, static_cast<uint16_t>(Out + Bias), Sig);
    }
    const TRounded R = Round(Shl(N, Lz), Exp - Lz, 64, 1 - Bias, Bias);
    Ext80RaiseFlags(R.Flags);
    if (R.Overflow) return TExt80::Infinity(Negative);
    const bool Normal = R.Sig >> 63;
    return TExt80::FromBits(Negative, static_cast<uint16_t>(Normal ? R.Exp + Bias : 0), R.Sig);
}

// A finite nonzero operand as a 128-bit N with Exp of N's bit 127.
TExt80 PackSig(bool Negative, uint64_t Sig, int Exp) { return Pack(Negative, {Sig, 0}, Exp); }

TExt80 AddMagnitudes(const TUnpacked& A, const TUnpacked& B, bool Negative)
{
    // |A| >= |B| by exponent; B aligned below with its lost bits kept sticky.
    const TUnpacked& X = A.Exp >= B.Exp ? A : B;
    const TUnpacked& Y = A.Exp >= B.Exp ? B : A;
    const TU128 Nx{X.Sig >> 1, X.Sig << 63};  // one bit of room for the carry
    const TU128 Ny = ShrJam(TU128{Y.Sig >> 1, Y.Sig << 63}, X.Exp - Y.Exp);
    return Pack(Negative, Add(Nx, Ny), X.Exp + 1);
}

TExt80 SubMagnitudes(const TUnpacked& A, const TUnpacked& B, bool Negative)
{
    // A - B with the sign of A (Negative); flipped when |B| > |A|.
    const bool Swap = A.Exp < B.Exp || (A.Exp == B.Exp && A.Sig < B.Sig);
    const TUnpacked& X = Swap ? B : A;
    const TUnpacked& Y = Swap ? A : B;
    if (X.Exp == Y.Exp && X.Sig == Y.Sig) return TExt80::FromBits(false, 0, 0);
    const TU128 Nx{X.Sig, 0};
    const TU128 Ny = ShrJam(TU128{Y.Sig, 0}, X.Exp - Y.Exp);
    return Pack(Negative != Swap, Sub(Nx, Ny), X.Exp);
}

TExt80 AddSigned(TExt80 A, TExt80 B, bool FlipB)
{
    TUnpacked Ua = Unpack(A), Ub = Unpack(B);
    if (Ua.Kind >= EKind::NaN || Ub.Kind >= EKind::NaN) return PropagateNaN(A, B, Ua, Ub);
    Ub.Negative = Ub.Negative != FlipB;
    if (Ua.Kind == EKind::Inf || Ub.Kind == EKind::Inf) {
        if (Ua.Kind == EKind::Inf && Ub.Kind == EKind::Inf && Ua.Negative != Ub.Negative) return Invalid();
        return TExt80::Infinity(Ua.Kind == EKind::Inf ? Ua.Negative : Ub.Negative);
    }
    if (Ua.Kind == EKind::Zero && Ub.Kind == EKind::Zero)
        return TExt80::FromBits(Ua.Negative && Ub.Negative, 0, 0);
    if (Ua.Kind == EKind::Zero) return PackSig(Ub.Negative, Ub.Sig, Ub.Exp);
    if (Ub.Kind == EKind::Zero) return PackSig(Ua.Negative, Ua.Sig, Ua.Exp);
    if (Ua.Negative == Ub.Negative) return AddMagnitudes(Ua, Ub, Ua.Negative);
    return SubMagnitudes(Ua, Ub, Ua.Negative);
}

// Magnitudes of big integers, 32-bit limbs, least significant first: the
// exact decimal conversion's slow path.
using TBig = std::vector<uint32_t>;

void Trim(TBig& X)
{
    while (!X.empty() && X.back() == 0) X.pop_back();
}
void MulSmall(TBig& X, uint32_t M, uint32_t Add = 0)
{
    uint64_t Carry = Add;
    for (uint32_t& Limb : X) {
        const uint64_t V = uint64_t{Limb} * M + Carry;
        Limb = static_cast<uint32_t>(V);
        Carry = V >> 32;
    }
    if (Carry) X.push_back(static_cast<uint32_t>(Carry));
}
void MulPow5(TBig& X, long long K)
{
    for (; K >= 13; K -= 13) MulSmall(X, 1220703125u);
    uint32_t P = 1;
    for (; K > 0; --K) P *= 5;
    MulSmall(X, P);
}
long long BitLength(const TBig& X)
{
    return X.empty() ? 0 : 32 * static_cast<long long>(X.size() - 1) + (32 - std::countl_zero(X.back()));
}
void ShiftLeft(TBig& X, long long N)
{
    if (X.empty() || N <= 0) return;
    const size_t Limbs = static_cast<size_t>(N / 32);
    const int Bits = static_cast<int>(N % 32);
    X.insert(X.begin(), Limbs, 0u);
    if (Bits) {
        uint32_t Carry = 0;
        for (size_t i = Limbs; i < X.size(); ++i) {
            const uint32_t V = X[i];
            X[i] = V << Bits | Carry;
            Carry = V >> (32 - Bits);
        }
        if (Carry) X.push_back(Carry);
    }
}
int Compare(const TBig& A, const TBig& B)
{
    if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
    for (size_t i = A.size(); i-- > 0;)
        if (A[i] != B[i]) return A[i] < B[i] ? -1 : 1;
    return 0;
}
void SubInPlace(TBig& A, const TBig& B)  // A >= B
{
    int64_t Borrow = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        int64_t V = int64_t{A[i]} - Borrow - (i < B.size() ? int64_t{B[i]} : 0);
        Borrow = V < 0;
        if (V < 0) V += int64_t{1} << 32;
        A[i] = static_cast<uint32_t>(V);
    }
    Trim(A);
}
// The top 128 bits of X (BitLength <= 128 + Drop) after dropping Drop bits,
// the dropped bits sticky in bit 0.
TU128 Top128(const TBig& X, long long Drop)
{
    TU128 N;
    bool Sticky = false;
    for (size_t i = X.size(); i-- > 0;) {
        const long long Pos = 32 * static_cast<long long>(i) - Drop;  // of limb i's bit 0 in N
        const uint64_t L = X[i];
        if (Pos >= 0) {
            N = Add(N, Shl(TU128{0, L}, static_cast<int>(Pos)));
        } else if (Pos > -32) {
            N = Add(N, TU128{0, L >> -Pos});
            Sticky = Sticky || (L & ((uint64_t{1} << -Pos) - 1));
        } else {
            Sticky = Sticky || L;
        }
    }
    if (Sticky) N.Lo |= 1;
    return N;
}

// X >= 0 truncated, 2^64 - 1 from 2^64 up, by conversions of doubles below
// 2^63 only: a compiler that assumes no traps may convert 2^63 or more to an
// unsigned integer by a sequence that raises the invalid flag (clang on x86-64).
uint64_t ToUInt64(double X)
{
    const double Half = std::min(X, 0x1.fffffffffffffp63) * 0.5;
    const auto Twice = static_cast<int64_t>(Half);
    // Below 2^53 the lowest bit is X's fraction of two; from there X is even.
    const uint64_t R = static_cast<uint64_t>(Twice) << 1 | (X - 2.0 * static_cast<double>(Twice) >= 1.0 ? 1u : 0u);
    return X >= 0x1p64 ? ~uint64_t{0} : R;
}

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Significant digits beyond this many cannot change the rounding: a midpoint
// of the format has fewer (at most about 11 500), so the rest only matter as
// being zero or not.
constexpr size_t MaxDigits = 12000;

}  // namespace

TExt80::TExt80(double Value)
{
    const uint64_t B = std::bit_cast<uint64_t>(Value);
    const bool Neg = B >> 63;
    const int E = static_cast<int>(B >> 52 & 0x7ff);
    const uint64_t F = B & 0x000fffffffffffffu;
    if (E == 0x7ff) {
        if (F == 0) {
            *this = Infinity(Neg);
            return;
        }
        if (!(F >> 51)) Ext80RaiseFlags(Ext80Invalid);
        *this = FromBits(Neg, 0x7fff, IntBit | QuietBit | F << 11);
        return;
    }
    if (E == 0) {
        if (F == 0) {
            *this = FromBits(Neg, 0, 0);
            return;
        }
        const int Lz = std::countl_zero(F);
        *this = FromBits(Neg, static_cast<uint16_t>(-1022 - (Lz - 11) + Bias), F << Lz);
        return;
    }
    *this = FromBits(Neg, static_cast<uint16_t>(E - 1023 + Bias), IntBit | F << 11);
}

TExt80::TExt80(float Value)
{
    const uint32_t B = std::bit_cast<uint32_t>(Value);
    const bool Neg = B >> 31;
    const int E = static_cast<int>(B >> 23 & 0xff);
    const uint64_t F = B & 0x7fffffu;
    if (E == 0xff) {
        if (F == 0) {
            *this = Infinity(Neg);
            return;
        }
        if (!(F >> 22)) Ext80RaiseFlags(Ext80Invalid);
        *this = FromBits(Neg, 0x7fff, IntBit | QuietBit | F << 40);
        return;
    }
    if (E == 0) {
        if (F == 0) {
            *this = FromBits(Neg, 0, 0);
            return;
        }
        const int Lz = std::countl_zero(F);
        *this = FromBits(Neg, static_cast<uint16_t>(-126 - (Lz - 40) + Bias), F << Lz);
        return;
    }
    *this = FromBits(Neg, static_cast<uint16_t>(E - 127 + Bias), IntBit | F << 40);
}

TExt80::TExt80(long long Value)
{
    const bool Neg = Value < 0;
    const uint64_t M = Neg ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    *this = TExt80(static_cast<unsigned long long>(M));
    if (Neg) *this = -*this;
}

TExt80::TExt80(unsigned long long Value)
{
    if (Value == 0) return;
    const int Lz = std::countl_zero(static_cast<uint64_t>(Value));
    *this = FromBits(false, static_cast<uint16_t>(63 - Lz + Bias), static_cast<uint64_t>(Value) << Lz);
}

TExt80::operator double() const
{
    // A normal double, even after a carry: the rounding alone, no flag.
    if (const int E = Exponent() - Bias; (Sig & IntBit) && E >= -1022 && E < 1023) {
        uint64_t Kept = Sig >> 11;
        const uint64_t Rest = Sig & 0x7ff;
        if (Rest > 0x400 || (Rest == 0x400 && (Kept & 1))) ++Kept;  // 2^53 carries into the exponent
        return std::bit_cast<double>((uint64_t{Negative()} << 63) + (static_cast<uint64_t>(E + 1022) << 52) + Kept);
    }
    const TUnpacked U = Unpack(*this);
    const uint64_t Sign = uint64_t{U.Negative} << 63;
    switch (U.Kind) {
    case EKind::Zero: return std::bit_cast<double>(Sign);
    case EKind::Inf: return std::bit_cast<double>(Sign | 0x7ff0000000000000u);
    case EKind::Unsupported: Ext80RaiseFlags(Ext80Invalid); return std::bit_cast<double>(0xfff8000000000000u);
    case EKind::NaN:
        if (!(Sig & QuietBit)) Ext80RaiseFlags(Ext80Invalid);
        return std::bit_cast<double>(Sign | 0x7ff8000000000000u | (Sig >> 11 & 0x000fffffffffffffu));
    case EKind::Finite: break;
    }
    const TRounded R = Round({U.Sig, 0}, U.Exp, 53, -1022, 1023);
    Ext80RaiseFlags(R.Flags);
    if (R.Overflow) return std::bit_cast<double>(Sign | 0x7ff0000000000000u);
    const uint64_t E = R.Sig >> 52 ? static_cast<uint64_t>(R.Exp + 1023) : 0;
    return std::bit_cast<double>(Sign | E << 52 | (R.Sig & 0x000fffffffffffffu));
}

TExt80::operator float() const
{
    if (const int E = Exponent() - Bias; (Sig & IntBit) && E >= -126 && E < 127) {
        uint64_t Kept = Sig >> 40;
        const uint64_t Rest = Sig & 0xffffffffffu;
        if (Rest > 0x8000000000u || (Rest == 0x8000000000u && (Kept & 1))) ++Kept;
        return std::bit_cast<float>(static_cast<uint32_t>((uint64_t{Negative()} << 31) + (static_cast<uint64_t>(E + 126) << 23) + Kept));
    }
    const TUnpacked U = Unpack(*this);
    const uint32_t Sign = uint32_t{U.Negative} << 31;
    switch (U.Kind) {
    case EKind::Zero: return std::bit_cast<float>(Sign);
    case EKind::Inf: return std::bit_cast<float>(Sign | 0x7f800000u);
    case EKind::Unsupported: Ext80RaiseFlags(Ext80Invalid); return std::bit_cast<float>(0xffc00000u);
    case EKind::NaN:
        if (!(Sig & QuietBit)) Ext80RaiseFlags(Ext80Invalid);
        return std::bit_cast<float>(Sign | 0x7fc00000u | static_cast<uint32_t>(Sig >> 40 & 0x7fffffu));
    case EKind::Finite: break;
    }
    const TRounded R = Round({U.Sig, 0}, U.Exp, 24, -126, 127);
    Ext80RaiseFlags(R.Flags);
    if (R.Overflow) return std::bit_cast<float>(Sign | 0x7f800000u);
    const uint32_t E = R.Sig >> 23 ? static_cast<uint32_t>(R.Exp + 127) : 0;
    return std::bit_cast<float>(Sign | E << 23 | static_cast<uint32_t>(R.Sig & 0x7fffffu));
}

TExt80::operator long long() const
{
    const TUnpacked U = Unpack(*this);
    if (U.Kind == EKind::Zero) return 0;
    if (U.Kind != EKind::Finite || U.Exp > 63) {
        Ext80RaiseFlags(Ext80Invalid);
        return LLONG_MIN;
    }
    if (U.Exp < 0) return 0;
    const uint64_t M = U.Sig >> (63 - U.Exp);
    if (U.Negative) {
        if (M > uint64_t{1} << 63) {
            Ext80RaiseFlags(Ext80Invalid);
            return LLONG_MIN;
        }
        return static_cast<long long>(0 - M);
    }
    if (M >> 63) {
        Ext80RaiseFlags(Ext80Invalid);
        return LLONG_MIN;
    }
    return static_cast<long long>(M);
}

TExt80 operator+(TExt80 A, TExt80 B) { return AddSigned(A, B, false); }
TExt80 operator-(TExt80 A, TExt80 B) { return AddSigned(A, B, true); }

TExt80 operator*(TExt80 A, TExt80 B)
{
    const TUnpacked Ua = Unpack(A), Ub = Unpack(B);
    if (Ua.Kind >= EKind::NaN || Ub.Kind >= EKind::NaN) return PropagateNaN(A, B, Ua, Ub);
    const bool Neg = Ua.Negative != Ub.Negative;
    if (Ua.Kind == EKind::Inf || Ub.Kind == EKind::Inf) {
        if (Ua.Kind == EKind::Zero || Ub.Kind == EKind::Zero) return Invalid();
        return TExt80::Infinity(Neg);
    }
    if (Ua.Kind == EKind::Zero || Ub.Kind == EKind::Zero) return TExt80::FromBits(Neg, 0, 0);
    return Pack(Neg, Mul(Ua.Sig, Ub.Sig), Ua.Exp + Ub.Exp + 1);
}

TExt80 operator/(TExt80 A, TExt80 B)
{
    const TUnpacked Ua = Unpack(A), Ub = Unpack(B);
    if (Ua.Kind >= EKind::NaN || Ub.Kind >= EKind::NaN) return PropagateNaN(A, B, Ua, Ub);
    const bool Neg = Ua.Negative != Ub.Negative;
    if (Ua.Kind == EKind::Inf) return Ub.Kind == EKind::Inf ? Invalid() : TExt80::Infinity(Neg);
    if (Ub.Kind == EKind::Inf) return TExt80::FromBits(Neg, 0, 0);
    if (Ub.Kind == EKind::Zero) {
        if (Ua.Kind == EKind::Zero) return Invalid();
        Ext80RaiseFlags(Ext80DivByZero);
        return TExt80::Infinity(Neg);
    }
    if (Ua.Kind == EKind::Zero) return TExt80::FromBits(Neg, 0, 0);
#ifdef __SIZEOF_INT128__
    {
        // Q = floor(Sa * 2^(63 or 64) / Sb) in [2^63, 2^64) from a double's
        // estimate (within 2^13), one correction in double (within a few),
        // then steps of one; the remainder against Sb / 2 rounds it (never a
        // tie: Sb is not a multiple of 2^65).
        __extension__ typedef __int128 TInt128;
        using Ext80Detail::TUInt128;
        const bool Top = Ua.Sig >= Ub.Sig;
        const TUInt128 Num = static_cast<TUInt128>(Ua.Sig) << (Top ? 63 : 64);
        // Num - Q * Sb, small beside 2^127: taken modulo 2^128 and read as
        // signed, as the terms themselves overflow a signed 128-bit integer.
        const auto Remainder = [&](TInt128 Q) { return static_cast<TInt128>(Num - static_cast<TUInt128>(Q) * Ub.Sig); };
        const double Estimate = static_cast<double>(Ua.Sig) / static_cast<double>(Ub.Sig) * (Top ? 0x1p63 : 0x1p64);
        TInt128 Q = ToUInt64(Estimate);
        TInt128 Rem = Remainder(Q);
        // |Rem| < 2^78: its top bits are enough for the correction (and
        // cheaper than a 128-bit integer's conversion).
        Q += static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(Rem >> 32)) * 0x1p32 / static_cast<double>(Ub.Sig));
        Rem = Remainder(Q);
        while (Rem < 0) {
            --Q;
            Rem += Ub.Sig;
        }
        while (Rem >= static_cast<TInt128>(Ub.Sig)) {
            ++Q;
            Rem -= Ub.Sig;
        }
        const auto R = static_cast<uint64_t>(Rem);
        // The fraction R / Sb as a half bit and a sticky bit below Q.
        const uint64_t Below = R == 0 ? 0 : (R >= Ub.Sig - R ? IntBit | 1 : 1);
        return Pack(Neg, {static_cast<uint64_t>(Q), Below}, Ua.Exp - Ub.Exp + (Top ? 0 : -1));
    }
#endif
    // Sa * 2^64 / Sb in [2^63, 2^65): 128 bits of quotient, the remainder sticky.
    uint64_t Rem;
    const uint64_t Top = Ua.Sig >= Ub.Sig;
    const uint64_t Q1 = DivRem(Top ? Ua.Sig - Ub.Sig : Ua.Sig, 0, Ub.Sig, Rem);
    const uint64_t Q0 = DivRem(Rem, 0, Ub.Sig, Rem);
    TU128 N = ShrJam({Q1, Q0}, static_cast<int>(Top));
    if (Top) N.Hi |= IntBit;
    if (Rem) N.Lo |= 1;
    return Pack(Neg, N, Ua.Exp - Ub.Exp + static_cast<int>(Top) - 1);
}

TExt80 Sqrt(TExt80 X)
{
    const TUnpacked U = Unpack(X);
    if (U.Kind >= EKind::NaN) return PropagateNaN(X, X, U, U);
    if (U.Kind == EKind::Zero) return TExt80::FromBits(U.Negative, 0, 0);
    if (U.Negative) return Invalid();
    if (U.Kind == EKind::Inf) return X;
    // X = M * 2^(2 * Half) with M = Sig * 2^63 or 2^64 in [2^126, 2^128); R =
    // floor(sqrt(M)) has 64 bits.
    const bool Odd = U.Exp & 1;
    const TU128 M = Shl(TU128{0, U.Sig}, Odd ? 64 : 63);
    const int Half = (U.Exp - 63 - (Odd ? 64 : 63)) / 2;  // sqrt(X) = sqrt(M) * 2^Half
    const double Approx = std::sqrt(static_cast<double>(M.Hi) * 0x1p64 + static_cast<double>(M.Lo));
    uint64_t R = ToUInt64(Approx);
    if (R < IntBit) R = IntBit;
    // Within a few thousand of the root: one correction in double, then steps of one.
    {
        const TU128 Sq = Mul(R, R);
        const bool Above = Less(M, Sq);
        const TU128 Diff = Above ? Sub(Sq, M) : Sub(M, Sq);
        const double Step = (static_cast<double>(Diff.Hi) * 0x1p64 + static_cast<double>(Diff.Lo)) / (2.0 * static_cast<double>(R));
        const uint64_t S = ToUInt64(Step);
        R = Above ? R - S : (R + S < R ? ~uint64_t{0} : R + S);
    }
    while (Less(M, Mul(R, R))) --R;
    while (R != ~uint64_t{0} && !Less(M, Mul(R + 1, R + 1))) ++R;
    const TU128 Rem = Sub(M, Mul(R, R));
    // Above R + 1/2 exactly when M - R^2 > R (never equal: (R + 1/2)^2 is not whole).
    TU128 N{R, 0};
    if (Less(TU128{0, R}, Rem)) N.Lo = IntBit | 1;
    else if (!IsZero(Rem)) N.Lo = 1;
    return Pack(false, N, Half + 63);
}

TExt80 Trunc(TExt80 X)
{
    const TUnpacked U = Unpack(X);
    if (U.Kind >= EKind::NaN) return PropagateNaN(X, X, U, U);
    if (U.Kind != EKind::Finite || U.Exp >= 63) return U.Kind == EKind::Finite ? PackSig(U.Negative, U.Sig, U.Exp) : X;
    if (U.Exp < 0) return TExt80::FromBits(U.Negative, 0, 0);
    const uint64_t Mask = ~uint64_t{0} << (63 - U.Exp);
    return TExt80::FromBits(U.Negative, static_cast<uint16_t>(U.Exp + Bias), U.Sig & Mask);
}

bool IsNaN(TExt80 X)
{
    const EKind K = Unpack(X).Kind;
    return K == EKind::NaN || K == EKind::Unsupported;
}

bool operator==(TExt80 A, TExt80 B)
{
    const TUnpacked Ua = Unpack(A), Ub = Unpack(B);
    if (Ua.Kind >= EKind::NaN || Ub.Kind >= EKind::NaN) {
        if (Ua.Kind == EKind::Unsupported || Ub.Kind == EKind::Unsupported || IsSignalling(A) || IsSignalling(B))
            Ext80RaiseFlags(Ext80Invalid);
        return false;
    }
    if (Ua.Kind == EKind::Zero || Ub.Kind == EKind::Zero) return Ua.Kind == Ub.Kind;
    return Ua.Kind == Ub.Kind && Ua.Negative == Ub.Negative && Ua.Exp == Ub.Exp && Ua.Sig == Ub.Sig;
}

namespace {

// -1, 0, 1 for ordered operands; 2 (Invalid raised) for unordered.
int OrderedCompare(TExt80 A, TExt80 B)
{
    const TUnpacked Ua = Unpack(A), Ub = Unpack(B);
    if (Ua.Kind >= EKind::NaN || Ub.Kind >= EKind::NaN) {
        Ext80RaiseFlags(Ext80Invalid);
        return 2;
    }
    const auto Key = [](const TUnpacked& U) {
        // Magnitude order: zero, finite by (Exp, Sig), infinity.
        struct {
            int Rank;
            int Exp;
            uint64_t Sig;
        } K{U.Kind == EKind::Zero ? 0 : U.Kind == EKind::Finite ? 1 : 2, U.Exp, U.Sig};
        return K;
    };
    const auto Ka = Key(Ua), Kb = Key(Ub);
    if (Ka.Rank == 0 && Kb.Rank == 0) return 0;
    const int Sa = Ka.Rank == 0 ? 0 : Ua.Negative ? -1 : 1;
    const int Sb = Kb.Rank == 0 ? 0 : Ub.Negative ? -1 : 1;
    if (Sa != Sb) return Sa < Sb ? -1 : 1;
    int Mag = 0;
    if (Ka.Rank != Kb.Rank) Mag = Ka.Rank < Kb.Rank ? -1 : 1;
    else if (Ka.Rank == 1 && Ka.Exp != Kb.Exp) Mag = Ka.Exp < Kb.Exp ? -1 : 1;
    else if (Ka.Rank == 1 && Ka.Sig != Kb.Sig) Mag = Ka.Sig < Kb.Sig ? -1 : 1;
    return Sa < 0 ? -Mag : Mag;
}

}  // namespace

bool operator<(TExt80 A, TExt80 B) { return OrderedCompare(A, B) == -1; }
bool operator<=(TExt80 A, TExt80 B)
{
    const int C = OrderedCompare(A, B);
    return C == -1 || C == 0;
}

// The term first: x87 code adds the double from memory to the term in a
// register, and of two NaNs with one significand the register's is the result.
double Ext80Detail::AddSlow(double Old, TExt80 Term) { return static_cast<double>(Term + TExt80(Old)); }

#ifdef QUARVEL_EXT80_LANES
Ext80Detail::TLanes Ext80Detail::AddInRangeLanesSlow(TLanes Old, TLanes Hi, TLanes Lo)
{
    return TLanes{Ext80AddToDouble(Old[0], TExt80(Hi[0]) + TExt80(Lo[0])),
                  Ext80AddToDouble(Old[1], TExt80(Hi[1]) + TExt80(Lo[1]))};
}
#endif

namespace {

// |Value| = Digits * 10^Exp10, Digits the significant digits (no leading
// zero, at most MaxDigits, a last digit 1 standing for more nonzero ones).
TExt80 DecimalToExt80(bool Negative, const char* Digits, size_t Count, long long Exp10)
{
    // Beyond these the value is infinite or zero whatever the digits.
    const long long Magnitude = static_cast<long long>(Count) + Exp10;  // 10^(Magnitude-1) <= |V| < 10^Magnitude
    if (Magnitude > 4934) {
        Ext80RaiseFlags(Ext80Overflow);
        return TExt80::Infinity(Negative);
    }
    if (Magnitude < -4952) {
        Ext80RaiseFlags(Ext80Underflow);
        return TExt80::FromBits(Negative, 0, 0);
    }
    // Up to 19 digits with a small power of ten: in 128 bits.
    if (Count <= 19 && Exp10 >= -27 && Exp10 <= 27) {
        uint64_t N = 0;
        for (size_t i = 0; i < Count; ++i) N = N * 10 + static_cast<uint64_t>(Digits[i] - '0');
        uint64_t P5 = 1;
        for (long long i = 0; i < (Exp10 < 0 ? -Exp10 : Exp10); ++i) P5 *= 5;
        if (Exp10 >= 0) return Pack(Negative, Mul(N, P5), 127 + static_cast<int>(Exp10));
        // N * 2^(64 + Lz) / 5^k, 128 bits of quotient and the remainder sticky.
        const int Lz = std::countl_zero(N);
        const uint64_t Nn = N << Lz;
        uint64_t Rem;
        // Nn >= 2^63 > 5^27, so H, the whole part of Nn / P5, is not zero;
        // Nn / P5 = H + M / 2^64 + L / 2^128 + (Rem / P5) / 2^128.
        const uint64_t H = Nn / P5, R0 = Nn % P5;
        const uint64_t M = DivRem(R0, 0, P5, Rem);
        const uint64_t L = DivRem(Rem, 0, P5, Rem);
        const int Hz = std::countl_zero(H);
        TU128 Q = Shl(TU128{H, M}, Hz);
        if (Hz) Q.Lo |= L >> (64 - Hz);
        if (Rem != 0 || (L << Hz) != 0) Q.Lo |= 1;
        const int Exp = 63 - Hz;
        // Value = Q * 2^(Exp - 127) * 2^(-Lz) * 2^(Exp10) (the 2s of 10^Exp10)
        return Pack(Negative, Q, Exp - Lz + static_cast<int>(Exp10));
    }
    TBig N;
    for (size_t i = 0; i < Count;) {
        uint32_t Chunk = 0, Scale = 1;
        for (int d = 0; d < 9 && i < Count; ++d, ++i) {
            Chunk = Chunk * 10 + static_cast<uint32_t>(Digits[i] - '0');
            Scale *= 10;
        }
        MulSmall(N, Scale, Chunk);
    }
    Trim(N);
    if (Exp10 >= 0) {
        MulPow5(N, Exp10);
        const long long L = BitLength(N);
        const long long Drop = L > 128 ? L - 128 : 0;
        return Pack(Negative, Top128(N, Drop), static_cast<int>(127 + Drop + Exp10));
    }
    // N / 5^K * 2^-K: the quotient to 130 bits and a sticky remainder.
    TBig D{1};
    MulPow5(D, -Exp10);
    Trim(D);
    const long long Scale = BitLength(D) - BitLength(N) + 130;
    if (Scale > 0) ShiftLeft(N, Scale);
    TBig Q;
    const long long QBits = BitLength(N) - BitLength(D) + 1;
    TBig Shifted;
    for (long long Bit = QBits; Bit-- > 0;) {
        Shifted = D;
        ShiftLeft(Shifted, Bit);
        if (Compare(N, Shifted) >= 0) {
            SubInPlace(N, Shifted);
            const size_t Limb = static_cast<size_t>(Bit / 32);
            if (Q.size() <= Limb) Q.resize(Limb + 1, 0);
            Q[Limb] |= 1u << (Bit % 32);
        }
    }
    Trim(Q);
    if (!N.empty()) {
        if (Q.empty()) Q.push_back(0);
        Q[0] |= 1;  // the remainder is far below the 128 bits kept
    }
    const long long L = BitLength(Q);
    const long long Drop = L > 128 ? L - 128 : 0;
    const long long Shift = Scale > 0 ? Scale : 0;
    return Pack(Negative, Top128(Q, Drop), static_cast<int>(127 + Drop - Shift + Exp10));
}

}  // namespace

bool ParseExt80(const char* First, const char* Last, TExt80& Value)
{
    const char* P = First;
    bool Negative = false;
    if (P != Last && (*P == '+' || *P == '-')) Negative = *P++ == '-';
    std::vector<char> Digits;
    long long Exp10 = 0;
    bool Any = false, Nonzero = false, More = false;
    const auto Take = [&](char Ch, bool Fraction) {
        Any = true;
        if (Ch != '0') Nonzero = true;
        if (!Nonzero) {
            if (Fraction) --Exp10;
            return;
        }
        if (Digits.size() < MaxDigits) {
            Digits.push_back(Ch);
            if (Fraction) --Exp10;
        } else {
            More = More || Ch != '0';
            if (!Fraction) ++Exp10;
        }
    };
    while (P != Last && IsDigit(*P)) Take(*P++, false);
    if (P != Last && *P == '.') {
        ++P;
        while (P != Last && IsDigit(*P)) Take(*P++, true);
    }
    if (!Any) return false;
    if (P != Last && (*P == 'E' || *P == 'e')) {
        ++P;
        bool ExpNegative = false;
        if (P != Last && (*P == '+' || *P == '-')) ExpNegative = *P++ == '-';
        if (P == Last || !IsDigit(*P)) return false;
        long long E = 0;
        while (P != Last && IsDigit(*P)) {
            if (E < 1000000000) E = E * 10 + (*P - '0');
            ++P;
        }
        Exp10 += ExpNegative ? -E : E;
    }
    if (P != Last) return false;
    if (Digits.empty()) {
        Value = TExt80::FromBits(Negative, 0, 0);
        return true;
    }
    if (More) {
        // One more digit, nonzero, for all the digits beyond: the same side
        // of every midpoint.
        Digits.push_back('1');
        --Exp10;
    }
    while (Digits.size() > 1 && Digits.back() == '0') {
        Digits.pop_back();
        ++Exp10;
    }
    Value = DecimalToExt80(Negative, Digits.data(), Digits.size(), Exp10);
    return true;
}
