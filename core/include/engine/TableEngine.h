// The indices of randomizations from tables of pair terms.
//
// A randomized row is always its observed row in one of 2C states: mirrored or
// not, then rotated left by 0 to C - 1 places. A pair's two terms depend only on
// the states of its two rows, because its sums always run over the columns of
// the randomized matrix in ascending order. So each pair has at most (2C)^2
// different term pairs; each is computed the first time a randomization needs
// it, with the arithmetic of CalcNicheIndex, and a randomization then costs one
// look-up per pair and the two mean sums in pair order, each rounded to a
// double at every addition as in CalcNicheIndex. The bits are those of
// CalcNicheIndex of the randomized matrix.
#pragma once

#include "engine/NicheIndex.h"
#include "engine/Shuffle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The run's other threads, which may help index one block: Open lets each
// of them call Help, as many at once as are free, until Close, which returns
// once none is in it. Open is false when the threads are helping another
// block already.
class TIndexTeam {
public:
    virtual ~TIndexTeam() = default;
    virtual bool Open(const std::function<void()>& Help) = 0;
    virtual void Close() = 0;
};

// The memory one pair's table takes for C columns: its entries and the marks
// of which are filled.
size_t PairTableBytes(size_t C);

// Randomizations the table engine takes at a time unless told otherwise
// (twice as many in runs of four such blocks a thread or more): each pair's
// look-ups for the whole block run together while the pair's table stays in
// the cache, and the block's sums (64 KiB) and two rows' states (16 KiB) stay
// in the second-level cache. The pair test takes its batches of this size for
// the same reason.
constexpr size_t TableBlockSize = 4096;

// Tables for at most TabulatedPairs pairs: the last ones in pair order ((0, 1),
// (0, 2), ..., (1, 2), ...), from an even row to the end. An entry is computed
// when a randomization first needs it, by whichever thread needs it first, and
// kept once enough randomizations follow to use it again. Until then, and for
// the pairs without a table, a block of at least as many randomizations as a
// table has entries computes each entry it needs once, in a table of its own
// thread, and a smaller block uses the direct kernel. Index may run on several
// threads at once; no thread waits for another.
class TPairTables {
public:
    TPairTables(const TExtMatrix& Observed, size_t TabulatedPairs);
    ~TPairTables();
    TPairTables(const TPairTables&) = delete;
    TPairTables& operator=(const TPairTables&) = delete;

    // The indices of Count randomizations. States[I * Stride + b] is the
    // StateIndex (engine/PairTerms.h) of row I in randomization b, in 16 bits:
    // tables are made only for 2C <= UINT16_MAX; Later is how many randomizations
    // the run has after these. Returns false when a floating-point fault may
    // have happened in one of them: then nothing in Out is valid, and
    // CalcNicheIndex of the matrices tells which one failed and how. A block
    // that keeps no entries is shared with Team, when given: its threads
    // compute the pairs' tables, each pair's once, and look them up, each
    // for a part of the randomizations.
    bool Index(const uint16_t* States, size_t Stride, size_t Count, size_t Later, TNicheIndex* Out,
               TIndexTeam* Team = nullptr);

    // A block indexed a range of pairs at a time, so that each range's tables
    // are streamed by one thread while other threads take other ranges of
    // other blocks. Staged(Later) tells whether a block with Later
    // randomizations after it may be: every pair has a table, and the block
    // keeps its entries. IndexPairs adds pairs [Begin, End) of Count
    // randomizations to their sums Pianka[b] and Czechanowski[b] (zero before
    // the first range), the ranges of a block in pair order, one thread at a
    // time on a range; Orientations[row] is 1 if the block has the row
    // unmirrored, 2 mirrored, 3 both. Means then turns the sums into Out.
    // Each is false when a floating-point fault may have happened, as Index.
    bool Staged(size_t Later) const;
    bool IndexPairs(const uint16_t* States, size_t Stride, size_t Count, const unsigned* Orientations, size_t Begin,
                    size_t End, double* Pianka, double* Czechanowski);
    bool Means(const double* Pianka, const double* Czechanowski, size_t Count, TNicheIndex* Out) const;

    // The terms of every pair of a randomization that Index has passed, as
    // CalcNicheIndex(M, Terms) gives them: from the tables where they hold
    // them, computed otherwise.
    void PairTerms(const TRowState* States, std::vector<TNicheIndex>& Terms) const;
    // How many pairs have a table.
    size_t TabulatedPairs() const { return Tabulated; }

    struct TEntry;  // one table entry, below

private:
    friend class TPairTermBatch;

    // A pair and its rows, stepping through the pairs in order.
    struct TCursor {
        size_t Pair = 0, I = 0, J = 0;
        void Next(size_t S)
        {
            ++Pair;
            if (++J == S) J = ++I + 1;
        }
        void Previous(size_t S)
        {
            --Pair;
            if (--J == I) J = S - 1, --I;
        }
    };
    struct TBlock;
    struct TShare;

    // Memory straight from the system: zeroed, and untouched until a thread
    // fills its entries; unmapped when the tables go.
    struct TPages {
        void* Base = nullptr;
        size_t Bytes = 0;
        char* Start = nullptr;  // aligned for the tables
        explicit TPages(size_t Size);
        ~TPages();
        TPages(const TPages&) = delete;
        TPages& operator=(const TPages&) = delete;
    };

