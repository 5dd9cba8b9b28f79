/*
 * Estimates the overlap of two circular densities again and again on resampled or relabelled
 * records. A TPairBootstrap prepares supports, grid cells and trigonometric tables once;
 * afterwards its const methods read this shared state and keep their results in locals, so threads
 * can share one object. Each species is reduced to counts per support point, Fit turns the counts
 * into moments, a concentration and a Fourier series, and Estimate combines the two series into
 * one number. BootstrapOverlap spreads the replicates over threads in blocks; a failed bandwidth
 * comes back as NaN, not as an exception.
 */
#include "kernel/KernelBootstrap.h"

#include "base/Errors.h"
#include "kernel/Bessel.h"
#include "kernel/FourierDensity.h"
#include "kernel/KernelParts.h"
#include "kernel/Sampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// FillTrig and TGridTrig write this number out as 511, so a change here must be made there too.
constexpr size_t SmoothPoints = 511;

}  // namespace

// The points a species' replicate is drawn from: the 511-point grid with the
// kernel density's weights (by Walker's alias method), or its own records.
struct TSupport {
    bool Grid = false;
    std::vector<double> Angle;
    // cos(p x) of point K at TrigCos[K * TrigStride + p], sin(p x) at
    // TrigSin[...] (p < TrigTerms), a point's row of both together: the
    // moments' loop then runs over p in contiguous memory (vectorised). Shared
    // by every pair for the grid.
    const double* TrigCos = nullptr;
    const double* TrigSin = nullptr;
    // Backs TrigCos and TrigSin when the support is a species' own records. Those are raw pointers
    // into it, so it must not be resized, nor the support copied, once they are set.
    std::vector<double> OwnTrig;
    std::vector<double> Threshold;  // alias method
    std::vector<uint32_t> Alias;
    // Where each point falls in the 128-point grid, for the interpolation.
    std::vector<uint32_t> Cell;
    // Position within the cell as a fraction: 0 at Cell, 1 at Cell + 1.
    std::vector<double> Frac;
    std::vector<int8_t> Exact;  // -1: none, 0: at Cell, 1: at Cell + 1
};

namespace {

// Terms of the moments' tables: enough for a concentration of about 240 at
// the 1e-15 cut-off (a kernel of a few minutes); beyond, the moments are
// computed term by term. Small enough for the grid's table to stay in cache.
constexpr size_t TrigTerms = 128, TrigStride = 2 * TrigTerms;

// Each row holds 128 cosines and then 128 sines, so the sine of term p lies TrigTerms after its
// cosine. For the 511-point grid that makes 511 * 256 doubles, about 1 MB.
void FillTrig(const std::vector<double>& Angle, std::vector<double>& Trig, bool Grid) {
    Trig.resize(Angle.size() * TrigStride);
    for (size_t K = 0; K < Angle.size(); ++K)
        for (size_t P = 0; P < TrigTerms; ++P) {
            // On the grid by the exact residue, so that large p lose nothing.
            const double A = Grid ? 2 * std::numbers::pi * double((P * (K + 1)) % 511) / 511.0 : double(P) * Angle[K];
            Trig[K * TrigStride + P] = std::cos(A);
            Trig[K * TrigStride + TrigTerms + P] = std::sin(A);
        }
}

struct TGridTrig {
    TGridTrig() {
        // Only the length matters here: with Grid set, FillTrig takes the angles from the index
        // and never reads these zeros.
        std::vector<double> Angle(511);
        FillTrig(Angle, Trig, true);
    }
    std::vector<double> Trig;
};

const TGridTrig& GridTrig() {
    // Built once, on first use; the language makes other threads wait until it is complete. The
    // reference stays valid for later supports, which merely point into the table.
    static const TGridTrig Table;
    return Table;
}

void SetCells(TSupport& S) {
    const std::vector<double> Grid = OverlapGrid(GridPoints);
    const size_t N = S.Angle.size();
    S.Cell.resize(N);
    S.Frac.resize(N);
    S.Exact.assign(N, -1);
    for (size_t K = 0; K < N; ++K) {
        const double V = S.Angle[K];
        size_t I = 0, J = Grid.size() - 1;
        // Keeps V >= Grid[I] and V < Grid[J], apart from the outer ends, until the two are
        // neighbours.
        while (I < J - 1) {
            const size_t Mid = (I + J) / 2;
            if (V < Grid[Mid])
                J = Mid;
            else
                I = Mid;
        }
        S.Cell[K] = uint32_t(I);
        if (V == Grid[J])
            S.Exact[K] = 1;
        else if (V == Grid[I])
            S.Exact[K] = 0;
        S.Frac[K] = (V - Grid[I]) / (Grid[J] - Grid[I]);
    }
}

void SetAlias(TSupport& S, const std::vector<double>& Weight) { BuildAlias(Weight, S.Threshold, S.Alias); }

// cos and sin of 2 pi m / M for m = 0 ... M - 1.
struct TRootTable {
    explicit TRootTable(size_t M) : Cos(M), Sin(M) {
        for (size_t I = 0; I < M; ++I) {
            Cos[I] = std::cos(2 * std::numbers::pi * double(I) / double(M));
            Sin[I] = std::sin(2 * std::numbers::pi * double(I) / double(M));
        }
    }
    std::vector<double> Cos, Sin;
};

const TRootTable& Roots511() {
    static const TRootTable Table(SmoothPoints);
    return Table;
}

}  // namespace

