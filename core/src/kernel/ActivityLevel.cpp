// Activity levels: the kernel density's maximum on the grid and exactly, the
// bootstrap of the exact level and its intervals, every species of a table.
#include "kernel/ActivityLevel.h"

#include "base/Errors.h"
#include "kernel/Bessel.h"
#include "kernel/FourierDensity.h"
#include "kernel/KernelBootstrap.h"
#include "kernel/KernelGroups.h"
#include "kernel/KernelParts.h"
#include "kernel/Sampling.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The activity package's grid: pi j / 256, j = 0 ... 512.
constexpr size_t LevelGridCells = 512;

// There are 513 points: the last, 2 pi, is the first again on the circle. MaximumFromGrid must
// therefore be given 512 of them.
std::vector<double> LevelGrid() {
    std::vector<double> Grid(LevelGridCells + 1);
    for (size_t J = 0; J <= LevelGridCells; ++J)
        Grid[J] = double(J) * (std::numbers::pi / 256);
    return Grid;
}

// Brent's minimiser (Brent 1973, ch. 5: golden section with parabolic
// steps) of G on [A, B] at tolerance Tol, in the form R's optimize runs it,
// so that the minimum it stops at is the same to the last digits.
template <class TFunction>
double BrentMinimum(TFunction G, double A, double B, double Tol) {
    // About 0.381966, the smaller part of a golden section, used for the first point and for each
    // step that is not parabolic.
    const double C = (3 - std::sqrt(5.0)) * 0.5;
    const double Eps = std::sqrt(2.220446049250313e-16);
    // X is the best point so far, W the second best and V the previous W. D is the latest step and
    // E the one before it.
    double V = A + C * (B - A), W = V, X = V;
    double D = 0, E = 0;
    double FX = G(X), FV = FX, FW = FX;
    const double Tol3 = Tol / 3;
    for (;;) {
        const double XM = (A + B) * 0.5;
        const double Tol1 = Eps * std::fabs(X) + Tol3;
        const double T2 = Tol1 * 2;
        // Stops once both ends of the bracket are within T2 of X.
        if (std::fabs(X - XM) <= T2 - (B - A) * 0.5)
            break;
        double P = 0, Q = 0, R = 0;
        // Fits a parabola through X, W and V, giving the step P / Q with the sign moved into P.
        // After a tiny earlier step P, Q and R stay 0, and the test below then picks the golden
        // section.
        if (std::fabs(E) > Tol1) {
            R = (X - W) * (FX - FV);
            Q = (X - V) * (FX - FW);
            P = (X - V) * Q - (X - W) * R;
            Q = (Q - R) * 2;
            if (Q > 0)
                P = -P;
            else
                Q = -Q;
            R = E;
            E = D;
        }
        double U;
        // The parabola is refused unless its step is under half of the one before last and lands
        // inside (A, B). Otherwise the step goes into the larger part of the bracket.
        if (std::fabs(P) >= std::fabs(Q * 0.5 * R) || P <= Q * (A - X) || P >= Q * (B - X)) {
            E = X < XM ? B - X : A - X;
            D = C * E;
        } else {
            D = P / Q;
            U = X + D;
            // A point too near an end of the bracket is replaced by a step of Tol1 towards the
            // middle.
            if (U - A < T2 || B - U < T2)
                D = X >= XM ? -Tol1 : Tol1;
        }
        // G is not evaluated closer than Tol1 to X, where the difference would be mostly rounding.
        if (std::fabs(D) >= Tol1)
            U = X + D;
        else
            U = D > 0 ? X + Tol1 : X - Tol1;
        const double FU = G(U);
        // A tie also moves X to the new point; the old X becomes the bracket's end on the far
        // side.
        if (FU <= FX) {
            (U < X ? B : A) = X;
            V = W;
            FV = FW;
            W = X;
            FW = FX;
            X = U;
            FX = FU;
        } else {
            (U < X ? A : B) = U;
            // The new point is worse than X but may still replace W or V, which shape the next
            // parabola. W == X or V == W means that place holds no separate point yet.
            if (FU <= FW || W == X) {
                V = W;
                FV = FW;
                W = U;
                FW = FU;
            } else if (FU <= FV || V == X || V == W) {
                V = U;
                FV = FU;
            }
        }
    }
    return X;
}

