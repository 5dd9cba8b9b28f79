// TExt80 against the x87 unit itself (on x86) and against GNU MPFR at 64-bit
// precision with the x87 exponent range (everywhere MPFR is found): the
// values' bits, NaNs' signs and payloads, and the fault flags.
#include "base/Ext80.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#ifdef QUARVEL_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

// (The helpers marked maybe_unused serve the x87 and MPFR comparisons only,
// which a cross build without either leaves out.)
// Cases of each random test: the default keeps the suite within seconds in
// an optimized build; QUARVEL_EXT80_SCALE=N runs N times as many.
[[maybe_unused]] uint64_t Cases(uint64_t Default)
{
    const char* Scale = std::getenv("QUARVEL_EXT80_SCALE");
    return Scale ? Default * std::strtoull(Scale, nullptr, 10) : Default;
}

std::string Hex(TExt80 X)
{
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%04x:%016llx", X.SignExponent(), static_cast<unsigned long long>(X.Significand()));
    return Buf;
}
[[maybe_unused]] bool Same(TExt80 A, TExt80 B) { return A.SignExponent() == B.SignExponent() && A.Significand() == B.Significand(); }
[[maybe_unused]] bool SameDouble(double A, double B) { return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B); }

// Operands of the kinds the arithmetic meets, from one seeded generator:
// any bit pattern; valid encodings with every exponent; values of nearby
// exponents (cancellation, carries, ties); the edges of the range.
struct TOperands {
    std::mt19937_64 R;
    explicit TOperands(uint64_t Seed) : R(Seed) {}

    // One draw per statement: the order of a call's arguments is the
    // compiler's, and the cases must be the same on every machine.
    uint64_t Bits() { return R(); }
    TExt80 Make(uint64_t Sign, uint64_t Exponent, uint64_t Significand)
    {
        return TExt80::FromBits(Sign & 1, static_cast<uint16_t>(Exponent), Significand);
    }
    TExt80 AnyBits()
    {
        const uint64_t S = R(), E = R();
        return Make(S, E, R());
    }
    TExt80 Special()
    {
        const uint64_t Neg = R(), Kind = R() % 8, M = R(), More = R();
        switch (Kind) {
        case 0: return Make(Neg, 0, 0);
        case 1: return TExt80::Infinity(Neg & 1);
        case 2: return Make(Neg, 0x7fff, 0xc000000000000000u | (M >> 2));  // quiet NaN
        case 3: return Make(Neg, 0x7fff, 0x8000000000000000u | (M >> 2 | 1));  // signalling
        case 4: return Make(Neg, 0, M >> (1 + More % 63));  // denormal
        case 5: return Make(Neg, 0, M | 0x8000000000000000u);  // pseudo-denormal
        case 6: return Make(Neg, 32766 - More % 64, M | 0x8000000000000000u);
        default: return Make(Neg, 1 + More % 64, M | 0x8000000000000000u);
        }
    }
    TExt80 Valid()
    {
        const uint64_t S = R(), E = 1 + R() % 32766;
        return Make(S, E, R() | 0x8000000000000000u);
    }
    // A value near X: within a few binades, often with the same high bits.
    TExt80 Near(TExt80 X)
    {
        const int E = X.Exponent() + static_cast<int>(R() % 140) - 70;
        if (E < 1 || E > 32766) return Valid();
        uint64_t M = X.Significand();
        const int Keep = static_cast<int>(R() % 64);
        M = (Keep ? M & ~(~uint64_t{0} >> Keep) : 0) | (R() >> Keep) | 0x8000000000000000u;
        if (R() % 4 == 0) M &= ~uint64_t{0} << (R() % 64);
        return Make(R(), static_cast<uint64_t>(E), M | 0x8000000000000000u);
    }
    TExt80 One()
    {
        switch (R() % 8) {
        case 0: return AnyBits();
        case 1: case 2: return Special();
        default: return Valid();
        }
    }
    std::pair<TExt80, TExt80> Pair()
    {
        const TExt80 A = One();
        const TExt80 B = R() % 2 ? Near(A) : One();
        return {A, B};
    }
    double AnyDouble() { return std::bit_cast<double>(R()); }
    // A double near X, or any bits where X is far from double's range.
    double DoubleNear(TExt80 X)
    {
        const int E = X.Exponent() - 16383 + 1023 + static_cast<int>(R() % 80) - 40;
        if (E < 1 || E > 2046) return AnyDouble();
        const uint64_t Sign = R() & 1;
        return std::bit_cast<double>(Sign << 63 | static_cast<uint64_t>(E) << 52 | (R() & 0x000fffffffffffffu));
    }
};

// A decimal token of the program's kinds.
[[maybe_unused]] std::string PercentToken(std::mt19937_64& R)
{
    char Buf[64];
    const int Decimals = static_cast<int>(R() % 16);
    const double V = static_cast<double>(R() % 100000000) / 1e6;
    std::snprintf(Buf, sizeof Buf, "%.*f", Decimals, V);
    return Buf;
}
[[maybe_unused]] std::string DecimalToken(std::mt19937_64& R)
{
    std::string S;
    if (R() % 3 == 0) S += R() % 2 ? "-" : "+";
    const int Kind = static_cast<int>(R() % 4);
    const int Digits = Kind == 0 ? 1 + static_cast<int>(R() % 19) : Kind == 1 ? 1 + static_cast<int>(R() % 40)
                                                                      : Kind == 2 ? 1 + static_cast<int>(R() % 400)
                                                                                  : 1 + static_cast<int>(R() % 30);
    for (int i = 0; i < Digits; ++i) S += static_cast<char>('0' + R() % 10);
    if (R() % 2) S.insert(S.size() - R() % S.size(), 1, '.');
    if (S.find_first_of("0123456789") == std::string::npos) S += "7";
    if (R() % 2) {
        const int Range = Kind == 3 ? 5100 : 60;
        S += 'e';
        S += std::to_string(static_cast<int>(R() % (2 * Range)) - Range);
    }
    return S;
}

// The results of a seeded set of cases, every operation and step with its
// flags, folded into one number: on x86 the number the x87 unit gives (checked
// there case by case), so that a machine without x87 checks its bits too.
struct TFold {
    uint64_t Hash = 1469598103934665603u;
    void Add(uint64_t V)
    {
        for (int i = 0; i < 8; ++i) Hash = (Hash ^ (V >> (8 * i) & 0xff)) * 1099511628211u;
    }
    void Add(TExt80 X) { Add(uint64_t{X.SignExponent()} << 48 ^ X.Significand()); Add(X.Significand()); }
    void Add(double D) { Add(std::bit_cast<uint64_t>(D)); }
};

constexpr uint64_t X87Fold = 2759473698174647240u;  // recorded from the x87 unit

template <class TSoftOps>
uint64_t FoldCases(TSoftOps&& Ops)
{
    TOperands Gen(314159);
    TFold Fold;
    for (int n = 0; n < 200000; ++n) {
        const auto [A, B] = Gen.Pair();
        const double Old = n % 2 ? Gen.DoubleNear(A) : Gen.AnyDouble();
        Ops(A, B, Old, Fold);
    }
    return Fold.Hash;
}

// Each result, then the flags it raised from clear flags.
void SoftOps(TExt80 A, TExt80 B, double Old, TFold& Fold)
{
    const auto Flags = [&](auto Value) {
        Fold.Add(Value);
        Fold.Add(uint64_t{Ext80TestFlags(Ext80AllFlags)});
        Ext80ClearFlags(Ext80AllFlags);
    };
    Ext80ClearFlags(Ext80AllFlags);
    Flags(A + B);
    Flags(A - B);
    Flags(A * B);
    Flags(A / B);
    Flags(Sqrt(A));
    Flags(static_cast<double>(A));
    Flags(TExt80(Old));
    Flags(Ext80AddToDouble(Old, A));
    Flags(Ext80AddProductToDouble(Old, A, B));
    Flags(Ext80AddAbsDiffToDouble(Old, A, B));
    const double Hi = IsNaN(B) ? 1.0 : static_cast<double>(B);  // not two NaNs (see the step test)
    const auto Lo = static_cast<float>(A);
    Ext80ClearFlags(Ext80AllFlags);
    Flags(Ext80AddJoinedToDouble(Old, Hi, Lo));
}

