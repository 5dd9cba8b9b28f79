/*
 * Computes two-sample statistics for angles on the circle and the upper tails that turn them into
 * P-values. PoolOrder does the sorting and scoring that do not depend on who is in which sample;
 * WatsonU2 and WheelerWatsonW then take a labelling, so one pooled order serves many permutations.
 * Labels and scores are indexed by record, A's before B's, and only Order and BlockEnd go by rank.
 * The overloads on two samples do both steps for a single test.
 */
#include "circular/TwoSampleTests.h"

#include "base/Errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// x mod 2 pi in [0, 2 pi), as R's %% gives it for the angles of times of day.
double Reduced(double X)
{
    // floor rounds down, so negative angles wrap upwards: -1 becomes about 5.28.
    const double R = X - std::floor(X / TwoPi) * TwoPi;
    // A tiny negative X can round to exactly 2 pi. It becomes 0 here, so that it ties with
    // midnight and does not sort last.
    return R >= TwoPi ? R - TwoPi : R;
}

std::vector<char> LabelsOf(size_t NA, size_t NB)
{
    std::vector<char> InA(NA + NB, 0);
    std::fill(InA.begin(), InA.begin() + static_cast<std::ptrdiff_t>(NA), char{1});
    return InA;
}

}  // namespace

TPooledOrder PoolOrder(const std::vector<double>& A, const std::vector<double>& B)
{
    const size_t N = A.size() + B.size();
    std::vector<double> Angles;
    Angles.reserve(N);
    for (const double X : A) Angles.push_back(Reduced(X));
    for (const double X : B) Angles.push_back(Reduced(X));
    // An infinite angle has become NaN in Reduced. NaN must not reach the sort, whose comparison
    // needs a consistent order.
    for (const double X : Angles)
        if (!std::isfinite(X)) throw EQuarvelError("a time that is not a number cannot be ranked");

    TPooledOrder P;
    P.Order.resize(N);
    std::iota(P.Order.begin(), P.Order.end(), size_t{0});
    // A stable sort keeps tied records in input order, which makes Order reproducible.
    std::stable_sort(P.Order.begin(), P.Order.end(), [&](size_t I, size_t J) { return Angles[I] < Angles[J]; });
    P.CosScore.assign(N, 0.0);
    P.SinScore.assign(N, 0.0);
    for (size_t Start = 0; Start < N;) {
        size_t End = Start + 1;
        while (End < N && Angles[P.Order[End]] == Angles[P.Order[Start]]) ++End;
        P.BlockEnd.push_back(End);
        // Counts the records that share their angle with another: blocks of 2, 1 and 3 give 5.
        if (End - Start > 1) P.Ties += End - Start;
        // Ranks Start+1 .. End; their scores as circular forms them: r * 2 * pi / N.
        double C = 0.0, S = 0.0;
        for (size_t r = Start + 1; r <= End; ++r) {
            const double Angle = static_cast<double>(r) * 2.0 * std::numbers::pi / static_cast<double>(N);
            C += std::cos(Angle);
            S += std::sin(Angle);
        }
        const double Size = static_cast<double>(End - Start);
        for (size_t k = Start; k < End; ++k) {
            // Tied records share the mean score of their ranks. For ranks 2 and 3 of 4 the cosines
            // -1 and 0 give -0.5 each.
            P.CosScore[P.Order[k]] = C / Size;
            P.SinScore[P.Order[k]] = S / Size;
        }
        Start = End;
    }
    return P;
}

// Collects the gap between the two cumulative shares after each record and scales its squared
// spread about the mean. For A = {1}, B = {2} the gaps are -1 and 0, the squares sum to 0.5, and
// U2 is 1/4 * 0.5 = 0.125. NA must equal the number of marks in InA. Scratch only saves an
// allocation per call.
double WatsonU2(const TPooledOrder& Pooled, const std::vector<char>& InA, size_t NA, std::vector<double>& Scratch)
{
    const size_t N = Pooled.Order.size();
    const size_t NB = N - NA;
    if (NA == 0 || NB == 0) throw EQuarvelError("a two-sample test needs records of both species");
    Scratch.resize(N);
    const double N1 = static_cast<double>(NA), N2 = static_cast<double>(NB);
    size_t Start = 0, I = 0;
    uint64_t CountA = 0, CountB = 0;
    for (const size_t End : Pooled.BlockEnd) {
        // Only the number of A's in a tied block matters, so the order of records within a tie
        // cannot change the result.
        size_t InBlockA = 0;
        for (size_t k = Start; k < End; ++k) InBlockA += InA[Pooled.Order[k]] != 0;
        // A's members of the block come first, then B's.
        for (size_t k = 0; k < End - Start; ++k) {
            if (k < InBlockA)
                ++CountA;
            else
                ++CountB;
            Scratch[I++] = static_cast<double>(CountB) / N2 - static_cast<double>(CountA) / N1;
        }
        Start = End;
    }
    double Sum = 0.0;
    for (size_t i = 0; i < N; ++i) Sum += Scratch[i];
    const double Mean = Sum / static_cast<double>(N);
    double Squares = 0.0;
    for (size_t i = 0; i < N; ++i) {
        const double D = Scratch[i] - Mean;
        Squares += D * D;
    }
    const double Nd = static_cast<double>(N);
    return N1 * N2 / (Nd * Nd) * Squares;
}

