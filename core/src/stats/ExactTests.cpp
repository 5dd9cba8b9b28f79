#include "stats/ExactTests.h"

#include "base/Ext.h"
#include "base/Pulse.h"
#include "stats/JointPlacements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

TPlacements NullPlacements(TNullModel Model, size_t C)
{
    TPlacements P;
    P.C = C;
    const size_t Orientations = Model == TNullModel::Rotate ? 1 : 2;
    for (size_t m = 0; m < Orientations; ++m)
        for (size_t s = 0; s < C; ++s) {
            P.States.push_back({m == 1, static_cast<uint32_t>(s)});
            // Classic's shift C comes out as 0: two of its C + 1 draws.
            P.Weights.push_back(Model == TNullModel::Classic && s == 0 ? 2 : 1);
        }
    P.Denominator = Orientations * (Model == TNullModel::Classic ? C + 1 : C);
    return P;
}

// sigma_g(sigma_h(k)): when H mirrors, G's shift runs backwards.
TRowState ComposeStates(TRowState G, TRowState H, size_t C)
{
    const auto Cs = static_cast<uint32_t>(C);
    return {G.Mirrored != H.Mirrored, H.Mirrored ? (H.Shift + Cs - G.Shift) % Cs : (H.Shift + G.Shift) % Cs};
}

TRowState InverseState(TRowState G, size_t C)
{
    // A mirrored state is its own inverse.
    if (G.Mirrored) return G;
    return {false, static_cast<uint32_t>((C - G.Shift) % C)};
}

