#include "engine/TableEngine.h"

#include "base/AtomicRef.h"
#include "base/Pulse.h"
#include "platform/Platform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace {

// The row of state index State among the rows of TOrientedRows: both
// orientations of a row are written twice, 2C values each.
inline const TExt* StateRow(const TExt* RowBase, size_t State, size_t C)
{
    return RowBase + State + (State >= C ? C : 0);
}

// What an entry's mark says.
enum : uint8_t { Empty, Filling, Full };

// An entry as the states of its two rows, Ei << 16 | Ej, so that entries of
// one row state sort together.
inline uint32_t KeyOf(uint16_t Ei, uint16_t Ej) { return uint32_t{Ei} << 16 | Ej; }
inline size_t RowOf(uint32_t Key) { return Key >> 16; }
inline size_t ColumnOf(uint32_t Key) { return Key & 0xffff; }

}  // namespace

static_assert(sizeof(TPairTables::TEntry) == 24);
static_assert((PortableExt || std::numeric_limits<TExt>::digits == 64) && std::numeric_limits<float>::has_signaling_NaN);

bool TPairTables::TEntry::Split(TExt Term, double& Hi, float& Lo)
{
#ifdef QUARVEL_PORTABLE_EXT
    if (Ext80SplitDoubleFloat(Term, Hi, Lo)) return true;  // the same bits without the general operations
#endif
    Hi = static_cast<double>(Term);
    Lo = static_cast<float>(Term - TExt(Hi));
    return ExtJoin(Hi, Lo) == Term;
}

// The bits are copied, as an x87 load and store would quiet the NaN.
void TPairTables::TEntry::MarkFault()
{
    constexpr uint32_t SignallingNaN = 0x7fa00000;
    static_assert(std::bit_cast<uint32_t>(std::numeric_limits<float>::signaling_NaN()) >> 22 == SignallingNaN >> 22);
    std::memcpy(&PiankaLo, &SignallingNaN, sizeof(float));
    std::memcpy(&CzechanowskiLo, &SignallingNaN, sizeof(float));
}

namespace {

// Entries are claimed and filled four at a time: a stripe of four column
// states of one row state, which the kernel computes together, as it shares
// the row of I.
constexpr size_t StripeWidth = 4;
size_t StripesPerRow(size_t C) { return (2 * C + StripeWidth - 1) / StripeWidth; }
size_t StripesPerPair(size_t C) { return 2 * C * StripesPerRow(C); }

// A pair's entries, then one mark for each stripe, on whole cache lines.
size_t EntriesBytes(size_t C) { return 4 * C * C * sizeof(TPairTables::TEntry); }
size_t PairStride(size_t C) { return (EntriesBytes(C) + StripesPerPair(C) + 63) / 64 * 64; }

// The first row of the tabulated pairs: even, as the direct kernel takes its
// rows two at a time, and with at most Pairs pairs from it to the end.
size_t FirstTabulatedRow(size_t S, size_t Pairs)
{
    size_t Row = 0;
    while (Row < S && PairCount(S - Row) > Pairs) Row += 2;
    return std::min(Row, S);
}

// What a thread needs to fill entries and compute them for a block: kept from
// one block to the next, so that a block allocates nothing once its thread
// has seen a table of that size.
struct TWorkspace {
    std::vector<TPairTables::TEntry> Entries;  // one pair's entries for one block
    std::vector<uint32_t> Keys, Sorted, Mine, Others, OtherKeys;
    std::vector<TPairTables::TEntry> Private;  // the entries of OtherKeys
    std::vector<uint32_t> Seen;                // [entry or stripe]: Epoch when seen in this pass
    uint32_t Epoch = 0;
    std::vector<uint32_t> RowStart;

    // A new pass over Size entries or stripes, none seen yet.
    uint32_t NextEpoch(size_t Size)
    {
        if (Seen.size() < Size) Seen.resize(Size, 0);
        if (++Epoch == 0) {
            std::fill(Seen.begin(), Seen.end(), 0);
            Epoch = 1;
        }
        return Epoch;
    }

    // Keys[0, Count) into Sorted, ascending, each entry once.
    void SortUnique(size_t Count, size_t E)
    {
        RowStart.assign(E + 1, 0);
        for (size_t k = 0; k < Count; ++k) ++RowStart[RowOf(Keys[k]) + 1];
        for (size_t e = 1; e <= E; ++e) RowStart[e] += RowStart[e - 1];
        Sorted.resize(Count);
        for (size_t k = 0; k < Count; ++k) Sorted[RowStart[RowOf(Keys[k])]++] = Keys[k];
        size_t Out = 0, Start = 0;
        for (size_t e = 0; e < E; ++e) {
            const size_t End = RowStart[e], First = Out;
            if (Start == End) continue;
            const uint32_t Pass = NextEpoch(E);
            for (size_t k = Start; k < End; ++k) {
                const uint32_t Key = Sorted[k];
                if (Seen[ColumnOf(Key)] == Pass) continue;
                Seen[ColumnOf(Key)] = Pass;
                Sorted[Out++] = Key;
            }
            std::sort(Sorted.begin() + static_cast<std::ptrdiff_t>(First), Sorted.begin() + static_cast<std::ptrdiff_t>(Out));
            Start = End;
        }
        Sorted.resize(Out);
    }
};

TWorkspace& Workspace()
{
    thread_local TWorkspace W;
    return W;
}

// The position of Key in the sorted Keys, which hold it.
size_t Find(const std::vector<uint32_t>& Keys, uint32_t Key)
{
    return static_cast<size_t>(std::lower_bound(Keys.begin(), Keys.end(), Key) - Keys.begin());
}

}  // namespace

size_t PairTableBytes(size_t C) { return PairStride(C) + 4 * sizeof(uint32_t); }

// Tables of 4 MiB or more go in 2 MiB pages where the system gives them on
// request: look-ups jump from one pair's table to the next (54 KiB each at
// C = 24), and in 4 KiB pages most of them miss the TLB; filling them also
// takes far fewer page faults. The request is only advice; without it the
// tables work the same in small pages.
TPairTables::TPages::TPages(size_t Size)
{
    constexpr size_t Large = size_t{2} << 20;
    const bool Huge = Size >= 2 * Large;
    Bytes = Size + (Huge ? Large : 0);
    Base = Platform::ReservePages(Bytes);
    if (!Base) throw std::bad_alloc();
    const auto At = reinterpret_cast<uintptr_t>(Base);
    Start = static_cast<char*>(Base) + (Huge ? (Large - At % Large) % Large : 0);
    if (Huge) Platform::AdviseLargePages(Start, Size);
}

TPairTables::TPages::~TPages() { Platform::ReleasePages(Base, Bytes); }

