// Bandwidth, densities, the three estimators and the bootstrap's intervals.
#include "kernel/KernelOverlap.h"

#include "base/Errors.h"
#include "kernel/Bessel.h"
#include "kernel/FourierDensity.h"
#include "kernel/KernelParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turns two samples of times on the circle into overlap estimates, and a list of replicate values
// into an interval. A sample's trigonometric moments are inverted into concentrations, and the
// largest of these sets the plug-in bandwidth, itself a concentration: larger means less
// smoothing. OverlapEstimates divides it by the smoothing factors, evaluates both species'
// densities on a grid or at the records, and passes plain arrays to the Dhat functions.
// BootstrapInterval needs only the finished values. Bad arguments throw EQuarvelError, while a
// quantity that cannot be estimated comes back as NaN. The only shared state is constant tables.
constexpr double KappaLow = 1e-4, KappaHigh = 345;
// Above this the bandwidth's I_2(2 kappa) leaves double range unscaled; the
// bracket is the usual one, so that the same samples fail.

// A_k(kappa) = I_k / I_0 - Rho and its derivative. From kappa = 8 up the
// higher orders come from I_0 and I_1 by the upward recurrence of the ratios
// r_j = I_j / I_j-1, r_j+1 = 1 / r_j - 2 j / kappa, which loses less than a
// digit there for the orders used (each step multiplies a relative error by
// 1 / (r_j r_j+1), below 2); below, every order by its own series.
void RatioAndSlope(double Kappa, int K, double Rho, double& F, double& Slope) {
    // K must be from 1 to 6: the slope reads Ratio[K - 1] and Ratio[K + 1], so index 7 is the
    // highest in use.
    double Ratio[8];  // I_j / I_0
    if (Kappa >= 8) {
        double I[2];
        ScaledBesselI(Kappa, 2, I);
        Ratio[0] = 1;
        Ratio[1] = I[1] / I[0];
        double R = Ratio[1];
        for (int J = 1; J <= K; ++J) {
            // R enters as r_J and leaves as r_J+1, so multiplying it into Ratio[J] gives the next
            // order over I_0. The pass for J = K is there for the slope alone.
            R = 1 / R - 2.0 * J / Kappa;
            Ratio[J + 1] = Ratio[J] * R;
        }
    } else {
        double I[8];
        ScaledBesselI(Kappa, K + 2, I);
        for (int J = 0; J <= K + 1; ++J)
            Ratio[J] = I[J] / I[0];
    }
    // Any common scaling of the Bessel values has cancelled in the ratios by here, so neither
    // result can overflow at large Kappa.
    F = Ratio[K] - Rho;
    // I_k' = (I_k-1 + I_k+1) / 2, I_0' = I_1.
    Slope = (Ratio[K - 1] + Ratio[K + 1]) / 2 - Ratio[K] * Ratio[1];
}

}  // namespace

namespace {

// A_k at the bracket's ends, once: every bootstrap replicate checks them.
struct TBracketEnds {
    // The member initialisers below run before this body, so index 0 stays zero and orders 1 to 6
    // are filled. With Rho passed as 0, RatioAndSlope yields A_k itself.
    TBracketEnds() {
        for (int K = 1; K <= 6; ++K) {
            double Slope;
            RatioAndSlope(KappaLow, K, 0, Low[K], Slope);
            RatioAndSlope(KappaHigh, K, 0, High[K], Slope);
        }
    }
    double Low[7] = {0}, High[7] = {0};
};

}  // namespace

