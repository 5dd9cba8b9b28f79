// Every implementation of the overlap indices (the checked one statement by
// statement, the fast blocked one, the table engine with tables for every pair
// or for half of them) against the same cases; then each against the checked
// one bit for bit on many random matrices; then the table engine's entries.
#include "engine/NicheIndex.h"
#include "engine/TableEngine.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

namespace {

using TKernel = TNicheIndex (*)(const TExtMatrix&);

struct TKernelCase {
    const char* Name;
    TKernel Kernel;
};

void PrintTo(const TKernelCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The table engine on the matrix itself: every row unmirrored and unrotated.
TNicheIndex AllTables(const TExtMatrix& M)
{
    return CalcNicheIndexTables(M, std::vector<TRowState>(M.size()), PairCount(M.size()));
}
TNicheIndex HalfTables(const TExtMatrix& M)
{
    return CalcNicheIndexTables(M, std::vector<TRowState>(M.size()), PairCount(M.size()) / 2);
}

class NicheIndexKernel : public testing::TestWithParam<TKernelCase> {};

INSTANTIATE_TEST_SUITE_P(All, NicheIndexKernel,
                         testing::Values(TKernelCase{"Fast", CalcNicheIndex},
                                         TKernelCase{"Checked", CalcNicheIndexChecked},
                                         TKernelCase{"Tables", AllTables}, TKernelCase{"HalfTables", HalfTables}),
                         [](const testing::TestParamInfo<TKernelCase>& Info) { return Info.param.Name; });

// What a kernel did with a matrix: its two values, or the message it raised.
struct TOutcome {
    bool Raised = false;
    std::string Message;
    TNicheIndex Index;
};

template <class TCalc>
TOutcome Apply(TCalc Kernel, const TExtMatrix& M)
{
    TOutcome Out;
    try {
        Out.Index = Kernel(M);
    } catch (const EQuarvelError& Error) {
        Out.Raised = true;
        Out.Message = Error.what();
    }
    return Out;
}

TEST_P(NicheIndexKernel, KnownValues)
{
    const TExt Seventh = TExt(100.0) / TExt(7);
    const struct {
        TExtMatrix M;
        double Pianka, Czechanowski, Tolerance;
    } Cases[] = {
        // The 80-bit quotient rounded once to a double, as the pair term is stored.
        {{{60, 40}, {40, 60}}, static_cast<double>(4800.0L / 5200.0L), 0.8, 0},
        {{{100, 0}, {0, 100}}, 0, 0, 0},
        {{{50, 50}, {50, 50}}, 1, 1, 0},
        {{{60, 40}, {40, 60}, {50, 50}}, 0.9614128, 0.8666667, 1e-7},
        // Equal constant rows give exactly 1, whatever rounding the sums see.
        {TExtMatrix(5, TExtVector(7, Seventh)), 1, 1, 0},
    };
    for (const auto& Case : Cases) {
        const TNicheIndex I = GetParam().Kernel(Case.M);
        EXPECT_NEAR(I.Pianka, Case.Pianka, Case.Tolerance);
        EXPECT_NEAR(I.Czechanowski, Case.Czechanowski, Case.Tolerance);
    }
}

// Pianka terms near 1e-306, whose last bits a double cannot hold beside its
// rounded value, and whose sums stay as small: the bits of the checked kernel.
TEST_P(NicheIndexKernel, TinyTermsKeepTheirBits)
{
    const TExt T = ExtFromLongDouble(1e-153L);
    const TExtMatrix M{{1, T, 0, 0, 1}, {0, T, 1, 0, 0}, {0, 3 * T, 0, 1, 0}};
    const TNicheIndex Want = CalcNicheIndexChecked(M), Got = GetParam().Kernel(M);
    EXPECT_GT(Want.Pianka, 0.0);
    EXPECT_LT(Want.Pianka, 1e-300);
    EXPECT_EQ(std::memcmp(&Got, &Want, sizeof Got), 0) << Got.Pianka << " vs " << Want.Pianka;
}

TEST_P(NicheIndexKernel, FaultsNamed)
{
    const TExt Inf = ExtFromLongDouble(std::numeric_limits<long double>::infinity());
    const std::string Invalid = "Invalid floating point operation";
    const std::string Overflow = "Floating point overflow";
    const std::string DivByZero = "Floating point division by zero";
    const struct {
        const char* What;
        TExtMatrix M;
        std::string Message;
    } Cases[] = {
        {"no species", {}, Invalid},
        {"one species", {{60, 40}}, Invalid},
        {"a species without activity", {{60, 40}, {0, 0}, {40, 60}}, Invalid},
        {"no columns", {{}, {}}, Invalid},
        {"infinite value times zero", {{Inf, 0}, {0, 1}}, Invalid},
        {"cross product beyond double", {{ExtFromLongDouble(1e200L), 1}, {ExtFromLongDouble(1e200L), 1}}, Overflow},
        // The first fault in statement order wins over the 0/0 of the last row.
        {"overflow before a zero row", {{ExtFromLongDouble(1e200L), 1}, {ExtFromLongDouble(1e200L), 1}, {0, 0}}, Overflow},
        // The tiny row's sum of squares underflows to 0 while the cross product
        // does not: a non-zero value over a zero root.
        {"root underflows to zero", {{ExtFromLongDouble(1e-200L)}, {ExtFromLongDouble(1e100L)}}, DivByZero},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TOutcome Out = Apply(GetParam().Kernel, Case.M);
        EXPECT_TRUE(Out.Raised);
        EXPECT_EQ(Out.Message, Case.Message);
    }
}

TEST_P(NicheIndexKernel, FaultFlagsLeftByEarlierWorkDoNotCount)
{
    std::feraiseexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    EXPECT_EQ(GetParam().Kernel({{50, 50}, {50, 50}}).Pianka, 1.0);
}

// Random matrices of every shape the blocked kernel treats differently (odd
// and even species counts, partners left over, no columns) and values that hit
// every rounding path: percentages, rows not summing to 100, small integers
// with many ties and zeros, copied rows, negative values, and scales from
// underflow to overflow.
TExtMatrix RandomMatrix(std::mt19937_64& Gen)
{
    auto Uniform = [&](long double Lo, long double Hi) {
        return std::uniform_real_distribution<long double>(Lo, Hi)(Gen);
    };
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Gen); };

