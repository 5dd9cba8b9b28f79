#include "tests/RunFixture.h"
#include "engine/Shuffle.h"
#include "base/UntFuncs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class RandomSource : public ::testing::Test {
protected:
    TRandomSource Source;
};

TEST_F(RandomSource, FirstDrawsFromAFreshStart)
{
    EXPECT_EQ(ExtToLongDouble(RandomUniform(Source)), 0x1p-32L);
    EXPECT_NEAR(static_cast<double>(RandomUniform(Source)), 0.03138, 1e-5);
    EXPECT_NEAR(static_cast<double>(RandomUniform(Source)), 0.86105, 1e-5);
    EXPECT_EQ(Source.Seed, 3698175007u);  // 134775813 * seed + 1, three times, modulo 2^32
}

TEST_F(RandomSource, RandomIntTruncatesOneDrawEach)
{
    EXPECT_EQ(RandomInt(Source, 0, 4), 0);
    EXPECT_EQ(RandomInt(Source, 0, 4), 0);
    EXPECT_EQ(RandomInt(Source, 0, 4), 4);
    const uint32_t Before = Source.Seed;
    EXPECT_EQ(RandomInt(Source, 0, 0), 0);
    EXPECT_NE(Source.Seed, Before);
}

TEST_F(RandomSource, ShuffleMatMirrorsSourceInPlaceAndRotatesLeft)
{
    TExtMatrix Src{{1, 2, 3, 4}, {5, 6, 7, 8}};
    TExtMatrix Dst{{99}};
    ShuffleMat(Src, Dst, Source);
    EXPECT_EQ(Dst, (TExtMatrix{{1, 2, 3, 4}, {7, 6, 5, 8}}));
    EXPECT_EQ(Src, (TExtMatrix{{1, 2, 3, 4}, {8, 7, 6, 5}}));
}

TEST(NullModel, NamesAndDrawsPerRow)
{
    TRandomSource Source;
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate})
        EXPECT_EQ(NullModelByName(NullModelName(Model)), Model);
    EXPECT_EQ(ErrorOf([] { NullModelByName("Classic"); }),
              "Unknown null model \"Classic\"; it must be classic, uniform or rotate");

    // Three rows: classic and uniform take two draws a row, rotate one.
    for (const auto& [Model, Draws] : {std::pair{TNullModel::Classic, 6}, {TNullModel::Uniform, 6}, {TNullModel::Rotate, 3}}) {
        Source.Seed = 7;
        for (int d = 0; d < Draws; ++d) RandomUniform(Source);
        const uint32_t Want = Source.Seed;
        Source.Seed = 7;
        TExtMatrix Src(3, TExtVector{1, 2, 3, 4, 5}), Dst;
        ShuffleMat(Src, Dst, Source, Model);
        EXPECT_EQ(Source.Seed, Want) << NullModelName(Model);
    }
}

// DrawRows takes its draws in integers; they must be the draws of
// RandomUniform and RandomInt, row after row, for every model and C.
TEST(NullModel, DrawRowsGivesTheFloatingPointDraws)
{
    TRandomSource Source;
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate})
        for (const size_t C : {0, 1, 2, 7, 24, 48, 1000}) {
            SCOPED_TRACE(NullModelName(Model) + ", C = " + std::to_string(C));
            constexpr size_t Rows = 20000;
            Source.Seed = static_cast<uint32_t>(C) * 2654435761u;
            std::vector<TRowDraw> Got(Rows);
            DrawRows(Source, Model, C, Got.data(), Rows);
            const uint32_t SeedAfter = Source.Seed;
            Source.Seed = static_cast<uint32_t>(C) * 2654435761u;
            size_t Wrong = 0;
            for (const TRowDraw& Draw : Got) {
                const bool Mirror = Model != TNullModel::Rotate && RandomUniform(Source) > 0.5;
                const double Top = static_cast<double>(C) - (Model == TNullModel::Classic ? 0 : 1);
                size_t Shift = static_cast<size_t>(RandomInt(Source, 0, Top));
                if (Shift == C) Shift = 0;
                Wrong += Draw.Mirror != Mirror || Draw.Shift != Shift;
            }
            EXPECT_EQ(Wrong, 0u);
            EXPECT_EQ(Source.Seed, SeedAfter);
        }
}

// From seed 0 the draws are 2^-32, 0.03138, 0.86105, ...: uniform's row 0 is
// not mirrored and shifted by trunc(0.03138 * 4) = 0, row 1 mirrored; rotate
// shifts row 0 by trunc(2^-32 * 4) = 0 and row 1 by trunc(0.03138 * 4) = 0,
// and never mirrors, so its first call changes nothing.
TEST(NullModel, FirstCallFromAFreshStart)
{
    TRandomSource Source;
    Source.Seed = 0;
    TExtMatrix Src{{1, 2, 3, 4}, {5, 6, 7, 8}}, Dst;
    ShuffleMat(Src, Dst, Source, TNullModel::Uniform);
    EXPECT_EQ(Src, (TExtMatrix{{1, 2, 3, 4}, {8, 7, 6, 5}}));
    EXPECT_EQ(Dst[0], (TExtVector{1, 2, 3, 4}));
    Source.Seed = 0;
    Src = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ShuffleMat(Src, Dst, Source, TNullModel::Rotate);
    EXPECT_EQ(Src, (TExtMatrix{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_EQ(Dst, Src);
}

// 240 000 rows of 24 intervals from seed 1. Each shift of uniform and rotate
// is expected 10 000 times (standard deviation under 100); classic's shift 0
// 19 200 times and every other 9 600 times. The bounds are 5 standard
// deviations (of a Poisson count, a little wider than the binomial's); a model
// that drew 0 ... C for uniform would miss them by far.
TEST(NullModel, ShiftFrequenciesOverALongRun)
{
    TRandomSource Source;
    constexpr size_t C = 24, Rows = 24, Calls = 10000;
    TExtVector Hours(C);
    for (size_t j = 0; j < C; ++j) Hours[j] = TExt(j);
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate}) {
        SCOPED_TRACE(NullModelName(Model));
        Source.Seed = 1;
        TExtMatrix Src(Rows, Hours), Dst;
        std::vector<int> Shifts(C, 0);
        int Mirrored = 0;
        for (size_t t = 0; t < Calls; ++t) {
            const TExtMatrix Before = Src;
            ShuffleMat(Src, Dst, Source, Model);
            for (size_t i = 0; i < Rows; ++i) {
                // Dst starts with the value at the shift in the (mirrored) source.
                ++Shifts[static_cast<size_t>(std::find(Src[i].begin(), Src[i].end(), Dst[i][0]) - Src[i].begin())];
                Mirrored += Src[i] != Before[i];
            }
        }
        const double Total = Rows * Calls;
        for (size_t s = 0; s < C; ++s) {
            const double Want = Model != TNullModel::Classic ? Total / C : Total / (C + 1) * (s == 0 ? 2 : 1);
            EXPECT_NEAR(Shifts[s], Want, 5 * std::sqrt(Want)) << "shift " << s;
        }
        if (Model == TNullModel::Rotate)
            EXPECT_EQ(Mirrored, 0);
        else
            EXPECT_NEAR(Mirrored, Total / 2, 5 * std::sqrt(Total / 4));
    }
}

}  // namespace