// Inverts A_k(kappa) = Rho for one moment. The result is 0, meaning no estimate, when the root
// lies outside the bracket.
double MomentConcentration(double Rho, int K) {
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards.
    static const TBracketEnds Ends;
    double Lo = KappaLow, Hi = KappaHigh, Slope;
    const double FLo = Ends.Low[K] - Rho, FHi = Ends.High[K] - Rho;
    // Equal signs at both ends mean there is no root between them. For K = 1, A_1(345) is about
    // 0.9986, so a Rho of 0.9995 leaves both differences negative and gives 0. A NaN moment also
    // ends here.
    if (FLo * FHi > 0 || std::isnan(FLo * FHi))
        return 0;
    if (FLo == 0)
        return Lo;
    if (FHi == 0)
        return Hi;
    // A_k rises with kappa: safeguarded Newton, every step keeping the root
    // bracketed, to the last bits.
    // Start from the large-kappa form A_k ~ exp(-k^2 / 2 kappa), which falls
    // short of the root by about 1/2 there.
    double X = std::clamp(0.5 - double(K * K) / (2 * std::log(std::max(Rho, 1e-300))), Lo, Hi);
    // A start clamped onto an end of the bracket is replaced by the midpoint, because the steps
    // below need X strictly inside. For K = 1 and Rho = 0.9 the start is 0.5 + 1 / 0.2107, about
    // 5.25, close to the root near 5.3.
    if (!(X > Lo && X < Hi))
        X = Lo + (Hi - Lo) / 2;
    for (int It = 0; It < 200; ++It) {
        double F;
        RatioAndSlope(X, K, Rho, F, Slope);
        if (F == 0)
            return X;
        // A_k rises, so a negative F puts the root above X. Moving the matching end before the
        // Newton step is what keeps the root between Lo and Hi.
        if (F < 0)
            Lo = X;
        else
            Hi = X;
        double Next = X - F / Slope;
        // Written as a negation so that a NaN step, as well as one leaving the bracket, falls back
        // to halving it.
        if (!(Next > Lo && Next < Hi))
            Next = Lo + (Hi - Lo) / 2;
        // Newton's error squares at each step: after a step below 1e-8 of the
        // root, the next is already at the last bits.
        if (std::fabs(Next - X) <= 1e-8 * X || Hi - Lo <= 4e-16 * X)
            return Next;
        X = Next;
    }
    return X;
}

// Rho is indexed by order: entries 1 to KMax are read and Rho[0] is not.
double BandwidthFromMoments(size_t N, const double* Rho, int KMax) {
    double KappaHat = 0;
    // The largest concentration over the moments wins, so a moment without a root, which
    // contributes 0, drops out as long as another has one. If none has, the bandwidth is NaN
    // rather than an exception, which lets a bootstrap replicate fail on its own.
    for (int K = 1; K <= KMax; ++K)
        KappaHat = std::max(KappaHat, MomentConcentration(Rho[K], K));
    if (!(KappaHat > 0))
        return std::nan("");
    return PluginBandwidth(N, KappaHat);
}

// Passing 0 for Rho leaves F equal to I_K / I_0 at Kappa.
double MomentRatio(double Kappa, int K) {
    double F, Slope;
    RatioAndSlope(Kappa, K, 0, F, Slope);
    return F;
}

// The power 0.4 makes the bandwidth grow with the sample: 32 times the records at the same
// KappaHat give 4 times the concentration.
double PluginBandwidth(size_t N, double KappaHat) {
    double I0[1], I2[3];
    ScaledBesselI(KappaHat, 1, I0);
    ScaledBesselI(2 * KappaHat, 3, I2);
    // e^(2 kappa) cancels between I_2(2 kappa) and I_0(kappa)^2.
    const double Ratio = I2[2] / (I0[0] * I0[0]);
    return std::pow(3 * double(N) * KappaHat * KappaHat * Ratio / (4 * std::sqrt(std::numbers::pi)), 0.4);
}

double KernelBandwidth(const std::vector<double>& Times, int KMax) {
    if (Times.size() < 2)
        throw EQuarvelError("The bandwidth needs at least two times");
    // The limit of 6 is built into the array sizes of Rho here, of the bracket ends and of
    // RatioAndSlope; raising it means enlarging them all.
    if (KMax < 1 || KMax > 6)
        throw EQuarvelError("The number of trigonometric moments must be from 1 to 6");
    double SinSum = 0, CosSum = 0;
    for (double X : Times) {
        SinSum += std::sin(X);
        CosSum += std::cos(X);
    }
    const double Mean = std::atan2(SinSum, CosSum), N = double(Times.size());
    double Rho[7] = {0};
    for (int K = 1; K <= KMax; ++K) {
        double S = 0, C = 0;
        // Rho[K] is the length of the mean resultant of the K-fold angles. Subtracting Mean only
        // turns that resultant, so it affects the length by rounding alone.
        for (double X : Times) {
            S += std::sin(K * (X - Mean));
            C += std::cos(K * (X - Mean));
        }
        S /= N;
        C /= N;
        Rho[K] = std::sqrt(S * S + C * C);
    }
    return BandwidthFromMoments(Times.size(), Rho, KMax);
}