    const size_t S = static_cast<size_t>(Pick(0, 9) == 0 ? Pick(0, 41) : Pick(2, 12));
    const size_t C = static_cast<size_t>(Pick(0, 19) == 0 ? Pick(0, 2) : Pick(1, 48));
    TExtMatrix M(S, TExtVector(C));
    for (size_t i = 0; i < S; ++i) {
        TExtVector& Row = M[i];
        const int Kind = Pick(0, 9);
        if (Kind == 0 && i > 0) {
            Row = M[static_cast<size_t>(Pick(0, static_cast<int>(i) - 1))];
            continue;
        }
        TExt Sum = TExt(0);
        for (TExt& Value : Row) {
            Value = Kind <= 3   ? ExtFromLongDouble(Uniform(0, 1))
                    : Kind <= 6 ? TExt(Pick(0, 3))
                                : ExtFromLongDouble(Uniform(-50, 100));
            Sum += Value;
        }
        if (Kind <= 2 && Sum > 0)
            for (TExt& Value : Row) Value = Value / Sum * 100;
        if (Kind == 9 || Pick(0, 7) == 0) {
            const TExt Scale = ExtFromLongDouble(std::pow(10.0L, Uniform(-170, 170)));
            for (TExt& Value : Row) Value *= Scale;
        }
    }
    return M;
}

TNicheIndex CalcWithPairTerms(const TExtMatrix& M)
{
    std::vector<TNicheIndex> Terms;
    return CalcNicheIndex(M, Terms);
}

void ExpectSameOutcome(const TOutcome& Got, const TOutcome& Want)
{
    ASSERT_EQ(Got.Raised, Want.Raised) << Want.Message << Got.Message;
    ASSERT_EQ(Got.Message, Want.Message);
    ASSERT_EQ(std::memcmp(&Got.Index.Pianka, &Want.Index.Pianka, sizeof(double)), 0)
        << Got.Index.Pianka << " vs " << Want.Index.Pianka;
    ASSERT_EQ(std::memcmp(&Got.Index.Czechanowski, &Want.Index.Czechanowski, sizeof(double)), 0)
        << Got.Index.Czechanowski << " vs " << Want.Index.Czechanowski;
}

