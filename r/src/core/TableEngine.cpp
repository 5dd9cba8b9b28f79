#include "TableEngine.h"

#include "Pulse.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace {

constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The row of state index State among the rows of TOrientedRows: both
// orientations of a row are written twice, 2C values each.
inline const long double* StateRow(const long double* RowBase, size_t State, size_t C)
{
    return RowBase + State + (State >= C ? C : 0);
}

}  // namespace

static_assert(sizeof(TPairTables::TEntry) == 24);
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<float>::has_signaling_NaN);

bool TPairTables::TEntry::Split(long double Term, double& Hi, float& Lo)
{
    Hi = static_cast<double>(Term);
    Lo = static_cast<float>(Term - Hi);
    return static_cast<long double>(Hi) + Lo == Term;
}

// The bits are copied, as an x87 load and store would quiet the NaN.
void TPairTables::TEntry::MarkFault()
{
    constexpr uint32_t SignallingNaN = 0x7fa00000;
    static_assert(std::bit_cast<uint32_t>(std::numeric_limits<float>::signaling_NaN()) >> 22 == SignallingNaN >> 22);
    std::memcpy(&PiankaLo, &SignallingNaN, sizeof(float));
    std::memcpy(&CzechanowskiLo, &SignallingNaN, sizeof(float));
}

size_t PairTableBytes(size_t C) { return 4 * C * C * sizeof(TPairTables::TEntry); }

namespace {

size_t PairsOf(size_t S) { return S < 2 ? 0 : S * (S - 1) / 2; }

// The first row of the tabulated pairs: even, as the direct kernel takes its
// rows two at a time, and with at most Pairs pairs from it to the end.
size_t FirstTabulatedRow(size_t S, size_t Pairs)
{
    size_t Row = 0;
    while (Row < S && PairsOf(S - Row) > Pairs) Row += 2;
    return std::min(Row, S);
}

}  // namespace

// Tables of 4 MiB or more go in 2 MiB pages where the system gives them on
// request: look-ups jump from one pair's table to the next (54 KiB each at
// C = 24), and in 4 KiB pages most of them miss the TLB; filling them also
// takes far fewer page faults. The request is only advice; without it the
// tables work the same in small pages.
TPairTables::TEntry* TPairTables::AllocateEntries(size_t Count)
{
    constexpr size_t Large = size_t{2} << 20;
    const size_t Bytes = Count * sizeof(TEntry);
    void* Memory = nullptr;
    if (Bytes >= 2 * Large) {
        const size_t Rounded = (Bytes + Large - 1) / Large * Large;
        Memory = std::aligned_alloc(Large, Rounded);
#ifdef MADV_HUGEPAGE
        if (Memory) madvise(Memory, Rounded, MADV_HUGEPAGE);
#endif
    } else {
        Memory = std::aligned_alloc(64, (Bytes + 63) / 64 * 64);
    }
    if (!Memory) throw std::bad_alloc();
    return static_cast<TEntry*>(Memory);
}

void TPairTables::TFree::operator()(TEntry* Entries) const { std::free(Entries); }

TPairTables::TPairTables(const TExtMatrix& Observed, size_t TabulatedPairs)
    : Rows(Observed),
      S(Rows.Species()),
      C(Rows.Columns()),
      E(2 * C),
      FirstRow(FirstTabulatedRow(S, TabulatedPairs)),
      FirstPair(PairsOf(S) - PairsOf(S - FirstRow)),
      Tabulated(PairsOf(S - FirstRow)),
      SumSq(S * E),
      SumSqFault(S * E),
      Entries(AllocateEntries(std::max<size_t>(Tabulated * E * E, 1))),
      QuarterState(std::make_unique<std::atomic<uint8_t>[]>(Tabulated * 4))
{
    // Every row's sum of squares in every state, each with its own fault: a
    // state never drawn must not fail the run.
    const int Saved = std::fetestexcept(FaultFlags);
    for (size_t i = 0; i < S; ++i)
        for (size_t e = 0; e < E; ++e) {
            std::feclearexcept(FaultFlags);
            const long double* X = StateRow(Rows.Row(i, {}), e, C);
            double Sxx = 0.0;
            for (size_t k = 0; k < C; ++k) Sxx = Sxx + X[k] * X[k];
            asm volatile("" : "+m"(Sxx));
            SumSq[i * E + e] = Sxx;
            SumSqFault[i * E + e] = std::fetestexcept(FaultFlags) != 0;
        }
    std::feclearexcept(FaultFlags);
    std::feraiseexcept(Saved);
}

