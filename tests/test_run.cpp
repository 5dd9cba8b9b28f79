/*
 * Checks the summary's layout: fifteen lines need fourteen carriage returns, and 4800/5200 is
 * printed to fifteen decimals.
 */
#include "UntMain.h"

#include <gtest/gtest.h>

namespace {

TEST(Summary, FifteenLinesJoinedByCr)
{
    const std::string S = BuildSummary({4800.0 / 5200.0, 0.8}, {{1, 2, 3}, {4, 5, 6}}, ".");
    EXPECT_EQ(std::count(S.begin(), S.end(), '\r'), 14);
    EXPECT_EQ(S.find('\n'), std::string::npos);
    EXPECT_NE(S.find("Observed Pianka Index: 0.923076923076923\r"), std::string::npos);
}

}  // namespace