// Used both for the data and for each replicate, so that the two follow the same rule. Rho is read
// from index 1 to KMax; Rho[0] is not used by the search below.
double BandwidthOfMoments(size_t N, const double* Rho, TLevelBandwidth Rule, int KMax) {
    if (Rule == TLevelBandwidth::ExactRoot)
        return BandwidthFromMoments(N, Rho, KMax);
    double KappaHat = 0;
    for (int K = 1; K <= KMax; ++K) {
        const double Target = Rho[K];
        // Searches [0, 100] for the value whose MomentRatio comes closest to the observed moment.
        // The search returns a point even where no exact match exists. The tolerance is about
        // 1.22e-4.
        const double Kappa = BrentMinimum(
            [&](double Q) {
                const double D = MomentRatio(Q, K) - Target;
                return D * D;
            },
            0.0, 100.0, std::pow(2.220446049250313e-16, 0.25));
        // The largest of the KMax estimates is the one passed on.
        KappaHat = std::max(KappaHat, Kappa);
    }
    return PluginBandwidth(N, KappaHat);
}

// f' and f'' of a Fourier density at T, cos(pT), sin(pT) by rotation
// restarted exactly every 32 terms.
void Slopes(const TFourierDensity& F, double T, double& D1, double& D2) {
    // Cp and Sp start at angle 0, so the first rotation gives cos(T) and sin(T). Index 0 is the
    // constant term, which has no slope.
    double S1 = 0, S2 = 0, Cp = 1, Sp = 0;
    const double C1 = std::cos(T), Sn1 = std::sin(T);
    for (size_t P = 1; P < F.A.size(); ++P) {
        // Each rotation adds a little rounding error; computing the pair afresh keeps it from
        // building up over many terms.
        if (P % 32 == 0) {
            Cp = std::cos(double(P) * T);
            Sp = std::sin(double(P) * T);
        } else {
            const double Cn = Cp * C1 - Sp * Sn1;
            Sp = Sp * C1 + Cp * Sn1;
            Cp = Cn;
        }
        const double Pd = double(P);
        // Term p of the density is A_p (C_p cos pT + S_p sin pT) / pi. Differentiating it once
        // brings down p and twice p squared with a minus sign.
        S1 += F.A[P] * Pd * (F.S[P] * Cp - F.C[P] * Sp);
        S2 -= F.A[P] * Pd * Pd * (F.C[P] * Cp + F.S[P] * Sp);
    }
    D1 = S1 / std::numbers::pi;
    D2 = S2 / std::numbers::pi;
}

// The maximum of F in [Lo, Hi] around T, a grid point not below its two
// neighbours Lo and Hi: Newton's steps on f', each kept inside the part of
// the bracket where f' changes sign (halved when a step would leave it),
// until a step below 1e-9 (f then within 1e-17 relative of its maximum).
void Refine(const TFourierDensity& F, double Lo, double Hi, double T, double& Best, double& BestT) {
    for (int It = 0; It < 100; ++It) {
        double D1, D2;
        Slopes(F, T, D1, D2);
        // A slope of exactly zero ends the search with T as it is; the line below would otherwise
        // count it as falling.
        if (D1 == 0)
            break;
        (D1 > 0 ? Lo : Hi) = T;
        // Newton's step leads to a maximum only where the curve bends down. Elsewhere the bracket
        // is halved.
        double Next = D2 < 0 ? T - D1 / D2 : Lo + (Hi - Lo) / 2;
        // Written as a negation so that a NaN step is also replaced by the midpoint.
        if (!(Next > Lo && Next < Hi))
            Next = Lo + (Hi - Lo) / 2;
        // Decided before T moves, so the last short step is still taken.
        const bool Done = std::fabs(Next - T) <= 1e-9 || Hi - Lo <= 4e-16 * (1 + std::fabs(T));
        T = Next;
        if (Done)
            break;
    }
    const double V = F.At(T);
    // Best is replaced only by a larger value, so one call after another leaves the highest peak
    // and its place.
    if (V > Best) {
        Best = V;
        BestT = T;
    }
}

// The largest f'' can be: (1 / pi) sum p^2 A_p |moment p|.
double CurvatureBound(const TFourierDensity& F) {
    // Holds because |C cos x + S sin x| is at most hypot(C, S) for any x.
    double B = 0;
    for (size_t P = 1; P < F.A.size(); ++P)
        B += double(P) * double(P) * F.A[P] * std::hypot(F.C[P], F.S[P]);
    return B / std::numbers::pi;
}