#ifdef QUARVEL_EXT80_LANES
// The tables' two-lane steps: a case is one lane, an old sum and a split term.
// A look-up's term is Hi = double(T), Lo = float(T - Hi) as an entry holds it
// (a signalling NaN in Lo where that split does not give T back, as a faulty
// entry); a column step's is SplitExact's, from a term in range. Sums near and
// at 53-bit midpoints, tiny and negative terms, zeros and every kind of value.
struct TLaneCase {
    double Old, Hi, Lo;
    float EntryLo;
};

TLaneCase LookUpCase(TOperands& Gen)
{
    const uint64_t Kind = Gen.Bits() % 8, A = Gen.Bits(), B = Gen.Bits(), C = Gen.Bits();
    const double Old = Kind == 0 ? 0.0 : std::ldexp(1.0 + static_cast<double>(A >> 12) * 0x1p-52, static_cast<int>(A % 52) - 40) * (A % 16 ? 1 : -1);
    const uint64_t Sig = C | 0x8000000000000000u;
    TExt80 T;
    switch (Kind) {
    case 0: case 1: case 2: T = Gen.Make(0, 16383 - B % 40, Sig); break;
    case 3: T = Gen.Make(0, 16383 - 80 - B % 30, Sig); break;   // the float part tiny
    case 4: T = Gen.Make(1, 16383 - 40 - B % 20, Sig); break;   // 1 - D / 200 just below 0
    case 5: case 6: {
        // Old + T at a 53-bit midpoint of the sum, or a few 64-bit ulps off it.
        const double Sum = static_cast<double>(TExt80(Old) + Gen.Make(0, 16383 - B % 20, Sig));
        const int E = std::ilogb(Sum);
        const TExt80 Mid = TExt80(Sum) + TExt80(std::ldexp(B % 2 ? 0.5 : -0.5, E - 52));
        T = Mid - TExt80(Old) + TExt80(std::ldexp(static_cast<double>(static_cast<int>(C % 7) - 3), E - 63));
        break;
    }
    default:
        // Not a NaN term: which of two NaNs x87 code keeps is the compiler's
        // (see the step test); a NaN old sum instead, now and then.
        T = Gen.One();
        if (IsNaN(T)) T = Gen.Valid();
        break;
    }
    TLaneCase Case{A % 64 == 1 ? std::numeric_limits<double>::quiet_NaN() : Old, static_cast<double>(T), 0.0, 0.0f};
    Case.EntryLo = static_cast<float>(T - TExt80(Case.Hi));
    if (!(TExt80(Case.Hi) + TExt80(Case.EntryLo) == T)) Case.EntryLo = std::bit_cast<float>(0x7fa00000u);
    Case.Lo = Case.EntryLo;
    Ext80ClearFlags(Ext80AllFlags);
    std::feclearexcept(FE_ALL_EXCEPT);
    return Case;
}

TLaneCase ColumnCase(TOperands& Gen)
{
    const uint64_t A = Gen.Bits(), B = Gen.Bits(), C = Gen.Bits();
    const int E = static_cast<int>(A % 60) - 30;
    const double Old = A % 8 == 0 ? 0.0 : std::ldexp(1.0 + static_cast<double>(A >> 12) * 0x1p-52, E);
    uint64_t Sig = C | 0x8000000000000000u;
    if (B % 2) Sig = (Sig & ~uint64_t{0x7ff}) | (0x3fd + B / 2 % 7);  // at or next to a midpoint when the binades meet
    const auto Exp = static_cast<uint64_t>(16383 + E + static_cast<int>(B / 16 % 5) - 2 - (B % 16 == 0 ? 40 : 0));
    TLaneCase Case{Old, 0.0, 0.0, 0.0f};
    if (B % 32 != 1 && !Ext80Detail::SplitExact(Sig, static_cast<uint16_t>(Exp), Case.Hi, Case.Lo)) Case.Hi = Case.Lo = 0.0;
    return Case;
}

// Each pair of cases through the two-lane step, or each lane's own step where
// its fast path declines; Each(case, result, fast) for every lane.
template <class TEach>
void LookUpLanes(uint64_t Count, TEach&& Each)
{
    using namespace Ext80Detail;
    TOperands Gen(1729);
    for (uint64_t n = 0; n < Count; ++n) {
        const TLaneCase L0 = LookUpCase(Gen), L1 = LookUpCase(Gen);
        TLanes Out;
        const bool Fast = TryAddSplitLanes(TLanes{L0.Old, L1.Old}, TLanes{L0.Hi, L1.Hi}, TLanes{L0.Lo, L1.Lo}, Out);
        if (!Fast) Out = TLanes{Ext80AddJoinedToDouble(L0.Old, L0.Hi, L0.EntryLo), Ext80AddJoinedToDouble(L1.Old, L1.Hi, L1.EntryLo)};
        Each(L0, Out[0], Fast);
        Each(L1, Out[1], Fast);
    }
}
template <class TEach>
void ColumnLanes(uint64_t Count, TEach&& Each)
{
    using namespace Ext80Detail;
    TOperands Gen(1730);
    for (uint64_t n = 0; n < Count; ++n) {
        const TLaneCase L0 = ColumnCase(Gen), L1 = ColumnCase(Gen);
        const TLanes Old{L0.Old, L1.Old}, Hi{L0.Hi, L1.Hi}, Lo{L0.Lo, L1.Lo};
        TLanes Out;
        const bool Fast = TryAddInRangeLanes(Old, Hi, Lo, Out);
        if (!Fast) Out = AddInRangeLanesSlow(Old, Hi, Lo);
        Each(L0, Out[0], Fast);
        Each(L1, Out[1], Fast);
    }
}

constexpr uint64_t X87LanesFold = 371049513533485431u;  // recorded from the x87 unit

uint64_t FoldLanes()
{
    TFold Fold;
    const auto Add = [&](const TLaneCase&, double Sum, bool Fast) {
        Fold.Add(Sum);
        Fold.Add(uint64_t{Fast});
    };
    LookUpLanes(100000, Add);
    ColumnLanes(100000, Add);
    return Fold.Hash;
}

// The lanes' results and which path took them: the same on every machine
// (the x87 unit's, checked case by case on x86 below).
TEST(Ext80, TwoLaneStepsSameBitsOnEveryMachine)
{
    EXPECT_EQ(FoldLanes(), X87LanesFold);
}