TPairTables::~TPairTables() = default;

TPairTables::TEntry* TPairTables::Table(size_t Pair) const
{
    return Entries.get() + (Pair - FirstPair) * E * E;
}

namespace {

// The sums of one row X with Q partner rows, Q independent pairs of rounding
// chains that the x87 unit overlaps; operands and order as in CalcNicheIndex.
template <size_t Q>
void PairSums(const long double* X, const long double* const* Y, size_t C, double (&Sxy)[Q], double (&D)[Q])
{
    for (size_t q = 0; q < Q; ++q) Sxy[q] = D[q] = 0.0;
    for (size_t k = 0; k < C; ++k) {
        const long double Xk = X[k];
        for (size_t q = 0; q < Q; ++q) {
            const long double Yk = Y[q][k];
            Sxy[q] = Sxy[q] + Xk * Yk;
            D[q] = D[q] + std::fabs(Xk - Yk);
        }
    }
}

}  // namespace

// Quarter = 2 * (row I mirrored) + (row J mirrored).
void TPairTables::FillQuarter(size_t Pair, size_t I, size_t J, unsigned Quarter)
{
    TEntry* T = Table(Pair);
    const size_t FirstI = (Quarter >> 1) * C, FirstJ = (Quarter & 1) * C;
    const long double* BaseI = Rows.Row(I, {});
    const long double* BaseJ = Rows.Row(J, {});

    auto Store = [&](size_t Ei, size_t Ej, double Sxy, double D) {
        const long double Pianka = PiankaTerm(Sxy, SumSq[I * E + Ei], SumSq[J * E + Ej]);
        const long double Czechanowski = CzekanowskiTerm(D);
        TEntry& Entry = T[Ei * E + Ej];
        const bool PiankaSplit = TEntry::Split(Pianka, Entry.PiankaHi, Entry.PiankaLo);
        const bool CzechanowskiSplit = TEntry::Split(Czechanowski, Entry.CzechanowskiHi, Entry.CzechanowskiLo);
        return PiankaSplit && CzechanowskiSplit;
    };

    // The flags of the run's own work are kept aside; each row of the quarter
    // is checked as a whole and, when it raised a fault, entry by entry.
    const int Saved = std::fetestexcept(FaultFlags);
    for (size_t Ei = FirstI; Ei < FirstI + C; ++Ei) {
        const long double* X = StateRow(BaseI, Ei, C);
        std::feclearexcept(FaultFlags);
        bool Split = true;
        size_t Ej = FirstJ;
        for (; Ej + 4 <= FirstJ + C; Ej += 4) {
            const long double* Y[4];
            for (size_t q = 0; q < 4; ++q) Y[q] = StateRow(BaseJ, Ej + q, C);
            double Sxy[4], D[4];
            PairSums<4>(X, Y, C, Sxy, D);
            for (size_t q = 0; q < 4; ++q) Split &= Store(Ei, Ej + q, Sxy[q], D[q]);
        }
        for (; Ej < FirstJ + C; ++Ej) {
            const long double* Y[1] = {StateRow(BaseJ, Ej, C)};
            double Sxy[1], D[1];
            PairSums<1>(X, Y, C, Sxy, D);
            Split &= Store(Ei, Ej, Sxy[0], D[0]);
        }
        asm volatile("" ::: "memory");
        const bool RowFault = std::fetestexcept(FaultFlags) != 0 || !Split;
        for (Ej = FirstJ; Ej < FirstJ + C; ++Ej) {
            bool Fault = SumSqFault[I * E + Ei] || SumSqFault[J * E + Ej];
            if (RowFault) {
                std::feclearexcept(FaultFlags);
                const long double* Y[1] = {StateRow(BaseJ, Ej, C)};
                double Sxy[1], D[1];
                PairSums<1>(X, Y, C, Sxy, D);
                const bool EntrySplit = Store(Ei, Ej, Sxy[0], D[0]);
                asm volatile("" ::: "memory");
                Fault = Fault || std::fetestexcept(FaultFlags) || !EntrySplit;
            }
            if (Fault) T[Ei * E + Ej].MarkFault();
        }
    }
    std::feclearexcept(FaultFlags);
    std::feraiseexcept(Saved);
}

namespace {
enum : uint8_t { Empty, Filling, Full };
}  // namespace

