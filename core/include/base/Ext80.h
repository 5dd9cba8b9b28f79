// The x87 80-bit extended format in software, for machines without the x87
// unit: the same results, bit for bit, as x87 arithmetic at 64-bit precision
// in round-to-nearest-even, and sticky fault flags in place of <cfenv>.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

// The sticky flags of the calling thread's TExt80 arithmetic. An operation
// sets the flags x87 would set for it (with every exception masked) and never
// clears one. Inexact is not kept: the fast paths below would pay for it.
enum : unsigned {
    Ext80Invalid = 1u,
    Ext80DivByZero = 2u,
    Ext80Overflow = 4u,
    Ext80Underflow = 8u,  // a tiny result (after rounding, as x87 detects it) that is inexact
    Ext80AllFlags = 15u,
};

inline unsigned& Ext80Status()
{
    thread_local unsigned Flags = 0;
    return Flags;
}
inline unsigned Ext80TestFlags(unsigned Mask) { return Ext80Status() & Mask; }
inline void Ext80ClearFlags(unsigned Mask) { Ext80Status() &= ~Mask; }
inline void Ext80RaiseFlags(unsigned Mask) { Ext80Status() |= Mask; }

// One value in the x87 extended format: sign, 15-bit biased exponent, 64-bit
// significand with its integer bit explicit. Every encoding is kept as it is;
// the operations treat them as x87 does: denormals and pseudo-denormals as
// values, unnormals, pseudo-infinities and pseudo-NaNs as invalid operands
// (the default NaN), signalling NaNs raise Invalid and come out quiet.
class TExt80 {
public:
    constexpr TExt80() = default;  // +0
    static constexpr TExt80 FromBits(bool Negative, uint16_t Exponent, uint64_t Significand)
    {
        TExt80 X;
        X.Sig = Significand;
        X.SignExp = static_cast<uint16_t>((Negative ? 0x8000u : 0u) | (Exponent & 0x7fffu));
        return X;
    }
    // The x87 "real indefinite": the NaN an invalid operation gives.
    static constexpr TExt80 DefaultNaN() { return FromBits(true, 0x7fff, 0xc000000000000000u); }
    static constexpr TExt80 Infinity(bool Negative = false) { return FromBits(Negative, 0x7fff, 0x8000000000000000u); }

    // Exact conversions (as an x87 load: a signalling NaN raises Invalid and
    // comes out quiet).
    TExt80(double Value);
    explicit TExt80(float Value);
    TExt80(int Value) : TExt80(static_cast<long long>(Value)) {}
    TExt80(long Value) : TExt80(static_cast<long long>(Value)) {}
    TExt80(long long Value);
    TExt80(unsigned Value) : TExt80(static_cast<unsigned long long>(Value)) {}
    TExt80(unsigned long Value) : TExt80(static_cast<unsigned long long>(Value)) {}
    TExt80(unsigned long long Value);

    // Rounded to nearest even with the target's subnormals, overflow to
    // infinity; a NaN keeps its sign and the top of its significand.
    explicit operator double() const;
    explicit operator float() const;
    // Truncated toward zero; out of range or NaN: Invalid and INT64_MIN.
    explicit operator long long() const;

    bool Negative() const { return SignExp >> 15; }
    uint16_t Exponent() const { return SignExp & 0x7fffu; }  // biased by 16383
    uint64_t Significand() const { return Sig; }
    uint16_t SignExponent() const { return SignExp; }

    friend TExt80 operator+(TExt80 A, TExt80 B);
    friend TExt80 operator-(TExt80 A, TExt80 B);
    friend TExt80 operator*(TExt80 A, TExt80 B);
    friend TExt80 operator/(TExt80 A, TExt80 B);
    friend TExt80 operator-(TExt80 A) { return FromBits(!A.Negative(), A.Exponent(), A.Sig); }
    TExt80& operator+=(TExt80 B) { return *this = *this + B; }
    TExt80& operator-=(TExt80 B) { return *this = *this - B; }
    TExt80& operator*=(TExt80 B) { return *this = *this * B; }
    TExt80& operator/=(TExt80 B) { return *this = *this / B; }