// The column terms of two cells: X * Y and |X - Y| as the format rounds them,
// or false for cells and terms out of the lanes' range.
TEST(Ext80, ColumnTermsOfTwoCells)
{
    using namespace Ext80Detail;
    const auto Make = [](bool Neg, int Exp, uint64_t Sig) { return TExt80::FromBits(Neg, static_cast<uint16_t>(Exp), Sig); };
    const TExt80 One = Make(false, 16383, 0x8000000000000000u), Third = TExt80(1.0) / TExt80(3.0);
    TLanes Hi, Lo;
    ASSERT_TRUE(Ext80ColumnTerms(TExt80(12.5), Third, Hi, Lo));
    EXPECT_TRUE(TExt80(Hi[0]) + TExt80(Lo[0]) == TExt80(12.5) * Third);
    EXPECT_TRUE(TExt80(Hi[1]) + TExt80(Lo[1]) == TExt80(12.5) - Third);
    EXPECT_NE(Lo[0], 0.0);
    ASSERT_TRUE(Ext80ColumnTerms(TExt80(0.0), Third, Hi, Lo));
    EXPECT_TRUE(Hi[0] == 0.0 && Lo[0] == 0.0 && !std::signbit(Hi[0]));
    EXPECT_TRUE(TExt80(Hi[1]) + TExt80(Lo[1]) == Third);
    ASSERT_TRUE(Ext80ColumnTerms(Third, Third, Hi, Lo));
    EXPECT_TRUE(Hi[1] == 0.0 && Lo[1] == 0.0);
    struct {
        const char* Why;
        TExt80 X, Y;
    } const Out[] = {
        {"negative", -One, One},
        {"negative zero", -TExt80(0.0), One},
        {"denormal", Make(false, 0, 1), One},
        {"NaN", TExt80::DefaultNaN(), One},
        {"infinity", TExt80::Infinity(), One},
        {"product from 2^960", Make(false, 16383 + 480, 0x8000000000000000u), Make(false, 16383 + 480, 0x8000000000000000u)},
        {"product below 2^-950", Make(false, 16383 - 476, 0x8000000000000000u), Make(false, 16383 - 476, 0x8000000000000000u)},
        {"difference from 2^960", Make(false, 16383 + 961, 0x8000000000000000u), Make(false, 16383 - 961, 0x8000000000000000u)},
        {"exponents 63 apart", One, Make(false, 16383 - 63, 0x8000000000000000u)},
    };
    for (const auto& Case : Out) EXPECT_FALSE(Ext80ColumnTerms(Case.X, Case.Y, Hi, Lo)) << Case.Why;
}

// Cells that TExt80ColumnCells calls sure: every pair's column terms in
// range, the same without the checks; at the edges of its span and past them.
TEST(Ext80, ColumnCellsSureForEveryPair)
{
    using namespace Ext80Detail;
    const auto Make = [](bool Neg, int Exp, uint64_t Sig) { return TExt80::FromBits(Neg, static_cast<uint16_t>(Exp), Sig); };
    const uint64_t Least = 0x8000000000000000u, Most = ~uint64_t{0};
    const auto Every = [](const std::vector<TExt80>& Cells) {
        for (const TExt80 X : Cells)
            for (const TExt80 Y : Cells) {
                TLanes Hi, Lo, SureHi, SureLo;
                if (!Ext80ColumnTerms(X, Y, Hi, Lo)) return false;
                Ext80ColumnTermsOfSure(X, Y, SureHi, SureLo);
                if (std::memcmp(&Hi, &SureHi, sizeof Hi) || std::memcmp(&Lo, &SureLo, sizeof Lo)) return false;
            }
        return true;
    };
    const auto IsSure = [](const std::vector<TExt80>& Cells) {
        TExt80ColumnCells Span;
        Span.Add(Cells.data(), Cells.size() / 2);
        Span.Add(Cells.data() + Cells.size() / 2, Cells.size() - Cells.size() / 2);
        return Span.Sure();
    };
    struct {
        const char* Why;
        std::vector<TExt80> Cells;
        bool Sure;
    } const Cases[] = {
        {"percent values", {TExt80(0.0), TExt80(12.5), TExt80(1.0) / TExt80(3000.0), TExt80(99.999999)}, true},
        {"zeros", {TExt80(0.0), TExt80(0.0)}, true},
        {"the lowest", {Make(false, 16383 - 475, Least), Make(false, 16383 - 475 + 62, Most)}, true},
        {"below the lowest", {Make(false, 16383 - 476, Most), TExt80(0.0)}, false},
        {"the highest", {Make(false, 16383 + 479, Most), Make(false, 16383 + 479 - 62, Least)}, true},
        {"above the highest", {Make(false, 16383 + 480, Least)}, false},
        {"63 apart", {TExt80(1.0), Make(false, 16383 - 63, Most)}, false},
        {"negative", {TExt80(1.0), TExt80(-1.0)}, false},
        {"negative zero", {TExt80(1.0), -TExt80(0.0)}, false},
        {"denormal", {TExt80(0.0), Make(false, 0, 1)}, false},
        {"pseudo-denormal", {TExt80(0.0), Make(false, 0, Least)}, false},
        {"unnormal", {TExt80(1.0), Make(false, 16383, 1)}, false},
        {"infinity", {TExt80(1.0), TExt80::Infinity()}, false},
        {"NaN", {TExt80(1.0), TExt80::DefaultNaN()}, false},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(IsSure(Case.Cells), Case.Sure) << Case.Why;
        if (Case.Sure) {
            EXPECT_TRUE(Every(Case.Cells)) << Case.Why;
        }
    }
    // Any span of 62 binades within the edges, zeros among the cells.
    std::mt19937_64 R(77);
    for (int n = 0; n < 3000; ++n) {
        const int Low = 16383 - 475 + static_cast<int>(R() % (475 + 479 - 62 + 1));
        std::vector<TExt80> Cells(8);
        for (TExt80& Cell : Cells) {
            const uint64_t Kind = R() % 8, B = R();
            Cell = Kind == 0 ? TExt80(0.0) : Make(false, Kind == 1 ? Low : Kind == 2 ? Low + 62 : Low + static_cast<int>(B % 63), R() | Least);
        }
        ASSERT_TRUE(IsSure(Cells));
        ASSERT_TRUE(Every(Cells)) << n;
    }
}
#endif

TEST(Ext80, SameBitsAsTheX87UnitOnEveryMachine)
{
    EXPECT_EQ(FoldCases(SoftOps), X87Fold);
}

#if defined(__x86_64__) || defined(__i386__)

static_assert(std::numeric_limits<long double>::digits == 64);

long double Native(TExt80 X)
{
    long double L = 0;
    const uint64_t M = X.Significand();
    const uint16_t SE = X.SignExponent();
    std::memcpy(&L, &M, 8);
    std::memcpy(reinterpret_cast<char*>(&L) + 8, &SE, 2);
    return L;
}
TExt80 FromNative(long double L)
{
    uint64_t M;
    uint16_t SE;
    std::memcpy(&M, &L, 8);
    std::memcpy(&SE, reinterpret_cast<const char*>(&L) + 8, 2);
    return TExt80::FromBits(SE >> 15, SE & 0x7fff, M);
}

unsigned NativeFlags()
{
    const int F = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    return (F & FE_INVALID ? Ext80Invalid : 0u) | (F & FE_DIVBYZERO ? Ext80DivByZero : 0u) |
           (F & FE_OVERFLOW ? Ext80Overflow : 0u) | (F & FE_UNDERFLOW ? Ext80Underflow : 0u);
}

TExt80 FromResult(long double L) { return FromNative(L); }
double FromResult(double D) { return D; }
float FromResult(float F) { return F; }
int FromResult(int I) { return I; }
long long FromResult(long long I) { return I; }
std::pair<double, float> FromResult(std::pair<double, float> P) { return P; }

// One operation done twice, natively and in software, from clear flags.
template <class TResult>
struct TTwice {
    TResult Native, Soft;
    unsigned NativeFlags, SoftFlags;
};

template <class TNative, class TSoft>
auto Twice(TNative&& OnX87, TSoft&& InSoftware)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    auto N = OnX87();
    asm volatile("" : "+m"(N));
    const unsigned NF = NativeFlags();
    Ext80ClearFlags(Ext80AllFlags);
    auto S = InSoftware();
    return TTwice<decltype(S)>{FromResult(N), S, NF, Ext80TestFlags(Ext80AllFlags)};
}