// The exact maximum of F from its values Y at the M equally spaced points
// 2 pi i / M (i = 0 ... M - 1): every grid maximum that the true maximum
// could exceed the best by (no more than f'' h^2 / 8 above a grid point) is
// refined.
void MaximumFromGrid(const TFourierDensity& F, const double* Y, size_t M, double& Best, double& BestT) {
    // Y needs M values with the point 2 pi left out, as neighbours are found by wrapping round.
    const double H = 2 * std::numbers::pi / double(M);
    size_t Top = 0;
    for (size_t I = 1; I < M; ++I)
        if (Y[I] > Y[Top])
            Top = I;
    Best = Y[Top];
    BestT = double(Top) * H;
    // At the true maximum the slope is zero and the nearest grid point is at most H / 2 away, so
    // the gap is at most bound * (H / 2)^2 / 2 = bound * H^2 / 8. For M = 64 the factor H^2 / 8 is
    // about 0.0012. The last term allows for rounding.
    const double Floor = Y[Top] - CurvatureBound(F) * H * H / 8 - 1e-12 * Y[Top];
    for (size_t I = 0; I < M; ++I) {
        // Adding M before the subtraction keeps the unsigned index from wrapping at I = 0, whose
        // left neighbour is M - 1.
        const double Before = Y[(I + M - 1) % M], After = Y[(I + 1) % M];
        // Ties pass on both sides, so a peak lying evenly between two grid points is not missed.
        if (Y[I] >= Floor && Y[I] >= Before && Y[I] >= After) {
            const double T = double(I) * H;
            Refine(F, T - H, T + H, T, Best, BestT);
        }
    }
    // The bracket of point 0 reaches below 0, so the place found may be negative. Adding 2 pi to a
    // tiny negative number can round to 2 pi itself, which is why the upper test comes second.
    if (BestT < 0)
        BestT += 2 * std::numbers::pi;
    if (BestT >= 2 * std::numbers::pi)
        BestT -= 2 * std::numbers::pi;
}

// cos and sin of 2 pi i / M for the bootstrap's grids, M = 64 ... 512.
struct TGridRoots {
    TGridRoots() {
        for (size_t L = 0; L < 4; ++L) {
            // Levels 0 to 3 are 64, 128, 256 and 512 points; Replicate picks one of them.
            const size_t M = size_t(64) << L;
            Cos[L].resize(M);
            Sin[L].resize(M);
            for (size_t I = 0; I < M; ++I) {
                Cos[L][I] = std::cos(2 * std::numbers::pi * double(I) / double(M));
                Sin[L][I] = std::sin(2 * std::numbers::pi * double(I) / double(M));
            }
        }
    }
    std::vector<double> Cos[4], Sin[4];
};

const TGridRoots& GridRoots() {
    // Built at the first call. C++ makes other threads wait until a local static is complete, and
    // afterwards it is only read.
    static const TGridRoots Roots;
    return Roots;
}

// F at 2 pi i / M by Clenshaw's recurrence, all points at once (the inner
// loop runs over the points and vectorises).
void OnGrid(const TFourierDensity& F, size_t Level, std::vector<double>& Y, std::vector<double>& Scratch) {
    const TGridRoots& R = GridRoots();
    const size_t M = R.Cos[Level].size();
    const double* X = R.Cos[Level].data();
    // The recurrence starts from zero, so buffers left from an earlier call must be cleared. The
    // four arrays share one block, M values each, and do not overlap.
    Scratch.assign(4 * M, 0.0);
    double* __restrict U1 = Scratch.data();
    double* __restrict U2 = U1 + M;
    double* __restrict V1 = U2 + M;
    double* __restrict V2 = V1 + M;
    // F.A must not be empty, as size() - 1 is unsigned. The recurrence runs from the highest term
    // down, and the order cannot be changed.
    for (size_t P = F.A.size() - 1; P >= 1; --P) {
        const double A = F.A[P] * F.C[P], B = F.A[P] * F.S[P];
        for (size_t I = 0; I < M; ++I) {
            // Clenshaw's step b_p = a_p + 2 cos(x) b_(p+1) - b_(p+2), once for the cosine and once
            // for the sine coefficients.
            const double U = A + 2 * X[I] * U1[I] - U2[I];
            const double V = B + 2 * X[I] * V1[I] - V2[I];
            U2[I] = U1[I];
            U1[I] = U;
            V2[I] = V1[I];
            V1[I] = V;
        }
    }
    Y.resize(M);
    // The cosine sum is U1 cos x - U2 and the sine sum V1 sin x. With a single term U1 = A, U2 = 0
    // and V1 = B, which leaves A cos x + B sin x. The leading 1 stands for term 0, so F.A[0] is
    // not read.
    const double* Sn = R.Sin[Level].data();
    for (size_t I = 0; I < M; ++I)
        Y[I] = (1 + 2 * ((U1[I] * X[I] - U2[I]) + V1[I] * Sn[I])) / (2 * std::numbers::pi);
}

