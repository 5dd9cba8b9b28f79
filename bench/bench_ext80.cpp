// The kernels' steps in the software x87 format against the x87 unit, on the
// same operands, with the same bits (checked before timing):
//   Lookup  - a block's running mean sums, each entry joined from its double
//             and float and added, rounded to a double (the tables' look-ups,
//             the step of long runs);
//   Columns - a block of two rows against two partners over the columns:
//             Sxy += x * y and D += |x - y|, each rounded to a double (the
//             direct kernel and the tables' filling);
//   Terms   - a pair's Pianka and Czekanowski terms from its sums.
#include "base/Ext80.h"
#include "bench/BenchMatrix.h"
#include "engine/NicheIndex.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)

namespace {

TExt80 Soft(long double L)
{
    uint64_t M;
    uint16_t SE;
    std::memcpy(&M, &L, 8);
    std::memcpy(&SE, reinterpret_cast<const char*>(&L) + 8, 2);
    return TExt80::FromBits(SE >> 15, SE & 0x7fff, M);
}

struct TEntry {
    double PiankaHi, CzechanowskiHi;
    float PiankaLo, CzechanowskiLo;
};

// The tables of the pairs of S rows, E * E entries each, from the terms of
// random row pairs of a percent matrix, and a block of Count randomizations'
// row states: the look-ups of TPairTables::Index.
constexpr size_t LookupRows = 8, LookupCount = 256;

struct TLookups {
    size_t E;
    std::vector<std::vector<TEntry>> Tables;
    std::vector<uint16_t> States;  // [row * LookupCount + b]
    explicit TLookups(size_t C) : E(2 * C)
    {
        const TExtMatrix M = BenchMatrix(E, C);
        std::mt19937 Gen(static_cast<uint32_t>(C));
        for (size_t Pair = 0; Pair < LookupRows * (LookupRows - 1) / 2; ++Pair) {
            std::vector<TEntry> Table;
            for (size_t i = 0; i < E * E; ++i) {
                const TExtVector &X = M[(i / E + Pair) % E], &Y = M[i % E];
                double Sxy = 0, Sxx = 0, Syy = 0, D = 0;
                for (size_t k = 0; k < C; ++k) {
                    Sxy = Sxy + X[k] * Y[k];
                    Sxx = Sxx + X[k] * X[k];
                    Syy = Syy + Y[k] * Y[k];
                    D = D + std::fabs(X[k] - Y[k]);
                }
                const long double P = PiankaTerm(Sxy, Sxx, Syy), Z = CzekanowskiTerm(D);
                TEntry T{static_cast<double>(P), static_cast<double>(Z), 0, 0};
                T.PiankaLo = static_cast<float>(P - T.PiankaHi);
                T.CzechanowskiLo = static_cast<float>(Z - T.CzechanowskiHi);
                Table.push_back(T);
            }
            Tables.push_back(std::move(Table));
        }
        for (size_t i = 0; i < LookupRows * LookupCount; ++i) States.push_back(static_cast<uint16_t>(Gen() % E));
    }
};

// Every look-up of the block, in pair order: Add(entry, P[b], Z[b]).
template <class TAdd>
void ForEachLookup(const TLookups& L, std::vector<double>& P, std::vector<double>& Z, TAdd&& Add)
{
    size_t Pair = 0;
    for (size_t i = 0; i < LookupRows; ++i)
        for (size_t j = i + 1; j < LookupRows; ++j, ++Pair) {
            const TEntry* T = L.Tables[Pair].data();
            const uint16_t *Si = &L.States[i * LookupCount], *Sj = &L.States[j * LookupCount];
            for (size_t b = 0; b < LookupCount; ++b) Add(T[Si[b] * L.E + Sj[b]], P[b], Z[b]);
        }
}

void LookupNative(const TLookups& L, std::vector<double>& P, std::vector<double>& Z)
{
    ForEachLookup(L, P, Z, [](const TEntry& Entry, double& Pb, double& Zb) {
        Pb = Pb + (static_cast<long double>(Entry.PiankaHi) + Entry.PiankaLo);
        Zb = Zb + (static_cast<long double>(Entry.CzechanowskiHi) + Entry.CzechanowskiLo);
    });
}

void LookupExt80(const TLookups& L, std::vector<double>& P, std::vector<double>& Z)
{
    ForEachLookup(L, P, Z, [](const TEntry& Entry, double& Pb, double& Zb) {
        Pb = Ext80AddJoinedToDouble(Pb, Entry.PiankaHi, Entry.PiankaLo);
        Zb = Ext80AddJoinedToDouble(Zb, Entry.CzechanowskiHi, Entry.CzechanowskiLo);
    });
}

#ifdef QUARVEL_EXT80_LANES
// An entry's two sums as one vector, as the portable build's look-ups take them.
void LookupLanes(const TLookups& L, std::vector<double>& P, std::vector<double>& Z)
{
    using namespace Ext80Detail;
    ForEachLookup(L, P, Z, [](const TEntry& Entry, double& Pb, double& Zb) {
        TLanes Out;
        if (!TryAddSplitLanes(TLanes{Pb, Zb}, TLanes{Entry.PiankaHi, Entry.CzechanowskiHi},
                              TLanes{Entry.PiankaLo, Entry.CzechanowskiLo}, Out))
            Out = TLanes{Ext80AddJoinedToDouble(Pb, Entry.PiankaHi, Entry.PiankaLo),
                         Ext80AddJoinedToDouble(Zb, Entry.CzechanowskiHi, Entry.CzechanowskiLo)};
        Pb = Out[0];
        Zb = Out[1];
    });
}
#endif

template <void (*Step)(const TLookups&, std::vector<double>&, std::vector<double>&)>
void BM_Lookup(benchmark::State& State)
{
    const TLookups L(static_cast<size_t>(State.range(0)));
    const size_t Count = LookupCount;
    std::vector<double> P(Count, 0.0), Z(Count, 0.0), Pn(Count, 0.0), Zn(Count, 0.0);
    Step(L, P, Z);
    LookupNative(L, Pn, Zn);
    if (std::memcmp(P.data(), Pn.data(), Count * sizeof(double)) || std::memcmp(Z.data(), Zn.data(), Count * sizeof(double))) {
        State.SkipWithError("not the x87 unit's bits");
        return;
    }
    for (auto _ : State) {
        std::fill(P.begin(), P.end(), 0.0);
        std::fill(Z.begin(), Z.end(), 0.0);
        Step(L, P, Z);
        benchmark::DoNotOptimize(P.data());
        benchmark::DoNotOptimize(Z.data());
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * L.Tables.size() * Count * 2));
}