struct TPairBootstrap::TSpeciesFit {
    TFourierDensity F;
};

TPairBootstrap::TPairBootstrap(const std::vector<double>& A, const std::vector<double>& B, double BwA_,
                               double BwB_, TOverlapEstimator Estimator_, const TOverlapOptions& Options_,
                               const TBootstrapOptions& Boot_, uint64_t Key_)
    : NA(A.size()), NB(B.size()), BwA(BwA_), BwB(BwB_), Estimator(Estimator_), Options(Options_), Boot(Boot_),
      Key(Key_) {
    // Builds the support of one species. The object is owned through a plain pointer and released
    // by the destructor.
    auto Make = [&](const std::vector<double>& X, double Bw) {
        auto* S = new TSupport;
        if (Boot.Smooth) {
            S->Grid = true;
            S->Angle.resize(SmoothPoints);
            const double Step = 2 * std::numbers::pi / double(SmoothPoints);
            for (size_t J = 0; J < SmoothPoints; ++J)
                S->Angle[J] = double(J + 1) * Step;
            // Sets the full turn exactly, since 511 * Step may round to a neighbouring double and
            // then miss the exact match in SetCells.
            S->Angle.back() = 2 * std::numbers::pi;
            // The density values serve as weights of the points; the smooth bootstrap draws from
            // this discrete version of the fitted density.
            SetAlias(*S, KernelDensity(X, Bw, S->Angle));
            S->TrigCos = GridTrig().Trig.data();
            S->TrigSin = S->TrigCos + TrigTerms;
        } else {
            S->Angle = X;
            FillTrig(S->Angle, S->OwnTrig, false);
            S->TrigCos = S->OwnTrig.data();
            S->TrigSin = S->TrigCos + TrigTerms;
        }
        SetCells(*S);
        return S;
    };
    SupportA = Make(A, BwA);
    SupportB = Make(B, BwB);
}

// The form for relabelling: Relabelled assigns the pooled records to the species and nothing is
// drawn. The zero bandwidths are never used because Reestimate is set, so Fit derives them from
// each labelling. NA_ must not exceed the number of pooled records, or the unsigned NB wraps
// round.
TPairBootstrap::TPairBootstrap(const std::vector<double>& Pooled, size_t NA_, TOverlapEstimator Estimator_,
                               const TOverlapOptions& Options_)
    : NA(NA_), NB(Pooled.size() - NA_), BwA(0), BwB(0), Estimator(Estimator_), Options(Options_), Key(0) {
    Boot.Smooth = false;
    Boot.Reestimate = true;
    // One support for both species: a labelling only weights its points.
    auto* S = new TSupport;
    S->Angle = Pooled;
    FillTrig(S->Angle, S->OwnTrig, false);
    S->TrigCos = S->OwnTrig.data();
    S->TrigSin = S->TrigCos + TrigTerms;
    SetCells(*S);
    SupportA = SupportB = S;
}

