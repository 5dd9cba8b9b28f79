#include "stats/JointPlacements.h"

#include "base/Ext.h"
#include "base/Pulse.h"
#include "engine/PairTerms.h"
#include "engine/Tally.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using TVec = double __attribute__((vector_size(16)));
using TVecBits = long long __attribute__((vector_size(16)));

// A value placed at or below Threshold (In) is surely in a down-set of the
// values, one above Out surely not; the set's edge lies between them.
struct TEdge {
    double In, Out;
};

template <class TIsIn>
TEdge EdgeOf(double Near, TIsIn&& IsIn)
{
    const double Step = std::ldexp(std::max(std::fabs(Near), 1e-300), -48) + 1e-300;
    double In = Near - Step, Out = Near + Step;
    for (double K = Step; !IsIn(In); K *= 2) In -= K;
    for (double K = Step; IsIn(Out); K *= 2) Out += K;
    return {In, Out};
}

}  // namespace

TJointPlacements::TJointPlacements(const TExtMatrix& M, const TPlacements& P)
    : P(P), S(M.size()), N(P.States.size()), L(M.size() - 1),
      Count_(PairCount(M.size()))
{
    const size_t C = P.C;
    Compose.resize(N * N);
    Inverse.resize(N);
    for (size_t x = 0; x < N; ++x) {
        Inverse[x] = StateIndex(InverseState(P.States[x], C), C);
        for (size_t y = 0; y < N; ++y) Compose[x * N + y] = StateIndex(ComposeStates(P.States[x], P.States[y], C), C);
    }
    for (size_t x = 0; x < N; ++x)
        if (P.Weights[x] != 1) HeavyStates.push_back(x);
    EqualWeights = HeavyStates.empty();
    HeavyAfter.resize(N * N);
    for (size_t x = 0; x < N * N; ++x) HeavyAfter[x] = P.Weights[Compose[x]] == 2 ? 1 : 0;
    for (const size_t h : HeavyStates)
        for (size_t r = 0; r < N; ++r) HeavyBefore.push_back(static_cast<uint32_t>(Compose[Inverse[r] * N + h]));
    InvCount = static_cast<double>(TExt(1.0) / Count_);

    const TOrientedRows Rows(M);
    std::vector<double> SumSq(S * N);
    for (size_t i = 0; i < S; ++i)
        for (size_t g = 0; g < N; ++g) SumSq[i * N + g] = SumSquares(Rows.Row(i, P.States[g]), C);
    PairAt.assign(S * S, 0);
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            PairAt[i * S + j] = PairRows.size();
            PairRows.push_back({i, j});
        }
    const size_t Pairs = PairRows.size();
    for (int x = 0; x < 2; ++x) {
        Terms[x].assign(Pairs, std::vector<TExt>(N * N));
        Mid[x].assign(Pairs, std::vector<double>(N));
        Last[x].assign(L, std::vector<double>(N * N));
    }
    std::array<TExt, 2> Spread{}, Size{};
    for (size_t p = 0; p < Pairs; ++p) {
        const auto [i, j] = PairRows[p];
        std::array<std::vector<TExt>, 2> Lo, Hi;
        for (int x = 0; x < 2; ++x) {
            Lo[x].assign(N, TExt(std::numeric_limits<double>::infinity()));
            Hi[x].assign(N, TExt(-std::numeric_limits<double>::infinity()));
        }
        for (size_t a = 0; a < N; ++a)
            for (size_t b = 0; b < N; ++b) {
                const TExt* X = Rows.Row(i, P.States[a]);
                const TExt* Y = Rows.Row(j, P.States[b]);
                double Sxy = 0.0, D = 0.0;
                for (size_t k = 0; k < C; ++k) AddColumn(Sxy, D, X[k], Y[k]);
                const TExt T[2] = {PiankaTerm(Sxy, SumSq[i * N + a], SumSq[j * N + b]), CzekanowskiTerm(D)};
                const size_t r = Compose[b * N + Inverse[a]];
                for (int x = 0; x < 2; ++x) {
                    Terms[x][p][a * N + b] = T[x];
                    Lo[x][r] = std::min(Lo[x][r], T[x]);
                    Hi[x][r] = std::max(Hi[x][r], T[x]);
                }
            }
        for (int x = 0; x < 2; ++x) {
            TExt Half = 0.0, Largest = 0.0;
            for (size_t r = 0; r < N; ++r) {
                const double Middle = static_cast<double>((Lo[x][r] + Hi[x][r]) / 2);
                Mid[x][p][r] = Middle;
                Half = std::max({Half, Hi[x][r] - Middle, Middle - Lo[x][r]});
                Largest = std::max({Largest, ExtAbs(Lo[x][r]), ExtAbs(Hi[x][r])});
            }
            Spread[x] += Half;
            Size[x] += Largest;
        }
        Pulse(N * N * C);
    }
    for (size_t i = 0; i < L; ++i) {
        const size_t p = PairAt[i * S + L];
        for (size_t ri = 0; ri < N; ++ri)
            for (size_t r = 0; r < N; ++r)
                for (int x = 0; x < 2; ++x) Last[x][i][ri * N + r] = Mid[x][p][Compose[r * N + Inverse[ri]]];
    }
    // The exact sum and the approximate one (in another order, of the middles)
    // each lie within (Pairs + 1) u of the sum of the terms' magnitudes of the
    // real sum; the quotient and the approximate mean's product add a few u
    // more. Taken eight times over, and an underflow's absolute error.
    for (int x = 0; x < 2; ++x) {
        // No pair's term depends on the orbit's common state: every placement
        // of an orbit sums the same terms in the same order, to the same value.
        Uniform[x] = Spread[x] == 0;
        // Pairs + 4 and 1 + 2^-40 are exact in doubles.
        const TExt Rounding = Size[x] * TExt(std::ldexp(static_cast<double>(Pairs + 4), -50));
        Reach[x] = static_cast<double>((Spread[x] + Rounding) / Count_ * TExt(1 + std::ldexp(1.0, -40))) + 1e-300;
    }
}