TEST(NicheIndexFast, SameBitsAsCheckedOnRandomMatrices)
{
    std::mt19937_64 Gen(20240501);
    std::map<std::string, int> Seen;  // outcome kinds, to show the cases reach every path
    for (int n = 0; n < 4000; ++n) {
        const TExtMatrix M = RandomMatrix(Gen);
        const TOutcome Want = Apply(CalcNicheIndexChecked, M);
        // Every other matrix through the form that also hands out the pair terms.
        const TOutcome Got = n % 2 ? Apply(TKernel{CalcNicheIndex}, M) : Apply(CalcWithPairTerms, M);
        SCOPED_TRACE("matrix " + std::to_string(n) + ": " + std::to_string(M.size()) + " rows x " +
                     std::to_string(M.empty() ? 0 : M[0].size()) + " columns");
        ExpectSameOutcome(Got, Want);
        ++Seen[Want.Raised ? Want.Message : "value"];
    }
    EXPECT_GT(Seen["value"], 2000);
    EXPECT_GT(Seen["Invalid floating point operation"], 0);
    EXPECT_GT(Seen["Floating point overflow"], 0);
    EXPECT_GT(Seen["Floating point division by zero"], 0);
}

// The table engine on random row states of random matrices, some pairs
// tabulated and the others computed directly, against the checked kernel on
// the randomized matrix.
TEST(NicheIndexTables, SameBitsAsCheckedOnRandomRandomizations)
{
    std::mt19937_64 Gen(20261215);
    std::map<std::string, int> Seen;
    for (int n = 0; n < 600; ++n) {
        const TExtMatrix M = RandomMatrix(Gen);
        const size_t C = M.empty() ? 0 : M[0].size();
        std::vector<TRowState> States(M.size());
        for (TRowState& State : States)
            State = {Gen() % 2 == 0, C == 0 ? 0 : static_cast<uint32_t>(Gen() % C)};
        const size_t Tabulated = Gen() % (PairCount(M.size()) + 1);
        TExtMatrix R;
        TOrientedRows(M).Build(States.data(), R);
        SCOPED_TRACE("matrix " + std::to_string(n) + ": " + std::to_string(M.size()) + " rows x " +
                     std::to_string(C) + " columns, " + std::to_string(Tabulated) + " pairs tabulated");
        const TOutcome Want = Apply(CalcNicheIndexChecked, R);
        ExpectSameOutcome(Apply([&](const TExtMatrix&) { return CalcNicheIndexTables(M, States, Tabulated); }, M),
                          Want);
        ++Seen[Want.Raised ? Want.Message : "value"];
    }
    EXPECT_GT(Seen["value"], 300);
    EXPECT_GT(Seen["Floating point overflow"], 0);
    EXPECT_GT(Seen["Floating point division by zero"], 0);
}

using TEntry = TPairTables::TEntry;

// The high part is the term rounded to a double, which the pair test reads
// alone; the x87 sum of both parts is the term to the last bit. Terms of
// either sign with all 64 significant bits in use, over the range of overlap
// terms, and those whose high part rounds up to a power of two.
TEST(NicheIndexTables, EntryHoldsTheTermExactly)
{
    std::vector<long double> Terms = {0.0L, 1.0L, -0.1L, 1.0L - 0x1p-64L, 0x1p-60L * (1.0L + 0x1p-63L),
                                      0x1p127L * (2.0L - 0x1p-63L)};
    std::mt19937_64 Gen(20261216);
    for (int n = 0; n < 20000; ++n) {
        const auto Significand = static_cast<long double>(Gen() | uint64_t{1} << 63);  // exact: 64 bits
        const int Exponent = std::uniform_int_distribution<int>(-60 - 63, 127 - 63)(Gen);
        Terms.push_back((Gen() % 2 ? -1 : 1) * std::ldexp(Significand, Exponent));
    }
    for (const long double Value : Terms) {
        const TExt Term = ExtFromLongDouble(Value);
        double Hi;
        float Lo;
        ClearFaults(AllFaults);
        ASSERT_TRUE(TEntry::Split(Term, Hi, Lo)) << Value;
        const double Rounded = static_cast<double>(Term);
        ASSERT_EQ(std::memcmp(&Hi, &Rounded, sizeof Hi), 0) << Value;
        TExt Sum = TEntry::Join(Hi, Lo);
        asm volatile("" : "+m"(Sum)::"memory");
        ASSERT_EQ(Sum, Term);
        ASSERT_FALSE(TestFaults(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO)) << Value;
    }
}

