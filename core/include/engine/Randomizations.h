// The randomization loop of a run: the draws and the indices of every
// randomization, spread over several threads, from tables of pair terms when
// they pay, with the results of a single thread.
#pragma once

#include "engine/NicheIndex.h"
#include "engine/Shuffle.h"
#include "engine/TableEngine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One randomization as the run hands it out: the state of each row, and the
// randomized matrix and its pair terms, computed only when asked for.
class TRandomization {
public:
    // Tables, when given, hold this randomization's pair terms.
    TRandomization(const TOrientedRows& Rows, const TRowState* States, const TExtMatrix* Built, TExtMatrix& Scratch,
                   const TPairTables* Tables = nullptr)
        : Rows(Rows), RowStates(States), Built(Built), Scratch(Scratch), PairTables(Tables)
    {
    }
    // One per species, in row order.
    const TRowState* States() const { return RowStates; }
    // The run's tables, which hold this randomization's pair terms, if any.
    const TPairTables* Tables() const { return PairTables; }
    const TExtMatrix& Matrix() const
    {
        if (!Built) {
            Rows.Build(RowStates, Scratch);
            Built = &Scratch;
        }
        return *Built;
    }
    // The terms of every pair, as CalcNicheIndex(Matrix(), Terms) gives them:
    // looked up in the run's tables where it has them.
    void PairTerms(std::vector<TNicheIndex>& Terms) const
    {
        if (PairTables)
            PairTables->PairTerms(RowStates, Terms);
        else
            CalcNicheIndex(Matrix(), Terms);
    }

private:
    const TOrientedRows& Rows;
    const TRowState* RowStates;
    mutable const TExtMatrix* Built;
    TExtMatrix& Scratch;
    const TPairTables* PairTables;
};

// Receives every randomization of a run, in iteration order, on the run's
// thread, whatever the thread count; for analyses beyond the mean indices,
// made in the same pass.
class TRandomizationSink {
public:
    virtual ~TRandomizationSink() = default;
    // Called once before the first randomization, with the observed matrix.
    virtual void Start(const TExtMatrix& Observed, int32_t Iterations) = 0;
    // The row states; the matrix is built only if the sink asks for it.
    virtual void Add(const TRandomization& Randomized) = 0;
};

// Receives randomization T (0-based) and its indices.
using TRandomizationDone = std::function<void(int32_t T, const TRandomization& R, const TNicheIndex& Index)>;

// The table memory a run may use unless told otherwise: 1 GiB or an eighth of
// the physical memory, whichever is smaller, and under a limit on the address
// space a quarter of what it leaves. The tables of a 50 x 24 matrix
// take 65 MiB, of a 200 x 24 matrix 1.04 GiB; larger matrices get tables for
// as many pairs as fit. A run takes only what its randomizations fill.
size_t DefaultTableMemory();

enum class TEngine {
    Auto,    // tables for as many pairs as the memory budget holds
    Direct,  // CalcNicheIndex of every randomized matrix
    Tables,  // the block engine, tables for as many pairs as the budget holds
};

struct TRunOptions {
    unsigned Threads = 1;  // 0 counts as 1
    size_t TableMemory = DefaultTableMemory();
    TEngine Engine = TEngine::Auto;
    // Randomizations indexed at a time, by one thread; 0 for the engine's own
    // choice. Never changes the results.
    size_t BlockSize = 0;
    TNullModel Model = TNullModel::Classic;
};

// How a run computed its indices.
struct TEngineUsed {
    TEngine Engine = TEngine::Direct;  // Direct or Tables, never Auto
    size_t TabulatedPairs = 0;         // pairs with a table; the others were computed directly
    size_t BlockSize = 0;              // randomizations in a full block
};

// The direct kernel's block size unless told otherwise, for S x C matrices.
size_t DirectBlockSize(size_t S, size_t C);
// The table engine's, for N randomizations of S x C matrices on that many threads.
size_t TablesBlockSize(size_t S, size_t C, int32_t N, unsigned Threads);

// The thread count a run uses unless told otherwise: every core, at least 1.
unsigned DefaultThreadCount();

// N times: each row of M is mirrored (for the rest of the run) and rotated as
// DrawRow(Options.Model, C) says, the indices of the randomized matrix are computed, and
// Done(t, randomization, indices) is called. The results are the bits of
// CalcNicheIndex of each randomized matrix whatever the engine, thread count
// or memory budget.
//
// The random draws happen in iteration order, exactly as in a plain loop over
// ShuffleMat, a block at a time by one thread at a time: with Threads > 1,
// whichever of the Threads - 1 worker threads and the calling thread is free
// draws the next block, and the indices of blocks are computed meanwhile by
// the others: a block by one thread, a short run's one block by all of them
// (each pair's table computed once, the randomizations in slices), and the
// blocks of a long run whose tables keep their entries a range of pairs at a
// time, each range by one thread at a time, the ranges of a block in order.
// Done is always called on the calling thread, for t = 0, 1, ... in order, so
// whatever it builds is the same for any thread count.
//
// The first failing iteration in iteration order ends the loop with its error,
// rethrown on the calling thread after Done has seen every iteration before it;
// Source is then left where the plain loop would have left it.
// Memory: the tables (at most Options.TableMemory, of which a run fills what
// its randomizations need) and a few blocks of randomizations, bounded
// whatever N is.
// Returns the engine that ran; nothing ran when N < 1.
TEngineUsed RunRandomizations(const TExtMatrix& M, int32_t N, const TRunOptions& Options, TRandomSource& Source,
                              const TRandomizationDone& Done);
