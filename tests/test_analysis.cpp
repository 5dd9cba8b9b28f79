// The analysis call as every host uses it, its facts and its summary.
#include "tests/RunFixture.h"
#include "stats/ExactTests.h"
#include "stats/Summary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

namespace {

// Checks the analysis on small matrices: what a run records about itself, that its numbers keep
// the same bits when the host has changed the x87 precision, and the exact text built from facts
// and counts. The text tests fill in their facts and counts by hand, so no run stands behind them
// and the expected bytes stay fixed. The precision test changes state of the whole thread, the x87
// control word, and puts it back before a check can leave the test.
TEST(Analysis, FactsSayHowTheRunWasMade)
{
    const TAnalysisResult Run = RunOn({{60, 40}, {40, 60}}, 100, 42, {.Threads = 0, .Model = TNullModel::Rotate});
    const TRunFacts& F = Run.Facts;
    EXPECT_EQ(F.Species, 2u);
    EXPECT_EQ(F.Intervals, 2u);
    EXPECT_EQ(F.Seed, 42u);
    EXPECT_EQ(F.Iterations, 100);
    EXPECT_EQ(F.NullModel, TNullModel::Rotate);
    EXPECT_EQ(F.Threads, 1u);
    EXPECT_TRUE(std::regex_match(F.StartTime, std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << F.StartTime;
    EXPECT_GE(F.ElapsedSeconds, 0.0);
    EXPECT_LT(F.ElapsedSeconds, 60.0);
}

// A host that left the x87 unit at 53-bit precision (as a Windows thread
// starts) would round every 80-bit term to a double: the run and the exact
// tests set the format's precision for themselves and give the host its word back.
TEST(Analysis, SameBitsWhateverPrecisionTheHostSet)
{
#ifdef QUARVEL_PORTABLE_EXT
    GTEST_SKIP() << "the software type has no precision control";
#else
    TExtMatrix M(5, TExtVector(24));
    std::mt19937 Random(11);
    for (TExtVector& Row : M) {
        for (TExt& Cell : Row) Cell = std::uniform_real_distribution<double>(0, 10)(Random);
    }
    // One lambda makes both pairs of results from the same matrix and seed, so the control word is
    // the only thing that differs between the two calls.
    const auto RunBoth = [&] {
        return std::pair{RunOn(M, 300, 5, {.Threads = 2}), CalcExactTests(M, TNullModel::Classic, 0.0, 0)};
    };
    const auto [Run, Exact] = RunBoth();

    TExtMode::SetControlWord(0x027F);
    // Volatile keeps the compiler from folding the sum. Next to 1, 53 bits resolve steps of 2^-52,
    // so 2^-60 rounds away; the 64-bit significand resolves 2^-63 and would keep it.
    volatile TExt One = 1, Tiny = 0x1p-60L;
    const bool Rounded = One + Tiny == One;  // the term lost at 53 bits
    const auto [Run53, Exact53] = RunBoth();
    const unsigned short Left = TExtMode::ControlWord();
    // The word is read first and restored before the checks: a failing ASSERT returns at once and
    // would leave 53-bit precision to the tests that follow.
    TExtMode::SetControlWord(TExtMode::Wanted);

    EXPECT_TRUE(Rounded);
    EXPECT_EQ(Left, 0x027F);
    ASSERT_EQ(Run53.Randomized.size(), Run.Randomized.size());
    // Compares the stored bits rather than the values. The size check above must come first, or
    // memcmp could read past the shorter vector.
    EXPECT_EQ(std::memcmp(Run53.Randomized.data(), Run.Randomized.data(), Run.Randomized.size() * sizeof(TNicheIndex)), 0);
    EXPECT_EQ(Run53.Counts.Pianka.Less, Run.Counts.Pianka.Less);
    ASSERT_EQ(Exact53.Pairs.size(), Exact.Pairs.size());
    for (size_t P = 0; P < Exact.Pairs.size(); ++P) {
        EXPECT_EQ(Exact53.Pairs[P].Pianka.Mean, Exact.Pairs[P].Pianka.Mean);
        EXPECT_EQ(Exact53.Pairs[P].Czechanowski.Sd, Exact.Pairs[P].Czechanowski.Sd);
    }
    EXPECT_EQ(Exact53.Pianka.Sd, Exact.Pianka.Sd);
#endif
}

TEST(RunFacts, TimeAndTextBlock)
{
    using namespace std::chrono;
    EXPECT_EQ(Iso8601Utc(sys_days{2024y / February / 29} + 13h + 5min + 9s + 999ms), "2024-02-29T13:05:09Z");
    TRunFacts F;
    F.Program = "quarvel-cli";
    F.Version = "1.0.0";
    F.Input = "site 4.txt";
    F.Species = 13;
    F.Intervals = 24;
    F.Seed = 7;
    F.Iterations = 999;
    F.NullModel = TNullModel::Uniform;
    F.Threads = 1;
    F.StartTime = "2024-02-29T13:05:09Z";
    // Printed with three decimals and the given separator: 1.23456 rounds to 1.235 and appears as
    // 1,235.
    F.ElapsedSeconds = 1.23456;
    EXPECT_EQ(RunFactsTextLines(F, ","),
              (std::vector<std::string>{"", "Program: quarvel-cli 1.0.0", "Input file: site 4.txt (13 species x 24 intervals)",
                                        "Null model: uniform, seed 7, N = 999, 1 thread",
                                        "Started: 2024-02-29T13:05:09Z, elapsed seconds: 1,235"}));
}

TEST(Summary, ExactBytesWithThePointAndWithTheComma)
{
    const TResCount Counts{{1, 2, 3}, {40000, 0, 65536}};
    const std::string Tail =
        "\r\rPianka: Randomizations less than observed: 1"
        "\rPianka: Randomizations equal to the observed: 2"
        "\rPianka: Randomizations higher than the observed: 3"
        "\r\rCzechanowski: Randomizations less than observed: 40000"
        "\rCzechanowski: Randomizations equal to the observed: 0"
        "\rCzechanowski: Randomizations higher than the observed: 65536"
        "\r\rAnalytical results copied to the clipboard (Use MS Word to paste)"
        "\rDetailed results exported to the file specified.";
    // 4800 / 5200 is 0.923076923..., which the summary shows with 15 digits, while 0.8 appears
    // without trailing zeros.
    const TNicheIndex Observed{static_cast<double>(4800.0L / 5200.0L), 0.8};
    EXPECT_EQ(BuildSummary(Observed, Counts, "."),
              "Quarvel Null Model Finished!\r\rObserved Pianka Index: 0.923076923076923"
              "\rObserved Czechanowski Index: 0.8" + Tail);
    EXPECT_EQ(BuildSummary(Observed, Counts, ","),
              "Quarvel Null Model Finished!\r\rObserved Pianka Index: 0,923076923076923"
              "\rObserved Czechanowski Index: 0,8" + Tail);
}

TEST(Summary, ResultLinesAreTheWindowsFirstTwelve)
{
    const TResCount Counts{{1, 2, 3}, {4, 5, 6}};
    const TNicheIndex Observed{0.5, 0.25};
    std::string Joined;
    for (const std::string& Line : SummaryResultLines(Observed, Counts, ".")) Joined += Line + "\r";
    // The last result line already ends in a carriage return, so the one added here makes the
    // blank line before the two closing lines.
    Joined += std::string("\r") + ClipboardSummaryLine + "\r" + ResultsFileSummaryLine;
    EXPECT_EQ(Joined, BuildSummary(Observed, Counts, "."));
}

}  // namespace