// Mean cos(p x), sin(p x) for p = 1 ... Terms - 1 of points (Cos1, Sin1: cos x,
// sin x) with weights W summing to N.
void Moments(const std::vector<double>& Cos1, const std::vector<double>& Sin1, const std::vector<double>& Angle,
             const std::vector<double>& W, double N, size_t Terms, std::vector<double>& C, std::vector<double>& S) {
    // Entry 0 stays 0; the density functions here start at term 1.
    C.assign(Terms, 0.0);
    S.assign(Terms, 0.0);
    for (size_t J = 0; J < Cos1.size(); ++J) {
        const double C1 = Cos1[J], S1 = Sin1[J], Wj = W[J];
        double Ck = 1, Sk = 0;
        for (size_t K = 1; K < Terms; ++K) {
            // The same exact restart as in Slopes; it is the reason Angle is needed beside the
            // cosines and sines.
            if (K % 32 == 0) {
                Ck = std::cos(double(K) * Angle[J]);
                Sk = std::sin(double(K) * Angle[J]);
            } else {
                const double Cn = Ck * C1 - Sk * S1;
                Sk = Sk * C1 + Ck * S1;
                Ck = Cn;
            }
            C[K] += Wj * Ck;
            S[K] += Wj * Sk;
        }
    }
    for (size_t K = 1; K < Terms; ++K) {
        C[K] /= N;
        S[K] /= N;
    }
}

// The limit of 6 matches the Rho[7] arrays, which a larger KMax would overrun. The tests on Adj
// and Conf are negated so that NaN is refused too.
void CheckOptions(const TActivityLevelOptions& O) {
    if (O.KMax < 1 || O.KMax > 6)
        throw EQuarvelError("The number of trigonometric moments must be from 1 to 6");
    if (!(O.Adj > 0) || !std::isfinite(O.Adj))
        throw EQuarvelError("The bandwidth's multiplier must be a positive number");
    if (!(O.Conf > 0 && O.Conf < 1))
        throw EQuarvelError("The interval's confidence level must be between 0 and 1");
}

}  // namespace

TLevelBandwidth LevelBandwidthNamed(const std::string& Name) {
    if (Name == "minimised")
        return TLevelBandwidth::Minimised;
    if (Name == "exact")
        return TLevelBandwidth::ExactRoot;
    throw EQuarvelError("The bandwidth rule must be minimised or exact, not \"" + Name + "\"");
}

TLevelSample LevelSampleNamed(const std::string& Name) {
    if (Name == "data")
        return TLevelSample::Data;
    if (Name == "model")
        return TLevelSample::Model;
    throw EQuarvelError("The bootstrap's sample must be data or model, not \"" + Name + "\"");
}

const char* LevelSampleName(TLevelSample Sample) { return Sample == TLevelSample::Data ? "data" : "model"; }

TLevelInterval LevelIntervalNamed(const std::string& Name) {
    if (Name == "perc")
        return TLevelInterval::Perc;
    if (Name == "basic")
        return TLevelInterval::Basic;
    if (Name == "basic0")
        return TLevelInterval::Basic0;
    if (Name == "bc")
        return TLevelInterval::BC;
    throw EQuarvelError("The activity level's interval must be perc, basic, basic0 or bc, not \"" + Name + "\"");
}

const char* LevelIntervalName(TLevelInterval Interval) {
    switch (Interval) {
    case TLevelInterval::Perc:
        return "perc";
    case TLevelInterval::Basic:
        return "basic";
    case TLevelInterval::Basic0:
        return "basic0";
    case TLevelInterval::BC:
        break;
    }
    return "bc";
}

// Times are angles in radians. KMax is checked here as well because this can be called without
// CheckOptions, and Rho below has room for 6 moments.
double LevelBandwidth(const std::vector<double>& Times, TLevelBandwidth Rule, int KMax) {
    if (Times.size() < 2)
        throw EQuarvelError("The bandwidth needs at least two times");
    if (KMax < 1 || KMax > 6)
        throw EQuarvelError("The number of trigonometric moments must be from 1 to 6");
    // Each moment's length about the circular mean, as the packages compute it.
    double SinSum = 0, CosSum = 0;
    for (double X : Times) {
        SinSum += std::sin(X);
        CosSum += std::cos(X);
    }
    // Turning all angles by the mean leaves the moments' lengths the same apart from rounding.
    // Times 0 and pi / 2 have mean pi / 4, so Rho[1] = cos(pi / 4), about 0.7071, and Rho[2] = 0.
    const double Mean = std::atan2(SinSum, CosSum), N = double(Times.size());
    double Rho[7] = {0};
    for (int K = 1; K <= KMax; ++K) {
        double S = 0, C = 0;
        for (double X : Times) {
            S += std::sin(K * (X - Mean));
            C += std::cos(K * (X - Mean));
        }
        Rho[K] = std::sqrt((S / N) * (S / N) + (C / N) * (C / N));
    }
    return BandwidthOfMoments(Times.size(), Rho, Rule, KMax);
}