TNicheIndex TJointPlacements::Indices(const size_t* Slots) const
{
    double SumP = 0.0, SumC = 0.0;
    for (size_t p = 0; p < PairRows.size(); ++p) {
        const size_t At = Slots[PairRows[p][0]] * N + Slots[PairRows[p][1]];
        SumP = ExtAddTerm(SumP, Terms[0][p][At]);
        SumC = ExtAddTerm(SumC, Terms[1][p][At]);
    }
    const auto MeanP = static_cast<double>(SumP / Count_), MeanC = static_cast<double>(SumC / Count_);
    return {MeanP, MeanC};
}

uint64_t TJointPlacements::Total() const
{
    uint64_t Sum = 1;
    for (size_t i = 0; i < S; ++i) Sum *= P.Denominator;
    return Sum;
}

// The orbits of the placements, row 0 fixed in the unmoved state and rows
// 1 ... L - 1 in relative states R, the last row's states side by side: for
// each, the approximate mean indices and the orbit's weight. Prefixes of the
// first Depth rows are the nodes that threads share.
class TJointWalk {
public:
    explicit TJointWalk(const TJointPlacements& J) : J(J), N(J.N), L(J.L)
    {
        Depth = 0;
        size_t Nodes = 1;
        while (Depth + 1 < L && Nodes * N <= (size_t{1} << 18)) Nodes *= N, ++Depth;
        NodeCount = Nodes;
    }
    size_t Depth, NodeCount;

    struct TScratch {
        std::vector<uint32_t> R;
        std::array<std::vector<double>, 2> Vec;  // per level, N each
        std::array<std::vector<double>, 2> Scalar;  // per level
        std::vector<long long> Weight;  // per level, N each: the product of rows' weights by row 0's state
        // Along the last row's states, padded to whole vectors: a NaN mean
        // of weight 0 compares false and weighs nothing.
        std::array<std::vector<double>, 2> Mean;
        std::vector<long long> OrbitWeight;
    };