TPairBootstrap::~TPairBootstrap() {
    // After the pooled constructor both pointers name one object, which must be deleted once.
    if (SupportB != SupportA)
        delete SupportB;
    delete SupportA;
}

namespace {

// Draws N points with replacement and stores how often each came up, so the later work grows with
// the number of distinct points, not with N.
void Draw(const TSupport& S, size_t N, TStream& Stream, std::vector<uint32_t>& Counts,
          std::vector<uint32_t>& Occupied) {
    const size_t M = S.Angle.size();
    Counts.assign(M, 0);
    // Without branches on the draws, which no predictor could guess.
    for (size_t I = 0; I < N; ++I) {
        size_t K;
        if (S.Grid) {
            // One draw for both: the column from its high half, the alias
            // threshold's test from its low half (to 2^-32).
            const uint64_t X = Stream.Next();
            // Scales a 32-bit number to 0 ... M - 1 without a division: a high half of 2^31 with M
            // = 511 gives 255.
            K = size_t(((X >> 32) * uint64_t(M)) >> 32);
            const bool Alias = double(X & 0xFFFFFFFFu) * 0x1.0p-32 >= S.Threshold[K];
            K = Alias ? S.Alias[K] : K;
        } else {
            K = Stream.Below(M);
        }
        ++Counts[K];
    }
    // The points drawn, in their order: the moments' tables are read forwards.
    Occupied.resize(M);
    size_t Used = 0;
    for (size_t K = 0; K < M; ++K) {
        // Writes the index each time but moves on only past a drawn point, so an undrawn one is
        // overwritten. Counts of 0, 2, 0, 1 leave 1, 3. Used never exceeds K, so the write stays
        // in range.
        Occupied[Used] = uint32_t(K);
        Used += Counts[K] != 0 ? 1 : 0;
    }
    Occupied.resize(Used);
}

// Mean cos(p x), sin(p x) of the replicate for p = From ... To - 1.
void Moments(const TSupport& S, const std::vector<uint32_t>& Counts, const std::vector<uint32_t>& Occupied, size_t N,
             size_t From, size_t To, std::vector<double>& C, std::vector<double>& Sn) {
    // Keeps the terms already there and adds zeros for the new ones, so a second call can extend
    // the series from where the first one stopped.
    C.resize(To, 0.0);
    Sn.resize(To, 0.0);
    if (To <= TrigTerms) {
        // Nothing else reaches the sums: the loops vectorise without checks.
        double* __restrict Cp = C.data();
        double* __restrict Sp = Sn.data();
        // Two points at a time: half the loads and stores of the sums.
        size_t J = 0;
        for (; J + 2 <= Occupied.size(); J += 2) {
            const double W0 = Counts[Occupied[J]], W1 = Counts[Occupied[J + 1]];
            const double* __restrict C0 = S.TrigCos + size_t(Occupied[J]) * TrigStride;
            const double* __restrict S0 = S.TrigSin + size_t(Occupied[J]) * TrigStride;
            const double* __restrict C1 = S.TrigCos + size_t(Occupied[J + 1]) * TrigStride;
            const double* __restrict S1 = S.TrigSin + size_t(Occupied[J + 1]) * TrigStride;
            for (size_t P = From; P < To; ++P) {
                Cp[P] += W0 * C0[P] + W1 * C1[P];
                Sp[P] += W0 * S0[P] + W1 * S1[P];
            }
        }
        // The last point when the number of occupied points is odd.
        for (; J < Occupied.size(); ++J) {
            const uint32_t K = Occupied[J];
            const double W = Counts[K];
            const double* Tc = S.TrigCos + size_t(K) * TrigStride;
            const double* Ts = S.TrigSin + size_t(K) * TrigStride;
            for (size_t P = From; P < To; ++P) {
                Cp[P] += W * Tc[P];
                Sp[P] += W * Ts[P];
            }
        }
    } else if (S.Grid) {
        // The series is longer than the table, but p times a grid angle is still a multiple of 2
        // pi / 511, so the cosines can be looked up at the index modulo 511.
        const TRootTable& R = Roots511();
        for (uint32_t K : Occupied) {
            const double W = Counts[K];
            const size_t Step = (K + 1) % SmoothPoints;  // point K is 2 pi (K + 1) / 511
            size_t Index = (From * Step) % SmoothPoints;
            for (size_t P = From; P < To; ++P) {
                C[P] += W * R.Cos[Index];
                Sn[P] += W * R.Sin[Index];
                // Both Index and Step are below 511, so one subtraction brings the sum back into
                // range. Point 9 has Step 10; its Index runs 500, 510, then 520 - 511 = 9.
                Index += Step;
                if (Index >= SmoothPoints)
                    Index -= SmoothPoints;
            }
        }
    } else {
        // Records lie at arbitrary angles, so beyond the table each term costs its own cosine and
        // sine.
        for (uint32_t K : Occupied) {
            const double W = Counts[K], X = S.Angle[K];
            for (size_t P = From; P < To; ++P) {
                C[P] += W * std::cos(double(P) * X);
                Sn[P] += W * std::sin(double(P) * X);
            }
        }
    }
    for (size_t P = From; P < To; ++P) {
        C[P] /= double(N);
        Sn[P] /= double(N);
    }
}

// cos and sin of 2 pi m i / 127 at [m * 127 + i].
struct TGrid127 {
    TGrid127() : Cos(127 * 127), Sin(127 * 127) {
        for (size_t M = 0; M < 127; ++M)
            for (size_t I = 0; I < 127; ++I) {
                Cos[M * 127 + I] = std::cos(2 * std::numbers::pi * double((M * I) % 127) / 127.0);
                Sin[M * 127 + I] = std::sin(2 * std::numbers::pi * double((M * I) % 127) / 127.0);
            }
    }
    std::vector<double> Cos, Sin;
};

// The density on the 128-point grid: the coefficients folded modulo 127 (the
// grid cannot tell p from p + 127), then one pass over the points per term,
// in contiguous memory.
void OnGrid(const TFourierDensity& F, double* Out) {
    // Shared by all threads; the first call builds it while the others wait.
    static const TGrid127 T;
    constexpr size_t M = GridPoints - 1;
    double A[M] = {0}, B[M] = {0};
    for (size_t P = 1; P < F.A.size(); ++P) {
        // Term 130 is added to residue 3, and term 127 to residue 0, whose cosine is 1 at every
        // grid point.
        A[P % M] += F.A[P] * F.C[P];
        B[P % M] += F.A[P] * F.S[P];
    }
    // Points i and 127 - i share their cosines and negate their sines: the
    // even and odd parts at i = 0 ... 63 give all 127 values. The terms present
    // two at a time: half the loads and stores of the sums.
    constexpr size_t H = M / 2 + 1;
    // Residues with no weight are skipped, so a short series costs only its own terms.
    size_t Used[M], NUsed = 0;
    for (size_t Q = 0; Q < M; ++Q)
        if (A[Q] != 0 || B[Q] != 0)
            Used[NUsed++] = Q;
    double Even[H] = {0}, Odd[H] = {0};
    size_t J = 0;
    for (; J + 2 <= NUsed; J += 2) {
        const size_t Q0 = Used[J], Q1 = Used[J + 1];
        const double A0 = A[Q0], B0 = B[Q0], A1 = A[Q1], B1 = B[Q1];
        const double* C0 = T.Cos.data() + Q0 * M;
        const double* S0 = T.Sin.data() + Q0 * M;
        const double* C1 = T.Cos.data() + Q1 * M;
        const double* S1 = T.Sin.data() + Q1 * M;
        for (size_t I = 0; I < H; ++I) {
            Even[I] += A0 * C0[I] + A1 * C1[I];
            Odd[I] += B0 * S0[I] + B1 * S1[I];
        }
    }
    for (; J < NUsed; ++J) {
        const size_t Q = Used[J];
        const double* Tc = T.Cos.data() + Q * M;
        const double* Ts = T.Sin.data() + Q * M;
        for (size_t I = 0; I < H; ++I) {
            Even[I] += A[Q] * Tc[I];
            Odd[I] += B[Q] * Ts[I];
        }
    }
    for (size_t I = 0; I < H; ++I) {
        Out[I] = (1 + 2 * (Even[I] + Odd[I])) / (2 * std::numbers::pi);
        // For i = 1 ... 63 the mirrored points are 126 ... 64. Point 0 would mirror to 127, which
        // is the same angle and is copied below.
        if (I > 0)
            Out[M - I] = (1 + 2 * (Even[I] - Odd[I])) / (2 * std::numbers::pi);
    }
    Out[M] = Out[0];
}

// The density at support point K.
double AtPoint(const TFourierDensity& F, const TSupport& S, uint32_t K) {
    // The table reaches p = 127, so a series of up to 128 coefficients, A[0] included, is read
    // from it. S need not be the support F was fitted to: Estimate evaluates both densities at the
    // points of both species.
    if (F.A.size() <= TrigTerms) {
        const double* Tc = S.TrigCos + size_t(K) * TrigStride;
        const double* Ts = S.TrigSin + size_t(K) * TrigStride;
        double Sum = 0;
        for (size_t P = 1; P < F.A.size(); ++P)
            Sum += F.A[P] * (F.C[P] * Tc[P] + F.S[P] * Ts[P]);
        return (1 + 2 * Sum) / (2 * std::numbers::pi);
    }
    if (!S.Grid)
        return F.At(S.Angle[K]);
    const TRootTable& R = Roots511();
    const size_t Step = (K + 1) % SmoothPoints;
    size_t Index = 0;
    double Sum = 0;
    // The index is advanced before use, because the sum starts at term 1 and not at 0.
    for (size_t P = 1; P < F.A.size(); ++P) {
        Index += Step;
        if (Index >= SmoothPoints)
            Index -= SmoothPoints;
        Sum += F.A[P] * (F.C[P] * R.Cos[Index] + F.S[P] * R.Sin[Index]);
    }
    return (1 + 2 * Sum) / (2 * std::numbers::pi);
}

double FromGrid(const double* Y, const TSupport& S, uint32_t K) {
    const size_t I = S.Cell[K];
    // Returned directly, since interpolating with a fraction of 1 could differ from Y[I + 1] by
    // rounding.
    if (S.Exact[K] == 1)
        return Y[I + 1];
    if (S.Exact[K] == 0)
        return Y[I];
    return Y[I] + (Y[I + 1] - Y[I]) * S.Frac[K];
}

}  // namespace

