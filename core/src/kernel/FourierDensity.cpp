/*
 * Evaluates and integrates a circular density held as a cosine and sine series, and computes the
 * area shared by two such densities. FourierDensityOf gives A, C and S the same length, which At
 * and Integral rely on: they index all three up to A's size. IntegralOfMinimum looks for sign
 * changes of the difference on a grid, narrows them by bisection and adds up the lower density's
 * integral arc by arc.
 */
#include "kernel/FourierDensity.h"

#include "kernel/Bessel.h"

#include <cmath>
#include <numbers>

double TFourierDensity::At(double T) const {
    // cos(pT), sin(pT) by rotation, restarted exactly every 32 terms.
    double Sum = 0, Cp = 1, Sp = 0;
    const double C1 = std::cos(T), S1 = std::sin(T);
    for (size_t P = 1; P < A.size(); ++P) {
        if (P % 32 == 0) {
            Cp = std::cos(double(P) * T);
            Sp = std::sin(double(P) * T);
        } else {
            const double Cn = Cp * C1 - Sp * S1;
            Sp = Sp * C1 + Cp * S1;
            Cp = Cn;
        }
        Sum += A[P] * (C[P] * Cp + S[P] * Sp);
    }
    return (1 + 2 * Sum) / (2 * std::numbers::pi);
}

double TFourierDensity::Integral(double From, double To) const {
    double Sum = 0;
    for (size_t P = 1; P < A.size(); ++P) {
        const double Pd = double(P);
        Sum += A[P] / Pd *
               (C[P] * (std::sin(Pd * To) - std::sin(Pd * From)) - S[P] * (std::cos(Pd * To) - std::cos(Pd * From)));
    }
    // The factor 2 of the series cancels against 2 pi, hence the plain pi. Over a full turn the
    // sines and cosines return to their start and the result is 1.
    return (To - From) / (2 * std::numbers::pi) + Sum / std::numbers::pi;
}

TFourierDensity FourierDensityOf(const std::vector<double>& Times, double Kappa) {
    TFourierDensity F;
    // A Kappa of zero leaves the single term A[0], so the density is uniform at 1 / (2 pi).
    F.A = BesselRatios(Kappa);
    const size_t P = F.A.size();
    F.C.assign(P, 0.0);
    F.S.assign(P, 0.0);
    for (double X : Times) {
        // cos(kX), sin(kX) by rotation, restarted exactly every 32 terms.
        const double C1 = std::cos(X), S1 = std::sin(X);
        double Ck = 1, Sk = 0;
        for (size_t K = 1; K < P; ++K) {
            if (K % 32 == 0) {
                Ck = std::cos(double(K) * X);
                Sk = std::sin(double(K) * X);
            } else {
                const double Cn = Ck * C1 - Sk * S1;
                Sk = Sk * C1 + Ck * S1;
                Ck = Cn;
            }
            F.C[K] += Ck;
            F.S[K] += Sk;
        }
    }
    const double N = double(Times.size());
    for (size_t K = 1; K < P; ++K) {
        F.C[K] /= N;
        F.S[K] /= N;
    }
    return F;
}

namespace {

double Difference(const TFourierDensity& F, const TFourierDensity& G, double T) { return F.At(T) - G.At(T); }

// The zero of F - G in [Lo, Hi], where it changes sign, by bisection to adjacent
// doubles (the difference is smooth, and the arc is already short).
double Crossing(const TFourierDensity& F, const TFourierDensity& G, double Lo, double Hi, double DLo) {
    for (int It = 0; It < 200; ++It) {
        const double Mid = Lo + (Hi - Lo) / 2;
        // The midpoint has rounded onto an end: no double is left between Lo and Hi.
        if (Mid <= Lo || Mid >= Hi)
            break;
        const double D = Difference(F, G, Mid);
        if (D == 0)
            return Mid;
        if ((D < 0) == (DLo < 0)) {
            Lo = Mid;
            DLo = D;
        } else {
            Hi = Mid;
        }
    }
    return Lo + (Hi - Lo) / 2;
}

}  // namespace

double IntegralOfMinimum(const TFourierDensity& F, const TFourierDensity& G, size_t Points) {
    const double Step = 2 * std::numbers::pi / double(Points);
    std::vector<double> Cuts{0.0};
    double Prev = Difference(F, G, 0.0);
    for (size_t I = 1; I <= Points; ++I) {
        // The last point is set rather than multiplied out, so that rounding cannot move the end
        // of the circle.
        const double T = I == Points ? 2 * std::numbers::pi : double(I) * Step;
        const double D = Difference(F, G, T);
        // A zero right on a grid point is a cut by itself; the test of Prev keeps the next step
        // from searching for it again.
        if (D == 0)
            Cuts.push_back(T);
        else if (Prev != 0 && (D < 0) != (Prev < 0))
            Cuts.push_back(Crossing(F, G, double(I - 1) * Step, T, Prev));
        Prev = D;
    }
    Cuts.push_back(2 * std::numbers::pi);
    double Sum = 0;
    for (size_t I = 0; I + 1 < Cuts.size(); ++I) {
        const double Lo = Cuts[I], Hi = Cuts[I + 1];
        // A zero at 2 pi is pushed by the loop and again after it, which leaves an empty arc.
        if (Hi <= Lo)
            continue;
        const double Mid = Lo + (Hi - Lo) / 2;
        Sum += Difference(F, G, Mid) <= 0 ? F.Integral(Lo, Hi) : G.Integral(Lo, Hi);
    }
    return Sum;
}