// The normaliser for kernels written as exp(Kappa * (cos - 1)). The scaled I_0 carries the same
// factor e^-Kappa as that form, so the two must be used together; with the plain exp(Kappa * cos)
// the density would be wrong by e^Kappa.
double KernelNorm(double Kappa) {
    double I0[1];
    ScaledBesselI(Kappa, 1, I0);
    return 2 * std::numbers::pi * I0[0];
}

std::vector<double> KernelDensity(const std::vector<double>& Times, double Kappa, const std::vector<double>& Points) {
    std::vector<double> CosX(Times.size()), SinX(Times.size());
    for (size_t J = 0; J < Times.size(); ++J) {
        CosX[J] = std::cos(Times[J]);
        SinX[J] = std::sin(Times[J]);
    }
    const double Norm = KernelNorm(Kappa), N = double(Times.size());
    std::vector<double> Out(Points.size());
    for (size_t I = 0; I < Points.size(); ++I) {
        const double Ct = std::cos(Points[I]), St = std::sin(Points[I]);
        double Sum = 0;
        // cos(t - x) by the addition formula: no trigonometric call inside.
        for (size_t J = 0; J < Times.size(); ++J)
            Sum += std::exp(Kappa * ((Ct * CosX[J] + St * SinX[J]) - 1));
        Out[I] = Sum / N / Norm;
    }
    return Out;
}

std::vector<double> OverlapGrid(size_t Points) {
    // As a sequence from 0 to 2 pi of that length is made: i times the step,
    // the last point 2 pi itself.
    std::vector<double> Grid(Points);
    // Points must be at least 2 for the step to be finite. Five points give 0, pi/2, pi, 3 pi/2
    // and 2 pi.
    const double Step = 2 * std::numbers::pi / double(Points - 1);
    for (size_t I = 0; I < Points; ++I)
        Grid[I] = double(I) * Step;
    // The product above may round to a neighbour of 2 pi; the exact end matters because
    // Interpolate rejects anything beyond the last grid point.
    Grid[Points - 1] = 2 * std::numbers::pi;
    return Grid;
}

// Linear interpolation on an ascending grid of at least two points. Values outside the grid give
// NaN; nothing is extrapolated or wrapped round the circle.
double Interpolate(const std::vector<double>& Grid, const std::vector<double>& Y, double V) {
    size_t I = 0, J = Grid.size() - 1;
    if (V < Grid[0] || V > Grid[J])
        return std::nan("");
    // Bisection keeps Grid[I] <= V <= Grid[J] until the two are neighbours.
    while (I < J - 1) {
        const size_t Mid = (I + J) / 2;
        if (V < Grid[Mid])
            J = Mid;
        else
            I = Mid;
    }
    if (V == Grid[J])
        return Y[J];
    if (V == Grid[I])
        return Y[I];
    return Y[I] + (Y[J] - Y[I]) * ((V - Grid[I]) / (Grid[J] - Grid[I]));
}

double Dhat1FromGrid(const double* FA, const double* FB, size_t Points) {
    // The first point (0) repeats the last (2 pi): left out, each curve
    // renormalised to unit sum over the rest.
    double SumA = 0, SumB = 0;
    // Normalising to unit sums makes the grid step cancel. With values 1, 3 against 2, 2 after the
    // skipped point, the shares are 0.25, 0.75 against 0.5, 0.5, and the minima add up to 0.75.
    for (size_t I = 1; I < Points; ++I) {
        SumA += FA[I];
        SumB += FB[I];
    }
    double Sum = 0;
    for (size_t I = 1; I < Points; ++I)
        Sum += std::min(FA[I] / SumA, FB[I] / SumB);
    return Sum;
}

double Dhat4FromValues(const double* FAatA, const double* FBatA, size_t NA, const double* FAatB, const double* FBatB,
                       size_t NB) {
    // At a species' own records the other density is divided by its own and capped at 1. Ratios of
    // 0.5 and 2 at A's records average (0.5 + 1) / 2 = 0.75; the two species' averages then weigh
    // equally, whatever their sample sizes.
    double SumA = 0, SumB = 0;
    for (size_t I = 0; I < NA; ++I)
        SumA += std::min(1.0, FBatA[I] / FAatA[I]);
    for (size_t I = 0; I < NB; ++I)
        SumB += std::min(1.0, FAatB[I] / FBatB[I]);
    return (SumA / double(NA) + SumB / double(NB)) / 2;
}