template <class T>
bool Equal(const T& A, const T& B)
{
    if constexpr (std::is_same_v<T, TExt80>) return Same(A, B);
    else if constexpr (std::is_same_v<T, double>) return SameDouble(A, B);
    else if constexpr (std::is_same_v<T, float>) return std::bit_cast<uint32_t>(A) == std::bit_cast<uint32_t>(B);
    else return A == B;
}
std::string Show(TExt80 X) { return Hex(X); }
std::string Show(double D) { return std::to_string(std::bit_cast<uint64_t>(D)); }
std::string Show(float F) { return std::to_string(std::bit_cast<uint32_t>(F)); }
std::string Show(long long I) { return std::to_string(I); }
std::string Show(int I) { return std::to_string(I); }

// Counts the cases where software and x87 differ, printing the first few.
struct TMismatches {
    const char* Name;
    uint64_t Count = 0;
    template <class T>
    void Check(const TTwice<T>& Got, const std::string& Operands)
    {
        if (Equal(Got.Native, Got.Soft) && Got.NativeFlags == Got.SoftFlags) return;
        if (Count++ < 8)
            ADD_FAILURE() << Name << "(" << Operands << "): x87 " << Show(Got.Native) << " flags " << Got.NativeFlags
                          << ", software " << Show(Got.Soft) << " flags " << Got.SoftFlags;
    }
};

// Operands through memory, so that nothing is folded or moved past the flags.
template <class T>
T Opaque(T X)
{
    asm volatile("" : "+m"(X));
    return X;
}

TEST(Ext80Native, ArithmeticOnRandomOperands)
{
    TOperands Gen(20270102);
    TMismatches Add{"+"}, Subtract{"-"}, Multiply{"*"}, Divide{"/"};
    for (uint64_t n = 0; n < Cases(1000000); ++n) {
        // Variables, not a structured binding: clang before 16 cannot capture one.
        const std::pair<TExt80, TExt80> Operands = Gen.Pair();
        const TExt80 A = Operands.first, B = Operands.second;
        const std::string Ops = Hex(A) + ", " + Hex(B);
        const long double La = Native(A), Lb = Native(B);
        Add.Check(Twice([&] { return Opaque(La) + Opaque(Lb); }, [&] { return A + B; }), Ops);
        Subtract.Check(Twice([&] { return Opaque(La) - Opaque(Lb); }, [&] { return A - B; }), Ops);
        Multiply.Check(Twice([&] { return Opaque(La) * Opaque(Lb); }, [&] { return A * B; }), Ops);
        Divide.Check(Twice([&] { return Opaque(La) / Opaque(Lb); }, [&] { return A / B; }), Ops);
    }
}

TEST(Ext80Native, SqrtConversionsAndComparisons)
{
    TOperands Gen(7);
    TMismatches Root{"sqrt"}, ToDouble{"double"}, ToFloat{"float"}, FromDouble{"from double"}, FromFloat{"from float"},
        FromInt{"from int64"}, ToInt{"to int64"}, Truncated{"trunc"}, Eq{"=="}, Lt{"<"}, Le{"<="};
    for (uint64_t n = 0; n < Cases(400000); ++n) {
        const std::pair<TExt80, TExt80> Operands = Gen.Pair();
        const TExt80 A = Operands.first, B = Operands.second;
        const std::string Ops = Hex(A) + ", " + Hex(B);
        const long double La = Native(A), Lb = Native(B);
        Root.Check(Twice([&] { return std::sqrt(Opaque(La)); }, [&] { return Sqrt(A); }), Ops);
        ToDouble.Check(Twice([&] { return static_cast<double>(Opaque(La)); }, [&] { return static_cast<double>(A); }), Ops);
        ToFloat.Check(Twice([&] { return static_cast<float>(Opaque(La)); }, [&] { return static_cast<float>(A); }), Ops);
        const double D = n % 2 ? Gen.AnyDouble() : Gen.DoubleNear(A);
        FromDouble.Check(Twice([&] { return static_cast<long double>(Opaque(D)); }, [&] { return TExt80(D); }), Ops);
        const auto F = std::bit_cast<float>(static_cast<uint32_t>(Gen.Bits()));
        FromFloat.Check(Twice([&] { return static_cast<long double>(Opaque(F)); }, [&] { return TExt80(F); }), Ops);
        const auto I = static_cast<long long>(Gen.Bits() >> (Gen.Bits() % 64));
        FromInt.Check(Twice([&] { return static_cast<long double>(Opaque(I)); }, [&] { return TExt80(I); }), Ops);
        if (!IsNaN(A) || A.Significand() >> 63) {  // glibc's truncl passes unsupported encodings through
            ToInt.Check(Twice([&] { return static_cast<long long>(Opaque(La)); }, [&] { return static_cast<long long>(A); }), Ops);
            Truncated.Check(Twice([&] { return std::trunc(Opaque(La)); }, [&] { return Trunc(A); }), Ops);
        }
        Eq.Check(Twice([&] { return static_cast<int>(Opaque(La) == Opaque(Lb)); }, [&] { return static_cast<int>(A == B); }), Ops);
        Lt.Check(Twice([&] { return static_cast<int>(Opaque(La) < Opaque(Lb)); }, [&] { return static_cast<int>(A < B); }), Ops);
        Le.Check(Twice([&] { return static_cast<int>(Opaque(La) <= Opaque(Lb)); }, [&] { return static_cast<int>(A <= B); }), Ops);
    }
}

// The fixed layout of the bytes is the x87 unit's own in memory.
TEST(Ext80Native, BytesAreTheX87Layout)
{
    TOperands Gen(8);
    for (int n = 0; n < 1000; ++n) {
        const TExt80 X = Gen.AnyBits();
        const long double L = Native(X);
        unsigned char Bytes[10];
        Ext80ToBytes(X, Bytes);
        ASSERT_EQ(std::memcmp(Bytes, &L, 10), 0) << Hex(X);
        ASSERT_TRUE(Same(Ext80FromBytes(Bytes), X)) << Hex(X);
    }
}

// The faults the program meets, each with its flags and the value x87 gives
// (the default NaN is negative).
TEST(Ext80Native, FaultCases)
{
    const long double Max = std::numeric_limits<long double>::max();
    const long double Inf = std::numeric_limits<long double>::infinity();
    const long double QNaN = std::numeric_limits<long double>::quiet_NaN();
    const long double SNaN = std::numeric_limits<long double>::signaling_NaN();
    const long double Tiny = std::numeric_limits<long double>::denorm_min();
    struct TCase {
        const char* Name;
        char Op;
        long double A, B;
        unsigned Flags;
    } const Table[] = {
        {"overflow", '*', Max, 2.0L, Ext80Overflow},
        {"overflow by addition", '+', Max, Max, Ext80Overflow},
        {"0/0", '/', 0.0L, 0.0L, Ext80Invalid},
        {"1/0", '/', 1.0L, 0.0L, Ext80DivByZero},
        {"-1/0", '/', -1.0L, 0.0L, Ext80DivByZero},
        {"inf-inf", '-', Inf, Inf, Ext80Invalid},
        {"inf*0", '*', Inf, 0.0L, Ext80Invalid},
        {"inf/inf", '/', Inf, -Inf, Ext80Invalid},
        {"sqrt(-1)", 's', -1.0L, 0.0L, Ext80Invalid},
        {"sqrt(-0)", 's', -0.0L, 0.0L, 0},
        {"quiet NaN propagates", '+', QNaN, 1.0L, 0},
        {"negative NaN propagates", '*', 2.0L, -QNaN, 0},
        {"signalling NaN", '+', SNaN, 1.0L, Ext80Invalid},
        {"underflow", '*', 0x1.0000000000000002p-16000L, 0x1p-440L, Ext80Underflow},
        {"exact denormal", '+', Tiny, Tiny, 0},
        {"denormal halved", '*', Tiny * 3, 0.5L, Ext80Underflow},
        {"x - x is +0", '-', 1.5L, 1.5L, 0},
        {"-0 + -0 is -0", '+', -0.0L, -0.0L, 0},
        {"-0 - +0 is -0", '-', -0.0L, 0.0L, 0},
        {"overflow to double", 'd', Max, 0.0L, Ext80Overflow},
        {"underflow to double", 'd', 0x1.55p-1070L, 0.0L, Ext80Underflow},
    };
    for (const TCase& C : Table) {
        SCOPED_TRACE(C.Name);
        const TExt80 A = FromNative(C.A), B = FromNative(C.B);
        const auto Soft = [&] {
            switch (C.Op) {
            case '+': return A + B;
            case '-': return A - B;
            case '*': return A * B;
            case '/': return A / B;
            case 's': return Sqrt(A);
            default: return TExt80(static_cast<double>(A));
            }
        };
        const auto OnX87 = [&] {
            const long double X = Opaque(C.A), Y = Opaque(C.B);
            switch (C.Op) {
            case '+': return X + Y;
            case '-': return X - Y;
            case '*': return X * Y;
            case '/': return X / Y;
            case 's': return std::sqrt(X);
            default: return static_cast<long double>(Opaque(static_cast<double>(X)));
            }
        };
        const auto Got = Twice(OnX87, Soft);
        EXPECT_EQ(Hex(Got.Soft), Hex(Got.Native));
        EXPECT_EQ(Got.SoftFlags, Got.NativeFlags);
        EXPECT_EQ(Got.SoftFlags, C.Flags);
    }
    EXPECT_EQ(Hex(TExt80(0.0) / TExt80(0.0)), Hex(TExt80::DefaultNaN()));
    EXPECT_EQ(Hex(TExt80::DefaultNaN()), Hex(FromNative(Opaque(Inf) - Opaque(Inf))));
}