TPairTables::TPairTables(const TExtMatrix& Observed, size_t TabulatedPairs)
    : Rows(Observed),
      S(Rows.Species()),
      C(Rows.Columns()),
      E(2 * C),
      E2(E * E),
      FirstRow(FirstTabulatedRow(S, TabulatedPairs)),
      FirstPair(PairCount(S) - PairCount(S - FirstRow)),
      Tabulated(PairCount(S - FirstRow)),
      SumSq(S * E),
      SumSqFault(S * E),
      Pages(std::max<size_t>(Tabulated * PairStride(C), 1)),
      QuarterFilled(std::make_unique<std::atomic<uint32_t>[]>(Tabulated * 4))
{
    // Every row's sum of squares in every state, each with its own fault: a
    // state never drawn must not fail the run.
    const int Saved = TestFaults(FaultFlags);
    for (size_t i = 0; i < S; ++i)
        for (size_t e = 0; e < E; ++e) {
            ClearFaults(FaultFlags);
            const TExt* X = StateRow(Rows.Row(i, {}), e, C);
            double Sxx = SumSquares(X, C);
            asm volatile("" : "+m"(Sxx));
            SumSq[i * E + e] = Sxx;
            SumSqFault[i * E + e] = TestFaults(FaultFlags) != 0;
        }
    ClearFaults(FaultFlags);
    std::feraiseexcept(Saved);
}

TPairTables::~TPairTables() = default;

TPairTables::TEntry* TPairTables::Table(size_t Pair) const
{
    return reinterpret_cast<TEntry*>(Pages.Start + (Pair - FirstPair) * PairStride(C));
}

uint8_t* TPairTables::Marks(size_t Pair) const { return reinterpret_cast<uint8_t*>(Table(Pair) + E2); }

TPairTables::TCursor TPairTables::PairAt(size_t Pair) const
{
    TCursor At;
    while (At.Pair + (S - 1 - At.I) <= Pair) {
        At.Pair += S - 1 - At.I;
        ++At.I;
    }
    At.J = At.I + 1 + (Pair - At.Pair);
    At.Pair = Pair;
    return At;
}

namespace {

inline uint8_t Load(uint8_t& Mark) { return TAtomicRef<uint8_t>(Mark).load(std::memory_order_acquire); }

// The sums of one row X with Q partner rows, Q independent pairs of rounding
// chains that the x87 unit overlaps; operands and order as in CalcNicheIndex.
template <size_t Q>
void PairSums(const TExt* X, const TExt* const* Y, size_t C, double (&Sxy)[Q], double (&D)[Q])
{
    for (size_t q = 0; q < Q; ++q) Sxy[q] = D[q] = 0.0;
    for (size_t k = 0; k < C; ++k) {
        const TExt Xk = X[k];
        for (size_t q = 0; q < Q; ++q) {
            const TExt Yk = Y[q][k];
            AddColumn(Sxy[q], D[q], Xk, Yk);
        }
    }
}

// The same for Q pairs of rows of their own.
template <size_t Q>
void PairSums(const TExt* const* X, const TExt* const* Y, size_t C, double (&Sxy)[Q], double (&D)[Q])
{
    for (size_t q = 0; q < Q; ++q) Sxy[q] = D[q] = 0.0;
    for (size_t k = 0; k < C; ++k)
        for (size_t q = 0; q < Q; ++q) {
            const TExt Xk = X[q][k], Yk = Y[q][k];
            AddColumn(Sxy[q], D[q], Xk, Yk);
        }
}

// The sums of two rows X with four partner rows Y: sixteen chains, each
// partner value loaded once for two pairs.
void PairSums(const TExt* const (&X)[2], const TExt* const (&Y)[4], size_t C, double (&Sxy)[2][4],
              double (&D)[2][4])
{
    for (size_t r = 0; r < 2; ++r)
        for (size_t q = 0; q < 4; ++q) Sxy[r][q] = D[r][q] = 0.0;
    for (size_t k = 0; k < C; ++k) {
        const TExt X0 = X[0][k], X1 = X[1][k];
        for (size_t q = 0; q < 4; ++q) {
            const TExt Yk = Y[q][k];
            AddColumn(Sxy[0][q], D[0][q], X0, Yk);
            AddColumn(Sxy[1][q], D[1][q], X1, Yk);
        }
    }
}

#ifdef QUARVEL_EXT_LANES

// The portable type's column steps. Each step of pair (I, J) takes one of the
// C * C pairs of a cell of row I and a cell of row J, whatever the states, so
// the terms of every such pair are formed and split once, and the steps add
// them to an entry's two sums as one vector (TryAddInRangeLanes).
class TColumnTerms {
public:
    struct TTerms {
        Ext80Detail::TLanes Hi, Lo;  // lane 0: x * y, lane 1: |x - y|
    };

    // For rows X and Y of C cells; false when some pair of cells is out of
    // the lanes' range (the cells' own steps then).
    bool Form(const TExt* X, const TExt* Y, size_t Columns)
    {
        if (C != Columns) {
            C = Columns;
            RowAt.resize(2 * C * C);
            ColumnAt.resize(2 * C * C);
            for (size_t e = 0; e < 2 * C; ++e)
                for (size_t k = 0; k < C; ++k) {
                    // As TOrientedRows writes a state: shifted left, mirrored first for e >= C.
                    const size_t Cell = e < C ? (e + k) % C : C - 1 - (e - C + k) % C;
                    RowAt[e * C + k] = static_cast<uint32_t>(Cell * C);
                    ColumnAt[e * C + k] = static_cast<uint32_t>(Cell);
                }
        }
        Terms.resize(C * C);
        TExt80ColumnCells Cells;
        Cells.Add(X, C);
        Cells.Add(Y, C);
        if (Cells.Sure()) {
            for (size_t a = 0; a < C; ++a)
                for (size_t b = 0; b < C; ++b) Ext80ColumnTermsOfSure(X[a], Y[b], Terms[a * C + b].Hi, Terms[a * C + b].Lo);
            return true;
        }
        for (size_t a = 0; a < C; ++a)
            for (size_t b = 0; b < C; ++b)
                if (!Ext80ColumnTerms(X[a], Y[b], Terms[a * C + b].Hi, Terms[a * C + b].Lo)) return false;
        return true;
    }

