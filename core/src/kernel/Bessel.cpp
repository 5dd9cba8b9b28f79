#include "kernel/Bessel.h"

#include <cmath>

void ScaledBesselI(double X, int Orders, double* Out) {
    if (X <= 0) {
        for (int Nu = 0; Nu < Orders; ++Nu)
            Out[Nu] = Nu == 0 ? 1.0 : 0.0;
        return;
    }
    if (X <= 25) {
        const double Half = X / 2, Quarter = Half * Half, Scale = std::exp(-X);
        double Lead = 1;  // (x/2)^nu / nu!
        for (int Nu = 0; Nu < Orders; ++Nu) {
            if (Nu > 0)
                Lead *= Half / Nu;
            double Term = Lead, Sum = Lead;
            for (int M = 1; M < 400; ++M) {
                Term *= Quarter / (double(M) * double(M + Nu));
                Sum += Term;
                if (Term <= 1e-17 * Sum)
                    break;
            }
            Out[Nu] = Sum * Scale;
        }
        return;
    }
    const double Front = 1 / std::sqrt(2 * M_PI * X);
    for (int Nu = 0; Nu < Orders; ++Nu) {
        const double Mu = 4.0 * Nu * Nu;
        double Term = 1, Sum = 1;
        for (int M = 1; M < 200; ++M) {
            const double Odd = 2.0 * M - 1;
            const double Next = Term * -(Mu - Odd * Odd) / (8.0 * M * X);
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

std::vector<double> BesselRatios(double Kappa, size_t MinOrders) {
    std::vector<double> A{1.0};
    if (!(Kappa > 0))
        return A;
    // exp(-p^2 / 2 kappa) < 1e-18 by p = 9.1 sqrt(kappa); 40 more steps damp
    // the recurrence's start to nothing.
    size_t N = size_t(std::ceil(10 * std::sqrt(Kappa))) + 40;
    if (N < MinOrders + 40)
        N = MinOrders + 40;
    std::vector<double> Ratio(N + 2, 0.0);
    for (size_t P = N; P >= 1; --P)
        Ratio[P] = 1 / (2.0 * double(P) / Kappa + Ratio[P + 1]);
    for (size_t P = 1; P <= N; ++P) {
        const double Next = A.back() * Ratio[P];
        if (Next < 1e-18 && P >= MinOrders)
            break;
        A.push_back(Next);
    }
    return A;
}