struct TColumns {
    TExtMatrix M;
    std::vector<std::vector<TExt80>> S;
    explicit TColumns(size_t C) : M(BenchMatrix(4, C)), S(4)
    {
        for (size_t r = 0; r < 4; ++r)
            for (const long double V : M[r]) S[r].push_back(Soft(V));
    }
};

void ColumnsNative(const TColumns& T, double (&Sxy)[2][2], double (&D)[2][2])
{
    const size_t C = T.M[0].size();
    for (size_t r = 0; r < 2; ++r)
        for (size_t q = 0; q < 2; ++q) Sxy[r][q] = D[r][q] = 0.0;
    for (size_t k = 0; k < C; ++k) {
        const long double X[2] = {T.M[0][k], T.M[1][k]};
        for (size_t q = 0; q < 2; ++q) {
            const long double Y = T.M[2 + q][k];
            for (size_t r = 0; r < 2; ++r) {
                Sxy[r][q] = Sxy[r][q] + X[r] * Y;
                D[r][q] = D[r][q] + std::fabs(X[r] - Y);
            }
        }
    }
}

void ColumnsExt80(const TColumns& T, double (&Sxy)[2][2], double (&D)[2][2])
{
    const size_t C = T.S[0].size();
    for (size_t r = 0; r < 2; ++r)
        for (size_t q = 0; q < 2; ++q) Sxy[r][q] = D[r][q] = 0.0;
    for (size_t k = 0; k < C; ++k) {
        const TExt80 X[2] = {T.S[0][k], T.S[1][k]};
        for (size_t q = 0; q < 2; ++q) {
            const TExt80 Y = T.S[2 + q][k];
            for (size_t r = 0; r < 2; ++r) {
                Sxy[r][q] = Ext80AddProductToDouble(Sxy[r][q], X[r], Y);
                D[r][q] = Ext80AddAbsDiffToDouble(D[r][q], X[r], Y);
            }
        }
    }
}

