#include "ExactTests.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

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

constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

size_t ColumnCount(const TExtMatrix& M) { return M.empty() ? 0 : M[0].size(); }

// The row's sum of squares as the kernel forms it.
double SumSquares(const long double* X, size_t C)
{
    double Sxx = 0.0;
    for (size_t k = 0; k < C; ++k) Sxx = Sxx + X[k] * X[k];
    return Sxx;
}

// The column sums of row X with Q rows Y at once: independent chains the
// x87 unit overlaps, each with the kernel's operands in the kernel's order.
template <size_t Q>
void PairSums(const long double* X, const long double* const* Y, size_t C, double* Sxy, double* D)
{
    double S[Q] = {}, A[Q] = {};
    for (size_t k = 0; k < C; ++k) {
        const long double Xk = X[k];
        for (size_t q = 0; q < Q; ++q) {
            const long double Yk = Y[q][k];
            S[q] = S[q] + Xk * Yk;
            A[q] = A[q] + std::fabs(Xk - Yk);
        }
    }
    for (size_t q = 0; q < Q; ++q) {
        Sxy[q] = S[q];
        D[q] = A[q];
    }
}

// The mean and variance of a pair's values, for the mean indices.
struct TMoments {
    long double Mean = 0.0L;
    long double Var = 0.0L;
};

// A distribution of values with whole-number weights, the first value the
// observed one; Values are snapped in place: a value that ties the observed
// one becomes it.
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
    long double Sum = 0.0L;
    for (size_t h = 0; h < Values.size(); ++h) {
        const double V = Values[h];
        const uint64_t W = Weights[h];
        if (V <= Observed) Le += W;
        if (V >= Observed) Ge += W;
        if (IsTie(V, Min, MinBound)) AtMin += W;
        if (IsTie(V, Max, MaxBound)) AtMax += W;
        Sum += static_cast<long double>(W) * V;
    }
    const long double Mean = Sum / Total;
    long double SumSq = 0.0L;
    for (size_t h = 0; h < Values.size(); ++h) {
        const long double Dev = Values[h] - Mean;
        SumSq += static_cast<long double>(Weights[h]) * Dev * Dev;
    }
    Moments = {Mean, SumSq / Total};
    T.Mean = static_cast<double>(Mean);
    T.Sd = static_cast<double>(std::sqrt(Moments.Var));
    if (T.Sd > 0) T.Ses = static_cast<double>((Observed - Mean) / T.Sd);
    const auto P = [Total](uint64_t Part) { return static_cast<double>(static_cast<long double>(Part) / Total); };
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
    std::vector<long double> G, Q;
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
        for (TRowMoments& R : Rows) R.G.assign(N, 0.0L), R.Q.assign(N, 0.0L);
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
                GivenFirst[g * Extras.size() + x] = StateSlot(ComposeStates(E, InverseState(S, P.C), P.C), P.C);
                GivenSecond[g * Extras.size() + x] = StateSlot(ComposeStates(S, InverseState(E, P.C), P.C), P.C);
            }
    }

    // One pair's values (snapped) at each relative state, its mean and its
    // variance.
    void AddPair(size_t I, size_t J, const std::vector<double>& Values, const TMoments& Pair)
    {
        const size_t N = Values.size();
        const long double PairMean = Pair.Mean;
        Mean += Pair.Mean;
        Var += Pair.Var;
        long double All = 0.0L;
        for (const double V : Values) All += V;
        const long double Denominator = static_cast<long double>(P.Denominator);
        for (size_t g = 0; g < N; ++g)
            for (const bool First : {true, false}) {
                long double Sum = Base * All;
                const size_t* Slots = &(First ? GivenFirst : GivenSecond)[g * Extras.size()];
                for (size_t x = 0; x < Extras.size(); ++x)
                    Sum += static_cast<long double>(P.Weights[Extras[x]] - Base) * Values[Slots[x]];
                const long double C = Sum / Denominator - PairMean;
                TRowMoments& R = Rows[First ? I : J];
                R.G[g] += C;
                R.Q[g] += C * C;
            }
    }

    // The mean index's mean and standard deviation over Pairs pairs.
    std::pair<double, double> Result(size_t Pairs) const
    {
        long double Cov = 0.0L;
        if (!Extras.empty())
            for (const TRowMoments& R : Rows)
                for (size_t g = 0; g < R.G.size(); ++g)
                    Cov += static_cast<long double>(P.Weights[g]) * (R.G[g] * R.G[g] - R.Q[g]);
        const long double Total = Var + Cov / static_cast<long double>(P.Denominator);
        const auto Count = static_cast<long double>(Pairs);
        return {static_cast<double>(Mean / Count), static_cast<double>(std::sqrt(std::max(Total, 0.0L)) / Count)};
    }