double Dhat5FromValues(const double* FAatA, const double* FBatA, size_t NA, const double* FAatB, const double* FBatB,
                       size_t NB) {
    // Adds the share of A's records where B's density is higher to the share of B's records where
    // A's is at least as high. The strict test on one side and >= on the other count ties once:
    // identical samples give 0 + 1 = 1. The shares are summed, not averaged, so nothing here caps
    // the result at 1.
    double SumA = 0, SumB = 0;
    for (size_t I = 0; I < NA; ++I)
        SumA += FBatA[I] > FAatA[I] ? 1 : 0;
    for (size_t I = 0; I < NB; ++I)
        SumB += FAatB[I] >= FBatB[I] ? 1 : 0;
    return SumA / double(NA) + SumB / double(NB);
}

// Divisors of the bandwidth, in the order Dhat1, Dhat4, Dhat5. KernelPowers and OverlapEstimates
// rely on their proportions through the fixed multiples 4 and 5, so a change here has to be
// carried through there.
const double EstimatorFactor[3] = {0.8, 1.0, 4.0};

namespace {

// The densities of Times at Points for the concentrations Kappa, 4 Kappa and
// 5 Kappa at once (null outputs skipped): the three estimators' kernels stand
// as 1/4 : 1 : 5/4, so one exponential serves all three, its powers by squaring.
void KernelPowers(const std::vector<double>& Times, double Kappa, const std::vector<double>& Points, double* Out1,
                  double* Out4, double* Out5) {
    std::vector<double> CosX(Times.size()), SinX(Times.size());
    for (size_t J = 0; J < Times.size(); ++J) {
        CosX[J] = std::cos(Times[J]);
        SinX[J] = std::sin(Times[J]);
    }
    const double N = double(Times.size());
    // The normaliser is not a power of the one for Kappa, so unlike the exponentials it is worked
    // out for each concentration.
    const double Norm1 = KernelNorm(Kappa), Norm4 = KernelNorm(4 * Kappa), Norm5 = KernelNorm(5 * Kappa);
    for (size_t I = 0; I < Points.size(); ++I) {
        const double Ct = std::cos(Points[I]), St = std::sin(Points[I]);
        double S1 = 0, S4 = 0, S5 = 0;
        for (size_t J = 0; J < Times.size(); ++J) {
            // E belongs to Kappa, E^4 to 4 Kappa and E^5 to 5 Kappa, since multiplying the
            // exponent is raising E to that power.
            const double E = std::exp(Kappa * ((Ct * CosX[J] + St * SinX[J]) - 1));
            const double E2 = E * E, E4 = E2 * E2;
            S1 += E;
            S4 += E4;
            S5 += E4 * E;
        }
        if (Out1)
            Out1[I] = S1 / N / Norm1;
        if (Out4)
            Out4[I] = S4 / N / Norm4;
        if (Out5)
            Out5[I] = S5 / N / Norm5;
    }
}

}  // namespace

