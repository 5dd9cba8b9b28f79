#include "Randomizations.h"

#include "Pulse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// Consecutive randomizations: drawn by the calling thread, then indexed by one
// thread (a worker or the calling thread), then reported by the calling thread.
struct TBlock {
    int32_t First = 0;                 // the iteration of entry 0
    size_t Count = 0;                  // entries in use
    std::vector<TRowState> States;     // [b * S + i]
    std::vector<uint16_t> StateIndex;  // tables only: [i * capacity + b]
    std::vector<TExtMatrix> Matrices;  // direct kernel only
    std::vector<TNicheIndex> Indexes;
    std::vector<uint32_t> SeedAfter;   // the random seed right after each entry's draws
    size_t Failed = 0;                 // the first entry that failed, Count if none
    std::exception_ptr Error;          // its error
    bool Done = false;                 // indexed; guarded by TWorkers::Lock
};

}  // namespace

// Enough pair-columns (about 100 microseconds of work) that handing a block
// over costs little next to it, and few enough entries that the blocks of
// matrices in flight stay small.
size_t DirectBlockSize(size_t S, size_t C)
{
    const size_t Work = S * (S - 1) / 2 * C + S * C + 1;
    return std::clamp<size_t>(65536 / Work, 1, 256);
}

namespace {

// A block's work is bounded too, in pair-columns with a look-up counted as
// two: about 0.1 s on one thread. The calling thread, which indexes blocks as
// well, then reports to its host often, and a run that stops waits little for
// the blocks in hand.
size_t BoundedBlockSize(size_t Size, size_t S, size_t C, size_t Tabulated)
{
    const size_t Pairs = S < 2 ? 0 : S * (S - 1) / 2;
    const size_t Work = (Pairs - Tabulated) * C + 2 * Tabulated + S * C + 1;
    return std::clamp<size_t>((size_t{1} << 25) / Work, 1, Size);
}

// How many pairs get tables, or nothing for the direct kernel.
//
// Filling a table entry costs about one pair's direct computation, plus page
// faults and memory traffic when the tables take tens of MiB; a look-up then
// costs about as much as a pair's direct computation over one or two columns.
// So tables pay once N is a small multiple of a table's (2C)^2 entries: from
// 2 (2C)^2 up to 16 MiB of tables and 5 (2C)^2 above, on the safe side of the
// break-even points in docs/performance.md.
std::optional<size_t> TabulatedPairs(size_t S, size_t C, int32_t N, const TRunOptions& Options)
{
    const size_t Pairs = S < 2 ? 0 : S * (S - 1) / 2;
    // State indices are 16-bit; such tables would never fit anyway.
    if (Options.Engine == TEngine::Direct || Pairs == 0 || C == 0 || 2 * C > UINT16_MAX) return {};
    const size_t Fit = std::min(Pairs, Options.TableMemory / PairTableBytes(C));
    if (Options.Engine == TEngine::Tables) return Fit;
    const size_t Entries = 4 * C * C;
    const size_t Factor = Fit * PairTableBytes(C) <= (size_t{16} << 20) ? 2 : 5;
    if (Fit == 0 || static_cast<size_t>(N) < Factor * Entries) return {};
    return Fit;
}

// Thrown on a worker whose run stops, wherever it computes.
struct TStopped {};

// One run's draws and index computations.
class TRun {
public:
    TRun(const TExtMatrix& M, int32_t N, const TRunOptions& Options, TRandomSource& Source)
        : Rows(M), S(Rows.Species()), C(Rows.Columns()), Model(Options.Model), Source(Source), Mirrored(S), Draws(S)
    {
        const std::optional<size_t> Tabulated = TabulatedPairs(S, C, N, Options);
        if (Tabulated) Tables = std::make_unique<TPairTables>(M, *Tabulated);
        const size_t Default = Tables ? TableBlockSize : DirectBlockSize(S, C);
        const size_t Block = Options.BlockSize ? Options.BlockSize : BoundedBlockSize(Default, S, C, Tabulated.value_or(0));
        Capacity = std::min(Block, static_cast<size_t>(N));
    }