// The kernels' steps on the program's operands: percent values with up to 15
// decimals read from text, rows of 24 to 1440 columns, each sum rounded to a
// double after every addition, the pair terms in 80 bits and the table
// entries' split and join.
TEST(Ext80Native, KernelStepsOnPercentRows)
{
    std::mt19937_64 R(42);
    TMismatches Parse{"parse"}, Sums{"sums"}, Terms{"terms"}, Joined{"joined"};
    for (const size_t C : {24u, 48u, 96u, 288u, 1440u}) {
        for (uint64_t Rep = 0; Rep < Cases(60); ++Rep) {
            std::vector<long double> X(C), Y(C);
            std::vector<TExt80> Xs(C), Ys(C);
            for (size_t k = 0; k < C; ++k) {
                for (auto [L, S] : {std::pair{&X[k], &Xs[k]}, std::pair{&Y[k], &Ys[k]}}) {
                    const std::string T = R() % 5 ? PercentToken(R) : "0";
                    *L = std::strtold(T.c_str(), nullptr);
                    ASSERT_TRUE(ParseExt80(T.data(), T.data() + T.size(), *S));
                    Parse.Check(TTwice<TExt80>{FromNative(*L), *S, 0, 0}, T);
                }
            }
            double Sxy = 0, Sxx = 0, Syy = 0, D = 0, SoftSxy = 0, SoftSxx = 0, SoftSyy = 0, SoftD = 0;
            for (size_t k = 0; k < C; ++k) {
                Sxy = Opaque(Sxy + X[k] * Y[k]);
                Sxx = Opaque(Sxx + X[k] * X[k]);
                Syy = Opaque(Syy + Y[k] * Y[k]);
                D = Opaque(D + std::fabs(X[k] - Y[k]));
                SoftSxy = Ext80AddProductToDouble(SoftSxy, Xs[k], Ys[k]);
                SoftSxx = Ext80AddProductToDouble(SoftSxx, Xs[k], Xs[k]);
                SoftSyy = Ext80AddProductToDouble(SoftSyy, Ys[k], Ys[k]);
                SoftD = Ext80AddAbsDiffToDouble(SoftD, Xs[k], Ys[k]);
            }
            const std::string Row = "C=" + std::to_string(C) + " rep " + std::to_string(Rep);
            for (auto [N, S] : {std::pair{Sxy, SoftSxy}, std::pair{Sxx, SoftSxx}, std::pair{Syy, SoftSyy}, std::pair{D, SoftD}})
                Sums.Check(TTwice<double>{N, S, 0, 0}, Row);
            const long double Pianka = Sxy / std::sqrt(static_cast<long double>(Sxx) * Syy);
            const long double Czek = 1.0L - (static_cast<long double>(D) / 100.0L) * 0.5L;
            const TExt80 SoftPianka = TExt80(Sxy) / Sqrt(TExt80(Sxx) * TExt80(Syy));
            const TExt80 SoftCzek = TExt80(1.0) - (TExt80(D) / TExt80(100.0)) * TExt80(0.5);
            Terms.Check(TTwice<TExt80>{FromNative(Pianka), SoftPianka, 0, 0}, Row);
            Terms.Check(TTwice<TExt80>{FromNative(Czek), SoftCzek, 0, 0}, Row);
            // Split into a double and a float, joined and added to a running mean sum.
            for (const auto& [Term, Soft] : {std::pair{Pianka, SoftPianka}, std::pair{Czek, SoftCzek}}) {
                const double Hi = static_cast<double>(Term);
                const auto Lo = static_cast<float>(Term - Hi);
                const double SoftHi = static_cast<double>(Soft);
                const auto SoftLo = static_cast<float>(Soft - TExt80(SoftHi));
                Terms.Check(TTwice<int>{static_cast<long double>(Hi) + Lo == Term,
                                        TExt80(SoftHi) + TExt80(SoftLo) == Soft, 0, 0}, Row);
                const double Mean = static_cast<double>(R() % 1000) * 0.37;
                Joined.Check(TTwice<double>{static_cast<double>(Mean + (static_cast<long double>(Hi) + Lo)),
                                            Ext80AddJoinedToDouble(Mean, SoftHi, SoftLo), 0, 0}, Row);
            }
        }
    }
}

// The steps to double on random operands, ties and the edges included, with
// their flags.
TEST(Ext80Native, StepsToDoubleOnRandomOperands)
{
    TOperands Gen(99);
    TMismatches Term{"old + term"}, Product{"old + x * y"}, AbsDiff{"old + |x - y|"}, Join{"old + (hi + lo)"};
    for (uint64_t n = 0; n < Cases(1000000); ++n) {
        const std::pair<TExt80, TExt80> Operands = Gen.Pair();
        const TExt80 X = Operands.first, Y = Operands.second;
        const double Old = n % 4 ? Gen.DoubleNear(X) : n % 8 ? Gen.AnyDouble() : 0.0;
        const std::string Ops = std::to_string(std::bit_cast<uint64_t>(Old)) + ", " + Hex(X) + ", " + Hex(Y);
        const long double Lx = Native(X), Ly = Native(Y);
        Term.Check(Twice([&] { return static_cast<double>(Opaque(Old) + Opaque(Lx)); },
                         [&] { return Ext80AddToDouble(Old, X); }), Ops);
        Product.Check(Twice([&] { return static_cast<double>(Opaque(Old) + Opaque(Lx) * Opaque(Ly)); },
                            [&] { return Ext80AddProductToDouble(Old, X, Y); }), Ops);
        AbsDiff.Check(Twice([&] { return static_cast<double>(Opaque(Old) + std::fabs(Opaque(Lx) - Opaque(Ly))); },
                            [&] { return Ext80AddAbsDiffToDouble(Old, X, Y); }), Ops);
        // A split term as the tables hold it, or any double and float.
        double Hi = static_cast<double>(Lx);
        auto Lo = static_cast<float>(Lx - Hi);
        if (n % 3 == 0) {
            // Not two NaNs: which of them x87 code keeps depends on whether
            // the compiler takes the float from memory or from a register.
            Hi = Gen.DoubleNear(X);
            if (std::isnan(Hi)) Hi = 1.0;
            Lo = std::bit_cast<float>(static_cast<uint32_t>(Gen.Bits()));
        }
        Join.Check(Twice([&] { return static_cast<double>(Opaque(Old) + (static_cast<long double>(Opaque(Hi)) + Opaque(Lo))); },
                         [&] { return Ext80AddJoinedToDouble(Old, Hi, Lo); }), Ops);
    }
}

