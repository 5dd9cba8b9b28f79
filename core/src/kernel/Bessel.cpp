#include "kernel/Bessel.h"

#include <cmath>
#include <numbers>

namespace {

// 1 / m for the series' and the expansion's terms: a product costs a fraction
// of a division, and these loops run in every bootstrap replicate's root.
struct TReciprocals {
    TReciprocals() {
        for (int M = 1; M < Size; ++M)
            Of[M] = 1.0 / M;
    }
    static constexpr int Size = 512;
    double Of[Size] = {0};
};
const TReciprocals Recip;

}  // namespace

void ScaledBesselI(double X, int Orders, double* Out) {
    if (X <= 0) {
        for (int Nu = 0; Nu < Orders; ++Nu)
            Out[Nu] = Nu == 0 ? 1.0 : 0.0;
        return;
    }
    if (X <= 25) {
        // All orders in one pass over m: their chains of products are
        // independent, so the processor runs them side by side.
        const double Half = X / 2, Quarter = Half * Half, Scale = std::exp(-X);
        double Term[8], Sum[8];
        double Lead = 1;  // (x/2)^nu / nu!
        for (int Nu = 0; Nu < Orders; ++Nu) {
            if (Nu > 0)
                Lead *= Half * Recip.Of[Nu];
            Term[Nu] = Sum[Nu] = Lead;
        }
        for (int M = 1; M + Orders < TReciprocals::Size; ++M) {
            bool Done = true;
            for (int Nu = 0; Nu < Orders; ++Nu) {
                Term[Nu] *= Quarter * (Recip.Of[M] * Recip.Of[M + Nu]);
                Sum[Nu] += Term[Nu];
                Done = Done && Term[Nu] <= 1e-17 * Sum[Nu];
            }
            if (Done)
                break;
        }
        for (int Nu = 0; Nu < Orders; ++Nu)
            Out[Nu] = Sum[Nu] * Scale;
        return;
    }
    const double Front = 1 / std::sqrt(2 * std::numbers::pi * X), Eighth = 1 / (8 * X);
    for (int Nu = 0; Nu < Orders; ++Nu) {
        const double Mu = 4.0 * Nu * Nu;
        double Term = 1, Sum = 1;
        for (int M = 1; M < 200; ++M) {
            const double Odd = 2.0 * M - 1;
            const double Next = Term * -(Mu - Odd * Odd) * (Eighth * Recip.Of[M]);
            if (std::fabs(Next) >= std::fabs(Term) && M > Nu + 1)
                break;  // the expansion turns to diverge: its least term is past
            Term = Next;
            Sum += Term;
            if (std::fabs(Term) <= 1e-17 * std::fabs(Sum))
                break;
        }
        Out[Nu] = Sum * Front;
    }
}

std::vector<double> BesselRatios(double Kappa, size_t MinOrders, double Cut) {
    std::vector<double> A{1.0};
    if (!(Kappa > 0))
        return A;
    // exp(-p^2 / 2 kappa) < Cut by p = sqrt(2 kappa ln(1 / Cut)); 30 more steps
    // damp the recurrence's start to nothing.
    size_t N = size_t(std::ceil(std::sqrt(2 * Kappa * std::log(1 / Cut)))) + 30;
    if (N < MinOrders + 30)
        N = MinOrders + 30;
    std::vector<double> Ratio(N + 2, 0.0);
    const double Twice = 2 / Kappa;
    for (size_t P = N; P >= 1; --P)
        Ratio[P] = 1 / (Twice * double(P) + Ratio[P + 1]);
    for (size_t P = 1; P <= N; ++P) {
        const double Next = A.back() * Ratio[P];
        if (Next < Cut && P >= MinOrders)
            break;
        A.push_back(Next);
    }
    return A;
}