    // The sums of R row states Ei of row I with Q column states Ej of row J.
    template <size_t R, size_t Q>
    void Sums(const size_t (&Ei)[R], const size_t (&Ej)[Q], double (&Sxy)[R][Q], double (&D)[R][Q]) const
    {
        using namespace Ext80Detail;
        const uint32_t* Rows[R];
        const uint32_t* Columns[Q];
        for (size_t r = 0; r < R; ++r) Rows[r] = &RowAt[Ei[r] * C];
        for (size_t q = 0; q < Q; ++q) Columns[q] = &ColumnAt[Ej[q] * C];
        TLanes Sum[R][Q] = {};
        for (size_t k = 0; k < C; ++k)
            for (size_t r = 0; r < R; ++r) {
                const TTerms* Row = Terms.data() + Rows[r][k];
                for (size_t q = 0; q < Q; ++q) {
                    const TTerms& T = Row[Columns[q][k]];
                    TLanes Out;
                    if (!TryAddInRangeLanes(Sum[r][q], T.Hi, T.Lo, Out)) [[unlikely]]
                        Out = AddInRangeLanesSlow(Sum[r][q], T.Hi, T.Lo);
                    Sum[r][q] = Out;
                }
            }
        for (size_t r = 0; r < R; ++r)
            for (size_t q = 0; q < Q; ++q) {
                Sxy[r][q] = Sum[r][q][0];
                D[r][q] = Sum[r][q][1];
            }
    }

    // Worth forming for this many entries: each saves most of 2C steps' time,
    // the forming costs about C * C of them.
    static bool Worth(size_t Entries, size_t Columns) { return Entries >= Columns && Columns <= 256; }

private:
    size_t C = 0;
    std::vector<TTerms> Terms;              // [a * C + b]
    std::vector<uint32_t> RowAt, ColumnAt;  // [e * C + k]: state e's cell at column k, times C for RowAt
};

TColumnTerms& ColumnTerms()
{
    thread_local TColumnTerms Terms;
    return Terms;
}
#endif

}  // namespace

// The stripes Stripes of pair (I, J), ascending, into T: a stripe and the
// one of the next row state at the same column states together where both
// are asked for (two rows against four partners), the others alone. A tile or
// stripe that raised a fault, or whose terms do not split, is computed again
// entry by entry to mark only the faulty ones; the flags of the run's own
// work are kept aside.
void TPairTables::ComputeStripes(size_t I, size_t J, const std::vector<uint32_t>& Stripes, TEntry* T) const
{
    const TExt* BaseI = Rows.Row(I, {});
    const TExt* BaseJ = Rows.Row(J, {});
    const size_t G = StripesPerRow(C);
    const auto Store = [&](size_t Ei, size_t Ej, double Sxy, double D) {
        const TExt Pianka = PiankaTerm(Sxy, SumSq[I * E + Ei], SumSq[J * E + Ej]);
        const TExt Czechanowski = CzekanowskiTerm(D);
        TEntry& Entry = T[Ei * E + Ej];
        const bool PiankaSplit = TEntry::Split(Pianka, Entry.PiankaHi, Entry.PiankaLo);
        const bool CzechanowskiSplit = TEntry::Split(Czechanowski, Entry.CzechanowskiHi, Entry.CzechanowskiLo);
        return PiankaSplit && CzechanowskiSplit;
    };
    // After rows Ei .. Ei + Rows - 1 at column states First .. End - 1.
    const auto Check = [&](size_t Ei, size_t Count, size_t First, size_t End, bool Split) {
        asm volatile("" ::: "memory");
        const bool Faulty = TestFaults(FaultFlags) || !Split;
        for (size_t e = Ei; e < Ei + Count; ++e)
            for (size_t Ej = First; Ej < End; ++Ej) {
                bool Fault = SumSqFault[I * E + e] || SumSqFault[J * E + Ej];
                if (Faulty) {
                    ClearFaults(FaultFlags);
                    const TExt* Y[1] = {StateRow(BaseJ, Ej, C)};
                    double Sxy[1], D[1];
                    PairSums<1>(StateRow(BaseI, e, C), Y, C, Sxy, D);
                    const bool EntrySplit = Store(e, Ej, Sxy[0], D[0]);
                    asm volatile("" ::: "memory");
                    Fault = Fault || TestFaults(FaultFlags) || !EntrySplit;
                }
                if (Fault) T[e * E + Ej].MarkFault();
            }
        if (Faulty) ClearFaults(FaultFlags);
    };

    TWorkspace& W = Workspace();
    const uint32_t Asked = W.NextEpoch(E * G);
    for (const uint32_t Stripe : Stripes) W.Seen[Stripe] = Asked;
    const int Saved = TestFaults(FaultFlags);
    ClearFaults(FaultFlags);
#ifdef QUARVEL_EXT_LANES
    TColumnTerms& Terms = ColumnTerms();
    const bool Lanes = TColumnTerms::Worth(Stripes.size() * StripeWidth, C) && Terms.Form(BaseI, BaseJ, C);
#endif
    for (const uint32_t Stripe : Stripes) {
        if (W.Seen[Stripe] != Asked) continue;  // done with the row state before
        const size_t Ei = Stripe / G, First = Stripe % G * StripeWidth, End = std::min(First + StripeWidth, E);
        const TExt* Y[StripeWidth];
        for (size_t Ej = First; Ej < End; ++Ej) Y[Ej - First] = StateRow(BaseJ, Ej, C);
        bool Split = true;
        if (End - First == StripeWidth && Ei + 1 < E && W.Seen[Stripe + G] == Asked) {
            W.Seen[Stripe + G] = 0;
            const TExt* const X[2] = {StateRow(BaseI, Ei, C), StateRow(BaseI, Ei + 1, C)};
            double Sxy[2][4], D[2][4];
#ifdef QUARVEL_EXT_LANES
            if (Lanes)
                Terms.Sums({Ei, Ei + 1}, {First, First + 1, First + 2, First + 3}, Sxy, D);
            else
#endif
                PairSums(X, {Y[0], Y[1], Y[2], Y[3]}, C, Sxy, D);
            for (size_t r = 0; r < 2; ++r)
                for (size_t q = 0; q < 4; ++q) Split &= Store(Ei + r, First + q, Sxy[r][q], D[r][q]);
            Check(Ei, 2, First, End, Split);
            continue;
        }
        const TExt* X = StateRow(BaseI, Ei, C);
        double Sxy[StripeWidth], D[StripeWidth];
#ifdef QUARVEL_EXT_LANES
        if (Lanes && End - First == StripeWidth) {
            double Four[1][4], FourD[1][4];
            Terms.Sums({Ei}, {First, First + 1, First + 2, First + 3}, Four, FourD);
            std::copy(Four[0], Four[0] + 4, Sxy);
            std::copy(FourD[0], FourD[0] + 4, D);
        } else if (Lanes) {
            for (size_t Ej = First; Ej < End; ++Ej) {
                double One[1][1], OneD[1][1];
                Terms.Sums({Ei}, {Ej}, One, OneD);
                Sxy[Ej - First] = One[0][0];
                D[Ej - First] = OneD[0][0];
            }
        } else
#endif
        if (End - First == StripeWidth) {
            PairSums<StripeWidth>(X, Y, C, Sxy, D);
        } else {
            for (size_t Ej = First; Ej < End; ++Ej) {
                double One[1], OneD[1];
                PairSums<1>(X, &Y[Ej - First], C, One, OneD);
                Sxy[Ej - First] = One[0];
                D[Ej - First] = OneD[0];
            }
        }
        for (size_t Ej = First; Ej < End; ++Ej) Split &= Store(Ei, Ej, Sxy[Ej - First], D[Ej - First]);
        Check(Ei, 1, First, End, Split);
    }
    ClearFaults(FaultFlags);
    std::feraiseexcept(Saved);
}