// The level is the mean height of the curve over its maximum, 1 / (2 pi max f). A flat curve gives
// 1 and a peak twice the mean height 0.5. A NaN Bw asks for the bandwidth to be estimated from the
// times.
TActivityLevelFit ActivityLevelOf(const std::vector<double>& Times, const TActivityLevelOptions& Options, double Bw) {
    CheckOptions(Options);
    if (Times.size() < 2)
        throw EQuarvelError("The activity level needs at least two times");
    TActivityLevelFit Fit;
    Fit.Bw = std::isnan(Bw) ? LevelBandwidth(Times, Options.Rule, Options.KMax) : Bw;
    // The rule found no bandwidth. The fit is returned with NaN and not thrown here;
    // ActivityLevelTable turns it into an error naming the species.
    if (std::isnan(Fit.Bw)) {
        Fit.Level = Fit.LevelGrid = Fit.PeakTime = std::nan("");
        return Fit;
    }
    const double Kappa = Fit.Bw * Options.Adj;
    const std::vector<double> Grid = LevelGrid();
    const std::vector<double> Y = KernelDensity(Times, Kappa, Grid);
    const double GridMax = *std::max_element(Y.begin(), Y.end());
    // The level from grid points alone. Level below uses a maximum at least as high, so it is no
    // larger than this.
    Fit.LevelGrid = 1 / (2 * std::numbers::pi * GridMax);
    const TFourierDensity F = FourierDensityOf(Times, Kappa);
    double Best, BestT;
    MaximumFromGrid(F, Y.data(), LevelGridCells, Best, BestT);
    // Never below the grid's own maximum, which the direct sum gives exactly.
    if (GridMax >= Best) {
        Best = GridMax;
        BestT = Grid[size_t(std::max_element(Y.begin(), Y.end()) - Y.begin())];
    }
    Fit.Level = 1 / (2 * std::numbers::pi * Best);
    Fit.PeakTime = BestT;
    return Fit;
}

namespace {

// One species' bootstrap, prepared once and drawn a replicate at a time from
// any thread.
class TLevelResampler {
public:
    // Times is kept by reference and must outlive this object. Bw serves only the Model sample;
    // each replicate estimates its own bandwidth.
    TLevelResampler(const std::vector<double>& Times_, double Bw, const TActivityLevelOptions& Options_, uint64_t Key_)
        : Times(Times_), Options(Options_), Key(Key_) {
        // Model: the fitted curve on the activity package's grid, each cell by
        // its trapezoid mass.
        if (Options.Sample == TLevelSample::Model) {
            const std::vector<double> Y = KernelDensity(Times, Bw * Options.Adj, LevelGrid());
            std::vector<double> Mass(LevelGridCells);
            // The cells are equally wide, so their width is left out of the masses.
            for (size_t J = 0; J < LevelGridCells; ++J)
                Mass[J] = (Y[J] + Y[J + 1]) / 2;
            BuildAlias(Mass, Threshold, Alias);
        }
        // A record's row is 96 cosines followed by 96 sines, 1536 bytes, so 1000 records take
        // about 1.5 MB.
        if (Options.Sample == TLevelSample::Data) {
            // cos(p x), sin(p x) of every record for p < TableTerms, a record's
            // row in contiguous memory: the replicates' moments then vectorise.
            Trig.resize(Times.size() * 2 * TableTerms);
            for (size_t J = 0; J < Times.size(); ++J)
                for (size_t P = 0; P < TableTerms; ++P) {
                    Trig[J * 2 * TableTerms + P] = std::cos(double(P) * Times[J]);
                    Trig[J * 2 * TableTerms + TableTerms + P] = std::sin(double(P) * Times[J]);
                }
        }
    }

    // The data's moments p = 1 ... Terms - 1 from the counts of its records.
    void DataMoments(const std::vector<uint32_t>& Index, const std::vector<double>& W, size_t Terms,
                     std::vector<double>& C, std::vector<double>& S) const {
        C.assign(Terms, 0.0);
        S.assign(Terms, 0.0);
        // Terms past the table are computed directly in the second inner loop: slower, but needed
        // when the density has more than 96 terms.
        const size_t Upto = std::min(Terms, TableTerms);
        double* __restrict Cp = C.data();
        double* __restrict Sp = S.data();
        for (size_t K = 0; K < Index.size(); ++K) {
            // Index holds record numbers, not places in the sample; W[K] is how often record
            // Index[K] was drawn.
            const double* __restrict Tc = Trig.data() + size_t(Index[K]) * 2 * TableTerms;
            const double* __restrict Ts = Tc + TableTerms;
            const double Wk = W[K];
            for (size_t P = 1; P < Upto; ++P) {
                Cp[P] += Wk * Tc[P];
                Sp[P] += Wk * Ts[P];
            }
            for (size_t P = Upto; P < Terms; ++P) {
                Cp[P] += Wk * std::cos(double(P) * Times[Index[K]]);
                Sp[P] += Wk * std::sin(double(P) * Times[Index[K]]);
            }
        }
        // Divides by the number of draws, which the counts sum to, and not by the number of
        // different records drawn.
        const double N = double(Times.size());
        for (size_t P = 1; P < Terms; ++P) {
            Cp[P] /= N;
            Sp[P] /= N;
        }
    }