// Works in two steps because the length of the series depends on the concentration, which may
// itself depend on the first KMax moments. Returns false when no bandwidth can be found from the
// moments.
bool TPairBootstrap::Fit(const TSupport& Support, const std::vector<uint32_t>& Counts,
                         const std::vector<uint32_t>& Occupied, size_t N, double Bw, TSpeciesFit& Out) const {
    std::vector<double>& C = Out.F.C;
    std::vector<double>& S = Out.F.S;
    // Moments adds to what the vectors already hold, so they must start empty.
    C.clear();
    S.clear();
    const size_t KMax = size_t(Options.KMax);
    Moments(Support, Counts, Occupied, N, 1, KMax + 1, C, S);
    if (Boot.Reestimate) {
        // Indexed by order from 1, which limits KMax to 6.
        double Rho[7] = {0};
        for (size_t K = 1; K <= KMax; ++K)
            Rho[K] = std::sqrt(C[K] * C[K] + S[K] * S[K]);
        Bw = BandwidthFromMoments(N, Rho, Options.KMax);
        if (std::isnan(Bw))
            return false;
    }
    // Adjust divides the concentration, so a larger value gives a smoother density.
    const double Kappa = Bw / (Options.Adjust * EstimatorFactor[int(Estimator)]);
    Out.F.A = BesselRatios(Kappa, 0, 1e-15);
    // Only the terms beyond the first KMax are still missing.
    if (Out.F.A.size() > KMax + 1)
        Moments(Support, Counts, Occupied, N, KMax + 1, Out.F.A.size(), C, S);
    // Cuts the moments back when the series is shorter than KMax + 1, so that the three vectors
    // have equal length.
    C.resize(Out.F.A.size(), 0.0);
    S.resize(Out.F.A.size(), 0.0);
    return true;
}