// The entries Keys[0, Count) of pair (I, J), ascending, into Out[their index]
// (Dense) or Out[k]. Four entries of one row state at a time, which share its
// row, and the rest four at a time across row states. Entries that raised a
// fault, or whose terms do not split, are marked: a run of entries that
// raised one is computed again entry by entry to find them. The flags of the
// run's own work are kept aside.
void TPairTables::Compute(size_t I, size_t J, const uint32_t* Keys, size_t Count, TEntry* Out, bool Dense) const
{
    const TExt* BaseI = Rows.Row(I, {});
    const TExt* BaseJ = Rows.Row(J, {});
    const auto Place = [&](size_t k) -> TEntry& { return Out[Dense ? RowOf(Keys[k]) * E + ColumnOf(Keys[k]) : k]; };
    const auto Store = [&](size_t k, double Sxy, double D) {
        const size_t Ei = RowOf(Keys[k]), Ej = ColumnOf(Keys[k]);
        const TExt Pianka = PiankaTerm(Sxy, SumSq[I * E + Ei], SumSq[J * E + Ej]);
        const TExt Czechanowski = CzekanowskiTerm(D);
        TEntry& Entry = Place(k);
        const bool PiankaSplit = TEntry::Split(Pianka, Entry.PiankaHi, Entry.PiankaLo);
        const bool CzechanowskiSplit = TEntry::Split(Czechanowski, Entry.CzechanowskiHi, Entry.CzechanowskiLo);
        return PiankaSplit && CzechanowskiSplit;
    };
    // Entry k alone, marked when it raised a fault or does not split.
    const auto Alone = [&](size_t k) {
        ClearFaults(FaultFlags);
        const TExt* X[1] = {StateRow(BaseI, RowOf(Keys[k]), C)};
        const TExt* Y[1] = {StateRow(BaseJ, ColumnOf(Keys[k]), C)};
        double Sxy[1], D[1];
        PairSums<1>(X, Y, C, Sxy, D);
        const bool Split = Store(k, Sxy[0], D[0]);
        asm volatile("" ::: "memory");
        if (TestFaults(FaultFlags) || !Split) Place(k).MarkFault();
    };
    const auto RowFault = [&](size_t k) {
        return SumSqFault[I * E + RowOf(Keys[k])] || SumSqFault[J * E + ColumnOf(Keys[k])];
    };

    const int Saved = TestFaults(FaultFlags);
    ClearFaults(FaultFlags);
    size_t Left[4], Lefts = 0;  // entries over from their row state's fours
    const auto Across = [&]<size_t Q>() {
        const TExt* X[Q];
        const TExt* Y[Q];
        for (size_t q = 0; q < Q; ++q) {
            X[q] = StateRow(BaseI, RowOf(Keys[Left[q]]), C);
            Y[q] = StateRow(BaseJ, ColumnOf(Keys[Left[q]]), C);
        }
        double Sxy[Q], D[Q];
        PairSums<Q>(X, Y, C, Sxy, D);
        bool Split = true;
        for (size_t q = 0; q < Q; ++q) Split &= Store(Left[q], Sxy[q], D[q]);
        asm volatile("" ::: "memory");
        if (TestFaults(FaultFlags) || !Split) {
            for (size_t q = 0; q < Q; ++q) Alone(Left[q]);
            ClearFaults(FaultFlags);
        }
        for (size_t q = 0; q < Q; ++q)
            if (RowFault(Left[q])) Place(Left[q]).MarkFault();
    };
    for (size_t k = 0; k < Count;) {
        const size_t Ei = RowOf(Keys[k]), First = k;
        const TExt* X = StateRow(BaseI, Ei, C);
        size_t End = k + 1;
        while (End < Count && RowOf(Keys[End]) == Ei) ++End;
        bool Split = true;
        for (; k + 4 <= End; k += 4) {
            const TExt* Y[4];
            for (size_t q = 0; q < 4; ++q) Y[q] = StateRow(BaseJ, ColumnOf(Keys[k + q]), C);
            double Sxy[4], D[4];
            PairSums<4>(X, Y, C, Sxy, D);
            for (size_t q = 0; q < 4; ++q) Split &= Store(k + q, Sxy[q], D[q]);
        }
        asm volatile("" ::: "memory");
        if (TestFaults(FaultFlags) || !Split) {
            for (size_t f = First; f < k; ++f) Alone(f);
            ClearFaults(FaultFlags);
        }
        for (size_t f = First; f < k; ++f)
            if (RowFault(f)) Place(f).MarkFault();
        for (; k < End; ++k) {
            Left[Lefts++] = k;
            if (Lefts == 4) {
                Across.template operator()<4>();
                Lefts = 0;
            }
        }
    }
    switch (Lefts) {
    case 3: Across.template operator()<3>(); break;
    case 2: Across.template operator()<2>(); break;
    case 1: Across.template operator()<1>(); break;
    default: break;
    }
    ClearFaults(FaultFlags);
    std::feraiseexcept(Saved);
}

// One block of Index: its row states and what its rows' orientations are.
struct TPairTables::TBlock {
    const uint16_t* States;
    size_t Stride, Count;
    const unsigned* Orientations;  // [row]: 1 if the block has it unmirrored, 2 mirrored, or both
    TCursor Ahead;                 // filling ahead goes from the last pair down to this one
    const uint16_t* Of(size_t Row) const { return States + Row * Stride; }
};

namespace {

// The quarters of pair (I, J)'s table that a block needs, from the
// orientations its rows take in the block: quarter 2 * (row I mirrored) +
// (row J mirrored).
unsigned NeededQuarters(size_t I, size_t J, const unsigned* Orientations)
{
    unsigned Needed = 0;
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if ((Orientations[I] >> (Quarter >> 1) & 1) && (Orientations[J] >> (Quarter & 1) & 1)) Needed |= 1u << Quarter;
    return Needed;
}

}  // namespace

// Whether every entry of the quarters the block needs is filled.
bool TPairTables::Complete(const TCursor& At, const TBlock& Block) const
{
    const unsigned Needed = NeededQuarters(At.I, At.J, Block.Orientations);
    const std::atomic<uint32_t>* Filled = QuarterFilled.get() + (At.Pair - FirstPair) * 4;
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if ((Needed >> Quarter & 1) && Filled[Quarter].load(std::memory_order_acquire) != C * C) return false;
    return true;
}