    // == and != are quiet (Invalid only for a signalling NaN); <, <=, >, >=
    // raise Invalid for any NaN, as x87 code from C++ does.
    friend bool operator==(TExt80 A, TExt80 B);
    friend bool operator!=(TExt80 A, TExt80 B) { return !(A == B); }
    friend bool operator<(TExt80 A, TExt80 B);
    friend bool operator<=(TExt80 A, TExt80 B);
    friend bool operator>(TExt80 A, TExt80 B) { return B < A; }
    friend bool operator>=(TExt80 A, TExt80 B) { return B <= A; }

private:
    uint64_t Sig = 0;
    uint16_t SignExp = 0;
};

// The value in 10 bytes, little-endian: the significand, then sign and
// exponent (the x87 memory layout), the same on every machine.
inline void Ext80ToBytes(TExt80 X, unsigned char* Out)
{
    for (int i = 0; i < 8; ++i) Out[i] = static_cast<unsigned char>(X.Significand() >> (8 * i));
    Out[8] = static_cast<unsigned char>(X.SignExponent());
    Out[9] = static_cast<unsigned char>(X.SignExponent() >> 8);
}
inline TExt80 Ext80FromBytes(const unsigned char* In)
{
    uint64_t Sig = 0;
    for (int i = 0; i < 8; ++i) Sig |= uint64_t{In[i]} << (8 * i);
    const auto SignExp = static_cast<uint16_t>(In[8] | In[9] << 8);
    return TExt80::FromBits(SignExp >> 15, SignExp & 0x7fff, Sig);
}

TExt80 Sqrt(TExt80 X);
TExt80 Trunc(TExt80 X);  // toward zero, in the format (as std::trunc of a long double)
inline TExt80 Abs(TExt80 X) { return TExt80::FromBits(false, X.Exponent(), X.Significand()); }
inline bool SignBit(TExt80 X) { return X.Negative(); }
// NaN: a NaN, a pseudo-NaN or an unsupported encoding (unnormal, pseudo-infinity).
bool IsNaN(TExt80 X);
inline bool IsInf(TExt80 X) { return X.Exponent() == 0x7fff && X.Significand() == 0x8000000000000000u; }

// A decimal token: [+-] digits [. digits] [(E|e) [+-] digits], at least one
// digit in the mantissa, nothing else (the grammar of the program's values).
// False for anything else. Otherwise Value is the token correctly rounded to
// the format (as glibc's strtold in the C locale gives it): ±infinity on
// overflow (Overflow raised), subnormals and zeros below the range (Underflow
// raised when inexact).
bool ParseExt80(const char* First, const char* Last, TExt80& Value);