double TPairBootstrap::Replicate(size_t R) const {
    // The stream depends on the seed, the key and the replicate's number alone, so a replicate
    // does not change with the thread or the order it runs in. Both species draw from it in turn,
    // A first; swapping the draws would change every result.
    TStream Stream(Boot.Seed, Key, R);
    std::vector<uint32_t> CountsA, OccA, CountsB, OccB;
    Draw(*SupportA, NA, Stream, CountsA, OccA);
    Draw(*SupportB, NB, Stream, CountsB, OccB);
    return Estimate(CountsA, OccA, CountsB, OccB);
}

double TPairBootstrap::Relabelled(const std::vector<char>& InA) const {
    const size_t N = SupportA->Angle.size();
    std::vector<uint32_t> CountsA(N), OccA, CountsB(N), OccB;
    OccA.reserve(NA);
    OccB.reserve(NB);
    for (size_t I = 0; I < N; ++I) {
        const bool A = InA[I] != 0;
        CountsA[I] = A ? 1 : 0;
        CountsB[I] = A ? 0 : 1;
        (A ? OccA : OccB).push_back(uint32_t(I));
    }
    // NA divides the moments and the sums, so a labelling of another size would be scaled wrongly.
    if (OccA.size() != NA)
        throw EQuarvelError("a relabelling must give the first species as many records as it has");
    return Estimate(CountsA, OccA, CountsB, OccB);
}

