// A von Mises kernel density as its Fourier series: the kernel's coefficients
// I_p(kappa)/I_0(kappa) times the sample's trigonometric moments. Evaluating it
// costs no exponential, and its integral over an arc is in closed form, which
// the bootstrap and the grid-free estimators use.
#pragma once

#include <cstddef>
#include <vector>

struct TFourierDensity {
    std::vector<double> A;     // A[p] = I_p / I_0, A[0] = 1
    std::vector<double> C, S;  // mean cos(p x), mean sin(p x); [0] unused

    size_t Terms() const { return A.size(); }
    double At(double T) const;
    // The integral over [From, To] (From <= To).
    double Integral(double From, double To) const;
};

// The coefficients for concentration Kappa and the moments of Times.
TFourierDensity FourierDensityOf(const std::vector<double>& Times, double Kappa);

// Integral of the smaller of F and G over the circle: crossings found on a
// grid of Points and refined to full precision, each arc in closed form.
double IntegralOfMinimum(const TFourierDensity& F, const TFourierDensity& G, size_t Points = 1024);