// Terms whose rest a float cannot hold, beneath its range or beyond it, and
// terms that are not finite.
TEST(NicheIndexTables, TermsBeyondAFloatDoNotSplit)
{
    const long double Inf = std::numeric_limits<long double>::infinity();
    for (const long double Value : {0x1p-1000L * (1.0L + 0x1p-63L), 0x1p-100L * (1.0L + 0x1p-63L),
                                   0x1p200L * (1.0L + 0x1p-63L), Inf, -Inf,
                                   std::numeric_limits<long double>::quiet_NaN()}) {
        double Hi;
        float Lo;
        EXPECT_FALSE(TEntry::Split(ExtFromLongDouble(Value), Hi, Lo)) << Value;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The marker of a fault: both low parts a signalling NaN, stored with its bits
// as they are (a quiet NaN would raise nothing), so that joining either part
// raises the invalid-operation flag a block of look-ups checks at its end.
TEST(NicheIndexTables, FaultMarkerIsASignallingNaN)
{
    TEntry Entry{};
    ASSERT_TRUE(TEntry::Split(0.75, Entry.PiankaHi, Entry.PiankaLo));
    ASSERT_TRUE(TEntry::Split(0.5, Entry.CzechanowskiHi, Entry.CzechanowskiLo));
    Entry.MarkFault();
    for (const auto& [Hi, Lo] : {std::pair{&TEntry::PiankaHi, &TEntry::PiankaLo},
                                 std::pair{&TEntry::CzechanowskiHi, &TEntry::CzechanowskiLo}}) {
        uint32_t Bits;
        std::memcpy(&Bits, &(Entry.*Lo), sizeof Bits);
        EXPECT_EQ(Bits & 0x7f800000u, 0x7f800000u);  // the exponent of infinities and NaNs
        EXPECT_NE(Bits & 0x003fffffu, 0u);           // a NaN with the quiet bit clear
        EXPECT_EQ(Bits & 0x00400000u, 0u);
        ClearFaults(AllFaults);
        TExt Sum = TEntry::Join(Entry.*Hi, Entry.*Lo);
        asm volatile("" : "+m"(Sum)::"memory");
        EXPECT_TRUE(TestFaults(FE_INVALID));
        EXPECT_TRUE(ExtIsNaN(Sum));
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// A block of look-ups that meets an entry whose term does not split fails as
// one that meets a fault does, so that the kernel computes the randomization
// again (the kernel suite above checks the bits that gives).
TEST(NicheIndexTables, TermThatDoesNotSplitFailsTheBlockLikeAFault)
{
    const TExt T = ExtFromLongDouble(1e-153L);  // a Pianka term near 1e-306: its rest is far beneath a float's range
    const struct {
        const char* What;
        TExtMatrix M;
        bool Passes, Fault;  // the block of look-ups passes; the kernel raises a fault
    } Cases[] = {
        {"ordinary terms", {{60, 40, 0}, {40, 60, 0}, {50, 0, 50}}, true, false},
        {"a term that does not split", {{1, T, 0, 0, 1}, {0, T, 1, 0, 0}, {0, 3 * T, 0, 1, 0}}, false, false},
        {"a term that overflows", {{ExtFromLongDouble(1e200L), 1}, {ExtFromLongDouble(1e200L), 1}, {50, 50}}, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TPairTables Tables(Case.M, PairCount(Case.M.size()));
        const std::vector<uint16_t> States(Case.M.size(), 0);  // every row as observed
        TNicheIndex Out;
        EXPECT_EQ(Tables.Index(States.data(), 1, 1, SIZE_MAX, &Out), Case.Passes);
        EXPECT_EQ(Apply(CalcNicheIndexChecked, Case.M).Raised, Case.Fault);
    }
}

}  // namespace