    TScratch Scratch() const
    {
        TScratch W;
        W.R.assign(J.S, 0);
        for (int x = 0; x < 2; ++x) {
            W.Vec[x].assign(J.S * N, 0.0);
            W.Scalar[x].assign(J.S, 0.0);
            W.Mean[x].assign(N + 1, std::numeric_limits<double>::quiet_NaN());
        }
        W.Weight.assign(J.S * N, 1);
        W.OrbitWeight.assign(N + 1, 0);
        std::fill_n(W.OrbitWeight.begin(), N, static_cast<long long>(N));
        return W;
    }

    // Leaf(W): W.R[1 ... L - 1] the orbit's rows, W.Mean[x][r] and
    // W.OrbitWeight[r] along the last row's relative state r.
    template <class TLeaf>
    void Node(size_t Id, TScratch& W, TLeaf& Leaf) const
    {
        Level0(W);
        for (size_t k = Depth; k >= 1; --k) {
            W.R[k] = static_cast<uint32_t>(Id % N);
            Id /= N;
        }
        for (size_t k = 1; k <= Depth; ++k) Place(k, W);
        Below(Depth + 1, W, Leaf);
    }

    // The exact mean indices of the orbit's placement with row 0 in state G0.
    TNicheIndex Exact(const TScratch& W, size_t R, size_t G0, size_t* Slots, uint64_t& Weight) const
    {
        Weight = 1;
        for (size_t i = 0; i <= L; ++i) {
            const size_t Ri = i == 0 ? 0 : i == L ? R : W.R[i];
            Slots[i] = J.Compose[Ri * N + G0];
            Weight *= J.P.Weights[Slots[i]];
        }
        return J.Indices(Slots);
    }

private:
    const TJointPlacements& J;
    size_t N, L;

    void Level0(TScratch& W) const
    {
        W.R[0] = 0;
        for (int x = 0; x < 2; ++x) {
            W.Scalar[x][0] = 0.0;
            std::copy_n(J.Last[x][0].begin(), N, W.Vec[x].begin());
        }
        if (!J.EqualWeights)
            for (size_t g = 0; g < N; ++g) W.Weight[g] = static_cast<long long>(J.P.Weights[g]);
    }

    void Place(size_t k, TScratch& W) const
    {
        const size_t Rk = W.R[k];
        for (int x = 0; x < 2; ++x) {
            double Sum = W.Scalar[x][k - 1];
            for (size_t i = 0; i < k; ++i)
                Sum += J.Mid[x][J.PairAt[i * J.S + k]][J.Compose[Rk * N + J.Inverse[W.R[i]]]];
            W.Scalar[x][k] = Sum;
            const double* From = &W.Vec[x][(k - 1) * N];
            const double* Add = &J.Last[x][k][Rk * N];
            double* To = &W.Vec[x][k * N];
            for (size_t r = 0; r < N; ++r) To[r] = From[r] + Add[r];
        }
        if (!J.EqualWeights) {
            const long long* From = &W.Weight[(k - 1) * N];
            const long long* Shift = &J.HeavyAfter[Rk * N];
            long long* To = &W.Weight[k * N];
            for (size_t g = 0; g < N; ++g) To[g] = From[g] << Shift[g];
        }
    }

    template <class TLeaf>
    void Below(size_t k, TScratch& W, TLeaf& Leaf) const
    {
        if (k < L) {
            for (size_t r = 0; r < N; ++r) {
                W.R[k] = static_cast<uint32_t>(r);
                Place(k, W);
                Below(k + 1, W, Leaf);
            }
            return;
        }
        const size_t Top = L - 1;
        const double InvCount = J.InvCount;
        for (int x = 0; x < 2; ++x) {
            const double Scalar = W.Scalar[x][Top];
            const double* Vec = &W.Vec[x][Top * N];
            double* Mean = W.Mean[x].data();
            for (size_t r = 0; r < N; ++r) Mean[r] = (Scalar + Vec[r]) * InvCount;
        }
        if (!J.EqualWeights) {
            // Sum over row 0's state g of the rows' weights: the last row in
            // r o g is heavy for g = r^-1 o h, h a heavy state.
            const long long* A = &W.Weight[Top * N];
            long long All = 0;
            for (size_t g = 0; g < N; ++g) All += A[g];
            for (size_t r = 0; r < N; ++r) W.OrbitWeight[r] = All;
            for (size_t h = 0; h < J.HeavyStates.size(); ++h) {
                const uint32_t* From = &J.HeavyBefore[h * N];
                for (size_t r = 0; r < N; ++r) W.OrbitWeight[r] += A[From[r]];
            }
        }
        Pulse(N * J.PairRows.size());
        Leaf(W);
    }
};

