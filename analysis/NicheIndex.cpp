/*
 * Calculates the Pianka and Czekanowski overlap of each pair of rows and averages each index over
 * the pairs. The sums pass through Checked at each step, so a floating-point fault is noticed
 * where it arises. Terms are formed in long double, but each running sum is rounded to double;
 * changing that can alter the last digits.
 */
#include "NicheIndex.h"

#include <cfenv>
#include <cmath>

namespace {

constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Makes the value exist in memory before the flags are looked at, so the
// compiler cannot move the arithmetic past the check.
template <class T>
T Checked(T Value)
{
    asm volatile("" : "+m"(Value));
    RaiseFloatFault(std::fetestexcept(FaultFlags));
    return Value;
}

size_t ColumnCount(const TExtMatrix& M) { return M.empty() ? 0 : M[0].size(); }

}  // namespace

TNicheIndex CalcNicheIndexChecked(const TExtMatrix& M)
{
    // The flags are sticky: one left by earlier code would count as a fault of the first step.
    std::feclearexcept(FE_ALL_EXCEPT);
    const size_t S = M.size();
    const size_t C = ColumnCount(M);
    TNicheIndex Result;

    int Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double Sxy = 0.0, Sxx = 0.0, Syy = 0.0;
            for (size_t k = 0; k < C; ++k) {
                Sxy = Checked<double>(Sxy + M[i][k] * M[j][k]);
                Sxx = Checked<double>(Sxx + M[i][k] * M[i][k]);
                Syy = Checked<double>(Syy + M[j][k] * M[j][k]);
            }
            const long double Root = Checked<long double>(std::sqrt(static_cast<long double>(Sxx) * Syy));
            Result.Pianka = Checked<double>(Result.Pianka + Sxy / Root);
            ++Count;
        }
    // With fewer than two rows Count is 0, and 0 / 0 sets FE_INVALID.
    Result.Pianka = Checked<double>(Result.Pianka / static_cast<long double>(Count));

    Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double D = 0.0;
            for (size_t k = 0; k < C; ++k) D = Checked<double>(D + std::fabs(M[i][k] - M[j][k]));
            // Rows that sum to 100 and share nothing have D = 200, giving 1 - 2 * 0.5 = 0; equal
            // rows have D = 0, giving 1.
            Result.Czechanowski =
                Checked<double>(Result.Czechanowski + (1.0L - (static_cast<long double>(D) / 100.0L) * 0.5L));
            ++Count;
        }
    Result.Czechanowski = Checked<double>(Result.Czechanowski / static_cast<long double>(Count));
    return Result;
}

TNicheIndex CalcNicheIndex(const TExtMatrix& M)
{
    return CalcNicheIndexChecked(M);
}