// The stripes of pair At that the block needs and that are not filled, in
// order: those no thread has claimed are claimed (the workspace's Mine);
// those another thread is filling go to its Others, when asked. Returns how
// many were claimed.
size_t TPairTables::Claim(const TCursor& At, const TBlock& Block, bool KeepOthers)
{
    TWorkspace& W = Workspace();
    const uint16_t *Si = Block.Of(At.I), *Sj = Block.Of(At.J);
    const size_t G = StripesPerRow(C), Stripes = E * G;
    const uint32_t Pass = W.NextEpoch(Stripes);
    for (size_t b = 0; b < Block.Count; ++b) W.Seen[Si[b] * G + Sj[b] / StripeWidth] = Pass;
    W.Mine.clear();
    if (KeepOthers) W.Others.clear();
    uint8_t* Mark = Marks(At.Pair);
    for (size_t Stripe = 0; Stripe < Stripes; ++Stripe) {
        if (W.Seen[Stripe] != Pass) continue;
        TAtomicRef<uint8_t> State(Mark[Stripe]);
        uint8_t Now = State.load(std::memory_order_acquire);
        if (Now == Full) continue;
        if (Now == Empty && State.compare_exchange_strong(Now, Filling, std::memory_order_acquire))
            W.Mine.push_back(static_cast<uint32_t>(Stripe));
        else if (KeepOthers && Now != Full)
            W.Others.push_back(static_cast<uint32_t>(Stripe));
    }
    return W.Mine.size();
}

// The entries of Stripes, ascending, into Keys.
void TPairTables::StripeKeys(const std::vector<uint32_t>& Stripes, std::vector<uint32_t>& Keys) const
{
    const size_t G = StripesPerRow(C);
    Keys.clear();
    for (const uint32_t Stripe : Stripes) {
        const auto Ei = static_cast<uint16_t>(Stripe / G);
        const size_t First = Stripe % G * StripeWidth;
        for (size_t Ej = First; Ej < std::min(First + StripeWidth, E); ++Ej)
            Keys.push_back(KeyOf(Ei, static_cast<uint16_t>(Ej)));
    }
}

// Fills pair At's stripes Stripes, claimed by this thread, and marks them
// filled.
void TPairTables::Fill(const TCursor& At, const std::vector<uint32_t>& Stripes)
{
    TWorkspace& W = Workspace();
    ComputeStripes(At.I, At.J, Stripes, Table(At.Pair));
    StripeKeys(Stripes, W.Keys);
    uint8_t* Mark = Marks(At.Pair);
    for (const uint32_t Stripe : Stripes) TAtomicRef<uint8_t>(Mark[Stripe]).store(Full, std::memory_order_release);
    uint32_t Filled[4] = {};
    for (const uint32_t Key : W.Keys) ++Filled[2 * (RowOf(Key) >= C) + (ColumnOf(Key) >= C)];
    std::atomic<uint32_t>* Quarters = QuarterFilled.get() + (At.Pair - FirstPair) * 4;
    for (unsigned Quarter = 0; Quarter < 4; ++Quarter)
        if (Filled[Quarter]) Quarters[Quarter].fetch_add(Filled[Quarter], std::memory_order_release);
    // Only once the stripes are marked: a stripe left claimed would never be
    // filled, and every later block would compute its entries for itself.
    Pulse(W.Keys.size() * C);
}

// Fills the stripes the block needs of one later pair that no thread has
// claimed, from the last pair down; false when there is none left.
bool TPairTables::FillAhead(const TCursor& At, TBlock& Block)
{
    while (Block.Ahead.Pair > At.Pair) {
        const TCursor Pair = Block.Ahead;
        Block.Ahead.Previous(S);
        if (Complete(Pair, Block) || Claim(Pair, Block, false) == 0) continue;
        Fill(Pair, Workspace().Mine);
        return true;
    }
    return false;
}

// Makes pair At's table hold every entry the block needs: true. Stripes
// another thread is still filling are not waited for: meanwhile this thread
// fills the stripes it needs of later pairs, and what is still being filled
// after that it computes for itself into the workspace's Private, in the
// order of its OtherKeys: false.
bool TPairTables::Tabulate(const TCursor& At, TBlock& Block)
{
    if (Complete(At, Block)) return true;
    TWorkspace& W = Workspace();
    if (Claim(At, Block, true) > 0) Fill(At, W.Mine);
    uint8_t* Mark = Marks(At.Pair);
    for (;;) {
        std::erase_if(W.Others, [&](uint32_t Stripe) { return Load(Mark[Stripe]) == Full; });
        if (W.Others.empty()) return true;
        if (!FillAhead(At, Block)) break;
    }
    StripeKeys(W.Others, W.OtherKeys);
    W.Private.resize(W.OtherKeys.size());
    Compute(At.I, At.J, W.OtherKeys.data(), W.OtherKeys.size(), W.Private.data(), false);
    Pulse(W.OtherKeys.size() * C);
    return false;
}

// Pair At's entries that the block needs, computed once each into the
// workspace's table.
const TPairTables::TEntry* TPairTables::ComputeOnce(const TCursor& At, const TBlock& Block, TEntry* Out) const
{
    TWorkspace& W = Workspace();
    const uint16_t *Si = Block.Of(At.I), *Sj = Block.Of(At.J);
    const uint32_t Pass = W.NextEpoch(E2);
    for (size_t b = 0; b < Block.Count; ++b) W.Seen[Si[b] * E + Sj[b]] = Pass;
    W.Keys.clear();
    for (size_t Ei = 0; Ei < E; ++Ei)
        for (size_t Ej = 0; Ej < E; ++Ej)
            if (W.Seen[Ei * E + Ej] == Pass) W.Keys.push_back(KeyOf(static_cast<uint16_t>(Ei), static_cast<uint16_t>(Ej)));
    if (!Out) {
        if (W.Entries.size() < E2) W.Entries.resize(E2);
        Out = W.Entries.data();
    }
    // Nearly all of them: all, with the denser kernel.
    if (10 * W.Keys.size() >= 9 * E2) {
        W.Mine.resize(E * StripesPerRow(C));
        for (size_t Stripe = 0; Stripe < W.Mine.size(); ++Stripe) W.Mine[Stripe] = static_cast<uint32_t>(Stripe);
        ComputeStripes(At.I, At.J, W.Mine, Out);
        Pulse(E2 * C);
    } else {
        Compute(At.I, At.J, W.Keys.data(), W.Keys.size(), Out, true);
        Pulse(W.Keys.size() * C);
    }
    return Out;
}

