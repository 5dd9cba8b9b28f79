// Modified Bessel functions of the first kind for the von Mises kernel, in the
// scaled form e^-x I_nu(x) that stays finite for every concentration.
#pragma once

#include <cstddef>
#include <vector>

// e^-x I_nu(x) for nu = 0 ... Orders - 1 (at most 8), x >= 0: the power
// series up to x = 25 (positive terms, no cancellation), the asymptotic
// expansion above (its terms fall below 1e-17 before they diverge).
void ScaledBesselI(double X, int Orders, double* Out);

// I_p(kappa) / I_0(kappa) for p = 0, 1, ... up to the last above Cut (and at
// least MinOrders - 1): the von Mises kernel's Fourier coefficients, by the
// backward recurrence of the ratios I_p / I_p-1, which is stable.
std::vector<double> BesselRatios(double Kappa, size_t MinOrders = 0, double Cut = 1e-18);