    // Draws a sample of N times, estimates its bandwidth anew and returns its level, or NaN when
    // there is no bandwidth. The stream is set up from the seed, the key and R, and all working
    // data is local, so threads can share the object and the order of replicates does not matter.
    double Replicate(size_t R) const {
        const size_t N = Times.size();
        TStream Stream(Options.Seed, Key, R);
        std::vector<double> Cos1, Sin1, Angle, W;
        std::vector<uint32_t> Index;
        const bool Data = Options.Sample == TLevelSample::Data;
        if (Data) {
            // The counts of each record drawn: its cos and sin are known.
            std::vector<uint32_t> Counts(N, 0);
            // N draws with replacement: for N = 3, draws 2, 0, 2 give the counts 1, 0, 2, then
            // Index {0, 2} and W {1, 2}. In a large sample about 37 % of the records are not drawn
            // and cost nothing later.
            for (size_t I = 0; I < N; ++I)
                ++Counts[Stream.Below(N)];
            for (size_t J = 0; J < N; ++J)
                if (Counts[J] != 0) {
                    Index.push_back(uint32_t(J));
                    W.push_back(double(Counts[J]));
                }
        } else {
            for (size_t I = 0; I < N; ++I) {
                // The cell from the draw's high half, the alias test from its low half.
                const uint64_t X = Stream.Next();
                // Scales 32 bits to 0 ... 511 without a division: a high half of 2^31 gives 2^31 *
                // 512 / 2^32 = 256.
                size_t K = size_t(((X >> 32) * uint64_t(LevelGridCells)) >> 32);
                // The low half becomes a number in [0, 1). The cell is kept when it is below the
                // threshold and otherwise swapped for its alias.
                if (double(X & 0xFFFFFFFFu) * 0x1.0p-32 >= Threshold[K])
                    K = Alias[K];
                // A second draw places the time evenly within the cell. Changing the number or
                // order of draws would change the results for a given seed.
                const double T = (double(K) + Stream.Uniform()) * (std::numbers::pi / 256);
                Angle.push_back(T);
                Cos1.push_back(std::cos(T));
                Sin1.push_back(std::sin(T));
                W.push_back(1.0);
            }
        }
        TFourierDensity F;
        // The bandwidth needs only the first KMax moments. How many the density needs is known
        // once the bandwidth is, so the moments are computed in two rounds.
        const size_t KMax = size_t(Options.KMax);
        if (Data)
            DataMoments(Index, W, KMax + 1, F.C, F.S);
        else
            Moments(Cos1, Sin1, Angle, W, double(N), KMax + 1, F.C, F.S);
        double Rho[7] = {0};
        for (size_t K = 1; K <= KMax; ++K)
            Rho[K] = std::hypot(F.C[K], F.S[K]);
        const double B = BandwidthOfMoments(N, Rho, Options.Rule, Options.KMax);
        // LevelBootstrapInterval drops this NaN, and ActivityLevelTable counts it in BootFailed.
        if (std::isnan(B))
            return std::nan("");
        // The length of F.A decides how many terms the second round computes. C and S must come
        // out equally long, as Slopes and OnGrid index all three together.
        F.A = BesselRatios(B * Options.Adj, KMax + 1, 1e-15);
        if (Data)
            DataMoments(Index, W, F.A.size(), F.C, F.S);
        else
            Moments(Cos1, Sin1, Angle, W, double(N), F.A.size(), F.C, F.S);
        // A grid of at least two points per period of the highest term: the
        // bound on f'' picks the cells the maximum can be in.
        size_t Level = 0;
        // With 100 entries in F.A, 200 points are wanted: 64 and 128 are too few, so Level becomes
        // 2, 256 points. Level 3 is the finest grid GridRoots holds.
        while (Level < 3 && (size_t(64) << Level) < 2 * F.A.size())
            ++Level;
        std::vector<double> Y, Scratch;
        OnGrid(F, Level, Y, Scratch);
        double Best, BestT;
        MaximumFromGrid(F, Y.data(), Y.size(), Best, BestT);
        return 1 / (2 * std::numbers::pi * Best);
    }

private:
    const std::vector<double>& Times;
    TActivityLevelOptions Options;
    uint64_t Key;
    static constexpr size_t TableTerms = 96;
    std::vector<double> Trig;
    std::vector<double> Threshold;
    std::vector<uint32_t> Alias;
};

}  // namespace