private:
    const TPlacements& P;
    std::vector<TRowMoments> Rows;
    uint64_t Base = 0;
    std::vector<size_t> Extras;
    std::vector<size_t> GivenFirst, GivenSecond;
    long double Mean = 0.0L, Var = 0.0L;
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

// The enumeration of every placement of all rows: each one's mean indices with
// exactly the arithmetic of CalcNicheIndex, weighed by the product of its
// rows' weights.
class TEnumeration {
public:
    TEnumeration(const TExtMatrix& M, const TPlacements& P) : P(P), S(M.size()), N(P.States.size())
    {
        const TOrientedRows Rows(M);
        const size_t C = ColumnCount(M);
        std::vector<double> SumSq(S * N);
        for (size_t i = 0; i < S; ++i)
            for (size_t g = 0; g < N; ++g) SumSq[i * N + g] = SumSquares(Rows.Row(i, P.States[g]), C);
        for (size_t i = 0; i < S; ++i)
            for (size_t j = i + 1; j < S; ++j) {
                PairRows.push_back({i, j});
                std::vector<long double> Pianka(N * N), Czekanowski(N * N);
                for (size_t a = 0; a < N; ++a)
                    for (size_t b = 0; b < N; ++b) {
                        const long double* Y = Rows.Row(j, P.States[b]);
                        double Sxy, D;
                        PairSums<1>(Rows.Row(i, P.States[a]), &Y, C, &Sxy, &D);
                        Pianka[a * N + b] = PiankaTerm(Sxy, SumSq[i * N + a], SumSq[j * N + b]);
                        Czekanowski[a * N + b] = CzekanowskiTerm(D);
                    }
                TermsP.push_back(std::move(Pianka));
                TermsC.push_back(std::move(Czekanowski));
            }
    }

    // Calls Visit(mean Pianka, mean Czekanowski, weight) for every placement.
    template <class TVisit>
    void ForEach(TVisit&& Visit) const
    {
        std::vector<size_t> G(S, 0);
        const auto Pairs = static_cast<long double>(PairRows.size());
        while (true) {
            uint64_t Weight = 1;
            for (size_t i = 0; i < S; ++i) Weight *= P.Weights[G[i]];
            double SumP = 0.0, SumC = 0.0;
            for (size_t p = 0; p < PairRows.size(); ++p) {
                const size_t At = G[PairRows[p].first] * N + G[PairRows[p].second];
                SumP = SumP + TermsP[p][At];
                SumC = SumC + TermsC[p][At];
            }
            const double MeanP = SumP / Pairs, MeanC = SumC / Pairs;
            Visit(MeanP, MeanC, Weight);
            size_t i = S;
            while (i > 0 && ++G[i - 1] == N) G[--i] = 0;
            if (i == 0) return;
        }
    }

private:
    const TPlacements& P;
    size_t S, N;
    std::vector<std::pair<size_t, size_t>> PairRows;
    std::vector<std::vector<long double>> TermsP, TermsC;
};

// The mean indices' P-values from the enumeration: one pass for the observed
// values, one for the smallest and largest values the null model gives.
void EnumeratedTests(const TExtMatrix& M, const TPlacements& P, double Tolerance, TExactTests& Result)
{
    const TEnumeration All(M, P);
    TExactTest* Index[2] = {&Result.Pianka, &Result.Czechanowski};
    double Bound[2], Min[2], Max[2];
    uint64_t Le[2] = {}, Ge[2] = {}, Total = 0;
    for (int x = 0; x < 2; ++x) {
        Bound[x] = TieBound(Index[x]->Observed, Tolerance);
        Min[x] = Max[x] = Index[x]->Observed;
    }
    All.ForEach([&](double MeanP, double MeanC, uint64_t Weight) {
        const double Mean[2] = {MeanP, MeanC};
        Total += Weight;
        for (int x = 0; x < 2; ++x) {
            const double O = Index[x]->Observed;
            const bool Tie = IsTie(Mean[x], O, Bound[x]);
            if (Tie || Mean[x] < O) Le[x] += Weight;
            if (Tie || Mean[x] > O) Ge[x] += Weight;
            Min[x] = std::min(Min[x], Mean[x]);
            Max[x] = std::max(Max[x], Mean[x]);
        }
    });
    double MinBound[2], MaxBound[2];
    uint64_t AtMin[2] = {}, AtMax[2] = {};
    for (int x = 0; x < 2; ++x) {
        MinBound[x] = TieBound(Min[x], Tolerance);
        MaxBound[x] = TieBound(Max[x], Tolerance);
    }
    All.ForEach([&](double MeanP, double MeanC, uint64_t Weight) {
        const double Mean[2] = {MeanP, MeanC};
        for (int x = 0; x < 2; ++x) {
            if (IsTie(Mean[x], Min[x], MinBound[x])) AtMin[x] += Weight;
            if (IsTie(Mean[x], Max[x], MaxBound[x])) AtMax[x] += Weight;
        }
    });
    const auto Prob = [Total](uint64_t Part) {
        return static_cast<double>(static_cast<long double>(Part) / Total);
    };
    for (int x = 0; x < 2; ++x) {
        TExactTest& T = *Index[x];
        T.PLessOrEqual = Prob(Le[x]);
        T.PEqualOrHigher = Prob(Ge[x]);
        T.PTwoSided = std::min(1.0, 2 * std::min(*T.PLessOrEqual, *T.PEqualOrHigher));
        T.PTwoSidedMin = std::min(1.0, 2 * std::min(Prob(AtMin[x]), Prob(AtMax[x])));
    }
}