// The quarters of pair (I, J)'s table that a block needs, from the
// orientations its rows take in the block.
unsigned TPairTables::NeededQuarters(size_t I, size_t J, const unsigned* Orientations)
{
    unsigned Needed = 0;
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if ((Orientations[I] >> (Quarter >> 1) & 1) && (Orientations[J] >> (Quarter & 1) & 1)) Needed |= 1u << Quarter;
    return Needed;
}

// Claims an empty quarter and fills it; false when another thread has it.
bool TPairTables::TryFill(size_t Pair, size_t I, size_t J, unsigned Quarter)
{
    std::atomic<uint8_t>& State = QuarterState[(Pair - FirstPair) * 4 + Quarter];
    uint8_t Expected = Empty;
    if (State.load(std::memory_order_relaxed) != Empty || !State.compare_exchange_strong(Expected, Filling))
        return false;
    FillQuarter(Pair, I, J, Quarter);
    State.store(Full, std::memory_order_release);
    State.notify_all();
    // Only between quarters: a quarter left half filled would never fill.
    Pulse(C * C * C);
    return true;
}

// Fills one empty quarter that the block needs, of the first such pair from
// Ahead on; false when there is none left.
bool TPairTables::FillAhead(TCursor& Ahead, const unsigned* Orientations)
{
    for (; Ahead.Pair < FirstPair + Tabulated; Ahead.Next(S)) {
        const unsigned Needed = NeededQuarters(Ahead.I, Ahead.J, Orientations);
        for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
            if ((Needed >> Quarter & 1) && TryFill(Ahead.Pair, Ahead.I, Ahead.J, Quarter)) return true;
    }
    return false;
}

// Threads working on the same pair fill different quarters of its table. A
// thread that must wait for a quarter another thread is filling fills the
// quarters of later pairs meanwhile, rather than idle while the tables are
// being filled.
void TPairTables::EnsureFilled(const TCursor& At, const unsigned* Orientations, TCursor& Ahead)
{
    std::atomic<uint8_t>* State = QuarterState.get() + (At.Pair - FirstPair) * 4;
    const unsigned Needed = NeededQuarters(At.I, At.J, Orientations);
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if (Needed >> Quarter & 1) TryFill(At.Pair, At.I, At.J, Quarter);
    if (Ahead.Pair <= At.Pair) {
        Ahead = At;
        Ahead.Next(S);
    }
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if (Needed >> Quarter & 1)
            for (uint8_t Now; (Now = State[Quarter].load(std::memory_order_acquire)) != Full;)
                if (!FillAhead(Ahead, Orientations)) State[Quarter].wait(Now, std::memory_order_acquire);
}

namespace {

// The running mean sums of a block's randomizations.
struct TBlockSums {
    double* Pianka;
    double* Czechanowski;
};

// Adds one tabulated pair to every randomization of the block: one look-up
// each. The next pair's entries are fetched meanwhile, so that its look-ups
// find them in the cache.
void LookUpPair(const TPairTables::TEntry* T, const uint16_t* Si, const uint16_t* Sj, size_t E, size_t Count,
                const TPairTables::TEntry* NextT, size_t NextBytes, TBlockSums& Sums)
{
    const char* Next = reinterpret_cast<const char*>(NextT);
    const char* NextEnd = Next + NextBytes;
    // Cache lines of the next table per look-up, so that all of it is fetched
    // by the end of this pair.
    const size_t Step = 64 * ((NextBytes / 64 + Count) / (Count + 1) + 1);
    for (size_t b = 0; b < Count; ++b) {
        if (Next < NextEnd) {
            for (size_t Line = 0; Line < Step; Line += 64) __builtin_prefetch(Next + Line);
            Next += Step;
        }
        const TPairTables::TEntry& Entry = T[Si[b] * E + Sj[b]];
        Sums.Pianka[b] = Sums.Pianka[b] + TPairTables::TEntry::Join(Entry.PiankaHi, Entry.PiankaLo);
        Sums.Czechanowski[b] =
            Sums.Czechanowski[b] + TPairTables::TEntry::Join(Entry.CzechanowskiHi, Entry.CzechanowskiLo);
    }
}

}  // namespace