// Element R of the result is replicate R. Without a bandwidth for the data all elements are NaN,
// though their number is still Options.Replicates.
std::vector<double> BootstrapActivityLevel(const std::vector<double>& Times, double Bw,
                                           const TActivityLevelOptions& Options, uint64_t Key) {
    CheckOptions(Options);
    if (Times.size() < 2)
        throw EQuarvelError("The activity level needs at least two times");
    if (std::isnan(Bw))
        Bw = LevelBandwidth(Times, Options.Rule, Options.KMax);
    std::vector<double> Out(Options.Replicates, std::nan(""));
    if (std::isnan(Bw))
        return Out;
    const TLevelResampler Boot(Times, Bw, Options, Key);
    constexpr size_t Block = 64;
    // Rounded up: 1000 replicates make 16 blocks, the last holding 40. Each block writes its own
    // elements of Out, so no lock is needed.
    const size_t Blocks = (Options.Replicates + Block - 1) / Block;
    ParallelTasks(Blocks, Options.Threads, [&](size_t T) {
        for (size_t R = T * Block; R < std::min(Options.Replicates, (T + 1) * Block); ++R)
            Out[R] = Boot.Replicate(R);
    });
    return Out;
}

namespace {

// R's quantile type 7 of sorted V at probability P.
double Quantile7(const std::vector<double>& V, double P) {
    // V must be sorted and not empty, and P within [0, 1]. Five values at P = 0.9 give H = 3.6, so
    // the result lies 0.6 of the way from V[3] to V[4]. At P = 1 Hi is held at the last value.
    const double H = double(V.size() - 1) * P;
    const size_t Lo = size_t(std::floor(H));
    const size_t Hi = std::min(Lo + 1, V.size() - 1);
    return V[Lo] + (H - double(Lo)) * (V[Hi] - V[Lo]);
}

// erfc keeps its precision far into the lower tail, where 1 + erf would cancel.
double NormalCdf(double X) { return 0.5 * std::erfc(-X / std::sqrt(2.0)); }

}  // namespace

// Values that are not finite are dropped first, and N tells how many remain. With fewer than two
// there is no spread to estimate, so the mean, error and limits are NaN.
TLevelBootstrap LevelBootstrapInterval(double Level, const std::vector<double>& Values, TLevelInterval Interval,
                                       double Conf) {
    std::vector<double> V;
    for (double X : Values)
        if (std::isfinite(X))
            V.push_back(X);
    TLevelBootstrap B;
    B.N = V.size();
    if (V.size() < 2) {
        B.Mean = B.Se = B.Lower = B.Upper = std::nan("");
        return B;
    }
    double Sum = 0;
    for (double X : V)
        Sum += X;
    B.Mean = Sum / double(V.size());
    double Ss = 0;
    for (double X : V)
        Ss += (X - B.Mean) * (X - B.Mean);
    B.Se = std::sqrt(Ss / double(V.size() - 1));
    // Quantile7 and the binary searches below both need this order.
    std::sort(V.begin(), V.end());
    // Conf = 0.95 gives 0.025 and 0.975.
    double PLo = (1 - Conf) / 2, PHi = (1 + Conf) / 2;
    if (Interval == TLevelInterval::BC) {
        // z0 from the share of replicates below the estimate (ties half).
        const double Below = double(std::lower_bound(V.begin(), V.end(), Level) - V.begin());
        const double Equal = double(std::upper_bound(V.begin(), V.end(), Level) - V.begin()) - Below;
        // Keeps the share away from 0 and 1, where the normal quantile is infinite. With 1000
        // values it stays within 0.0005 and 0.9995.
        const double Share = std::clamp((Below + Equal / 2) / double(V.size()), 0.5 / double(V.size()),
                                        1 - 0.5 / double(V.size()));
        // When half the replicates lie below the estimate Z0 is 0, the two probabilities stay as
        // they were and the result equals the perc interval.
        const double Z0 = NormalQuantile(Share);
        PLo = NormalCdf(2 * Z0 + NormalQuantile(PLo));
        PHi = NormalCdf(2 * Z0 + NormalQuantile(PHi));
    }
    const double Lo = Quantile7(V, PLo), Hi = Quantile7(V, PHi);
    // Take Level 0.4, Lo 0.3, Hi 0.45 and a mean of 0.42. Basic mirrors the quantiles about the
    // estimate: 0.8 - 0.45 = 0.35 to 0.8 - 0.3 = 0.5. Basic0 shifts them by the bias of 0.02: 0.28
    // to 0.43.
    if (Interval == TLevelInterval::Basic) {
        B.Lower = 2 * Level - Hi;
        B.Upper = 2 * Level - Lo;
    } else if (Interval == TLevelInterval::Basic0) {
        B.Lower = Lo - (B.Mean - Level);
        B.Upper = Hi - (B.Mean - Level);
    } else {
        B.Lower = Lo;
        B.Upper = Hi;
    }
    // The quantiles can both fall on one side of the estimate, so an interval need not contain it.
    B.Excludes = Level < B.Lower || Level > B.Upper;
    return B;
}