double TPairBootstrap::Estimate(const std::vector<uint32_t>& CountsA, const std::vector<uint32_t>& OccA,
                                const std::vector<uint32_t>& CountsB, const std::vector<uint32_t>& OccB) const {
    TSpeciesFit FA, FB;
    // One failed fit is enough to make the whole estimate NaN.
    if (!Fit(*SupportA, CountsA, OccA, NA, BwA, FA) || !Fit(*SupportB, CountsB, OccB, NB, BwB, FB))
        return std::nan("");
    if (Estimator == TOverlapEstimator::Dhat1) {
        if (Options.Exact)
            return IntegralOfMinimum(FA.F, FB.F);
        double GA[GridPoints], GB[GridPoints];
        OnGrid(FA.F, GA);
        OnGrid(FB.F, GB);
        return Dhat1FromGrid(GA, GB, GridPoints);
    }
    // With 128 grid points the limit is 140.8: up to 140 records in total the densities are
    // evaluated at each point, from 141 on they are interpolated from the grid.
    const bool Interpolated = !Options.Exact && double(NA + NB) > double(GridPoints) * 1.1;
    double GA[GridPoints], GB[GridPoints];
    if (Interpolated) {
        OnGrid(FA.F, GA);
        OnGrid(FB.F, GB);
    }
    // F is the density of the first species and G that of the second, whichever support the point
    // comes from.
    auto Values = [&](const TSupport& S, uint32_t K, double& F, double& G) {
        if (Interpolated) {
            F = FromGrid(GA, S, K);
            G = FromGrid(GB, S, K);
        } else {
            F = AtPoint(FA.F, S, K);
            G = AtPoint(FB.F, S, K);
        }
    };
    double SumA = 0, SumB = 0;
    const bool Four = Estimator == TOverlapEstimator::Dhat4;
    for (uint32_t K : OccA) {
        double F, G;
        Values(*SupportA, K, F, G);
        // Weighted by the count, as a point drawn three times stands for three records.
        SumA += CountsA[K] * (Four ? std::min(1.0, G / F) : (G > F ? 1.0 : 0.0));
    }
    for (uint32_t K : OccB) {
        double F, G;
        Values(*SupportB, K, F, G);
        // A tie counts here but not in the loop above, so that two identical densities give 0 + 1
        // = 1 and not 0 or 2.
        SumB += CountsB[K] * (Four ? std::min(1.0, F / G) : (F >= G ? 1.0 : 0.0));
    }
    const double V = SumA / double(NA) + SumB / double(NB);
    // The Dhat4 value is a mean of two averages, each at most 1; the other estimator is the plain
    // sum of two proportions.
    return Four ? V / 2 : V;
}