bool TPairTables::Index(const uint16_t* States, size_t Stride, size_t Count, TNicheIndex* Out)
{
    thread_local std::vector<double> Pianka, Czechanowski;
    Pianka.assign(Count, 0.0);
    Czechanowski.assign(Count, 0.0);
    TBlockSums Sums{Pianka.data(), Czechanowski.data()};
    std::feclearexcept(FaultFlags);

    // The pairs before the tables: the direct kernel on each randomized matrix,
    // up to the first tabulated row.
    if (FirstRow > 0) {
        thread_local std::vector<TRowState> RowStates;
        thread_local TExtMatrix Randomized;
        RowStates.resize(S);
        for (size_t b = 0; b < Count; ++b) {
            for (size_t i = 0; i < S; ++i) {
                const size_t State = States[i * Stride + b];
                RowStates[i] = {State >= C, static_cast<uint32_t>(State % C)};
            }
            Rows.Build(RowStates.data(), Randomized);
            const TNicheIndex Prefix = SumPairTermsBefore(Randomized, FirstRow, nullptr);
            Sums.Pianka[b] = Prefix.Pianka;
            Sums.Czechanowski[b] = Prefix.Czechanowski;
        }
    }

    // The orientations each row takes in the block: the quarters its pairs need.
    thread_local std::vector<unsigned> Orientations;
    Orientations.assign(S, 0);
    for (size_t i = FirstRow; i < S; ++i)
        for (size_t b = 0; b < Count; ++b) Orientations[i] |= States[i * Stride + b] >= C ? 2u : 1u;

    TCursor Ahead;
    for (TCursor At{FirstPair, FirstRow, FirstRow + 1}; At.Pair < FirstPair + Tabulated; At.Next(S)) {
        EnsureFilled(At, Orientations.data(), Ahead);
        // The next pair's table, if any, is fetched meanwhile, unless the
        // block has too few look-ups to use most of it: a large matrix's
        // blocks are small, and their tables far more than the caches hold.
        const bool Next = At.Pair + 1 < FirstPair + Tabulated && Count * 128 >= E * E * sizeof(TEntry);
        const TEntry* NextT = Next ? Table(At.Pair + 1) : nullptr;
        const size_t NextBytes = Next ? E * E * sizeof(TEntry) : 0;
        LookUpPair(Table(At.Pair), States + At.I * Stride, States + At.J * Stride, E, Count, NextT, NextBytes, Sums);
        Pulse(2 * Count);
    }

    // S < 2 leaves no pair: 0 / 0, the invalid operation CalcNicheIndex raises too.
    const auto Pairs = static_cast<long double>(PairsOf(S));
    for (size_t b = 0; b < Count; ++b) {
        Out[b].Pianka = Sums.Pianka[b] / Pairs;
        Out[b].Czechanowski = Sums.Czechanowski[b] / Pairs;
    }
    asm volatile("" ::: "memory");
    return !std::fetestexcept(FaultFlags);
}

void TPairTables::PairTerms(const TRowState* States, std::vector<TNicheIndex>& Terms) const
{
    Terms.resize(PairsOf(S));
    if (FirstRow > 0) {
        thread_local TExtMatrix Randomized;
        Rows.Build(States, Randomized);
        SumPairTermsBefore(Randomized, FirstRow, Terms.data());
    }
    for (TCursor At{FirstPair, FirstRow, FirstRow + 1}; At.Pair < FirstPair + Tabulated; At.Next(S)) {
        const uint16_t Si = StateIndex(States[At.I], C), Sj = StateIndex(States[At.J], C);
        PairTerms(At.Pair, &Si, &Sj, 1, &Terms[At.Pair].Pianka, &Terms[At.Pair].Czechanowski);
    }
}

void TPairTables::PairTerms(size_t Pair, const uint16_t* Si, const uint16_t* Sj, size_t Count, double* Pianka,
                            double* Czechanowski) const
{
    const TEntry* T = Table(Pair);
    for (size_t b = 0; b < Count; ++b) {
        const TEntry& Entry = T[Si[b] * E + Sj[b]];
        Pianka[b] = Entry.PiankaHi;
        Czechanowski[b] = Entry.CzechanowskiHi;
    }
}

TNicheIndex CalcNicheIndexTables(const TExtMatrix& Observed, const std::vector<TRowState>& States,
                                 size_t TabulatedPairs)
{
    const TOrientedRows Rows(Observed);
    TExtMatrix Randomized;
    Rows.Build(States.data(), Randomized);
    const size_t C = Rows.Columns();
    // What a run never tabulates: no pairs, no columns.
    if (Rows.Species() < 2 || C == 0) return CalcNicheIndex(Randomized);
    std::vector<uint16_t> Indexes;
    for (const TRowState& State : States) Indexes.push_back(StateIndex(State, C));
    TPairTables Tables(Observed, TabulatedPairs);
    TNicheIndex Result;
    if (Tables.Index(Indexes.data(), 1, 1, &Result)) return Result;
    return CalcNicheIndex(Randomized);
}
