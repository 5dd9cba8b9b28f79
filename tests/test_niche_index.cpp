#include "NicheIndex.h"

#include <gtest/gtest.h>

namespace {

TEST(NicheIndex, TwoSpeciesWorkedExample)
{
    const TNicheIndex I = CalcNicheIndex({{60, 40}, {40, 60}});
    EXPECT_EQ(I.Pianka, 4800.0 / 5200.0);
    EXPECT_EQ(I.Czechanowski, 0.8);
}

TEST(NicheIndex, Errors)
{
    EXPECT_THROW(CalcNicheIndex({{60, 40}}), EQuarvelError);
    EXPECT_THROW(CalcNicheIndex({{60, 40}, {0, 0}}), EQuarvelError);
}

}  // namespace