// The table entries' split, Hi = double(X) and Lo = float(X - Hi), by its
// fast path where that takes it: the x87's bits and no flag, over the
// exponents at the ends of its range and the low bits at and around the
// 53-bit rounding's ties and carries.
TEST(Ext80Native, SplitIntoDoubleAndFloat)
{
    TOperands Gen(3);
    TMismatches Split{"split"};
    uint64_t Fast = 0;
    for (uint64_t n = 0; n < Cases(400000); ++n) {
        const uint64_t Sign = Gen.Bits(), Where = Gen.Bits(), Low = Gen.Bits();
        const int E = Where % 4 == 0 ? -66 + static_cast<int>(Where / 4 % 9) : Where % 4 == 1 ? 176 + static_cast<int>(Where / 4 % 9)
                                                                              : -70 + static_cast<int>(Where / 4 % 260);
        uint64_t Sig = Gen.Bits() | 0x8000000000000000u;
        switch (Low % 6) {
        case 0: Sig = (Sig & ~uint64_t{0x7ff}) | 0x400; break;  // a tie, to even either way
        case 1: Sig = (Sig & ~uint64_t{0x7ff}) | (0x3ff + Low / 8 % 3); break;
        case 2: Sig = ~uint64_t{0} << (Low / 8 % 12); break;  // a carry into the exponent
        case 3: Sig &= ~uint64_t{0x7ff}; break;  // exact in a double
        default: break;
        }
        const TExt80 X = Gen.Make(Sign, static_cast<uint64_t>(E + 16383), Sig);
        double Hi;
        float Lo;
        if (!Ext80SplitDoubleFloat(X, Hi, Lo)) continue;
        ++Fast;
        const long double L = Native(X);
        const auto Got = Twice([&] {
            const double H = Opaque(static_cast<double>(Opaque(L)));
            const auto F = static_cast<float>(Opaque(L) - H);
            return std::pair{H, F};
        }, [&] { return std::pair{Hi, Lo}; });
        const std::string Ops = Hex(X);
        Split.Check(TTwice<double>{Got.Native.first, Got.Soft.first, Got.NativeFlags, Got.SoftFlags}, Ops);
        Split.Check(TTwice<float>{Got.Native.second, Got.Soft.second, 0, 0}, Ops);
        Split.Check(TTwice<int>{static_cast<long double>(Hi) + Lo == L, 1, 0, 0}, Ops);
    }
    EXPECT_GT(Fast, Cases(400000) / 2);
}

TEST(Ext80Native, ParsingMatchesStrtold)
{
    std::mt19937_64 R(5);
    TMismatches Parse{"parse"};
    for (uint64_t n = 0; n < Cases(200000); ++n) {
        const std::string T = n % 4 == 0 ? PercentToken(R) : DecimalToken(R);
        TExt80 Soft;
        ASSERT_TRUE(ParseExt80(T.data(), T.data() + T.size(), Soft)) << T;
        Parse.Check(TTwice<TExt80>{FromNative(std::strtold(T.c_str(), nullptr)), Soft, 0, 0}, T);
    }
}

// The folded results of the x87 unit itself: the number recorded above.
TEST(Ext80Native, FoldedResultsAreTheRecordedOnes)
{
    const auto NativeOps = [](TExt80 A, TExt80 B, double Old, TFold& Fold) {
        const auto Flags = [&](auto Value) {
            asm volatile("" : "+m"(Value));
            Fold.Add(FromResult(Value));
            Fold.Add(uint64_t{NativeFlags()});
            std::feclearexcept(FE_ALL_EXCEPT);
        };
        const long double La = Native(A), Lb = Native(B);
        std::feclearexcept(FE_ALL_EXCEPT);
        Flags(Opaque(La) + Opaque(Lb));
        Flags(Opaque(La) - Opaque(Lb));
        Flags(Opaque(La) * Opaque(Lb));
        Flags(Opaque(La) / Opaque(Lb));
        Flags(std::sqrt(Opaque(La)));
        Flags(static_cast<double>(Opaque(La)));
        Flags(static_cast<long double>(Opaque(Old)));
        Flags(static_cast<double>(Opaque(Old) + Opaque(La)));
        Flags(static_cast<double>(Opaque(Old) + Opaque(La) * Opaque(Lb)));
        Flags(static_cast<double>(Opaque(Old) + std::fabs(Opaque(La) - Opaque(Lb))));
        // TExt80's test, as SoftOps: std::isnan of the x87 unit's unsupported
        // encodings is not the same in g++ and clang.
        const double Hi = Opaque(IsNaN(B) ? 1.0 : static_cast<double>(Opaque(Lb)));
        const auto Lo = Opaque(static_cast<float>(Opaque(La)));
        std::feclearexcept(FE_ALL_EXCEPT);  // the split's own conversions are not the step's
        Ext80ClearFlags(Ext80AllFlags);
        Flags(static_cast<double>(Opaque(Old) + (static_cast<long double>(Opaque(Hi)) + Opaque(Lo))));
    };
    EXPECT_EQ(FoldCases(NativeOps), X87Fold);
}

#ifdef QUARVEL_EXT80_LANES
// The two-lane steps case by case: each lane the x87's bits, from its fast
// path (which raises no flag) or its own step; both paths taken often.
TEST(Ext80Native, TwoLaneStepsAreTheX87Steps)
{
    TMismatches LookUp{"look-up lanes"}, Column{"column lanes"}, Fold{"fold"};
    uint64_t Fast[2] = {}, Slow[2] = {};
    const auto Check = [&](TMismatches& M, int Which) {
        return [&, Which](const TLaneCase& Case, double Sum, bool Took) {
            const unsigned Flags = NativeFlags() & (Ext80Invalid | Ext80DivByZero | Ext80Overflow);
            std::feclearexcept(FE_ALL_EXCEPT);
            const long double Term = static_cast<long double>(Opaque(Case.Hi)) + (Which ? Opaque(Case.Lo) : Opaque(Case.EntryLo));
            const double X87 = static_cast<double>(Opaque(Case.Old) + Term);
            (Took ? Fast : Slow)[Which] += 1;
            const std::string Ops = std::to_string(std::bit_cast<uint64_t>(Case.Old)) + ", " +
                                    std::to_string(std::bit_cast<uint64_t>(Case.Hi)) + ", " +
                                    std::to_string(std::bit_cast<uint64_t>(Which ? Case.Lo : double(Case.EntryLo)));
            M.Check(TTwice<double>{X87, Sum, 0, Took ? Flags : 0}, Ops);
            std::feclearexcept(FE_ALL_EXCEPT);
        };
    };
    std::feclearexcept(FE_ALL_EXCEPT);
    LookUpLanes(Cases(100000), Check(LookUp, 0));
    ColumnLanes(Cases(100000), Check(Column, 1));
    for (int Which : {0, 1}) {
        EXPECT_GT(Fast[Which], Cases(100000) / 2) << Which;
        EXPECT_GT(Slow[Which], Cases(100000) / 50) << Which;
    }
    Fold.Check(TTwice<long long>{static_cast<long long>(FoldLanes()), static_cast<long long>(X87LanesFold), 0, 0}, "");
}

