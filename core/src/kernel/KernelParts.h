// The pieces of the estimators that the point estimates and the bootstrap share.
#pragma once

#include <cstddef>
#include <vector>

// The grid of the grid-based Dhat1 and of the interpolation of Dhat4, Dhat5.
inline constexpr size_t GridPoints = 128;
// The smoothing factor of Dhat1, Dhat4, Dhat5: concentration = bw / (adjust x factor).
extern const double EstimatorFactor[3];

// The root of I_k / I_0 = Rho on the bandwidth's bracket, 0 when none.
double MomentConcentration(double Rho, int K);
// The plug-in bandwidth from Rho[1 .. KMax]; NaN when no moment has a root.
double BandwidthFromMoments(size_t N, const double* Rho, int KMax);
// 2 pi e^-kappa I_0(kappa), the scaled kernel's norm.
double KernelNorm(double Kappa);
// Points equally spaced from 0 to 2 pi, both ends included.
std::vector<double> OverlapGrid(size_t Points);
// Linear interpolation in (Grid, Y), NaN outside.
double Interpolate(const std::vector<double>& Grid, const std::vector<double>& Y, double V);

double Dhat1FromGrid(const double* FA, const double* FB, size_t Points);
// Each species' density at A's points and at B's points.
double Dhat4FromValues(const double* FAatA, const double* FBatA, size_t NA, const double* FAatB, const double* FBatB,
                       size_t NB);
double Dhat5FromValues(const double* FAatA, const double* FBatA, size_t NA, const double* FAatB, const double* FBatB,
                       size_t NB);