namespace {

size_t ColumnCount(const TExtMatrix& M) { return M.empty() ? 0 : M[0].size(); }

// The column sums of one row with every shift of another, two states a
// vector: for states s0 ... s0 + 7 of an orientation whose values (written
// twice) are Y, Sxy[s] = sum over k of X[k] Y[k + s] and D[s] the sum of
// |X[k] - Y[k + s]|. In doubles, for speed: a pair's value at one relative
// placement need not have the last bits of any randomization (those differ
// between placements that are ties in exact arithmetic anyway); the tie rule
// joins them.
using TVec = double __attribute__((vector_size(16)));
using TVecBits = long long __attribute__((vector_size(16)));
constexpr size_t BlockStates = 8;

void ShiftSums(const double* X, const double* Y, size_t C, double* Sxy, double* D)
{
    constexpr size_t V = BlockStates / 2;
    TVec S[V] = {}, A[V] = {};
    const TVecBits NoSign = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    for (size_t k = 0; k < C; ++k) {
        const TVec Xk = {X[k], X[k]};
        for (size_t v = 0; v < V; ++v) {
            TVec Yk;
            std::memcpy(&Yk, Y + k + 2 * v, sizeof Yk);
            S[v] += Xk * Yk;
            A[v] += reinterpret_cast<TVec>(reinterpret_cast<TVecBits>(Xk - Yk) & NoSign);
        }
    }
    std::memcpy(Sxy, S, sizeof S);
    std::memcpy(D, A, sizeof A);
}

// Each row in doubles, each orientation written twice and followed by a block's
// reach of zeros, so that the last block of states reads within the row.
class TDoubleRows {
public:
    TDoubleRows(const TOrientedRows& Rows, size_t Orientations)
        : C(Rows.Columns()), Stride(2 * C + BlockStates), Orientations(Orientations),
          Values(Rows.Species() * Orientations * Stride, 0.0)
    {
        for (size_t i = 0; i < Rows.Species(); ++i)
            for (size_t m = 0; m < Orientations; ++m) {
                const TExt* From = Rows.Row(i, {m == 1, 0});
                double* To = &Values[(i * Orientations + m) * Stride];
                for (size_t k = 0; k < 2 * C; ++k) To[k] = static_cast<double>(From[k]);
            }
    }
    const double* Row(size_t I, size_t Orientation) const { return &Values[(I * Orientations + Orientation) * Stride]; }

private:
    size_t C, Stride, Orientations;
    std::vector<double> Values;
};

// The mean and variance of a pair's values, for the mean indices: the mean as
// its distance from the observed value.
struct TMoments {
    TExt MeanDev = 0.0;
    TExt Var = 0.0;
};

// A distribution of values with whole-number weights, the first value the
// observed one; Values are snapped in place: a value that ties the observed
// one becomes it. The moments are sums of distances from the observed value,
// so that a distribution of ties has its mean and a spread of exactly 0.
TExactTest TestOf(std::vector<double>& Values, const std::vector<uint64_t>& Weights, uint64_t Total,
                  double Tolerance, TMoments& Moments)
{
    TExactTest T;
    const double Observed = T.Observed = Values[0];
    const double Bound = TieBound(Observed, Tolerance);
    double Min = Observed, Max = Observed;
    for (double& V : Values) {
        Min = std::min(Min, V);
        Max = std::max(Max, V);
        if (IsTie(V, Observed, Bound)) V = Observed;
    }
    const double MinBound = TieBound(Min, Tolerance), MaxBound = TieBound(Max, Tolerance);
    uint64_t Le = 0, Ge = 0, AtMin = 0, AtMax = 0;
    TExt SumDev = 0.0, SumSqDev = 0.0;
    for (size_t h = 0; h < Values.size(); ++h) {
        const double V = Values[h];
        const uint64_t W = Weights[h];
        if (V <= Observed) Le += W;
        if (V >= Observed) Ge += W;
        if (IsTie(V, Min, MinBound)) AtMin += W;
        if (IsTie(V, Max, MaxBound)) AtMax += W;
        const TExt Dev = TExt(V) - Observed;
        SumDev += W * Dev;
        SumSqDev += W * Dev * Dev;
    }
    const TExt MeanDev = SumDev / Total;
    Moments = {MeanDev, std::max(SumSqDev / Total - MeanDev * MeanDev, TExt(0.0))};
    T.Mean = static_cast<double>(Observed + MeanDev);
    T.Sd = static_cast<double>(ExtSqrt(Moments.Var));
    if (T.Sd > 0) {
        const double Ses = static_cast<double>(-MeanDev / T.Sd);
        if (std::isfinite(Ses)) T.Ses = Ses;
    }
    const auto P = [Total](uint64_t Part) { return static_cast<double>(TExt(Part) / Total); };
    T.PLessOrEqual = P(Le);
    T.PEqualOrHigher = P(Ge);
    T.PTwoSided = std::min(1.0, 2 * std::min(*T.PLessOrEqual, *T.PEqualOrHigher));
    T.PTwoSidedMin = std::min(1.0, 2 * std::min(P(AtMin), P(AtMax)));
    return T;
}

// What the mean indices' moments need of one pair and one index, per row of
// the pair: the expectation of the pair's value given that row's state, less
// the pair's mean, summed over the row's pairs (G) and squared (Q).
struct TRowMoments {
    std::vector<TExt> G, Q;
};

// The mean index's exact mean and standard deviation from the pairs' own
// distributions. Pairs without a common row are independent; two pairs with
// the common row k covary through k's state alone: Cov(t_ka, t_kb) =
// E_k[c_ka c_kb], c the pair's expectation given k's state less its mean.
// Summing c over k's pairs first makes the cost that of the pairs.
class TMeanMoments {
public:
    TMeanMoments(const TPlacements& P, size_t Species) : P(P), Rows(Species)
    {
        const size_t N = P.States.size();
        for (TRowMoments& R : Rows) R.G.assign(N, TExt(0.0)), R.Q.assign(N, TExt(0.0));
        Base = *std::min_element(P.Weights.begin(), P.Weights.end());
        // A state's weight is Base plus, for few states, an extra: a row's
        // expectation given the other's state is Base times the sum of all
        // values plus the extras' terms.
        for (size_t e = 0; e < N; ++e)
            if (P.Weights[e] > Base) Extras.push_back(e);
        GivenFirst.resize(N * Extras.size());
        GivenSecond.resize(N * Extras.size());
        for (size_t g = 0; g < N; ++g)
            for (size_t x = 0; x < Extras.size(); ++x) {
                const TRowState E = P.States[Extras[x]], S = P.States[g];
                // First row in state g, second in e: relative state e o g^-1;
                // and the other way round, g o e^-1.
                GivenFirst[g * Extras.size() + x] = StateIndex(ComposeStates(E, InverseState(S, P.C), P.C), P.C);
                GivenSecond[g * Extras.size() + x] = StateIndex(ComposeStates(S, InverseState(E, P.C), P.C), P.C);
            }
    }

    // One pair's values (snapped) at each relative state, its mean and its
    // variance.
    // Values as TestOf leaves them, the observed one first.
    void AddPair(size_t I, size_t J, const std::vector<double>& Values, const TMoments& Pair)
    {
        const size_t N = Values.size();
        const TExt Observed = Values[0];
        Mean += Observed + Pair.MeanDev;
        Var += Pair.Var;
        if (Extras.empty()) return;
        // Distances from the observed value, as in TestOf: ties add exactly 0.
        Dev.resize(N);
        TExt All = 0.0;
        for (size_t h = 0; h < N; ++h) All += Dev[h] = Values[h] - Observed;
        const TExt Denominator = P.Denominator;
        for (size_t g = 0; g < N; ++g)
            for (const bool First : {true, false}) {
                TExt Sum = Base * All;
                const size_t* Slots = &(First ? GivenFirst : GivenSecond)[g * Extras.size()];
                for (size_t x = 0; x < Extras.size(); ++x)
                    Sum += TExt(P.Weights[Extras[x]] - Base) * Dev[Slots[x]];
                const TExt C = Sum / Denominator - Pair.MeanDev;
                TRowMoments& R = Rows[First ? I : J];
                R.G[g] += C;
                R.Q[g] += C * C;
            }
    }

