// How far apart values written with 6 decimals put ties that are exact in
// full precision, and how close distinct values come: the measurements behind
// the default tie tolerance (docs/statistics.md, docs/performance.md).
//
//   quarvel_tie_spread C TRIALS MAX_RECORDS
//
// Each trial makes two species' camera-trap profiles over C intervals from 3 to
// MAX_RECORDS records each (clustered around a random hour), as 100 x records in
// the interval / records in full precision and as the same values written with
// 6 decimals. It compares the pair's Pianka and Czekanowski values at every two
// relative placements (mirrored or not, every shift): a tie in full precision
// (within 1e-12) is measured in the 6-decimal values; values that differ in full
// precision give the smallest relative gap. Distances are relative to the larger
// value, or to 1e-8 below it.
#include "engine/NicheIndex.h"
#include "engine/Shuffle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

double Relative(double A, double B) { return std::fabs(A - B) / std::max({std::fabs(A), std::fabs(B), 1e-8}); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: quarvel_tie_spread C TRIALS MAX_RECORDS\n");
        return 2;
    }
    const auto C = static_cast<size_t>(std::atoi(argv[1]));
    const int Trials = std::atoi(argv[2]), MaxRecords = std::atoi(argv[3]);
    std::mt19937_64 Gen(7);
    long Ties = 0, Distinct = 0, BeyondDefault = 0, JoinedAtDefault = 0;
    double MaxSpread = 0, MinGap = 1;
    long Decades[8] = {};  // ties by spread: below 1e-12, then [1e-12, 1e-11) ... [1e-6, 1e-5), 1e-5 and more
    for (int t = 0; t < Trials; ++t) {
        TExtMatrix Full, Six;
        for (int s = 0; s < 2; ++s) {
            const int N = std::uniform_int_distribution<int>(3, MaxRecords)(Gen);
            const double Centre = std::uniform_real_distribution<double>(0, static_cast<double>(C))(Gen);
            const double Spread = std::uniform_real_distribution<double>(1, static_cast<double>(C) / 2)(Gen);
            std::vector<int> K(C, 0);
            for (int r = 0; r < N; ++r) {
                const long At = std::lround(std::normal_distribution<double>(Centre, Spread)(Gen));
                ++K[static_cast<size_t>(((At % static_cast<long>(C)) + static_cast<long>(C)) % static_cast<long>(C))];
            }
            TExtVector F(C), X(C);
            for (size_t c = 0; c < C; ++c) {
                const double V = 100.0 * K[c] / N;
                char Text[64];
                std::snprintf(Text, sizeof Text, "%.6f", V);
                F[c] = V;
                X[c] = std::strtold(Text, nullptr);
            }
            Full.push_back(F);
            Six.push_back(X);
        }
        const TOrientedRows RowsFull(Full), RowsSix(Six);
        std::vector<TNicheIndex> A, B;
        for (const bool Mirrored : {false, true})
            for (uint32_t Shift = 0; Shift < C; ++Shift) {
                const long double* F = RowsFull.Row(1, {Mirrored, Shift});
                const long double* X = RowsSix.Row(1, {Mirrored, Shift});
                A.push_back(CalcNicheIndex({Full[0], TExtVector(F, F + C)}));
                B.push_back(CalcNicheIndex({Six[0], TExtVector(X, X + C)}));
            }
        for (const bool Pianka : {true, false})
            for (size_t h = 0; h < A.size(); ++h)
                for (size_t g = h + 1; g < A.size(); ++g) {
                    const auto Of = [&](const std::vector<TNicheIndex>& V, size_t i) {
                        return Pianka ? V[i].Pianka : V[i].Czechanowski;
                    };
                    const double Exact = Relative(Of(A, h), Of(A, g)), Rounded = Relative(Of(B, h), Of(B, g));
                    if (Exact < 1e-12) {
                        ++Ties;
                        MaxSpread = std::max(MaxSpread, Rounded);
                        if (Rounded > 1e-6) ++BeyondDefault;
                        const int Decade = Rounded < 1e-12 ? 0 : std::min(7, 1 + static_cast<int>(std::floor(std::log10(Rounded) + 12)));
                        ++Decades[Decade];
                    } else if (Exact > 1e-9 && std::max(std::fabs(Of(A, h)), std::fabs(Of(A, g))) > 1e-10) {
                        ++Distinct;
                        MinGap = std::min(MinGap, Exact);
                        if (Exact <= 1e-6) ++JoinedAtDefault;
                    }
                }
    }
    std::printf("C = %zu, %d pairs of species with 3 to %d records each\n", C, Trials, MaxRecords);
    std::printf("ties in full precision: %ld; their largest relative spread with 6 decimals: %.2g;"
                " beyond 1e-6: %ld\n", Ties, MaxSpread, BeyondDefault);
    const char* Labels[8] = {"< 1e-12", "[1e-12, 1e-11)", "[1e-11, 1e-10)", "[1e-10, 1e-9)", "[1e-9, 1e-8)",
                             "[1e-8, 1e-7)", "[1e-7, 1e-6)", ">= 1e-6"};
    for (int d = 0; d < 8; ++d) std::printf("  spread %-15s %ld\n", Labels[d], Decades[d]);
    std::printf("distinct values: %ld; the smallest relative gap: %.2g; within 1e-6: %ld\n", Distinct, MinGap,
                JoinedAtDefault);
    return 0;
}