    TEngineUsed Used() const
    {
        return {Tables ? TEngine::Tables : TEngine::Direct, Tables ? Tables->TabulatedPairs() : 0, Capacity};
    }

    void Prepare(TBlock& Block) const
    {
        Block.States.resize(Capacity * S);
        (Tables ? Block.StateIndex.resize(Capacity * S) : Block.Matrices.resize(Capacity));
        Block.Indexes.resize(Capacity);
        Block.SeedAfter.resize(Capacity);
    }

    size_t BlockSize() const { return Capacity; }

    // Calling thread: the draws of iterations First ... First + Count - 1. A
    // failure ends the block at the failing entry; the caller draws no further.
    void Draw(TBlock& Block, int32_t First, size_t Count)
    {
        Block.First = First;
        Block.Count = Count;
        Block.Failed = Count;
        Block.Error = nullptr;
        for (size_t b = 0; b < Count; ++b) {
            try {
                TRowState* States = &Block.States[b * S];
                DrawRows(Source, Model, C, Draws.data(), S);
                for (size_t i = 0; i < S; ++i) {
                    const TRowDraw& Draw = Draws[i];
                    Mirrored[i] ^= Draw.Mirror;
                    States[i] = {Mirrored[i] != 0, static_cast<uint32_t>(Draw.Shift)};
                    if (Tables) Block.StateIndex[i * Capacity + b] = StateIndex(States[i], C);
                }
                if (!Tables) Rows.Build(States, Block.Matrices[b]);
            } catch (...) {
                Block.Error = std::current_exception();
                Block.Failed = b;
                Block.Count = b + 1;
            }
            Block.SeedAfter[b] = Source.Seed;
            if (Block.Error) return;
        }
    }

    // Any thread: the indices of every entry before the first failure.
    void Index(TBlock& Block)
    {
        if (Tables && Tables->Index(Block.StateIndex.data(), Capacity, Block.Failed, Block.Indexes.data())) return;
        // The direct kernel, or a block in which some randomization raised a
        // fault: one randomization at a time, so that the first failing one,
        // its error and the seed after it are those of a plain loop.
        thread_local TExtMatrix Scratch;
        for (size_t b = 0; b < Block.Failed; ++b) {
            try {
                const TExtMatrix* R = &Scratch;
                if (Tables)
                    Rows.Build(&Block.States[b * S], Scratch);
                else
                    R = &Block.Matrices[b];
                Block.Indexes[b] = CalcNicheIndex(*R);
            } catch (const TStopped&) {
                throw;
            } catch (...) {
                Block.Error = std::current_exception();  // rethrown by Report
                Block.Failed = b;
            }
        }
    }