namespace {

// The running mean sums of a block's randomizations.
struct TBlockSums {
    double* Pianka;
    double* Czechanowski;
};

// Each sum's own step (out of the loops where the two lanes' step comes first).
#ifdef QUARVEL_EXT_LANES
QUARVEL_EXT80_COLD
#else
inline
#endif
void AddEntryAlone(const TPairTables::TEntry& Entry, TBlockSums& Sums, size_t b)
{
    Sums.Pianka[b] = ExtAddJoined(Sums.Pianka[b], Entry.PiankaHi, Entry.PiankaLo);
    Sums.Czechanowski[b] = ExtAddJoined(Sums.Czechanowski[b], Entry.CzechanowskiHi, Entry.CzechanowskiLo);
}

QUARVEL_EXT_HOT void AddEntry(const TPairTables::TEntry& Entry, TBlockSums& Sums, size_t b)
{
#ifdef QUARVEL_EXT_LANES
    // The entry's two terms to its two sums as one vector.
    using namespace Ext80Detail;
    const TLanes Old{Sums.Pianka[b], Sums.Czechanowski[b]};
    const TLanes Hi{Entry.PiankaHi, Entry.CzechanowskiHi};
    const TLanes Lo{Entry.PiankaLo, Entry.CzechanowskiLo};
    TLanes Out;
    if (!TryAddSplitLanes(Old, Hi, Lo, Out)) [[unlikely]]
        return AddEntryAlone(Entry, Sums, b);
    Sums.Pianka[b] = Out[0];
    Sums.Czechanowski[b] = Out[1];
#else
    AddEntryAlone(Entry, Sums, b);
#endif
}

// Adds one pair to every randomization of the block: one look-up each. The
// next pair's entries, if given, are fetched meanwhile, so that its look-ups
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
        AddEntry(T[Si[b] * E + Sj[b]], Sums, b);
    }
}

}  // namespace

// A block that several threads index together. Pair p's table goes to slot
// p % Slots of the ring, computed by one thread; the block's randomizations
// are cut into slices, each taken by one thread at a time through the pairs
// in order, so that each randomization's sums still take the pairs in pair
// order. A slot takes its next pair only once every slice is past the one it
// holds. No thread waits while it holds a slice.
struct TPairTables::TShare {
    struct alignas(64) TSlice {
        std::atomic<size_t> At{0};  // the next pair it looks up
        std::atomic<bool> Held{false};
        size_t Begin = 0, Count = 0;
        TCursor Pair;  // pair At
    };
    const TBlock* Block = nullptr;
    double *Pianka = nullptr, *Czechanowski = nullptr;
    TNicheIndex* Out = nullptr;
    size_t End = 0, Slots = 0;  // the pairs' end; the ring's slots
    TEntry* Ring = nullptr;
    std::unique_ptr<std::atomic<size_t>[]> Ready;  // [slot]: 1 + the pair whose table it holds
    std::unique_ptr<TSlice[]> Slices;
    size_t SliceCount = 0;
    alignas(64) std::atomic<size_t> NextCompute{0};
    std::atomic<bool> Stop{false}, Fault{false};
    std::mutex Lock;
    std::exception_ptr Error;  // the first thread's failure
};

namespace {

// A thread with nothing to do for a moment: spins, then gives its core away,
// as a machine with more threads than cores may have descheduled the thread
// it waits for.
void Relax(unsigned& Idle)
{
    if (++Idle < 64) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return;
    }
    std::this_thread::yield();
}

}  // namespace

// One thread's part of a shared block, until every slice is through or a
// thread has failed; a failure is kept in Shared and rethrown.
void TPairTables::Share(TShare& X) const
{
    ClearFaults(FaultFlags);
    const auto Divisor = static_cast<TExt>(PairCount(S));
    try {
        for (unsigned Idle = 0;;) {
            if (X.Stop.load(std::memory_order_relaxed)) break;
            size_t Least = X.End;
            for (size_t s = 0; s < X.SliceCount; ++s)
                Least = std::min(Least, X.Slices[s].At.load(std::memory_order_acquire));
            if (Least == X.End) break;
            bool Busy = false;
            for (size_t s = 0; s < X.SliceCount; ++s) {
                TShare::TSlice& Slice = X.Slices[s];
                const auto Ready = [&](size_t Pair) {
                    return Pair < X.End && X.Ready[Pair % X.Slots].load(std::memory_order_acquire) == Pair + 1;
                };
                if (!Ready(Slice.At.load(std::memory_order_acquire)) || Slice.Held.load(std::memory_order_relaxed) ||
                    Slice.Held.exchange(true, std::memory_order_acquire))
                    continue;
                size_t At = Slice.At.load(std::memory_order_relaxed);
                TBlockSums Sums{X.Pianka + Slice.Begin, X.Czechanowski + Slice.Begin};
                for (; Ready(At); Slice.At.store(++At, std::memory_order_release)) {
                    LookUpPair(X.Ring + At % X.Slots * E2, X.Block->Of(Slice.Pair.I) + Slice.Begin,
                               X.Block->Of(Slice.Pair.J) + Slice.Begin, E, Slice.Count, nullptr, 0, Sums);
                    Slice.Pair.Next(S);
                    Pulse(2 * Slice.Count);
                }
                if (At == X.End)
                    for (size_t b = Slice.Begin; b < Slice.Begin + Slice.Count; ++b) {
                        X.Out[b].Pianka = static_cast<double>(TExt(X.Pianka[b]) / Divisor);
                        X.Out[b].Czechanowski = static_cast<double>(TExt(X.Czechanowski[b]) / Divisor);
                    }
                Slice.Held.store(false, std::memory_order_release);
                Busy = true;
            }
            size_t Next = X.NextCompute.load(std::memory_order_relaxed);
            if (Next < X.End && Next < Least + X.Slots && X.NextCompute.compare_exchange_strong(Next, Next + 1)) {
                ComputeOnce(PairAt(Next), *X.Block, X.Ring + Next % X.Slots * E2);
                X.Ready[Next % X.Slots].store(Next + 1, std::memory_order_release);
                Busy = true;
            }
            if (Busy)
                Idle = 0;
            else
                Relax(Idle);
        }
    } catch (...) {
        {
            const std::lock_guard Guard(X.Lock);
            if (!X.Error) X.Error = std::current_exception();
        }
        X.Stop.store(true, std::memory_order_relaxed);
        throw;
    }
    asm volatile("" ::: "memory");
    if (TestFaults(FaultFlags)) X.Fault.store(true, std::memory_order_relaxed);
}