namespace {

// Runs Work(Node, Scratch) for every node on Threads threads, the calling
// thread among them (its pulse heard); the first failure ends every thread
// and is raised here.
template <class TState, class TWork, class TMake>
std::vector<TState> OnThreads(const TJointWalk& Walk, unsigned Threads, TMake&& Make, TWork&& Work)
{
    Threads = std::max(1u, std::min<unsigned>(Threads, static_cast<unsigned>(std::min<size_t>(Walk.NodeCount, 64))));
    std::vector<TState> States;
    for (unsigned t = 0; t < Threads; ++t) States.push_back(Make());
    std::atomic<size_t> Next{0};
    std::atomic<bool> Stop{false};
    std::exception_ptr Failure;
    std::mutex Lock;
    const auto Run = [&](unsigned t) {
        const TExtMode Mode;  // a new thread has the system's x87 word
        try {
            auto W = Walk.Scratch();
            for (size_t Id; !Stop.load(std::memory_order_relaxed) && (Id = Next.fetch_add(1)) < Walk.NodeCount;)
                Work(Id, W, States[t]);
        } catch (...) {
            const std::lock_guard<std::mutex> Guard(Lock);
            if (!Failure) Failure = std::current_exception();
            Stop = true;
        }
    };
    std::vector<std::thread> Pool;
    try {
        for (unsigned t = 1; t < Threads; ++t) Pool.emplace_back(Run, t);
    } catch (...) {
        Stop = true;
        for (std::thread& T : Pool) T.join();
        throw;
    }
    Run(0);
    for (std::thread& T : Pool) T.join();
    if (Failure) std::rethrow_exception(Failure);
    return States;
}

}  // namespace