// The column terms of two cells against x87's X * Y and |X - Y|, split as
// SplitExact splits them, and the answer false exactly for cells or terms out
// of the lanes' range. The cells: percent values, zeros, equal ones, a 64-bit
// ulp apart (across a power of two too), exponents 0, 1, 61, 62 and 63 apart,
// products just below 2^127 (rounding carries there), any normal, specials.
#ifdef __SIZEOF_INT128__
TEST(Ext80Native, ColumnTermsAreTheX87Terms)
{
    using namespace Ext80Detail;
    TOperands Gen(4242);
    const auto Percent = [&] {
        const std::string T = PercentToken(Gen.R);
        TExt80 V;
        EXPECT_TRUE(ParseExt80(T.data(), T.data() + T.size(), V));
        return V;
    };
    const auto Partner = [&](TExt80 X) {
        const uint64_t Kind = Gen.Bits() % 10, B = Gen.Bits(), M = X.Significand();
        const int E = X.Exponent();
        switch (Kind) {
        case 0: return X;
        case 1: return Gen.Make(0, E, M + 1);
        case 2: return M == 0x8000000000000000u ? Gen.Make(0, E - 1, ~uint64_t{0}) : Gen.Make(0, E, M - 1);
        case 3: {
            static constexpr int Gaps[] = {0, 1, 61, 62, 63};
            return Gen.Make(0, E - Gaps[B % 5], Gen.Bits() | 0x8000000000000000u);
        }
        case 4: {
            // The largest significand whose product with M stays below 2^127, or the next smaller.
            const TUInt128 Below = ((TUInt128{1} << 127) - 1) / (M | 0x8000000000000000u);
            return Gen.Make(0, 16383 + B % 9 - 4, static_cast<uint64_t>(Below) - B / 16 % 2);
        }
        case 5: return Gen.Make(0, E - B % 3, (M & ~uint64_t{0} << (B % 64)) | 0x8000000000000000u);  // the same high bits
        case 6: return Percent();
        default: return Gen.One();
        }
    };
    const auto Split = [](TExt80 T, double& Hi, double& Lo) {
        Hi = Lo = 0.0;
        return T.Significand() == 0 || (T.Exponent() < 16383 + 960 && SplitExact(T.Significand(), T.SignExponent(), Hi, Lo));
    };
    const auto Cell = [](TExt80 V) { return V.SignExponent() == 0 ? V.Significand() == 0 : !V.Negative() && IsNormal(V); };
    TMismatches Answer{"in range"}, Terms{"terms"};
    uint64_t Taken = 0, Carries = 0;
    for (uint64_t n = 0; n < Cases(1000000); ++n) {
        const uint64_t Kind = Gen.Bits() % 8;
        const TExt80 First = Kind < 4 ? Percent() : Kind == 4 ? TExt80(0.0) : Kind < 7 ? Gen.Valid() : Gen.Special();
        TExt80 X = Abs(First), Y = Partner(X);
        if (Kind < 4 && Gen.Bits() % 4 == 0) Y = TExt80(0.0);
        if (Gen.Bits() % 2) std::swap(X, Y);
        bool Sure = Cell(X) && Cell(Y);
        double H0 = 0, L0 = 0, H1 = 0, L1 = 0;
        if (Sure) {
            const TExt80 P = FromNative(Opaque(Native(X)) * Opaque(Native(Y)));
            const TExt80 D = FromNative(std::fabs(Opaque(Native(X)) - Opaque(Native(Y))));
            const bool Apart = !IsZero(X) && !IsZero(Y) && std::abs(X.Exponent() - Y.Exponent()) > 62;
            const bool Underflow = IsZero(P) && !IsZero(X) && !IsZero(Y);
            Sure = !Apart && !Underflow && Split(P, H0, L0) && Split(D, H1, L1);
            Carries += !IsZero(P) && P.Significand() == 0x8000000000000000u &&
                       static_cast<TUInt128>(X.Significand()) * Y.Significand() < TUInt128{1} << 127;
        }
        TLanes Hi, Lo;
        const bool Got = Ext80ColumnTerms(X, Y, Hi, Lo);
        const std::string Cells = Hex(X) + ", " + Hex(Y);
        Answer.Check(TTwice<int>{Sure, Got, 0, 0}, Cells);
        if (Sure && Got) {
            Terms.Check(TTwice<double>{H0, Hi[0], 0, 0}, Cells + " product, high part");
            Terms.Check(TTwice<double>{L0, Lo[0], 0, 0}, Cells + " product, low part");
            Terms.Check(TTwice<double>{H1, Hi[1], 0, 0}, Cells + " difference, high part");
            Terms.Check(TTwice<double>{L1, Lo[1], 0, 0}, Cells + " difference, low part");
        }
        Taken += Got;
    }
    EXPECT_GT(Taken, Cases(1000000) / 3);
    EXPECT_LT(Taken, Cases(1000000) * 15 / 16);
    EXPECT_GT(Carries, Cases(1000000) / 200);
}
#endif
#endif

#endif  // x86

TEST(Ext80, ParseTakesExactlyTheValueGrammar)
{
    for (const char* Bad : {"", "+", ".", "e5", "1e", "1e+", "1.2.3", "0x1p3", "inf", "nan", " 1", "1 ", "1,5", "--1"}) {
        TExt80 V;
        EXPECT_FALSE(ParseExt80(Bad, Bad + std::strlen(Bad), V)) << Bad;
    }
    struct {
        const char* Text;
        uint16_t SignExp;
        uint64_t Sig;
    } const Good[] = {
        {"1", 0x3fff, 0x8000000000000000u},
        {"-0", 0x8000, 0},
        {".5", 0x3ffe, 0x8000000000000000u},
        {"5.", 0x4001, 0xa000000000000000u},
        {"100", 0x4005, 0xc800000000000000u},
        {"0.1", 0x3ffb, 0xcccccccccccccccdu},
        {"1e5000", 0x7fff, 0x8000000000000000u},
        {"-1e-5000", 0x8000, 0},
        {"3.6451995318824746025e-4951", 0x0000, 1},  // the smallest denormal
    };
    for (const auto& G : Good) {
        TExt80 V;
        ASSERT_TRUE(ParseExt80(G.Text, G.Text + std::strlen(G.Text), V)) << G.Text;
        EXPECT_EQ(Hex(V), Hex(TExt80::FromBits(G.SignExp >> 15, G.SignExp & 0x7fff, G.Sig))) << G.Text;
    }
    // Digits beyond the ones kept still decide a tie: 1 + 2^-64 is halfway.
    std::string Half = "1.0000000000000000000542101086242752217003726400434970855712890625";
    TExt80 V;
    ASSERT_TRUE(ParseExt80(Half.data(), Half.data() + Half.size(), V));
    EXPECT_EQ(V.Significand(), 0x8000000000000000u);
    Half += std::string(20000, '0') + "1";
    ASSERT_TRUE(ParseExt80(Half.data(), Half.data() + Half.size(), V));
    EXPECT_EQ(V.Significand(), 0x8000000000000001u);
}

#ifdef QUARVEL_HAVE_MPFR

