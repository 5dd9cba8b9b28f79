#include "Shuffle.h"
#include "UntFuncs.h"

#include <gtest/gtest.h>

namespace {

class RandomSource : public ::testing::Test {
protected:
    void SetUp() override { SetRandomSeed(0); }
};

TEST_F(RandomSource, FirstDrawsFromAFreshStart)
{
    EXPECT_EQ(RandomUniform(), 0x1p-32L);
    EXPECT_NEAR(static_cast<double>(RandomUniform()), 0.03138, 1e-5);
    EXPECT_NEAR(static_cast<double>(RandomUniform()), 0.86105, 1e-5);
    EXPECT_EQ(RandomSeed(), 3698175007u);  // 134775813 * seed + 1, three times, modulo 2^32
}

TEST_F(RandomSource, RandomIntTruncatesOneDrawEach)
{
    EXPECT_EQ(RandomInt(0, 4), 0);
    EXPECT_EQ(RandomInt(0, 4), 0);
    EXPECT_EQ(RandomInt(0, 4), 4);
    const uint32_t Before = RandomSeed();
    EXPECT_EQ(RandomInt(0, 0), 0);
    EXPECT_NE(RandomSeed(), Before);
}

TEST_F(RandomSource, ShuffleMatMirrorsSourceInPlaceAndRotatesLeft)
{
    TExtMatrix Src{{1, 2, 3, 4}, {5, 6, 7, 8}};
    TExtMatrix Dst{{99}};
    ShuffleMat(Src, Dst);
    EXPECT_EQ(Dst, (TExtMatrix{{1, 2, 3, 4}, {7, 6, 5, 8}}));
    EXPECT_EQ(Src, (TExtMatrix{{1, 2, 3, 4}, {8, 7, 6, 5}}));
}

}  // namespace