// A block that computes each entry once and keeps none, indexed with the
// team's free threads; false as Index. Nothing without the ring (another
// block has it).
std::optional<bool> TPairTables::IndexShared(const TBlock& Block, TNicheIndex* Out, TIndexTeam& Team)
{
    const size_t Pairs = PairCount(S);
    if (RingTaken.exchange(true, std::memory_order_acquire)) return std::nullopt;
    struct TRelease {
        std::atomic<bool>& Taken;
        ~TRelease() { Taken.store(false, std::memory_order_release); }
    } Release{RingTaken};
    if (!Ring) {
        // Enough slots for the threads to compute ahead of the slices, in at
        // most about 4 MiB.
        RingSlots = std::clamp<size_t>((size_t{4} << 20) / (E2 * sizeof(TEntry)), 8, 32);
        Ring.reset(new TEntry[RingSlots * E2]);  // left uninitialized
    }
    TShare X;
    X.Block = &Block;
    thread_local std::vector<double> Pianka, Czechanowski;
    Pianka.assign(Block.Count, 0.0);
    Czechanowski.assign(Block.Count, 0.0);
    X.Pianka = Pianka.data();
    X.Czechanowski = Czechanowski.data();
    X.Out = Out;
    X.End = Pairs;
    X.Slots = std::min(RingSlots, Pairs);
    X.Ring = Ring.get();
    X.Ready = std::make_unique<std::atomic<size_t>[]>(X.Slots);
    // Slices of at least 512 randomizations, so that a look-up pass is long
    // next to taking its slice.
    X.SliceCount = std::clamp<size_t>(Block.Count / 512, 1, 16);
    X.Slices = std::make_unique<TShare::TSlice[]>(X.SliceCount);
    for (size_t s = 0; s < X.SliceCount; ++s) {
        X.Slices[s].Begin = Block.Count * s / X.SliceCount;
        X.Slices[s].Count = Block.Count * (s + 1) / X.SliceCount - X.Slices[s].Begin;
        X.Slices[s].Pair = {0, 0, 1};
    }
    const std::function<void()> Help = [this, &X] { Share(X); };
    const bool Helped = Team.Open(Help);
    try {
        Share(X);
    } catch (...) {
        // Kept in X.Error.
    }
    if (Helped) Team.Close();
    if (X.Error) std::rethrow_exception(X.Error);
    return !X.Fault.load(std::memory_order_relaxed);
}

// Pair At's look-ups for the block from its table, filled first with what
// the block needs; End: the end of the pairs this thread takes.
void TPairTables::LookUpKept(const TCursor& At, TBlock& Block, double* Pianka, double* Czechanowski, size_t End)
{
    TBlockSums Sums{Pianka, Czechanowski};
    const size_t Count = Block.Count;
    const uint16_t *Si = Block.Of(At.I), *Sj = Block.Of(At.J);
    const TEntry* T = Table(At.Pair);
    if (Tabulate(At, Block)) {
        // The next pair's table, if any, is fetched meanwhile, unless
        // the block has too few look-ups to use most of it: a large
        // matrix's blocks are small, and its tables far more than the
        // caches hold.
        const bool Next = At.Pair + 1 < End && Count * 128 >= EntriesBytes(C);
        LookUpPair(T, Si, Sj, E, Count, Next ? Table(At.Pair + 1) : nullptr, Next ? EntriesBytes(C) : 0, Sums);
        Pulse(2 * Count);
        return;
    }
    // Some entries are still being filled by another thread: those
    // come from this thread's own computation.
    const TWorkspace& W = Workspace();
    uint8_t* Mark = Marks(At.Pair);
    const size_t G = StripesPerRow(C);
    for (size_t b = 0; b < Count; ++b)
        AddEntry(Load(Mark[Si[b] * G + Sj[b] / StripeWidth]) == Full ? T[Si[b] * E + Sj[b]]
                                                                     : W.Private[Find(W.OtherKeys, KeyOf(Si[b], Sj[b]))],
                 Sums, b);
    Pulse(2 * Count);
}

bool TPairTables::Staged(size_t Later) const
{
    return Tabulated > 0 && FirstRow == 0 && PairCount(S) > 1 && (Later / 2 >= E2 || AnyKept.load(std::memory_order_relaxed));
}

bool TPairTables::IndexPairs(const uint16_t* States, size_t Stride, size_t Count, const unsigned* Orientations,
                             size_t Begin, size_t End, double* Pianka, double* Czechanowski)
{
    if (Count == 0 || Begin >= End) return true;
    ClearFaults(FaultFlags);
    AnyKept.store(true, std::memory_order_relaxed);
    // Filling ahead stays within the range: the other ranges are other
    // threads'.
    TBlock Block{States, Stride, Count, Orientations, PairAt(End - 1)};
    for (TCursor At = PairAt(Begin); At.Pair < End; At.Next(S)) LookUpKept(At, Block, Pianka, Czechanowski, End);
    asm volatile("" ::: "memory");
    return !TestFaults(FaultFlags);
}

bool TPairTables::Means(const double* Pianka, const double* Czechanowski, size_t Count, TNicheIndex* Out) const
{
    ClearFaults(FaultFlags);
    const auto Divisor = static_cast<TExt>(PairCount(S));
    for (size_t b = 0; b < Count; ++b) {
        Out[b].Pianka = static_cast<double>(TExt(Pianka[b]) / Divisor);
        Out[b].Czechanowski = static_cast<double>(TExt(Czechanowski[b]) / Divisor);
    }
    asm volatile("" ::: "memory");
    return !TestFaults(FaultFlags);
}

bool TPairTables::Index(const uint16_t* States, size_t Stride, size_t Count, size_t Later, TNicheIndex* Out,
                        TIndexTeam* Team)
{
    if (Count == 0) return true;
    thread_local std::vector<double> Pianka, Czechanowski;
    Pianka.assign(Count, 0.0);
    Czechanowski.assign(Count, 0.0);
    TBlockSums Sums{Pianka.data(), Czechanowski.data()};
    ClearFaults(FaultFlags);

    // A block with at least as many randomizations as a table has entries
    // computes each entry it needs once (with fewer, too few entries repeat
    // for that to beat the direct kernel). Entries are kept in the tables when enough
    // randomizations follow to use each of them a few times more, as keeping
    // one takes fresh memory, which costs about as much as computing it; once
    // a run keeps entries, every later block does. Otherwise the direct
    // kernel on each randomized matrix.
    const bool Once = Count >= E2;
    const bool Keep = Tabulated > 0 && (Later / 2 >= E2 || AnyKept.load(std::memory_order_relaxed));
    const size_t DirectRows = Once ? 0 : Keep ? FirstRow : S;
    if (Team && Once && !Keep && PairCount(S) > 1) {
        const TBlock Block{States, Stride, Count, nullptr, {}};
        if (const std::optional<bool> Shared = IndexShared(Block, Out, *Team)) return *Shared;
    }

    if (DirectRows > 0) {
        thread_local std::vector<TRowState> RowStates;
        thread_local TExtMatrix Randomized;
        RowStates.resize(S);
        for (size_t b = 0; b < Count; ++b) {
            for (size_t i = 0; i < S; ++i) {
                const size_t State = States[i * Stride + b];
                RowStates[i] = {State >= C, static_cast<uint32_t>(State % C)};
            }
            Rows.Build(RowStates.data(), Randomized);
            const TNicheIndex Prefix = SumPairTermsBefore(Randomized, DirectRows, nullptr);
            Sums.Pianka[b] = Prefix.Pianka;
            Sums.Czechanowski[b] = Prefix.Czechanowski;
        }
    }

    const size_t Pairs = PairCount(S);
    if (DirectRows < S && Pairs > 0) {
        if (Keep) AnyKept.store(true, std::memory_order_relaxed);
        // The orientations each row takes in the block: the quarters its pairs need.
        thread_local std::vector<unsigned> Orientations;
        Orientations.assign(S, 0);
        for (size_t i = DirectRows; i < S; ++i)
            for (size_t b = 0; b < Count; ++b) Orientations[i] |= States[i * Stride + b] >= C ? 2u : 1u;
        TBlock Block{States, Stride, Count, Orientations.data(), PairAt(Pairs - 1)};
        for (TCursor At{Pairs - PairCount(S - DirectRows), DirectRows, DirectRows + 1}; At.Pair < Pairs; At.Next(S)) {
            if (!Keep || At.Pair < FirstPair) {
                LookUpPair(ComputeOnce(At, Block), Block.Of(At.I), Block.Of(At.J), E, Count, nullptr, 0, Sums);
                Pulse(2 * Count);
                continue;
            }
            LookUpKept(At, Block, Sums.Pianka, Sums.Czechanowski, Pairs);
        }
    }

    // S < 2 leaves no pair: 0 / 0, the invalid operation CalcNicheIndex raises too.
    const auto Divisor = static_cast<TExt>(Pairs);
    for (size_t b = 0; b < Count; ++b) {
        Out[b].Pianka = static_cast<double>(TExt(Sums.Pianka[b]) / Divisor);
        Out[b].Czechanowski = static_cast<double>(TExt(Sums.Czechanowski[b]) / Divisor);
    }
    asm volatile("" ::: "memory");
    return !TestFaults(FaultFlags);
}