// MPFR at the format's precision, exponent range and denormals.
struct TMpfrFormat {
    TMpfrFormat()
    {
        mpfr_set_emin(-16444);  // 2^-16445, the smallest denormal, is 0.1b * 2^-16444
        mpfr_set_emax(16384);
    }
    ~TMpfrFormat()
    {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
};

struct TMpfr {
    mpfr_t V;
    TMpfr() { mpfr_init2(V, 64); }
    ~TMpfr() { mpfr_clear(V); }
    TMpfr(const TMpfr&) = delete;
    TMpfr& operator=(const TMpfr&) = delete;
};

void ToMpfr(TExt80 X, mpfr_t Out)
{
    const int E = X.Exponent();
    if (E == 0x7fff) {
        if (X.Significand() << 1) mpfr_set_nan(Out);
        else mpfr_set_inf(Out, X.Negative() ? -1 : 1);
        return;
    }
    mpz_t Z;
    mpz_init(Z);
    const uint64_t M = X.Significand();
    mpz_import(Z, 1, 1, sizeof M, 0, 0, &M);
    mpfr_set_z_2exp(Out, Z, (E ? E : 1) - 16383 - 63, MPFR_RNDN);
    mpz_clear(Z);
    if (X.Negative()) mpfr_neg(Out, Out, MPFR_RNDN);
}

// The MPFR value in the format (it is exact there after subnormalizing).
TExt80 FromMpfr(const mpfr_t X)
{
    if (mpfr_nan_p(X)) return TExt80::DefaultNaN();
    const bool Neg = mpfr_signbit(X);
    if (mpfr_inf_p(X)) return TExt80::Infinity(Neg);
    if (mpfr_zero_p(X)) return TExt80::FromBits(Neg, 0, 0);
    mpz_t Z;
    mpz_init(Z);
    const mpfr_exp_t E = mpfr_get_z_2exp(Z, X);  // |X| = |Z| * 2^E
    mpz_abs(Z, Z);
    uint64_t M = 0;
    size_t Count = 0;
    mpz_export(&M, &Count, 1, sizeof M, 0, 0, Z);
    mpz_clear(Z);
    int Lz = std::countl_zero(M);
    long Exp = static_cast<long>(E) + 63 - Lz + 16383;  // biased exponent of the top bit
    if (Exp >= 1) return TExt80::FromBits(Neg, static_cast<uint16_t>(Exp), M << Lz);
    // A denormal: scaled by 2^(1 - 16383 - 63).
    const long Shift = static_cast<long>(E) - (1 - 16383 - 63);
    return TExt80::FromBits(Neg, 0, Shift >= 0 ? M << Shift : M >> -Shift);
}

// The value set to the format: rounded to 64 bits, then denormalized.
void Fit(mpfr_t X, int Ternary)
{
    Ternary = mpfr_check_range(X, Ternary, MPFR_RNDN);
    mpfr_subnormalize(X, Ternary, MPFR_RNDN);
}

TEST(Ext80Mpfr, ArithmeticOnValidOperands)
{
    const TMpfrFormat Format;
    TOperands Gen(2027);
    TMpfr A, B, Out;
    uint64_t Mismatches = 0;
    const auto Check = [&](const char* Op, TExt80 X, TExt80 Y, TExt80 Got) {
        if (mpfr_nan_p(Out.V) ? IsNaN(Got) : Same(FromMpfr(Out.V), Got)) return;
        if (Mismatches++ < 8)
            ADD_FAILURE() << Op << "(" << Hex(X) << ", " << Hex(Y) << "): MPFR " << Hex(FromMpfr(Out.V)) << ", software "
                          << Hex(Got);
    };
    for (uint64_t n = 0; n < Cases(300000); ++n) {
        TExt80 X = Gen.Valid(), Y = n % 2 ? Gen.Near(X) : Gen.Valid();
        if (n % 16 == 0) X = TExt80::FromBits(X.Negative(), 0, X.Significand() >> 1);  // denormals too
        ToMpfr(X, A.V);
        ToMpfr(Y, B.V);
        Fit(Out.V, mpfr_add(Out.V, A.V, B.V, MPFR_RNDN));
        Check("+", X, Y, X + Y);
        Fit(Out.V, mpfr_sub(Out.V, A.V, B.V, MPFR_RNDN));
        Check("-", X, Y, X - Y);
        Fit(Out.V, mpfr_mul(Out.V, A.V, B.V, MPFR_RNDN));
        Check("*", X, Y, X * Y);
        Fit(Out.V, mpfr_div(Out.V, A.V, B.V, MPFR_RNDN));
        Check("/", X, Y, X / Y);
        Fit(Out.V, mpfr_sqrt(Out.V, A.V, MPFR_RNDN));
        Check("sqrt", X, Y, Sqrt(X));
        // The steps to double: the 64-bit sum, then a double.
        double Old = Gen.DoubleNear(X);
        if (!std::isfinite(Old)) Old = 0.5;
        TMpfr O, S;
        mpfr_set_d(O.V, Old, MPFR_RNDN);
        Fit(S.V, mpfr_add(S.V, O.V, A.V, MPFR_RNDN));
        const double Want = static_cast<double>(FromMpfr(S.V));
        const double Got = Ext80AddToDouble(Old, X);
        if (!SameDouble(Want, Got) && Mismatches++ < 8)
            ADD_FAILURE() << "old + term(" << Old << ", " << Hex(X) << "): " << Want << " vs " << Got;
    }
    EXPECT_EQ(Mismatches, 0u);
}

// Decimal tokens against mpfr_strtofr, and the exact midpoints between
// neighbouring values with a digit more or less.
TEST(Ext80Mpfr, ParsingIsCorrectlyRounded)
{
    const TMpfrFormat Format;
    std::mt19937_64 R(11);
    TMpfr V;
    uint64_t Mismatches = 0;
    const auto Check = [&](const std::string& T) {
        Fit(V.V, mpfr_strtofr(V.V, T.c_str(), nullptr, 10, MPFR_RNDN));
        TExt80 Got;
        ASSERT_TRUE(ParseExt80(T.data(), T.data() + T.size(), Got));
        if (!Same(FromMpfr(V.V), Got) && Mismatches++ < 8)
            ADD_FAILURE() << T << ": MPFR " << Hex(FromMpfr(V.V)) << ", software " << Hex(Got);
    };
    for (uint64_t n = 0; n < Cases(100000); ++n) Check(n % 4 == 0 ? PercentToken(R) : DecimalToken(R));
    TOperands Gen(12);
    mpfr_t Mid;
    mpfr_init2(Mid, 66);
    for (uint64_t n = 0; n < Cases(4000); ++n) {
        // Midpoints of values from 2^-70 to 2^70, and of denormals, made in
        // MPFR's full exponent range.
        mpfr_set_emin(mpfr_get_emin_min());
        const uint64_t Draw = R(), M = R();
        const TExt80 X = n % 32 ? TExt80::FromBits(false, static_cast<uint16_t>(16383 - 70 + Draw % 140), M | 1ull << 63)
                               : TExt80::FromBits(false, 0, M >> (Draw % 64));
        ToMpfr(X, Mid);
        mpfr_nextabove(Mid);  // with 66 bits: a quarter of the 64-bit ulp above
        mpfr_nextabove(Mid);  // the midpoint
        if (X.Exponent() == 0) {  // a denormal's ulp is 2^-16445 at any size
            ToMpfr(X, Mid);
            mpfr_t Q;
            mpfr_init2(Q, 66);
            mpfr_set_ui_2exp(Q, 1, -16446, MPFR_RNDN);
            mpfr_add(Mid, Mid, Q, MPFR_RNDN);
            mpfr_clear(Q);
        }
        char* Text = nullptr;
        mpfr_asprintf(&Text, "%.*Re", 12000, Mid);  // exact: every digit after the last is zero
        mpfr_set_emin(-16444);
        std::string T = Text;
        mpfr_free_str(Text);
        const size_t E = T.find('e');
        size_t Last = T.find_last_not_of('0', E - 1);
        T.erase(Last + 1, E - Last - 1);
        Check(T);
        // A digit less and more at the end: just below and above the tie.
        std::string Below = T, Above = T;
        const size_t Pos = T.find('e') - 1;
        Below[Pos] = static_cast<char>(Below[Pos] - 1);
        Above.insert(Pos + 1, 1, '1');
        Check(Below);
        Check(Above);
    }
    mpfr_clear(Mid);
    EXPECT_EQ(Mismatches, 0u);
}

#endif  // QUARVEL_HAVE_MPFR

}  // namespace
