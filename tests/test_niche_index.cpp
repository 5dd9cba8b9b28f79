#include "NicheIndex.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace {

// The double that the 80-bit quotient rounds to, as the overlap terms are stored.
double Stored(long double Value) { return static_cast<double>(Value); }

TEST(NicheIndex, WorkedExamples)
{
    const struct {
        const char* Name;
        TExtMatrix M;
        double Pianka, Czechanowski;
    } Cases[] = {
        {"60 40 against 40 60", {{60, 40}, {40, 60}}, Stored(4800.0L / 5200.0L), 0.8},
        {"no shared time", {{100, 0}, {0, 100}}, 0.0, 0.0},
        {"identical profiles", {{50, 50}, {50, 50}}, 1.0, 1.0},
        {"equal constant rows", {{12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L},
                                 {12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L},
                                 {12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L, 12.5L}}, 1.0, 1.0},
    };
    for (const auto& Case : Cases) {
        const TNicheIndex I = CalcNicheIndex(Case.M);
        EXPECT_EQ(I.Pianka, Case.Pianka) << Case.Name;
        EXPECT_EQ(I.Czechanowski, Case.Czechanowski) << Case.Name;
    }
}

TEST(NicheIndex, ThreeSpeciesAreAveragedOverTheThreePairs)
{
    const TNicheIndex I = CalcNicheIndex({{60, 40}, {40, 60}, {50, 50}});
    EXPECT_NEAR(I.Pianka, 0.9614128, 1e-7);
    EXPECT_NEAR(I.Czechanowski, 0.8666667, 1e-7);
}

TEST(NicheIndex, FloatingPointFaultsAreNamed)
{
    const struct {
        const char* Name;
        TExtMatrix M;
        const char* Message;
    } Cases[] = {
        {"no species", {}, "Invalid floating point operation"},
        {"one species", {{60, 40}}, "Invalid floating point operation"},
        {"no columns", {{}, {}}, "Invalid floating point operation"},
        {"species without activity", {{60, 40}, {0, 0}}, "Invalid floating point operation"},
        // The square 1e-340 vanishes in a double sum while the product does not.
        {"vanishing sum of squares", {{1e-170L}, {1}}, "Floating point division by zero"},
        {"product too large for a double", {{1e200L, 1}, {1e200L, 1}}, "Floating point overflow"},
        // Overflow comes first; the inf * 0 that follows must not be reported instead.
        {"overflow before an invalid operation", {{1e200L, 0}, {0, 0}}, "Floating point overflow"},
    };
    for (const auto& Case : Cases) {
        for (const auto Calc : {CalcNicheIndex, CalcNicheIndexChecked}) {
            try {
                Calc(Case.M);
                ADD_FAILURE() << Case.Name << ": no error";
            } catch (const EQuarvelError& Error) {
                EXPECT_STREQ(Error.what(), Case.Message) << Case.Name;
            }
        }
    }
}

TEST(NicheIndex, FaultFlagsLeftByEarlierWorkDoNotCount)
{
    std::feraiseexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO);
    EXPECT_EQ(CalcNicheIndex({{50, 50}, {50, 50}}).Pianka, 1.0);
}

}  // namespace