TOverlapEstimates OverlapEstimates(const std::vector<double>& A, const std::vector<double>& B, double BwA, double BwB,
                                   const TOverlapOptions& Options) {
    TOverlapEstimates Out;
    const size_t NA = A.size(), NB = B.size(), N = NA + NB;
    if (NA < 2 || NB < 2)
        throw EQuarvelError("The overlap needs at least two times of each species");
    std::vector<double> All(A);
    // A's records come first; the NA offsets further down depend on this order.
    All.insert(All.end(), B.begin(), B.end());
    // Dhat5's kernel, the smoothest; Dhat4's is four times, Dhat1's five times as concentrated.
    const double KA = BwA / (Options.Adjust * EstimatorFactor[2]), KB = BwB / (Options.Adjust * EstimatorFactor[2]);
    // Direct evaluation costs a kernel term for each pair of records, while the grid has a fixed
    // size and is computed for Dhat1 anyway. Exact rules out the shortcut.
    const bool Interpolated = !Options.Exact && double(N) > double(GridPoints) * 1.1;
    const std::vector<double> Grid = OverlapGrid(GridPoints);
    std::vector<double> GA[3], GB[3];  // on the grid: Dhat1, Dhat4, Dhat5's kernels
    if (!Options.Exact || Interpolated) {
        for (int E = 0; E < 3; ++E) {
            GA[E].resize(GridPoints);
            GB[E].resize(GridPoints);
        }
        // Dhat1's curve is needed whenever Exact is off; the other two are requested only if the
        // records will be interpolated from them.
        KernelPowers(A, KA, Grid, Interpolated ? GA[2].data() : nullptr, Interpolated ? GA[1].data() : nullptr,
                     GA[0].data());
        KernelPowers(B, KB, Grid, Interpolated ? GB[2].data() : nullptr, Interpolated ? GB[1].data() : nullptr,
                     GB[0].data());
    }
    if (Options.Exact)
        Out.Dhat1 = IntegralOfMinimum(FourierDensityOf(A, KA * 5), FourierDensityOf(B, KB * 5));
    else
        Out.Dhat1 = Dhat1FromGrid(GA[0].data(), GB[0].data(), GridPoints);
    // Each species' density at every record, Dhat4's kernel [1], Dhat5's [2].
    std::vector<double> FA[3], FB[3];
    for (int E = 1; E <= 2; ++E) {
        FA[E].resize(N);
        FB[E].resize(N);
    }
    // The grid branch needs the records to lie from 0 to 2 pi, since Interpolate has no value
    // outside. The direct branch works through cosines and sines and so accepts any turn of the
    // angle.
    if (Interpolated) {
        for (int E = 1; E <= 2; ++E)
            for (size_t I = 0; I < N; ++I) {
                FA[E][I] = Interpolate(Grid, GA[E], All[I]);
                FB[E][I] = Interpolate(Grid, GB[E], All[I]);
            }
    } else {
        KernelPowers(A, KA, All, FA[2].data(), FA[1].data(), nullptr);
        KernelPowers(B, KB, All, FB[2].data(), FB[1].data(), nullptr);
    }
    // The first NA entries are the densities at A's records, and those from NA on are at B's.
    Out.Dhat4 = Dhat4FromValues(FA[1].data(), FB[1].data(), NA, FA[1].data() + NA, FB[1].data() + NA, NB);
    Out.Dhat5 = Dhat5FromValues(FA[2].data(), FB[2].data(), NA, FA[2].data() + NA, FB[2].data() + NA, NB);
    return Out;
}

double OverlapEstimate(const TOverlapEstimates& Estimates, TOverlapEstimator Estimator) {
    switch (Estimator) {
    case TOverlapEstimator::Dhat1:
        return Estimates.Dhat1;
    case TOverlapEstimator::Dhat4:
        return Estimates.Dhat4;
    case TOverlapEstimator::Dhat5:
        return Estimates.Dhat5;
    }
    // Reached only by a value that is none of the enumerators.
    return std::nan("");
}

TOverlapEstimator OverlapEstimatorNamed(const std::string& Name) {
    if (Name == "dhat1")
        return TOverlapEstimator::Dhat1;
    if (Name == "dhat4")
        return TOverlapEstimator::Dhat4;
    if (Name == "dhat5")
        return TOverlapEstimator::Dhat5;
    throw EQuarvelError("Unknown overlap estimator \"" + Name + "\": one of dhat1, dhat4, dhat5");
}

const char* OverlapEstimatorName(TOverlapEstimator Estimator) {
    switch (Estimator) {
    case TOverlapEstimator::Dhat1:
        return "dhat1";
    case TOverlapEstimator::Dhat4:
        return "dhat4";
    case TOverlapEstimator::Dhat5:
        return "dhat5";
    }
    return "";
}

TOverlapEstimator RecommendedEstimator(size_t NA, size_t NB) {
    // The smaller sample decides: 200 and 49 records give Dhat1, 200 and 50 give Dhat4.
    return std::min(NA, NB) >= 50 ? TOverlapEstimator::Dhat4 : TOverlapEstimator::Dhat1;
}

TIntervalType IntervalTypeNamed(const std::string& Name) {
    // The position in this table becomes the enumerator, so its order must match TIntervalType and
    // the table in IntervalTypeName.
    static const char* const Names[] = {"norm", "norm0", "basic", "basic0", "perc"};
    for (int I = 0; I < 5; ++I)
        if (Name == Names[I])
            return TIntervalType(I);
    throw EQuarvelError("Unknown interval \"" + Name + "\": one of norm, norm0, basic, basic0, perc");
}

const char* IntervalTypeName(TIntervalType Type) {
    static const char* const Names[] = {"norm", "norm0", "basic", "basic0", "perc"};
    // Type indexes the table unchecked and must be one of the five enumerators.
    return Names[int(Type)];
}

