// The integer draws against RandomUniform and RandomInt for every one of the
// 2^32 seeds. The generator's period is 2^32, so 2^32 steps from any seed
// visit each seed once. A minute of work for each case, so it runs in the
// optimized build only.
#include "base/UntFuncs.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t Seeds = uint64_t{1} << 32;

TEST(EverySeed, MirrorDraw)
{
    TRandomSource Source;
    uint64_t Wrong = 0;
    for (uint64_t n = 0; n < Seeds; ++n) {
        const bool Want = RandomUniform(Source) > 0.5;
        Wrong += UniformAboveHalf(Source.Seed) != Want;
    }
    EXPECT_EQ(Wrong, 0u);
}

// Shifts drawn for 12, 24 and 48 intervals: RandomInt(0, C) for the classic
// model, RandomInt(0, C - 1) for the others.
class EveryShift : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EveryShift, ShiftDraw)
{
    const uint32_t Range = GetParam();
    TRandomSource Source;
    uint64_t Wrong = 0;
    for (uint64_t n = 0; n < Seeds; ++n) {
        const int32_t Want = RandomInt(Source, 0, Range - 1.0);
        Wrong += IntBelow(Source.Seed, Range) != static_cast<uint32_t>(Want);
    }
    EXPECT_EQ(Wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(EverySeed, EveryShift, ::testing::Values(12u, 13u, 24u, 25u, 48u, 49u));

}  // namespace