// Runs Fn for 0 ... Tasks - 1, each number handed out once, and returns when all workers have
// finished. Fn is called from several threads at once and has to allow that.
void ParallelTasks(size_t Tasks, unsigned Threads, const std::function<void(size_t)>& Fn) {
    if (Threads < 1)
        Threads = 1;
    if (Threads > Tasks)
        Threads = unsigned(std::max<size_t>(Tasks, 1));
    std::atomic<size_t> Next{0};
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    // Starts above every real task number, so the first failure is always recorded.
    size_t FailedTask = Tasks;
    std::exception_ptr Failure;
    auto Work = [&] {
        for (;;) {
            const size_t T = Next.fetch_add(1);
            if (T >= Tasks || Stop.load())
                return;
            try {
                Fn(T);
            } catch (...) {
                std::lock_guard<std::mutex> Guard(Lock);
                // Of several failures the one with the lowest task number is kept.
                if (T < FailedTask) {
                    FailedTask = T;
                    Failure = std::current_exception();
                }
                Stop = true;
            }
        }
    };
    std::vector<std::thread> Workers;
    // Starts at 1 because the calling thread works too; with one thread none is created.
    for (unsigned I = 1; I < Threads; ++I)
        Workers.emplace_back(Work);
    Work();
    for (std::thread& W : Workers)
        W.join();
    // Rethrown after the joins, since the workers hold references to the locals of this call.
    if (Failure)
        std::rethrow_exception(Failure);
}

// The 64-bit FNV-1a hash, which gives the same key on every platform, unlike std::hash. Bytes are
// taken as unsigned so that those above 127 are not sign-extended.
uint64_t TextKey(const std::string& Text) {
    uint64_t H = 0xcbf29ce484222325ull;
    for (unsigned char C : Text) {
        H ^= C;
        H *= 0x100000001b3ull;
    }
    return H;
}

TBootstrapValues BootstrapOverlap(const std::vector<double>& A, const std::vector<double>& B, double BwA, double BwB,
                                  TOverlapEstimator Estimator, const TOverlapOptions& Options,
                                  const TBootstrapOptions& Boot, uint64_t Key) {
    if (A.size() < 2 || B.size() < 2)
        throw EQuarvelError("The overlap needs at least two times of each species");
    TPairBootstrap Pair(A, B, BwA, BwB, Estimator, Options, Boot, Key);
    TBootstrapValues Out;
    Out.Values.resize(Boot.Replicates);
    constexpr size_t Block = 64;
    // Rounds up: 1000 replicates make 16 blocks, the last holding 960 ... 999.
    const size_t Blocks = (Boot.Replicates + Block - 1) / Block;
    ParallelTasks(Blocks, Boot.Threads, [&](size_t T) {
        // Each block writes only its own slots of the vector, sized beforehand, so no lock is
        // needed.
        for (size_t R = T * Block; R < std::min(Boot.Replicates, (T + 1) * Block); ++R)
            Out.Values[R] = Pair.Replicate(R);
    });
    // Failed replicates are counted but stay in Values as NaN, so a value's position remains its
    // replicate's number.
    for (double V : Out.Values)
        Out.Failed += std::isnan(V) ? 1 : 0;
    return Out;
}