// The placements of all rows at once, when they are few enough to enumerate
// within Limit pair terms (twice each); 0 otherwise.
uint64_t EnumerationSize(size_t States, size_t Species, uint64_t Limit)
{
    const uint64_t Pairs = Species * (Species - 1) / 2;
    uint64_t Size = 1;
    for (size_t i = 0; i < Species; ++i) {
        if (Size > Limit / States) return 0;
        Size *= States;
    }
    return Size <= Limit / (2 * Pairs) ? Size : 0;
}

}  // namespace

TExactTests CalcExactTests(const TExtMatrix& M, TNullModel Model, double TieTolerance, uint64_t EnumerationLimit)
{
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
            Relative[StateSlot(ComposeStates(P.States[b], InverseA, C), C)] += P.Weights[a] * P.Weights[b];
    }
    const uint64_t Total = P.Denominator * P.Denominator;

    TExactTests Result;
    Result.TieTolerance = TieTolerance;
    Result.Pianka.Observed = Observed.Pianka;
    Result.Czechanowski.Observed = Observed.Czechanowski;

    std::feclearexcept(FE_ALL_EXCEPT);
    const TOrientedRows Rows(M);
    std::vector<double> SumSq(S * N);
    for (size_t i = 0; i < S; ++i)
        for (size_t g = 0; g < N; ++g) SumSq[i * N + g] = SumSquares(Rows.Row(i, P.States[g]), C);

    TMeanMoments MomentsP(P, S), MomentsC(P, S);
    std::vector<double> Pianka(N), Czekanowski(N), Sxy(N), D(N);
    std::vector<const long double*> Y(N);
    Result.Pairs.reserve(S < 2 ? 0 : S * (S - 1) / 2);
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            // Row i as observed, row j in each state; the first state is the
            // observed placement, so the first values are the observed ones.
            const long double* X = Rows.Row(i, {});
            for (size_t h = 0; h < N; ++h) Y[h] = Rows.Row(j, P.States[h]);
            size_t h = 0;
            for (; h + 4 <= N; h += 4) PairSums<4>(X, &Y[h], C, &Sxy[h], &D[h]);
            for (; h < N; ++h) PairSums<1>(X, &Y[h], C, &Sxy[h], &D[h]);
            for (h = 0; h < N; ++h) {
                Pianka[h] = static_cast<double>(PiankaTerm(Sxy[h], SumSq[i * N], SumSq[j * N + h]));
                Czekanowski[h] = static_cast<double>(CzekanowskiTerm(D[h]));
            }
            TExactPairTest& Pair = Result.Pairs.emplace_back();
            Pair.I = i;
            Pair.J = j;
            TMoments Of;
            Pair.Pianka = TestOf(Pianka, Relative, Total, TieTolerance, Of);
            MomentsP.AddPair(i, j, Pianka, Of);
            Pair.Czechanowski = TestOf(Czekanowski, Relative, Total, TieTolerance, Of);
            MomentsC.AddPair(i, j, Czekanowski, Of);
        }
    const size_t Pairs = Result.Pairs.size();
    SetMoments(Result.Pianka, MomentsP.Result(Pairs));
    SetMoments(Result.Czechanowski, MomentsC.Result(Pairs));
    RaiseFloatFault(std::fetestexcept(FaultFlags));

    Result.Enumerated = EnumerationSize(N, S, EnumerationLimit);
    if (Result.Enumerated) {
        EnumeratedTests(M, P, TieTolerance, Result);
        RaiseFloatFault(std::fetestexcept(FaultFlags));
    }
    return Result;
}