    // The mean index's mean and standard deviation over Pairs pairs.
    std::pair<double, double> Result(size_t Pairs) const
    {
        TExt Cov = 0.0;
        if (!Extras.empty())
            for (const TRowMoments& R : Rows)
                for (size_t g = 0; g < R.G.size(); ++g)
                    Cov += TExt(P.Weights[g]) * (R.G[g] * R.G[g] - R.Q[g]);
        const TExt Total = Var + Cov / TExt(P.Denominator);
        const TExt Count = Pairs;
        return {static_cast<double>(Mean / Count), static_cast<double>(ExtSqrt(std::max(Total, TExt(0.0))) / Count)};
    }

private:
    const TPlacements& P;
    std::vector<TRowMoments> Rows;
    uint64_t Base = 0;
    std::vector<size_t> Extras;
    std::vector<size_t> GivenFirst, GivenSecond;
    std::vector<TExt> Dev;
    TExt Mean = 0.0, Var = 0.0;
};

void SetMoments(TExactTest& T, std::pair<double, double> MeanSd)
{
    T.Mean = MeanSd.first;
    T.Sd = MeanSd.second;
    T.Ses.reset();
    if (T.Sd > 0) {
        const double Ses = (T.Observed - T.Mean) / T.Sd;
        if (std::isfinite(Ses)) T.Ses = Ses;
    }
}

// The mean indices' P-values from every placement of all rows.
void EnumeratedTests(const TExtMatrix& M, const TPlacements& P, double Tolerance, unsigned Threads,
                     TExactTests& Result)
{
    const TJointPlacements All(M, P);
    RaiseFloatFault(TestFaults(FaultFlags));
    const auto Counts = All.Count({Result.Pianka.Observed, Result.Czechanowski.Observed}, Tolerance, Threads);
    const uint64_t Total = All.Total();
    const auto Prob = [Total](uint64_t Part) {
        return static_cast<double>(TExt(Part) / Total);
    };
    const auto Set = [&Prob](TExactTest& T, const TJointPlacements::TCounts& Of) {
        T.PLessOrEqual = Prob(Of.Le);
        T.PEqualOrHigher = Prob(Of.Ge);
        T.PTwoSided = std::min(1.0, 2 * std::min(*T.PLessOrEqual, *T.PEqualOrHigher));
        T.PTwoSidedMin = std::min(1.0, 2 * std::min(Prob(Of.AtMin), Prob(Of.AtMax)));
    };
    Set(Result.Pianka, Counts[0]);
    Set(Result.Czechanowski, Counts[1]);
}

}  // namespace

uint64_t JointPlacementCount(size_t Species, size_t Intervals, TNullModel Model)
{
    const uint64_t States = (Model == TNullModel::Rotate ? 1 : 2) * static_cast<uint64_t>(Intervals);
    if (States == 0) return 0;
    uint64_t Size = 1;
    for (size_t i = 0; i < Species; ++i) {
        if (Size > std::numeric_limits<uint64_t>::max() / States) return std::numeric_limits<uint64_t>::max();
        Size *= States;
    }
    return Size;
}

TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance, uint64_t EnumerationLimit)
{
    TExactOptions Options;
    Options.EnumerationLimit = EnumerationLimit;
    return CalcExactTests(M, Model, TieTolerance, Options);
}
TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance, const TExactOptions& Options)
{
    const TExtMode Mode;
    TPulse Beat([&] { Options.Poll(); }, std::chrono::milliseconds(100));
    std::optional<TPulseScope> Beating;
    if (Options.Poll) Beating.emplace(Beat);
    // Each pair's observed terms are made again with it, as the run makes
    // them, rather than kept: 16 bytes a pair would be 800 MB for 10 000 species.
    const TNicheIndex Observed = CalcNicheIndex(M);
    const size_t S = M.size();
    const size_t C = ColumnCount(M);
    const TPlacements P = NullPlacements(Model, C);
    const size_t N = P.States.size();

    // The weight of each relative state: both rows' states over every pair
    // of states with that relation; the whole weight is Denominator^2.
    std::vector<uint64_t> Relative(N, 0);
    for (size_t a = 0; a < N; ++a) {
        const TRowState InverseA = InverseState(P.States[a], C);
        for (size_t b = 0; b < N; ++b)
            Relative[StateIndex(ComposeStates(P.States[b], InverseA, C), C)] += P.Weights[a] * P.Weights[b];
        Pulse(N);  // N^2 in all: seconds for long rows
    }
    const uint64_t Total = P.Denominator * P.Denominator;

    TExactTests Result;
    Result.TieTolerance = TieTolerance;
    Result.Pianka.Observed = Observed.Pianka;
    Result.Czechanowski.Observed = Observed.Czechanowski;

    ClearFaults(AllFaults);
    const TOrientedRows Rows(M);
    const size_t Orientations = N / std::max<size_t>(C, 1);
    const TDoubleRows Doubles(Rows, Orientations);
    std::vector<double> SumSq(S);
    for (size_t i = 0; i < S; ++i) SumSq[i] = SumSquares(Rows.Row(i, {}), C);

    TMeanMoments MomentsP(P, S), MomentsC(P, S);
    const size_t Padded = (C + BlockStates - 1) / BlockStates * BlockStates;
    std::vector<double> Pianka(N), Czekanowski(N), Sxy(Padded), D(Padded);
    if (Options.KeepPairs) Result.Pairs.reserve(PairCount(S));
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            // Row i as observed, row j in each state.
            const TExt Root = ExtSqrt(TExt(SumSq[i]) * TExt(SumSq[j]));
            for (size_t m = 0; m < Orientations; ++m) {
                // A pair of long rows takes seconds: the pulse hears of each block.
                for (size_t s0 = 0; s0 < C; s0 += BlockStates) {
                    ShiftSums(Doubles.Row(i, 0), Doubles.Row(j, m) + s0, C, &Sxy[s0], &D[s0]);
                    Pulse(BlockStates * C);
                }
                for (size_t s = 0; s < C; ++s) {
                    Pianka[m * C + s] = static_cast<double>(TExt(Sxy[s]) / Root);
                    Czekanowski[m * C + s] = static_cast<double>(CzekanowskiTerm(D[s]));
                }
            }
            // The observed placement comes first, with the run's bits: the
            // pair's sums in column order, in 80 bits, as CalcNicheIndex forms them.
            double ObservedSxy = 0.0, ObservedD = 0.0;
            const TExt *X = Rows.Row(i, {}), *Y = Rows.Row(j, {});
            for (size_t k = 0; k < C; ++k) AddColumn(ObservedSxy, ObservedD, X[k], Y[k]);
            Pianka[0] = static_cast<double>(PiankaTerm(ObservedSxy, SumSq[i], SumSq[j]));
            Czekanowski[0] = static_cast<double>(CzekanowskiTerm(ObservedD));
            TExactPairTest Pair;
            Pair.I = i;
            Pair.J = j;
            TMoments Of;
            Pair.Pianka = TestOf(Pianka, Relative, Total, TieTolerance, Of);
            MomentsP.AddPair(i, j, Pianka, Of);
            Pair.Czechanowski = TestOf(Czekanowski, Relative, Total, TieTolerance, Of);
            MomentsC.AddPair(i, j, Czekanowski, Of);
            if (Options.KeepPairs) Result.Pairs.push_back(Pair);
        }
    const size_t Pairs = PairCount(S);
    SetMoments(Result.Pianka, MomentsP.Result(Pairs));
    SetMoments(Result.Czechanowski, MomentsC.Result(Pairs));
    RaiseFloatFault(TestFaults(FaultFlags));

    const uint64_t Placements = JointPlacementCount(S, C, Model);
    Result.Enumerated = Placements <= Options.EnumerationLimit ? Placements : 0;
    if (Result.Enumerated) EnumeratedTests(M, P, TieTolerance, Options.Threads, Result);
    return Result;
}

uint64_t ExactTestsMemory(size_t Species, size_t Intervals, TNullModel Model, bool KeepPairs, uint64_t EnumerationLimit)
{
    const uint64_t S = Species, C = Intervals, N = (Model == TNullModel::Rotate ? 1 : 2) * C;
    const uint64_t Pairs = PairCount(Species);
    // The rows oriented and in doubles, each row's moments of both indices,
    // a pair's values.
    uint64_t Bytes = S * (4 * C * sizeof(TExt) + 2 * (2 * C + BlockStates) * sizeof(double) +
                          4 * N * sizeof(TExt)) +
                     4 * (N + C + BlockStates) * sizeof(double);
    if (KeepPairs) Bytes += Pairs * sizeof(TExactPairTest);
    if (S >= 2 && JointPlacementCount(Species, Intervals, Model) <= EnumerationLimit)
        // The terms of every pair at every two states, their brackets' middles
        // and a thread's range of each node.
        Bytes += Pairs * N * N * 2 * sizeof(TExt) + (Pairs + S) * N * N * 2 * sizeof(double) +
                 4 * (uint64_t{1} << 18) * sizeof(double);
    return Bytes;
}