double NormalQuantile(double P) {
    // Wichura (1988), algorithm AS 241 (PPND16), about 1e-16 relative.
    if (!(P > 0 && P < 1)) {
        if (P == 0)
            return -INFINITY;
        if (P == 1)
            return INFINITY;
        return std::nan("");
    }
    const double Q = P - 0.5;
    // The centre, P from 0.075 to 0.925. As 0.425 squared is 0.180625, R runs from 0 at its edges
    // to 0.180625 at P = 0.5, and the leading factor Q supplies the sign.
    if (std::fabs(Q) <= 0.425) {
        const double R = 0.180625 - Q * Q;
        return Q *
               (((((((R * 2509.0809287301226727 + 33430.575583588128105) * R + 67265.770927008700853) * R +
                    45921.953931549871457) * R + 13731.693765509461125) * R + 1971.5909503065514427) * R +
                 133.14166789178437745) * R + 3.387132872796366608) /
               (((((((R * 5226.495278852545925 + 28729.085735721942674) * R + 39307.89580009271061) * R +
                    21213.794301586595867) * R + 5394.1960214247511077) * R + 687.1870074920579083) * R +
                 42.313330701600911252) * R + 1.0);
    }
    // The tails work with the smaller tail probability and restore the sign at the end. For P =
    // 0.975 it is 0.025, R becomes about 1.921, and the first branch gives about 1.96.
    double R = Q < 0 ? P : 1 - P;
    R = std::sqrt(-std::log(R));
    double V;
    // R = 5 corresponds to a tail of e^-25, about 1.4e-11; more extreme probabilities need the
    // second set of coefficients.
    if (R <= 5) {
        R -= 1.6;
        V = (((((((R * 7.7454501427834140764e-4 + 0.0227238449892691845833) * R + 0.24178072517745061177) * R +
                 1.27045825245236838258) * R + 3.64784832476320460504) * R + 5.7694972214606914055) * R +
              4.6303378461565452959) * R + 1.42343711074968357734) /
            (((((((R * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * R + 0.0151986665636164571966) * R +
                 0.14810397642748007459) * R + 0.68976733498510000455) * R + 1.6763848301838038494) * R +
              2.05319162663775882187) * R + 1.0);
    } else {
        R -= 5;
        V = (((((((R * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * R + 0.0012426609473880784386) * R +
                 0.026532189526576123093) * R + 0.29656057182850489123) * R + 1.7848265399172913358) * R +
              5.4637849111641143699) * R + 6.6579046435011037772) /
            (((((((R * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * R + 1.8463183175100546818e-5) * R +
                 7.868691311456132591e-4) * R + 0.0148753612908506148525) * R + 0.13692988092273580531) * R +
              0.59983220655588793769) * R + 1.0);
    }
    return Q < 0 ? -V : V;
}

namespace {

// Percentiles with the normal-scale interpolation of order statistics
// (Davison & Hinkley 1997, eq. 5.8); NaN below the needed count.
void PercentileInterval(std::vector<double> V, double Conf, double& Lo, double& Hi) {
    const double R = double(V.size());
    const double Alpha[2] = {(1 - Conf) / 2, (1 + Conf) / 2};
    double Out[2];
    for (int S = 0; S < 2; ++S) {
        const double Rank = (R + 1) * Alpha[S];
        // Both ranks must have an order statistic on either side, which keeps the indices K - 1
        // and K valid. Twenty values at a level of 0.95 give 21 * 0.025 = 0.525, so both limits
        // are NaN; an empty V ends here too.
        if (!(Rank > 1 && Rank < R)) {
            Lo = Hi = std::nan("");
            return;
        }
    }
    std::sort(V.begin(), V.end());
    for (int S = 0; S < 2; ++S) {
        const double Rank = (R + 1) * Alpha[S];
        // Ranks count from 1. For 99 values at a level of 0.5 they are exactly 25 and 75, so the
        // limits are V[24] and V[74].
        const double K = std::trunc(Rank);
        const double TK = V[size_t(K) - 1], TK1 = V[size_t(K)];
        if (K == Rank) {
            Out[S] = TK;
        } else {
            // The weight is measured between normal quantiles rather than between ranks. For 1000
            // values at 0.95 the lower rank is 25.025, so the limit lies just above the 25th
            // smallest value.
            const double Wanted = NormalQuantile(Alpha[S]), Below = NormalQuantile(K / (R + 1)),
                         Above = NormalQuantile((K + 1) / (R + 1));
            Out[S] = TK + (Wanted - Below) / (Above - Below) * (TK1 - TK);
        }
    }
    // Both ranks integral or neither, as the level makes them.
    Lo = Out[0];
    Hi = Out[1];
}

// Probabilities of 0 and 1 map to minus and plus infinity, and values outside that range to NaN;
// BootstrapInterval filters such replicates out.
double Logit(double P) { return std::log(P / (1 - P)); }
double Logistic(double X) { return 1 / (1 + std::exp(-X)); }

}  // namespace

TBootstrapSummary BootstrapInterval(double T0, const std::vector<double>& Values, TIntervalType Type, double Conf,
                                    bool Logit_) {
    if (!(Conf > 0 && Conf < 1))
        throw EQuarvelError("The confidence level must lie between 0 and 1");
    TBootstrapSummary Out;
    std::vector<double> V;
    V.reserve(Values.size());
    double Mean = 0;
    for (double X : Values) {
        // Replicates whose bandwidth could not be estimated arrive as NaN and are dropped, so
        // Out.N may be smaller than the number drawn.
        if (std::isfinite(X)) {
            V.push_back(X);
            Mean += X;
        }
    }
    Out.N = V.size();
    if (V.empty()) {
        Out.Mean = Out.Se = Out.Bias = Out.Lower = Out.Upper = std::nan("");
        return Out;
    }
    Mean /= double(V.size());
    double Ss = 0;
    for (double X : V)
        Ss += (X - Mean) * (X - Mean);
    // These summaries stay on the original scale even with Logit_ set; only the interval below is
    // formed on the logit scale.
    Out.Mean = Mean;
    Out.Se = V.size() > 1 ? std::sqrt(Ss / double(V.size() - 1)) : std::nan("");
    Out.Bias = Mean - T0;
    // The interval on the chosen scale.
    double T = T0;
    std::vector<double> W;
    if (Logit_) {
        T = Logit(T0);
        for (double X : V) {
            const double L = Logit(X);
            if (std::isfinite(L))
                W.push_back(L);
        }
    } else {
        W = V;
    }
    double WMean = 0, WSs = 0;
    for (double X : W)
        WMean += X;
    WMean /= double(W.size());
    for (double X : W)
        WSs += (X - WMean) * (X - WMean);
    // Bias is recomputed from W because it must be on the same scale as T, unlike Out.Bias.
    const double Bias = WMean - T;
    const double Merr = std::sqrt(WSs / double(W.size() - 1)) * NormalQuantile((1 + Conf) / 2);
    double Lo = 0, Hi = 0, PLo = 0, PHi = 0;
    if (Type == TIntervalType::Perc || Type == TIntervalType::Basic || Type == TIntervalType::Basic0)
        PercentileInterval(W, Conf, PLo, PHi);
    switch (Type) {
    case TIntervalType::Norm:
        // Subtracting Bias recentres the interval on 2 T - WMean; Norm0 leaves it centred on T.
        Lo = T - Bias - Merr;
        Hi = T - Bias + Merr;
        break;
    case TIntervalType::Norm0:
        Lo = T - Merr;
        Hi = T + Merr;
        break;
    case TIntervalType::Basic:
        // The percentiles are reflected about T, so the upper one yields the lower limit. With T =
        // 0.7, PLo = 0.6 and PHi = 0.85 the interval is 0.55 to 0.8.
        Lo = 2 * T - PHi;
        Hi = 2 * T - PLo;
        break;
    case TIntervalType::Basic0:
        // The percentiles are shifted without reflection: with the same numbers and a replicate
        // mean of 0.72, Bias is 0.02 and the interval 0.58 to 0.83.
        Lo = PLo - Bias;
        Hi = PHi - Bias;
        break;
    case TIntervalType::Perc:
        Lo = PLo;
        Hi = PHi;
        break;
    }
    // Logistic is increasing, so the limits keep their order and finite ones land between 0 and 1.
    // Without Logit_ nothing clamps them to that range.
    if (Logit_) {
        Lo = Logistic(Lo);
        Hi = Logistic(Hi);
    }
    Out.Lower = Lo;
    Out.Upper = Hi;
    return Out;
}