// The zero characters keep the parts apart: group "ab" with species "c" and group "a" with species
// "bc" give different texts. The key depends on the names and not on the row, so adding other
// species does not change it.
uint64_t LevelKey(const std::string& Group, const std::string& Species) {
    return TextKey(std::string("level") + '\0' + Group + '\0' + Species);
}

// Fits every species first, then bootstraps them all. Rows, Species, Values and Boots share one
// index per species.
TActivityLevelTable ActivityLevelTable(const TRecords& Records, double Period, const TActivityLevelOptions& Options) {
    CheckOptions(Options);
    TActivityLevelTable Table;
    Table.Grouped = !Records.Groups.empty();
    // At least 2 even when MinRecords is lower, since ActivityLevelOf throws for fewer times.
    const std::vector<TGroupTimes> Groups =
        GroupTimes(Records, Period, std::max<uint64_t>(Options.MinRecords, 2), &Table.LeftOut);
    std::vector<const TSpeciesTimes*> Species;
    for (const TGroupTimes& G : Groups)
        for (const TSpeciesTimes& S : G.Species) {
            TActivityLevelRow Row;
            Row.Group = G.Name;
            Row.Species = S.Name;
            Row.N = S.Times.size();
            Table.Rows.push_back(Row);
            // Points into Groups, which must stay unchanged until the bootstrap is done.
            Species.push_back(&S);
        }
    const unsigned Threads = std::max(1u, Options.Threads);
    // Rows has its final size by now, so each task can write its own row without a lock.
    ParallelTasks(Species.size(), Threads,
                  [&](size_t I) { Table.Rows[I].Fit = ActivityLevelOf(Species[I]->Times, Options); });
    // Checked in row order after all the fits, so the species named in the error does not depend
    // on which thread finished first.
    for (const TActivityLevelRow& Row : Table.Rows)
        if (std::isnan(Row.Fit.Bw))
            throw EBandwidthError("The bandwidth of the " + SpeciesWhose(Row.Group, Row.Species) +
                                      " cannot be estimated by the plug-in rule's exact roots; use the minimised "
                                      "rule",
                                  Row.Group, Row.Species);
    if (Options.Replicates == 0 || Species.empty())
        return Table;
    Table.Bootstrapped = true;
    // Blocks of replicates of every species on the threads at once.
    const size_t Reps = Options.Replicates;
    constexpr size_t Block = 64;
    const size_t PerSpecies = (Reps + Block - 1) / Block;
    std::vector<std::vector<double>> Values(Species.size(), std::vector<double>(Reps));
    std::vector<std::unique_ptr<TLevelResampler>> Boots(Species.size());
    // All the resamplers are built before the threads start; the tasks then only read them.
    for (size_t S = 0; S < Species.size(); ++S)
        Boots[S] = std::make_unique<TLevelResampler>(Species[S]->Times, Table.Rows[S].Fit.Bw, Options,
                                                     LevelKey(Table.Rows[S].Group, Table.Rows[S].Species));
    ParallelTasks(Species.size() * PerSpecies, Threads, [&](size_t T) {
        // With 1000 replicates PerSpecies is 16, so task 35 is species 2 and block 3, which starts
        // at replicate 192.
        const size_t S = T / PerSpecies, First = (T % PerSpecies) * Block;
        for (size_t R = First; R < std::min(Reps, First + Block); ++R)
            Values[S][R] = Boots[S]->Replicate(R);
    });
    for (size_t S = 0; S < Species.size(); ++S) {
        TActivityLevelRow& Row = Table.Rows[S];
        // Counted here because LevelBootstrapInterval drops the failed replicates without
        // reporting how many there were.
        for (double V : Values[S])
            Row.BootFailed += std::isnan(V) ? 1 : 0;
        Row.Boot = LevelBootstrapInterval(Row.Fit.Level, Values[S], Options.Interval, Options.Conf);
    }
    return Table;
}