double WatsonU2(const std::vector<double>& A, const std::vector<double>& B)
{
    std::vector<double> Scratch;
    return WatsonU2(PoolOrder(A, B), LabelsOf(A.size(), B.size()), A.size(), Scratch);
}

// Asymptotic tail, 1 at or below zero; NaN passes through. A U2 of 0.187 gives about 0.05, nearly
// all of it from the first term.
double WatsonU2UpperTail(double U2)
{
    if (std::isnan(U2)) return U2;
    if (U2 <= 0.0) return 1.0;
    constexpr double Pi2 = std::numbers::pi * std::numbers::pi;
    // Below u = 0.05 the direct series needs dozens of terms that cancel; its
    // dual converges in a few.
    if (U2 < 0.05) {
        double Sum = 0.0;
        for (int m = 0; m < 64; ++m) {
            const double Half = m + 0.5;
            const double Term = std::exp(-Half * Half / (2.0 * U2));
            Sum += Term;
            if (Term < 1e-18 * Sum) break;
        }
        return std::clamp(1.0 - 2.0 * Sum / std::sqrt(TwoPi * U2), 0.0, 1.0);
    }
    double Sum = 0.0;
    for (int k = 1; k < 64; ++k) {
        const double Term = std::exp(-2.0 * k * k * Pi2 * U2);
        Sum += (k % 2 == 1 ? Term : -Term);
        if (Term < 1e-18 * std::fabs(Sum)) break;
    }
    return std::clamp(2.0 * Sum, 0.0, 1.0);
}

double WheelerWatsonW(const TPooledOrder& Pooled, const std::vector<char>& InA, size_t NA)
{
    const size_t N = Pooled.Order.size();
    const size_t NB = N - NA;
    if (NA == 0 || NB == 0) throw EQuarvelError("a two-sample test needs records of both species");
    double C = 0.0, S = 0.0;
    // The scores of all N ranks sum to zero up to rounding, so B's sums are the opposite of A's
    // and need not be formed.
    for (size_t i = 0; i < N; ++i)
        if (InA[i] != 0) {
            C += Pooled.CosScore[i];
            S += Pooled.SinScore[i];
        }
    return 2.0 * static_cast<double>(N - 1) * (C * C + S * S) / (static_cast<double>(NA) * static_cast<double>(NB));
}

double WheelerWatsonW(const std::vector<double>& A, const std::vector<double>& B)
{
    return WheelerWatsonW(PoolOrder(A, B), LabelsOf(A.size(), B.size()), A.size());
}

TWaldTest WaldTest(double A, double SeA, double B, double SeB)
{
    TWaldTest T;
    const double D = A - B;
    // If both errors are 0, different levels give an infinite W and P = 0, while equal levels give
    // 0 / 0 and a NaN P.
    T.W = D * D / (SeA * SeA + SeB * SeB);
    T.P = ChiSquareUpperTail(T.W, 1.0);
    return T;
}

double UpperIncompleteGammaRatio(double A, double X)
{
    if (std::isnan(A) || std::isnan(X) || A <= 0.0 || X < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (X == 0.0) return 1.0;
    if (std::isinf(X)) return 0.0;
    // x^a e^-x / Gamma(a), in logarithms.
    const double LogFront = A * std::log(X) - X - std::lgamma(A);
    constexpr double Eps = 1e-16;
    // The series converges quickly for X below about A + 1 and the continued fraction above it, so
    // each is used on its own side.
    if (X < A + 1.0) {
        // P(a, x) = x^a e^-x / Gamma(a + 1) x sum_n x^n / ((a + 1)...(a + n)).
        double Term = 1.0 / A, Sum = Term;
        for (int n = 1; n < 10000; ++n) {
            Term *= X / (A + n);
            Sum += Term;
            if (std::fabs(Term) < std::fabs(Sum) * Eps) break;
        }
        return std::clamp(1.0 - Sum * std::exp(LogFront), 0.0, 1.0);
    }
    // Q(a, x) = x^a e^-x / Gamma(a) x 1 / (x + 1 - a - 1(1 - a) / (x + 3 - a - ...)), by the
    // modified Lentz method.
    constexpr double Tiny = 1e-300;
    // At least 2 here, since X >= A + 1, so the first division cannot be by zero.
    double Bn = X + 1.0 - A;
    double C = 1.0 / Tiny, D = 1.0 / Bn, F = D;
    for (int n = 1; n < 10000; ++n) {
        const double An = -n * (n - A);
        Bn += 2.0;
        D = An * D + Bn;
        // The next steps divide by D and C; Tiny stands in for a value that has all but vanished.
        if (std::fabs(D) < Tiny) D = Tiny;
        C = Bn + An / C;
        if (std::fabs(C) < Tiny) C = Tiny;
        D = 1.0 / D;
        const double Delta = C * D;
        F *= Delta;
        if (std::fabs(Delta - 1.0) < Eps) break;
    }
    return std::clamp(std::exp(LogFront) * F, 0.0, 1.0);
}

double ChiSquareUpperTail(double X, double Df)
{
    if (std::isnan(X)) return X;
    if (X <= 0.0) return 1.0;
    // Closed forms for the two cases the tests use: X = 3.841 with Df = 1 and X = 5.991 with Df =
    // 2 both give about 0.05.
    if (Df == 1.0) return std::erfc(std::sqrt(X / 2.0));
    if (Df == 2.0) return std::exp(-X / 2.0);
    return UpperIncompleteGammaRatio(Df / 2.0, X / 2.0);
}