#ifdef QUARVEL_EXT80_LANES
// A pair's two sums as one vector, a column's two terms formed together, as
// the portable build's direct kernel takes them.
void ColumnsLanes(const TColumns& T, double (&Sxy)[2][2], double (&D)[2][2])
{
    using namespace Ext80Detail;
    const size_t C = T.S[0].size();
    for (size_t r = 0; r < 2; ++r)
        for (size_t q = 0; q < 2; ++q) Sxy[r][q] = D[r][q] = -1.0;  // not the x87's, should a cell be out of range
    TLanes Sum[2][2] = {};
    for (size_t k = 0; k < C; ++k)
        for (size_t q = 0; q < 2; ++q)
            for (size_t r = 0; r < 2; ++r) {
                TLanes Hi, Lo, Next;
                if (!Ext80ColumnTerms(T.S[r][k], T.S[2 + q][k], Hi, Lo)) return;
                if (!TryAddInRangeLanes(Sum[r][q], Hi, Lo, Next)) Next = AddInRangeLanesSlow(Sum[r][q], Hi, Lo);
                Sum[r][q] = Next;
            }
    for (size_t r = 0; r < 2; ++r)
        for (size_t q = 0; q < 2; ++q) {
            Sxy[r][q] = Sum[r][q][0];
            D[r][q] = Sum[r][q][1];
        }
}
#endif

template <void (*Step)(const TColumns&, double (&)[2][2], double (&)[2][2])>
void BM_Columns(benchmark::State& State)
{
    const auto C = static_cast<size_t>(State.range(0));
    const TColumns T(C);
    double Sxy[2][2], D[2][2], Sn[2][2], Dn[2][2];
    Step(T, Sxy, D);
    ColumnsNative(T, Sn, Dn);
    if (std::memcmp(Sxy, Sn, sizeof Sxy) || std::memcmp(D, Dn, sizeof D)) {
        State.SkipWithError("not the x87 unit's bits");
        return;
    }
    for (auto _ : State) {
        Step(T, Sxy, D);
        benchmark::DoNotOptimize(Sxy);
        benchmark::DoNotOptimize(D);
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * C * 8));
}

void BM_TermsNative(benchmark::State& State)
{
    double Sxy = 1234.5678, Sxx = 2345.678, Syy = 3456.789, D = 45.678;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Sxy);
        benchmark::DoNotOptimize(D);
        benchmark::DoNotOptimize(PiankaTerm(Sxy, Sxx, Syy));
        benchmark::DoNotOptimize(CzekanowskiTerm(D));
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
}

void BM_TermsExt80(benchmark::State& State)
{
    double Sxy = 1234.5678, Sxx = 2345.678, Syy = 3456.789, D = 45.678;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Sxy);
        benchmark::DoNotOptimize(D);
        benchmark::DoNotOptimize(TExt80(Sxy) / Sqrt(TExt80(Sxx) * TExt80(Syy)));
        benchmark::DoNotOptimize(TExt80(1.0) - (TExt80(D) / TExt80(100.0)) * TExt80(0.5));
    }
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()));
}

}  // namespace

BENCHMARK(BM_Lookup<LookupNative>)->Name("Ext80/Lookup/Native")->Arg(24)->Arg(96);
BENCHMARK(BM_Lookup<LookupExt80>)->Name("Ext80/Lookup/Ext80")->Arg(24)->Arg(96);
BENCHMARK(BM_Columns<ColumnsNative>)->Name("Ext80/Columns/Native")->Arg(24)->Arg(288)->Arg(1440);
BENCHMARK(BM_Columns<ColumnsExt80>)->Name("Ext80/Columns/Ext80")->Arg(24)->Arg(288)->Arg(1440);
#ifdef QUARVEL_EXT80_LANES
BENCHMARK(BM_Lookup<LookupLanes>)->Name("Ext80/Lookup/Lanes")->Arg(24)->Arg(96);
BENCHMARK(BM_Columns<ColumnsLanes>)->Name("Ext80/Columns/Lanes")->Arg(24)->Arg(288)->Arg(1440);
#endif
BENCHMARK(BM_TermsNative)->Name("Ext80/Terms/Native");
BENCHMARK(BM_TermsExt80)->Name("Ext80/Terms/Ext80");

#endif