    // Calling thread: hands the entries to Done in order, up to the failure.
    void Report(const TBlock& Block, const TRandomizationDone& Done)
    {
        for (size_t b = 0; b < Block.Count; ++b) {
            try {
                if (b == Block.Failed) std::rethrow_exception(Block.Error);
                const TRandomization R(Rows, &Block.States[b * S], Tables ? nullptr : &Block.Matrices[b], Scratch,
                                       Tables.get());
                Done(Block.First + static_cast<int32_t>(b), R, Block.Indexes[b]);
            } catch (...) {
                // A plain loop would have stopped right after this entry's draws.
                Source.Seed = Block.SeedAfter[b];
                throw;
            }
        }
    }

private:
    const TOrientedRows Rows;
    const size_t S, C;
    const TNullModel Model;
    TRandomSource& Source;
    // Each row's orientation after the last draws; bytes, as the bits of a
    // vector<bool> made every row wait for the previous row's store.
    std::vector<uint8_t> Mirrored;
    std::vector<TRowDraw> Draws;  // one randomization's draws
    std::unique_ptr<TPairTables> Tables;
    size_t Capacity = 1;
    TExtMatrix Scratch;  // matrices built for Done
};

// Worker threads that index the blocks handed to them, oldest first.
class TWorkers {
public:
    TWorkers(TRun& Run, unsigned Count) : Run(Run)
    {
        Threads.reserve(Count);
        try {
            for (unsigned i = 0; i < Count; ++i) Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // The system has no thread to spare: the threads that started, and
            // the calling thread, do the work.
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TWorkers() { Stop(); }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    void Submit(TBlock& Block)
    {
        {
            const std::lock_guard Guard(Lock);
            Block.Done = false;
            Queue.push_back(&Block);
        }
        WorkReady.notify_one();
    }

    // Returns when Block is indexed. The calling thread indexes queued blocks
    // meanwhile, so it is one of the threads that compute; while it waits, its
    // pulse still beats.
    void Await(const TBlock& Block)
    {
        std::unique_lock Guard(Lock);
        while (!Block.Done) {
            if (!Queue.empty()) {
                IndexNext(Guard);
            } else if (BlockDone.wait_for(Guard, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
                       ThreadPulse) {
                Guard.unlock();
                ThreadPulse->Check();
                Guard.lock();
            }
        }
    }

private:
    void Work()
    {
        // A run that stops does not wait for the rest of a long block.
        TPulse Stop(
            [this] {
                if (StopNow.load(std::memory_order_relaxed)) throw TStopped();
            },
            {});
        const TPulseScope Scope(Stop);
        std::unique_lock Guard(Lock);
        for (;;) {
            WorkReady.wait(Guard, [this] { return Stopping || !Queue.empty(); });
            if (Stopping) return;
            try {
                IndexNext(Guard);
            } catch (const TStopped&) {
                return;
            }
            BlockDone.notify_one();  // only the calling thread waits on it
        }
    }

    // Takes the oldest queued block and indexes it with the lock released.
    void IndexNext(std::unique_lock<std::mutex>& Guard)
    {
        TBlock& Block = *Queue.front();
        Queue.pop_front();
        Guard.unlock();
        Run.Index(Block);
        Guard.lock();
        Block.Done = true;
    }

    // Blocks still queued are dropped; blocks being indexed are dropped too
    // when the run ends early, and finished first otherwise.
    void Stop()
    {
        {
            const std::lock_guard Guard(Lock);
            Stopping = true;
            StopNow.store(std::uncaught_exceptions() > 0, std::memory_order_relaxed);
        }
        WorkReady.notify_all();
        for (std::thread& Thread : Threads) Thread.join();
        Threads.clear();
    }

    TRun& Run;
    std::mutex Lock;
    std::condition_variable WorkReady;
    std::condition_variable BlockDone;
    std::deque<TBlock*> Queue;
    bool Stopping = false;
    std::atomic<bool> StopNow{false};
    std::vector<std::thread> Threads;
};

}  // namespace

unsigned DefaultThreadCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

TEngineUsed RunRandomizations(const TExtMatrix& M, int32_t N, const TRunOptions& Options, TRandomSource& Source,
                              const TRandomizationDone& Done)
{
    if (N < 1) return {};
    const unsigned Threads = std::max(1u, Options.Threads);
    TRun Run(M, N, Options, Source);
    // Two blocks per thread: one being indexed, one waiting for it. Declared
    // before the workers, which must stop before the blocks go.
    std::vector<TBlock> Blocks(2 * size_t{Threads});
    for (TBlock& Block : Blocks) Run.Prepare(Block);
    TWorkers Workers(Run, Threads - 1);  // and the calling thread
    int32_t Drawn = 0;
    bool DrawFailed = false;
    size_t Next = 0, Oldest = 0, InFlight = 0;
    while (InFlight > 0 || (Drawn < N && !DrawFailed)) {
        // Keep every block busy; the draws stay in iteration order.
        while (InFlight < Blocks.size() && Drawn < N && !DrawFailed) {
            TBlock& Block = Blocks[Next];
            Run.Draw(Block, Drawn, std::min(Run.BlockSize(), static_cast<size_t>(N - Drawn)));
            Drawn += static_cast<int32_t>(Block.Count);
            DrawFailed = Block.Error != nullptr;
            Workers.Submit(Block);
            Next = (Next + 1) % Blocks.size();
            ++InFlight;
        }
        TBlock& Block = Blocks[Oldest];
        Workers.Await(Block);
        Run.Report(Block, Done);
        Oldest = (Oldest + 1) % Blocks.size();
        --InFlight;
    }
    return Run.Used();
}