    bool Tabulate(const TCursor& At, TBlock& Block);
    void LookUpKept(const TCursor& At, TBlock& Block, double* Pianka, double* Czechanowski, size_t End);
    const TEntry* ComputeOnce(const TCursor& At, const TBlock& Block, TEntry* Out = nullptr) const;
    std::optional<bool> IndexShared(const TBlock& Block, TNicheIndex* Out, TIndexTeam& Team);
    void Share(TShare& Shared) const;
    bool FillAhead(const TCursor& At, TBlock& Block);
    size_t Claim(const TCursor& At, const TBlock& Block, bool KeepOthers);
    void StripeKeys(const std::vector<uint32_t>& Stripes, std::vector<uint32_t>& Keys) const;
    void Fill(const TCursor& At, const std::vector<uint32_t>& Stripes);
    bool Complete(const TCursor& At, const TBlock& Block) const;
    void Compute(size_t I, size_t J, const uint32_t* Keys, size_t Count, TEntry* Out, bool Dense) const;
    void ComputeStripes(size_t I, size_t J, const std::vector<uint32_t>& Stripes, TEntry* T) const;
    TEntry* Table(size_t Pair) const;
    uint8_t* Marks(size_t Pair) const;
    TCursor PairAt(size_t Pair) const;
    // Whether every pair has a table.
    bool TabulatesAllPairs() const { return FirstRow == 0; }
    // The terms of pair At in Count randomizations that Index has passed:
    // Pianka[b] and Czechanowski[b] from the StateIndex of row I and of row J
    // in randomization b, Si[b] and Sj[b]. The pair must have a table.
    void Terms(const TCursor& At, const uint16_t* Si, const uint16_t* Sj, size_t Count, double* Pianka,
               double* Czechanowski) const;

    TOrientedRows Rows;
    size_t S, C, E, E2;  // species, columns, states (2C), entries of a table (E^2)
    size_t FirstRow, FirstPair, Tabulated;  // the tables: pairs from row FirstRow on
    std::vector<double> SumSq;        // [I * E + state]: a row's sum of squares
    std::vector<uint8_t> SumSqFault;  // [I * E + state]: it raised a fault (0 or 1)
    // Each pair's table: its E2 entries, then a mark for each stripe of them:
    // empty, being filled, or filled.
    TPages Pages;
    // [Pair * 4 + quarter]: entries filled in each quarter of a table (one for
    // each orientation of the two rows), so that a block whose quarters are
    // all filled looks its entries up unchecked.
    std::unique_ptr<std::atomic<uint32_t>[]> QuarterFilled;
    std::atomic<bool> AnyKept{false};  // some block has kept its entries
    // A shared block's tables in flight, one pair's in each of RingSlots
    // slots; taken by one block at a time.
    std::unique_ptr<TEntry[]> Ring;
    size_t RingSlots = 0;
    std::atomic<bool> RingTaken{false};
};

// A term as a double and a float whose x87 sum is its 80 bits exactly, read
// with a 64-bit and a 32-bit load, as an 80-bit load costs several times as
// much. The high part is the term rounded to a double, which is what the pair
// test reads. Each field is aligned to its size, so none straddles a cache line.
struct TPairTables::TEntry {
    double PiankaHi, CzechanowskiHi;
    float PiankaLo, CzechanowskiLo;

    // Hi is Term rounded to a double, Lo the rest: at most 64 - 53 = 11
    // significant bits, a float for any term from about 2^-60 to 2^127, the
    // range of overlap terms. False when the two do not add up to Term; the
    // entry is then marked as a fault.
    static bool Split(TExt Term, double& Hi, float& Lo);
    static TExt Join(double Hi, float Lo) { return ExtJoin(Hi, Lo); }
    // Both low parts become a signalling NaN: a look-up that joins one raises
    // the invalid-operation flag, which a block of look-ups checks at its end.
    void MarkFault();
};

// Every pair's terms over a run's randomizations, a batch of them at a time,
// for a pass that follows each pair through the run (the pair test): each
// pair's terms in the randomizations' order, with the bits of
// CalcNicheIndex(M, Terms) of each randomized matrix. When the run's tables
// hold every pair, a batch is up to TableBlockSize randomizations, and one
// pair's table serves the whole batch while it stays in the cache; otherwise
// a batch is one randomization, its terms looked up where the tables hold
// them and computed from its matrix elsewhere.
class TPairTermBatch {
public:
    // For the randomizations of Observed; all memory is taken here.
    explicit TPairTermBatch(const TExtMatrix& Observed);

    // Takes the next randomization of the run by its row states, with the
    // run's tables (null without); Last: the run's last one. True when the
    // batch is complete: Count() randomizations whose terms Terms() then
    // gives, while the tables still exist; the next Add begins a new batch.
    bool Add(const TRowState* States, const TPairTables* Tables, bool Last);
    size_t Count() const { return Taken; }
    // The Pair-th pair's terms in the batch (pairs in the run's order),
    // Count() of each: valid until the next call.
    void Terms(size_t Pair, const double*& Pianka, const double*& Czechanowski);

private:
    TOrientedRows Rows;
    size_t S, C;
    const TPairTables* Tables = nullptr;  // every pair tabulated: the batch is of state indices
    std::vector<uint16_t> States;         // [row * TableBlockSize + b]: the StateIndex of each row
    std::vector<double> Pianka, Czechanowski;  // one pair's terms
    std::vector<TNicheIndex> One;              // every pair's terms of one randomization
    TExtMatrix Matrix;
    size_t Taken = 0;
    bool Complete = false;
};

// The indices of the one randomization of Observed given by its row states,
// through tables for at most TabulatedPairs pairs, with Later randomizations
// to follow (many, unless told: every entry it needs is kept): the bits of
// CalcNicheIndex of the randomized matrix, or its error. For tests and
// benchmarks; a run keeps its tables from one block to the next.
TNicheIndex CalcNicheIndexTables(const TExtMatrix& Observed, const std::vector<TRowState>& States,
                                 size_t TabulatedPairs, size_t Later = SIZE_MAX);