// The steps of the overlap kernels, each exactly static_cast<double>(Old +
// Term) with Term formed in the format first, as x87 code does it: the sum
// rounded to 64 bits, then to 53. Fast paths in double arithmetic for the
// ordinary cases; the rest through the operations above.
//
//   Ext80AddToDouble(Old, T)             double(Old + T)
//   Ext80AddProductToDouble(Old, X, Y)   double(Old + X * Y)
//   Ext80AddAbsDiffToDouble(Old, X, Y)   double(Old + |X - Y|)
//   Ext80AddJoinedToDouble(Old, Hi, Lo)  double(Old + (TExt80(Hi) + TExt80(Lo)))
namespace Ext80Detail {

// The fast paths inlined into the callers' loops whatever their size, so that
// the independent sums of a loop overlap; the slow path stays out of line.
#if defined(__GNUC__) || defined(__clang__)
#define QUARVEL_EXT80_HOT inline __attribute__((always_inline))
#define QUARVEL_EXT80_COLD __attribute__((cold, noinline))
#else
#define QUARVEL_EXT80_HOT inline
#define QUARVEL_EXT80_COLD
#endif

inline uint64_t Bits(double X) { return std::bit_cast<uint64_t>(X); }
inline int BiasedExp(double X) { return static_cast<int>(Bits(X) >> 52 & 0x7ff); }
inline double Pow2(int E) { return std::bit_cast<double>(static_cast<uint64_t>(E + 1023) << 52); }  // normal E only

// Whether A + B, the sum S + T = E + Lo + S, is exactly a midpoint between
// two doubles (as two doubles of neighbouring binades often give): then it is
// exact in 64 bits too, and A, its rounding to even, is the x87 result.
QUARVEL_EXT80_HOT bool ExactTie(double E, double Lo, double T, double A, double B)
{
    const double V = T - E;
    if ((E - (T - V)) + (Lo - V) != 0) return false;
    const int Ea = BiasedExp(A);
    const bool Below = (Bits(A) & 0x000fffffffffffffu) == 0 && (B < 0) != (A < 0);
    return std::fabs(B) == Pow2(Ea - 1023 - (Below ? 54 : 53));
}

// Old + (Hi + Lo) rounded to 64 bits and then to 53, when Hi + Lo is the exact
// term; false where the fast path cannot be sure (a zero result, a sum near a
// 53-bit midpoint, cancellation, the ends of the range).
QUARVEL_EXT80_HOT bool TryAddPair(double Old, double Hi, double Lo, double& Out)
{
    // Old + Hi + Lo = S + E + Lo = A + B + F exactly, where F, the error of
    // E + Lo, is below 2^-39 of the 64-bit ulp of A, so it cannot move the
    // 64-bit rounding across a 53-bit midpoint when B keeps clear of it.
    // Two-sum of Old and Hi in three operations from the larger of the two.
    const bool OldLarger = std::fabs(Old) >= std::fabs(Hi);
    const double Big = OldLarger ? Old : Hi, Small = OldLarger ? Hi : Old;
    const double S = Big + Small;
    const double E = Small - (S - Big);
    const double T = E + Lo;
    const double A = S + T;
    const double B = T - (A - S);  // exact when |T| <= |S|
    // 2^-960 <= |A| < 2^1022 (biased exponent 63 to 2044): no subnormal or
    // overflow on the way; zeros, infinities and NaNs go the slow way.
    if (!(std::fabs(T) <= std::fabs(S)) || (Bits(A) >> 52 & 0x7ff) - 63u > 2044u - 63u) return false;
    // A + (1 + 2^-10) B still rounds to A: B is at least one 64-bit ulp
    // away from the midpoint above and below A, and from the nearer one below
    // a power of two (two of the finer ulps there).
    if (A + B * 0x1.004p0 != A && !ExactTie(E, Lo, T, A, B)) return false;
    Out = A;
    return true;
}

// Old + 0: Old itself, for finite nonzero Old (no flag can arise).
inline bool OldPlusZero(double Old) { return (Bits(Old) & 0x7fffffffffffffffu) - 1 < 0x7fefffffffffffffu; }
inline bool IsZero(TExt80 X) { return (X.SignExponent() & 0x7fff) == 0 && X.Significand() == 0; }
inline bool IsNormal(TExt80 X)
{
    return (X.Significand() >> 63) && X.Exponent() != 0 && X.Exponent() != 0x7fff;
}

// A finite, normal TExt80 within double's normal range as Hi + Lo, both
// doubles, exactly: the top 53 bits and the low 11.
QUARVEL_EXT80_HOT bool SplitExact(uint64_t Sig, uint16_t SignExp, double& Hi, double& Lo)
{
    const int E = (SignExp & 0x7fff) - 16383;
    if (E < -950 || E > 1000 || !(Sig >> 63)) return false;
    const uint64_t Sign = static_cast<uint64_t>(SignExp >> 15) << 63;
    Hi = std::bit_cast<double>(Sign | static_cast<uint64_t>(E + 1023) << 52 | (Sig >> 11 & 0x000fffffffffffffu));
    Lo = static_cast<double>(static_cast<int>(Sig & 0x7ff)) * Pow2(E - 63);
    if (Sign) Lo = -Lo;
    return true;
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 TUInt128;
#endif

QUARVEL_EXT80_HOT uint64_t MulHi(uint64_t A, uint64_t B, uint64_t& Lo)
{
#ifdef __SIZEOF_INT128__
    const TUInt128 P = static_cast<TUInt128>(A) * B;
    Lo = static_cast<uint64_t>(P);
    return static_cast<uint64_t>(P >> 64);
#else
    const uint64_t A0 = A & 0xffffffffu, A1 = A >> 32, B0 = B & 0xffffffffu, B1 = B >> 32;
    const uint64_t P00 = A0 * B0, P01 = A0 * B1, P10 = A1 * B0, P11 = A1 * B1;
    const uint64_t Mid = (P00 >> 32) + (P01 & 0xffffffffu) + (P10 & 0xffffffffu);
    Lo = (Mid << 32) | (P00 & 0xffffffffu);
    return P11 + (P01 >> 32) + (P10 >> 32) + (Mid >> 32);
#endif
}

// The rounding of Hi:Lo to nearest even at Hi's last bit: 1 to add, or 0.
// Up from above half, or from half itself when Hi is odd.
QUARVEL_EXT80_HOT uint64_t RoundUp(uint64_t Hi, uint64_t Lo)
{
    return static_cast<uint64_t>(Lo > 0x8000000000000000u - (Hi & 1));
}

// The product of two significands rounded to 64 bits, without a branch: its
// top bit set, or 0 for a zero factor. Gain, what the exponent of the
// factors' leading bits' product gains: 1 for a product from 2^127, 1 for a
// rounding that carries to a new power of two.
QUARVEL_EXT80_HOT uint64_t ProductSig(uint64_t A, uint64_t B, int& Gain)
{
    uint64_t Lo;
    uint64_t Hi = MulHi(A, B, Lo);
    const uint64_t Top = Hi >> 63, Shift = Top ^ 1;
    Hi = Hi << Shift | (Lo >> 63 & Shift);
    Lo <<= Shift;
    const uint64_t Up = RoundUp(Hi, Lo);
    Hi += Up;
    const uint64_t Carry = Up & static_cast<uint64_t>(Hi == 0);
    Gain = static_cast<int>(Top + Carry);
    return Hi | Carry << 63;
}

// Big - Small for significands of exponents D = 0 to 62 apart (Small's the
// lower, Big's top bit set, Big >= Small when D == 0), rounded to 64 bits
// without a branch: its top bit set, or 0 for equal ones. Fall, how far the
// difference's leading bit is below Big's.
QUARVEL_EXT80_HOT uint64_t DiffSig(uint64_t Big, uint64_t Small, int D, int& Fall)
{
    // Big:0 - (Small:0 >> D) in 128 bits, exact.
    const uint64_t SLo = Small << (63 - D) << 1, SHi = Small >> D;
    uint64_t Lo = 0 - SLo;
    uint64_t Hi = Big - SHi - static_cast<uint64_t>(SLo != 0);
    const int Lz = std::countl_zero(Hi | 1);
    Hi = Hi << Lz | Lo >> 1 >> (63 - Lz);
    Lo <<= Lz;
    const uint64_t Up = RoundUp(Hi, Lo);
    Hi += Up;
    const uint64_t Carry = Up & static_cast<uint64_t>(Hi == 0);
    Hi |= Carry << 63;
    // Hi was 0 with Lo not for D == 1, Small odd and Big = Small / 2 + 1 alone:
    // the difference Lo = 2^63, 64 places down, now 2^62; one more shift.
    const uint64_t Short = (Hi >> 63) ^ 1;  // or Hi == 0, which stays 0
    Fall = Lz - static_cast<int>(Carry) + static_cast<int>(Short);
    return Hi << Short;
}

// Whether A's magnitude (biased exponent Ea, significand Ma; no sign bit) is
// above B's: one comparison of 128-bit keys where the machine has them.
QUARVEL_EXT80_HOT bool Above(uint64_t Ma, int Ea, uint64_t Mb, int Eb)
{
#ifdef __SIZEOF_INT128__
    return (static_cast<TUInt128>(static_cast<unsigned>(Ea)) << 64 | Ma) >
           (static_cast<TUInt128>(static_cast<unsigned>(Eb)) << 64 | Mb);
#else
    return (Ea > Eb) | ((Ea == Eb) & (Ma > Mb));
#endif
}

// The larger and the smaller of two cells by magnitude, as selects: their
// significands, the larger's exponent and D, how far the smaller's is below.
QUARVEL_EXT80_HOT void OrderCells(uint64_t Mx, int Ex, uint64_t My, int Ey, uint64_t& Mb, int& Eb, uint64_t& Ms, int& D)
{
    // Exchanged by masks: which one is the larger is the data's, at random.
    const bool YFirst = Above(My, Ey, Mx, Ex);
    const uint64_t SwapM = (Mx ^ My) & (0 - static_cast<uint64_t>(YFirst));
    Mb = Mx ^ SwapM;
    Ms = My ^ SwapM;
    Eb = Ex ^ ((Ex ^ Ey) & -static_cast<int>(YFirst));
    D = Ex > Ey ? Ex - Ey : Ey - Ex;
}

// X * Y rounded to 64 bits, for two normal operands whose product is normal
// and far from double's limits; false otherwise.
QUARVEL_EXT80_HOT bool TryProduct(TExt80 X, TExt80 Y, uint64_t& Sig, uint16_t& SignExp)
{
    if (!IsNormal(X) || !IsNormal(Y)) return false;
    int Gain;
    const uint64_t P = ProductSig(X.Significand(), Y.Significand(), Gain);
    const int E = X.Exponent() + Y.Exponent() - 16383 + Gain;
    if (E < 16383 - 950 || E > 16383 + 1000) return false;
    Sig = P;
    SignExp = static_cast<uint16_t>(((X.Negative() != Y.Negative()) ? 0x8000 : 0) | E);
    return true;
}

// |X - Y| rounded to 64 bits, for zeros and normal operands of one sign whose
// exponents differ by less than 63; Sig == 0 for a zero. False otherwise.
QUARVEL_EXT80_HOT bool TryAbsDiff(TExt80 X, TExt80 Y, uint64_t& Sig, uint16_t& SignExp)
{
    const bool Zx = IsZero(X), Zy = IsZero(Y);
    if (!(Zx || IsNormal(X)) || !(Zy || IsNormal(Y)) || (X.Negative() != Y.Negative() && !Zx && !Zy)) return false;
    uint64_t Mb, Ms;
    int Eb, D;
    OrderCells(X.Significand(), X.Exponent(), Y.Significand(), Y.Exponent(), Mb, Eb, Ms, D);
    D &= -static_cast<int>(Ms >> 63);  // a zero: Big itself
    if (D > 62) return false;
    int Fall;
    const uint64_t Diff = DiffSig(Mb, Ms, D, Fall);
    const int E = Eb - Fall;
    if (Diff != 0 && E < 1) return false;
    Sig = Diff;
    SignExp = static_cast<uint16_t>(E);
    return true;
}

QUARVEL_EXT80_COLD double AddSlow(double Old, TExt80 Term);

}  // namespace Ext80Detail

// X as Hi + Lo exactly, Hi = double(X) and Lo = float(X - Hi), for a normal X
// with 2^-62 <= |X| < 2^181: the rest of the rounding to 53 bits, at most 11
// bits, is a normal float there, no flag raised. False otherwise (nothing
// written).
inline bool Ext80SplitDoubleFloat(TExt80 X, double& Hi, float& Lo)
{
    const int E = X.Exponent() - 16383;
    const uint64_t Sig = X.Significand();
    if (!(Sig >> 63) || E < -62 || E > 180) return false;
    const uint64_t Rest = Sig & 0x7ff;
    const bool Up = Rest > 0x400 || (Rest == 0x400 && (Sig >> 11 & 1));
    const uint64_t Sign = static_cast<uint64_t>(X.Negative()) << 63;
    // Kept + 2^52 carries into the exponent when rounding up reaches 2^53.
    Hi = std::bit_cast<double>(Sign + (static_cast<uint64_t>(E + 1022) << 52) + (Sig >> 11) + (Up ? 1 : 0));
    const int Residual = static_cast<int>(Rest) - (Up ? 0x800 : 0);  // X - Hi in units of 2^(E - 63)
    const float Scale = std::bit_cast<float>(static_cast<uint32_t>(E - 63 + 127) << 23);
    Lo = Residual == 0 ? 0.0f : static_cast<float>(X.Negative() ? -Residual : Residual) * Scale;
    return true;
}

QUARVEL_EXT80_HOT double Ext80AddToDouble(double Old, TExt80 Term)
{
    if (Ext80Detail::IsZero(Term) && Ext80Detail::OldPlusZero(Old)) return Old;
    double Hi, Lo, Out;
    if (Ext80Detail::SplitExact(Term.Significand(), Term.SignExponent(), Hi, Lo) &&
        Ext80Detail::TryAddPair(Old, Hi, Lo, Out))
        return Out;
    return Ext80Detail::AddSlow(Old, Term);
}

QUARVEL_EXT80_HOT double Ext80AddProductToDouble(double Old, TExt80 X, TExt80 Y)
{
    using namespace Ext80Detail;
    // A zero cell: the product is a zero, which leaves a nonzero Old as it is.
    if ((IsZero(X) || IsZero(Y)) && (IsZero(X) || IsNormal(X)) && (IsZero(Y) || IsNormal(Y)) && OldPlusZero(Old))
        return Old;
    uint64_t Sig;
    uint16_t SignExp;
    double Hi, Lo, Out;
    if (Ext80Detail::TryProduct(X, Y, Sig, SignExp) &&
        Ext80Detail::SplitExact(Sig, SignExp, Hi, Lo) && Ext80Detail::TryAddPair(Old, Hi, Lo, Out))
        return Out;
    return Ext80Detail::AddSlow(Old, X * Y);
}

QUARVEL_EXT80_HOT double Ext80AddAbsDiffToDouble(double Old, TExt80 X, TExt80 Y)
{
    using namespace Ext80Detail;
    uint64_t Sig;
    uint16_t SignExp;
    double Hi, Lo, Out;
    if (TryAbsDiff(X, Y, Sig, SignExp)) {
        if (Sig == 0 && OldPlusZero(Old)) return Old;
        if (Sig != 0 && SplitExact(Sig, SignExp, Hi, Lo) && TryAddPair(Old, Hi, Lo, Out))
            return Out;
    }
    return AddSlow(Old, Abs(X - Y));
}

QUARVEL_EXT80_HOT double Ext80AddJoinedToDouble(double Old, double Hi, float Lo)
{
    // Hi + Lo is exact in 64 bits when Lo is zero, or below half an ulp of
    // Hi with its lowest bit no finer than Hi's 64-bit ulp: then the joined
    // term is Hi + Lo itself.
    const int Eh = Ext80Detail::BiasedExp(Hi);
    const uint32_t L = std::bit_cast<uint32_t>(Lo);
    const int El = static_cast<int>(L >> 23 & 0xff);
    double Out;
    if (Eh >= 63 && Eh <= 2000) {
        if ((L & 0x7fffffffu) == 0) {
            if (Ext80Detail::TryAddPair(Old, Hi, 0.0, Out)) return Out;
        } else if (El != 0 && El != 0xff) {
            const int Lowest = El - 127 - 23 + std::countr_zero((L & 0x7fffffu) | 0x800000u);
            const int E = Eh - 1023;
            if (El - 127 < E - 53 && Lowest >= E - 63 && Ext80Detail::TryAddPair(Old, Hi, Lo, Out)) return Out;
        }
    }
    return Ext80Detail::AddSlow(Old, TExt80(Hi) + TExt80(Lo));
}

// Two sums a step: the tables' column steps (x * y and |x - y| of one pair of
// cells) and the look-ups (an entry's two terms) each add two split terms to
// two independent sums, which one vector of two doubles (SSE2, NEON) carries
// through TryAddPair's operations at once. The fast path holds for both lanes
// or the caller takes each lane's own step.
#if defined(__GNUC__) || defined(__clang__)
#define QUARVEL_EXT80_LANES 1
namespace Ext80Detail {

typedef double TLanes __attribute__((vector_size(16)));
typedef int64_t TLaneBits __attribute__((vector_size(16)));
typedef uint64_t TLaneWords __attribute__((vector_size(16)));

QUARVEL_EXT80_HOT TLaneBits LaneBits(TLanes X) { return std::bit_cast<TLaneBits>(X); }
QUARVEL_EXT80_HOT TLanes FromLaneBits(TLaneBits X) { return std::bit_cast<TLanes>(X); }
QUARVEL_EXT80_HOT TLanes Broadcast(double X) { return TLanes{X, X}; }
QUARVEL_EXT80_HOT TLanes LaneAbs(TLanes X)
{
    return FromLaneBits(LaneBits(X) & TLaneBits{INT64_MAX, INT64_MAX});
}
QUARVEL_EXT80_HOT bool BothLanes(TLaneBits Mask)
{
#if defined(__SSE2__)
    return __builtin_ia32_movmskpd(FromLaneBits(Mask)) == 3;
#else
    return (Mask[0] & Mask[1]) != 0;
#endif
}
// Two lanes' conditions, each a comparison's mask, both met. GCC on x86 would
// make each lane of an & of comparisons 0 or -1 again, one lane at a time:
// there the double vectors' own and.
QUARVEL_EXT80_HOT TLaneBits LaneAnd(TLaneBits A, TLaneBits B)
{
#if defined(__SSE2__) && !defined(__clang__)
    return LaneBits(__builtin_ia32_andpd(FromLaneBits(A), FromLaneBits(B)));
#else
    return A & B;
#endif
}

// Two positive terms, Sig * 2^(E - 16383 - 63) in each lane, split as
// SplitExact splits them, Sig with its top bit set and E in SplitExact's
// range; +0 and +0 for Sig == 0, whatever E. Lo is the low 11 bits put under
// 2^(E - 16383 - 11), whose unit is that of the 64th bit, less that power of
// two: exact.
QUARVEL_EXT80_HOT void SplitMagnitudeLanes(TLaneWords Sig, TLaneWords E, TLanes& Hi, TLanes& Lo)
{
    const TLaneWords Keep = TLaneWords{0, 0} - (Sig >> 63);
    const TLaneWords Exponent = (E + static_cast<uint64_t>(1023 - 16383)) << 52;
    Hi = std::bit_cast<TLanes>((Exponent | (Sig >> 11 & 0x000fffffffffffffu)) & Keep);
    const TLaneWords Unit = (Exponent - (uint64_t{11} << 52)) & Keep;
    Lo = std::bit_cast<TLanes>(Unit | (Sig & 0x7ff)) - std::bit_cast<TLanes>(Unit);
}

// Big and Small as TryAddPair orders them, from a mask of the lanes where Old
// comes first: the two exchanged by their bits where it does not.
QUARVEL_EXT80_HOT void OrderLanes(TLanes Old, TLanes Hi, TLaneBits OldFirst, TLanes& Big, TLanes& Small)
{
    const TLaneBits Swap = (LaneBits(Old) ^ LaneBits(Hi)) & ~OldFirst;
    Big = FromLaneBits(LaneBits(Old) ^ Swap);
    Small = FromLaneBits(LaneBits(Hi) ^ Swap);
}

// Old + (Hi + Lo) in each lane, where Hi + Lo is within 2^-150 of a term T of
// the format (Hi = double(T), Lo = float(T - Hi), as table entries hold it):
// double(Old + T) in both lanes into Out, or false. TryAddPair's steps and
// checks, less its exact ties (the lane's own step takes those), and with
// |A| >= 2^-37, where the 2^-150 is far below the margin it keeps from a
// 53-bit midpoint.
QUARVEL_EXT80_HOT bool TryAddSplitLanes(TLanes Old, TLanes Hi, TLanes Lo, TLanes& Out)
{
    TLanes Big, Small;
    OrderLanes(Old, Hi, LaneAbs(Old) >= LaneAbs(Hi), Big, Small);
    const TLanes S = Big + Small;
    const TLanes E = Small - (S - Big);
    const TLanes T = E + Lo;
    const TLanes A = S + T;
    const TLanes B = T - (A - S);
    const TLanes AbsA = LaneAbs(A);
    const TLaneBits Ok = LaneAnd(LaneAnd(LaneAbs(T) <= LaneAbs(S), A + B * Broadcast(0x1.004p0) == A),
                                 LaneAnd(AbsA >= Broadcast(0x1p-37), AbsA < Broadcast(0x1p1022)));
    Out = A;
    return BothLanes(Ok);
}

// The same for sums that stay in range by construction: Old and Hi + Lo
// (exactly a term of the format, |Lo| below an ulp of Hi) both zero or from
// 2^-960 up, Old below 2^977 and Hi + Lo below 2^960; so no check but the
// midpoint's.
QUARVEL_EXT80_HOT bool TryAddInRangeLanes(TLanes Old, TLanes Hi, TLanes Lo, TLanes& Out)
{
    // Both not negative: the larger by value, Old where they are equal.
#if defined(__SSE2__)
    const TLanes Big = __builtin_ia32_maxpd(Hi, Old), Small = __builtin_ia32_minpd(Old, Hi);
#else
    TLanes Big, Small;
    OrderLanes(Old, Hi, Old >= Hi, Big, Small);
#endif
    const TLanes S = Big + Small;
    const TLanes E = Small - (S - Big);
    const TLanes T = E + Lo;
    const TLanes A = S + T;
    const TLanes B = T - (A - S);
    Out = A;
    return BothLanes(A + B * Broadcast(0x1.004p0) == A);
}

// Each lane's own step, Ext80AddToDouble(Old, TExt80(Hi) + TExt80(Lo)), for
// TryAddInRangeLanes's terms.
QUARVEL_EXT80_COLD TLanes AddInRangeLanesSlow(TLanes Old, TLanes Hi, TLanes Lo);

// Ext80ColumnTerms's formation, and its checks where Checked.
template <bool Checked>
QUARVEL_EXT80_HOT bool ColumnTerms(TExt80 X, TExt80 Y, TLanes& Hi, TLanes& Lo)
{
    const uint64_t Mx = X.Significand(), My = Y.Significand();
    const int Ex = X.SignExponent(), Ey = Y.SignExponent();  // a negative cell's sign makes it out of range
    int Gain;
    const uint64_t P = ProductSig(Mx, My, Gain);
    const int Ep = Ex + Ey - 16383 + Gain;
    uint64_t Mb, Ms;
    int Eb, D;
    OrderCells(Mx, Ex, My, Ey, Mb, Eb, Ms, D);
    D &= -static_cast<int>(Ms >> 63);  // a zero: Big itself
    int Fall;
    const uint64_t Diff = DiffSig(Mb, Ms, D & 63, Fall);
    const int Ed = Eb - Fall;
    SplitMagnitudeLanes(TLaneWords{P, Diff}, TLaneWords{static_cast<uint64_t>(Ep), static_cast<uint64_t>(Ed)}, Hi, Lo);
    if constexpr (!Checked) return true;
    // +0 or a positive normal: the top bit and a biased exponent of 1 to 0x7ffe, or no bit at all.
    const auto Cell = [](uint64_t M, int E) {
        return (static_cast<bool>(M >> 63) & (static_cast<unsigned>(E - 1) < 0x7ffeu)) | ((M == 0) & (E == 0));
    };
    // A zero or a biased exponent from 16383 - 950 to below 16383 + 960.
    const auto InRange = [](uint64_t Sig, int E) {
        return (Sig == 0) | (static_cast<unsigned>(E - (16383 - 950)) < 950u + 960u);
    };
    return Cell(Mx, Ex) & Cell(My, Ey) & (D <= 62) & InRange(P, Ep) & InRange(Diff, Ed);
}

}  // namespace Ext80Detail

// The two terms of a table's column step for cells X and Y: X * Y (lane 0)
// and |X - Y| (lane 1), each rounded to the format and split into Hi + Lo
// exactly (SplitExact), for TryAddInRangeLanes. False unless X and Y are
// +0 or normal and positive and each term is zero or from 2^-950 to below
// 2^960: no flag can arise then, in the terms or in sums of up to 2^16 of them.
// Exponents 63 or more apart are the third case of false (TryAbsDiff's).
// Hi and Lo are written either way. No branch: the kernels' cells are zeros,
// equal, either one the larger, products of either binade, at random.
QUARVEL_EXT80_HOT bool Ext80ColumnTerms(TExt80 X, TExt80 Y, Ext80Detail::TLanes& Hi, Ext80Detail::TLanes& Lo)
{
    return Ext80Detail::ColumnTerms<true>(X, Y, Hi, Lo);
}

// The cells of a set of rows, for the column terms of every pair of them at
// once: Sure() when each is +0 or a positive normal, the nonzero ones from
// 2^-475 to below 2^480 and their exponents at most 62 apart. Then every
// product is from 2^-950 to below 2^960 (its exponent the factors' sum or one
// more), every difference from 2^-539 (64 places below the larger at most),
// and Ext80ColumnTerms is true for every pair: the pairs' terms without the
// checks (Ext80ColumnTermsOfSure).
class TExt80ColumnCells {
public:
    void Add(const TExt80* Cells, size_t Count)
    {
        for (size_t k = 0; k < Count; ++k) {
            const uint64_t M = Cells[k].Significand();
            const int E = Cells[k].SignExponent();  // with the sign: a negative cell is out of range
            const bool Zero = (M == 0) & (E == 0);
            Valid &= Zero | static_cast<bool>(M >> 63);
            // A zero leaves the span alone; anything else outside [1, 0x7ffe] spoils it.
            Low = std::min(Low, Zero ? Low : E);
            High = std::max(High, Zero ? High : E);
        }
    }
    bool Sure() const
    {
        return Valid && (High < Low || (Low >= 16383 - 475 && High <= 16383 + 479 && High - Low <= 62));
    }

private:
    int Low = 0x7fff, High = 0;
    bool Valid = true;
};

// Ext80ColumnTerms's terms, for two cells of rows whose TExt80ColumnCells is
// Sure (true there).
QUARVEL_EXT80_HOT void Ext80ColumnTermsOfSure(TExt80 X, TExt80 Y, Ext80Detail::TLanes& Hi, Ext80Detail::TLanes& Lo)
{
    Ext80Detail::ColumnTerms<false>(X, Y, Hi, Lo);
}
#endif