void TPairTables::PairTerms(const TRowState* States, std::vector<TNicheIndex>& Terms) const
{
    Terms.resize(PairCount(S));
    if (FirstRow > 0) {
        thread_local TExtMatrix Randomized;
        Rows.Build(States, Randomized);
        SumPairTermsBefore(Randomized, FirstRow, Terms.data());
    }
    for (TCursor At{FirstPair, FirstRow, FirstRow + 1}; At.Pair < FirstPair + Tabulated; At.Next(S)) {
        const uint16_t Si = static_cast<uint16_t>(StateIndex(States[At.I], C)),
                       Sj = static_cast<uint16_t>(StateIndex(States[At.J], C));
        this->Terms(At, &Si, &Sj, 1, &Terms[At.Pair].Pianka, &Terms[At.Pair].Czechanowski);
    }
}

// Entries not in the table are computed once each for the call.
void TPairTables::Terms(const TCursor& At, const uint16_t* Si, const uint16_t* Sj, size_t Count, double* Pianka,
                        double* Czechanowski) const
{
    const TEntry* T = Table(At.Pair);
    uint8_t* Mark = Marks(At.Pair);
    const size_t G = StripesPerRow(C);
    const auto Filled = [&](size_t b) { return Load(Mark[Si[b] * G + Sj[b] / StripeWidth]) == Full; };
    TWorkspace& W = Workspace();
    W.Keys.resize(Count);
    size_t Missing = 0;
    for (size_t b = 0; b < Count; ++b) {
        W.Keys[Missing] = KeyOf(Si[b], Sj[b]);
        Missing += !Filled(b);
    }
    if (Missing > 0) {
        W.SortUnique(Missing, E);
        W.Private.resize(W.Sorted.size());
        Compute(At.I, At.J, W.Sorted.data(), W.Sorted.size(), W.Private.data(), false);
    }
    for (size_t b = 0; b < Count; ++b) {
        // An entry filled meanwhile by another thread holds the same term.
        const TEntry& Got =
            Missing > 0 && !Filled(b) ? W.Private[Find(W.Sorted, KeyOf(Si[b], Sj[b]))] : T[Si[b] * E + Sj[b]];
        Pianka[b] = Got.PiankaHi;
        Czechanowski[b] = Got.CzechanowskiHi;
    }
}

TPairTermBatch::TPairTermBatch(const TExtMatrix& Observed)
    : Rows(Observed), S(Rows.Species()), C(Rows.Columns()), States(S * TableBlockSize), One(PairCount(S))
{
    Pianka.reserve(TableBlockSize);
    Czechanowski.reserve(TableBlockSize);
}

bool TPairTermBatch::Add(const TRowState* RowStates, const TPairTables* RunTables, bool Last)
{
    if (Complete) Taken = 0;
    if (RunTables && RunTables->TabulatesAllPairs()) {
        Tables = RunTables;
        for (size_t i = 0; i < S; ++i)
            States[i * TableBlockSize + Taken] = static_cast<uint16_t>(StateIndex(RowStates[i], C));
        ++Taken;
        Complete = Taken == TableBlockSize || Last;
        return Complete;
    }
    Tables = nullptr;
    if (RunTables) {
        RunTables->PairTerms(RowStates, One);
    } else {
        Rows.Build(RowStates, Matrix);
        CalcNicheIndex(Matrix, One);
    }
    Taken = 1;
    Complete = true;
    return true;
}

void TPairTermBatch::Terms(size_t Pair, const double*& PiankaOut, const double*& CzechanowskiOut)
{
    if (!Tables) {
        PiankaOut = &One[Pair].Pianka;
        CzechanowskiOut = &One[Pair].Czechanowski;
        return;
    }
    const TPairTables::TCursor At = Tables->PairAt(Pair);
    Pianka.resize(Taken);
    Czechanowski.resize(Taken);
    Tables->Terms(At, &States[At.I * TableBlockSize], &States[At.J * TableBlockSize], Taken, Pianka.data(),
                  Czechanowski.data());
    PiankaOut = Pianka.data();
    CzechanowskiOut = Czechanowski.data();
}

TNicheIndex CalcNicheIndexTables(const TExtMatrix& Observed, const std::vector<TRowState>& States,
                                 size_t TabulatedPairs, size_t Later)
{
    const TOrientedRows Rows(Observed);
    TExtMatrix Randomized;
    Rows.Build(States.data(), Randomized);
    const size_t C = Rows.Columns();
    // What a run never tabulates: no pairs, no columns.
    if (Rows.Species() < 2 || C == 0) return CalcNicheIndex(Randomized);
    std::vector<uint16_t> Indexes;
    for (const TRowState& State : States) Indexes.push_back(static_cast<uint16_t>(StateIndex(State, C)));
    TPairTables Tables(Observed, TabulatedPairs);
    TNicheIndex Result;
    if (Tables.Index(Indexes.data(), 1, 1, Later, &Result)) return Result;
    return CalcNicheIndex(Randomized);
}