std::array<TJointPlacements::TCounts, 2> TJointPlacements::Count(const TNicheIndex& Observed, double Tolerance,
                                                                 unsigned Threads) const
{
    const TJointWalk Walk(*this);
    const double O[2] = {Observed.Pianka, Observed.Czechanowski};
    const auto ValueOf = [](const TNicheIndex& I, int x) { return x == 0 ? I.Pianka : I.Czechanowski; };

    // The tallies against the observed values, and each node's range of
    // approximate means.
    struct TMain {
        uint64_t Le[2] = {}, Ge[2] = {};
        std::vector<double> Lo[2], Hi[2];  // by node
        std::vector<size_t> Slots;
    };
    double Bound[2];
    TEdge LeEdge[2], GeEdge[2];
    for (int x = 0; x < 2; ++x) {
        Bound[x] = TieBound(O[x], Tolerance);
        const double Ox = O[x], Bx = Bound[x];
        LeEdge[x] = EdgeOf(Ox + Bx, [&](double V) { return IsTie(V, Ox, Bx) || V < Ox; });
        // At or above: an up-set, the down-set of the negated values.
        GeEdge[x] = EdgeOf(-(Ox - Bx), [&](double V) { return IsTie(-V, Ox, Bx) || -V > Ox; });
    }
    // A mean at most LeSure is surely at or below the observed one, one
    // above LeNot surely not; at least GeSure surely at or above, below GeNot
    // surely not (E, the orbit's reach, taken in).
    struct TThresholds {
        TVec LeSure, LeNot, GeSure, GeNot;
    };
    TThresholds Sure[2];
    for (int x = 0; x < 2; ++x) {
        const double E = Reach[x];
        const auto Both = [](double V) { return TVec{V, V}; };
        Sure[x] = {Both(LeEdge[x].In - 2 * E), Both(LeEdge[x].Out + 2 * E), Both(-(GeEdge[x].In - 2 * E)),
                   Both(-(GeEdge[x].Out + 2 * E))};
    }
    const size_t Lanes = (N + 1) / 2;
    const size_t Nodes = Walk.NodeCount;
    const std::vector<TMain> Mains = OnThreads<TMain>(
        Walk, Threads,
        [&] {
            TMain M;
            for (int x = 0; x < 2; ++x) {
                M.Lo[x].assign(Nodes, std::numeric_limits<double>::infinity());
                M.Hi[x].assign(Nodes, -std::numeric_limits<double>::infinity());
            }
            M.Slots.assign(S, 0);
            return M;
        },
        [&](size_t Id, TJointWalk::TScratch& W, TMain& M) {
            auto Leaf = [&](TJointWalk::TScratch& W) {
                const long long* Wt = W.OrbitWeight.data();
                for (int x = 0; x < 2; ++x) {
                    const TThresholds& T = Sure[x];
                    const double* Mean = W.Mean[x].data();
                    TVec Lo = {M.Lo[x][Id], M.Lo[x][Id]}, Hi = {M.Hi[x][Id], M.Hi[x][Id]};
                    TVecBits Le = {}, Ge = {}, Unsure = {};
                    for (size_t v = 0; v < Lanes; ++v) {
                        TVec A;
                        TVecBits Weight;
                        std::memcpy(&A, Mean + 2 * v, sizeof A);
                        std::memcpy(&Weight, Wt + 2 * v, sizeof Weight);
                        Lo = A < Lo ? A : Lo;
                        Hi = A > Hi ? A : Hi;
                        const TVecBits LeSure = A <= T.LeSure, GeSure = A >= T.GeSure;
                        Le += LeSure & Weight;
                        Ge += GeSure & Weight;
                        Unsure |= (~LeSure & (A <= T.LeNot)) | (~GeSure & (A >= T.GeNot));
                    }
                    M.Lo[x][Id] = std::min(Lo[0], Lo[1]);
                    M.Hi[x][Id] = std::max(Hi[0], Hi[1]);
                    M.Le[x] += static_cast<uint64_t>(Le[0] + Le[1]);
                    M.Ge[x] += static_cast<uint64_t>(Ge[0] + Ge[1]);
                    if (!(Unsure[0] | Unsure[1])) continue;
                    // An orbit on an edge: its placements one by one.
                    for (size_t r = 0; r < N; ++r) {
                        const double A = W.Mean[x][r];
                        const bool LeUnsure = A > T.LeSure[0] && A <= T.LeNot[0];
                        const bool GeUnsure = A < T.GeSure[0] && A >= T.GeNot[0];
                        if (!LeUnsure && !GeUnsure) continue;
                        for (size_t g = 0; g < (Uniform[x] ? 1 : N); ++g) {
                            uint64_t Weight;
                            const double V = ValueOf(Walk.Exact(W, r, g, M.Slots.data(), Weight), x);
                            if (Uniform[x]) Weight = static_cast<uint64_t>(W.OrbitWeight[r]);
                            const bool Tie = IsTie(V, O[x], Bound[x]);
                            if (LeUnsure && (Tie || V < O[x])) M.Le[x] += Weight;
                            if (GeUnsure && (Tie || V > O[x])) M.Ge[x] += Weight;
                        }
                    }
                }
            };
            Walk.Node(Id, W, Leaf);
        });

    std::array<TCounts, 2> Result{};
    // Node ranges over all threads (each node was walked by one of them).
    std::vector<double> Lo[2], Hi[2];
    for (int x = 0; x < 2; ++x) {
        Lo[x].assign(Nodes, std::numeric_limits<double>::infinity());
        Hi[x].assign(Nodes, -std::numeric_limits<double>::infinity());
        for (const TMain& M : Mains) {
            Result[x].Le += M.Le[x];
            Result[x].Ge += M.Ge[x];
            for (size_t n = 0; n < Nodes; ++n) {
                Lo[x][n] = std::min(Lo[x][n], M.Lo[x][n]);
                Hi[x][n] = std::max(Hi[x][n], M.Hi[x][n]);
            }
        }
    }

    // The weight tying the smallest value, and, in the negated values, the
    // largest. The exact extreme lies within Reach of the approximate one;
    // an orbit surely ties it, surely does not, or is computed against the
    // exact extreme, found first if any orbit needs it.
    for (int x = 0; x < 2; ++x)
        for (const double Sign : {1.0, -1.0}) {
            const double E = Reach[x];
            const auto NodeLo = [&](size_t n) { return Sign > 0 ? Lo[x][n] : -Hi[x][n]; };
            double Approx = std::numeric_limits<double>::infinity();
            for (size_t n = 0; n < Nodes; ++n) Approx = std::min(Approx, NodeLo(n));
            // Every orbit with a mean at most Limit, by node.
            const auto Near = [&](double Limit, auto&& Visit) {
                struct TNone {};
                OnThreads<TNone>(
                    Walk, 1, [] { return TNone{}; },
                    [&](size_t Id, TJointWalk::TScratch& W, TNone&) {
                        if (NodeLo(Id) > Limit) return;
                        auto Leaf = [&](TJointWalk::TScratch& W) {
                            for (size_t r = 0; r < N; ++r) {
                                const double A = Sign * W.Mean[x][r];
                                if (A <= Limit) Visit(W, r, A);
                            }
                        };
                        Walk.Node(Id, W, Leaf);
                    });
            };
            const auto TiesOf = [&](double Extreme) {
                return [Extreme, B = TieBound(Extreme, Tolerance)](double V) { return IsTie(V, Extreme, B) || V < Extreme; };
            };
            const TEdge Low = EdgeOf(Approx - E + TieBound(Approx - E, Tolerance), TiesOf(Approx - E));
            const TEdge High = EdgeOf(Approx + E + TieBound(Approx + E, Tolerance), TiesOf(Approx + E));
            std::vector<size_t> Slots(S);
            uint64_t Sure = 0;
            bool Unsure = false;
            Near(High.Out + E, [&](const TJointWalk::TScratch& W, size_t r, double A) {
                if (A + E <= Low.In)
                    Sure += static_cast<uint64_t>(W.OrbitWeight[r]);
                else if (A - E <= High.Out)
                    Unsure = true;
            });
            uint64_t& At = Sign > 0 ? Result[x].AtMin : Result[x].AtMax;
            if (!Unsure) {
                At = Sure;
                continue;
            }
            double Extreme = std::numeric_limits<double>::infinity();
            Near(Approx + 2 * E, [&](const TJointWalk::TScratch& W, size_t r, double) {
                for (size_t g = 0; g < (Uniform[x] ? 1 : N); ++g) {
                    uint64_t Weight;
                    Extreme = std::min(Extreme, Sign * ValueOf(Walk.Exact(W, r, g, Slots.data(), Weight), x));
                }
            });
            const auto Ties = TiesOf(Extreme);
            const TEdge Edge = EdgeOf(Extreme + TieBound(Extreme, Tolerance), Ties);
            At = 0;
            Near(Edge.Out + E, [&](const TJointWalk::TScratch& W, size_t r, double A) {
                if (A + E <= Edge.In) {
                    At += static_cast<uint64_t>(W.OrbitWeight[r]);
                    return;
                }
                for (size_t g = 0; g < (Uniform[x] ? 1 : N); ++g) {
                    uint64_t Weight;
                    if (Ties(Sign * ValueOf(Walk.Exact(W, r, g, Slots.data(), Weight), x)))
                        At += Uniform[x] ? static_cast<uint64_t>(W.OrbitWeight[r]) : Weight;
                }
            });
        }
    return Result;
}
