#include "engine/Randomizations.h"

#include "base/Pulse.h"
#include "base/Resources.h"
#include "base/Ext.h"
#include "platform/Platform.h"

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

// Consecutive randomizations: drawn by one thread, in iteration order after
// the block before, then indexed by one thread, then reported by the calling
// thread.
struct TBlock {
    int32_t First = 0;                 // the iteration of entry 0
    size_t Count = 0;                  // entries in use
    std::vector<TRowState> States;     // direct kernel only: [b * S + i]
    // Tables only: [i * capacity + b]; allocated, not zeroed, by the thread
    // that first draws into it, which touches its pages first.
    std::unique_ptr<uint16_t[]> StateIndex;
    std::vector<TExtMatrix> Matrices;  // direct kernel only
    std::vector<TNicheIndex> Indexes;
    std::vector<uint32_t> SeedAfter;   // the random seed right after each entry's draws
    size_t Failed = 0;                 // the first entry that failed, Count if none
    std::exception_ptr Error;          // its error
    bool Done = false;                 // indexed; guarded by TSchedule::Lock
    // A block indexed by pair ranges (tables only): each range's sums in
    // turn, the next range to take, whether a thread is in one, and what the
    // ranges met.
    std::vector<double> Pianka, Czechanowski;
    std::vector<unsigned> Orientations;  // [row]: 1 unmirrored in the block, 2 mirrored, 3 both
    size_t Stage = 0;
    bool InStage = false;  // guarded by TSchedule::Lock, as Stage
    bool StageFault = false;
    std::exception_ptr StageError;
};

}  // namespace

// Enough pair-columns (about 100 microseconds of work) that handing a block
// over costs little next to it, and few enough entries that the blocks of
// matrices in flight stay small.
size_t DirectBlockSize(size_t S, size_t C)
{
    const size_t Work = PairCount(S) * C + S * C + 1;
    return std::clamp<size_t>(65536 / Work, 1, 256);
}

// A block computes each table entry it needs once, so the fewer and larger
// the blocks, the fewer entries are computed: one block for the run, when its
// row states (2 bytes a row) take at most 8 MiB and its sums and two rows'
// states (20 bytes a randomization) stay in the second-level cache. On
// several threads that block is shared (TPairTables::Index): each pair's
// entries are computed once, by one thread, and each thread looks up a part
// of the randomizations. A run too short for a block that large to repeat
// entries ((2C)^2 randomizations), where each randomization takes the direct
// kernel, is cut into one block a thread. Longer runs take blocks of
// TableBlockSize and keep their entries, or twice that when the run has at
// least four such blocks a thread: each table then serves twice the
// look-ups for each time it is streamed through the caches (50 x 24,
// N = 100 000: 1.09 x on one thread, 1.12 x on two), and the block's sums
// and two rows' states (160 KiB) still fit a second-level cache of 512 KiB.
size_t TablesBlockSize(size_t S, size_t C, int32_t N, unsigned Threads)
{
    const size_t T = std::max(Threads, 1u), Count = static_cast<size_t>(std::max(N, 1)), Share = (Count + T - 1) / T;
    const size_t Most = std::clamp<size_t>((size_t{4} << 20) / std::max<size_t>(S, 1), TableBlockSize, 32768);
    const size_t Entries = 4 * C * C;
    if (Count > Most) return Count >= 4 * T * 2 * TableBlockSize ? 2 * TableBlockSize : TableBlockSize;
    return Count < Entries ? Share : Count;
}

namespace {

// A block's work is bounded too, in pair-columns with a look-up counted as
// one, about what a look-up of the tables filled on demand costs: about 0.1 s
// on one thread. The calling thread, which indexes blocks as
// well, then reports its count to its host often, and a run that stops waits
// little for the blocks in hand. A run that takes one block a thread is not
// bounded: that block computes each entry once, where smaller blocks would
// compute it in each of them; its host hears of it through the pulses of the
// filling and the look-ups, and its threads stop at their next pulse.
size_t BoundedBlockSize(size_t Size, size_t S, size_t C, size_t Tabulated)
{
    const size_t Pairs = PairCount(S);
    const size_t Work = (Pairs - Tabulated) * C + Tabulated + S * C + 1;
    return std::clamp<size_t>((size_t{1} << 25) / Work, 1, Size);
}

// How many pairs get tables, or nothing for the direct kernel: as many as the
// budget holds. Entries are filled as randomizations need them, each at the
// cost of one pair's direct computation, so tables never cost more than the
// direct kernel, whatever N.
std::optional<size_t> TabulatedPairs(size_t S, size_t C, const TRunOptions& Options)
{
    const size_t Pairs = PairCount(S);
    // State indices are 16-bit; such tables would never fit anyway.
    if (Options.Engine == TEngine::Direct || Pairs == 0 || C == 0 || 2 * C > UINT16_MAX) return {};
    const size_t Fit = std::min(Pairs, Options.TableMemory / PairTableBytes(C));
    if (Options.Engine == TEngine::Tables || Fit > 0) return Fit;
    return {};
}

// Thrown on a worker whose run stops, wherever it computes.
struct TStopped {};

// One run's draws and index computations.
class TRun {
public:
    TRun(const TExtMatrix& M, int32_t Iterations, const TRunOptions& Options, TRandomSource& Source)
        : Rows(M),
          S(Rows.Species()),
          C(Rows.Columns()),
          N(static_cast<size_t>(Iterations)),
          Model(Options.Model),
          Source(Source),
          Mirrored(S),
          Draws(S),
          DrawStates(S)
    {
        const std::optional<size_t> Tabulated = TabulatedPairs(S, C, Options);
        if (Tabulated) Tables = std::make_unique<TPairTables>(M, *Tabulated);
        const size_t Default = Tables ? TablesBlockSize(S, C, Iterations, std::max(1u, Options.Threads))
                                      : DirectBlockSize(S, C);
        const size_t Block = Options.BlockSize      ? Options.BlockSize
                             : Default > TableBlockSize ? Default
                                                        : BoundedBlockSize(Default, S, C, Tabulated.value_or(0));
        Capacity = std::min(Block, N);
        // Pair ranges on several threads, when every block keeps its entries
        // and the run has enough blocks that the ranges' pipeline, which
        // fills and drains once, costs little: each range of the tables is
        // then streamed, and filled, by one thread at a time. Four ranges a
        // thread, so that the thread that draws a block takes fewer of them,
        // and so that a range's tables (16 MiB for 50 x 24 on two threads)
        // can stay in the last-level cache from one block to the next.
        const size_t Threads = std::max(1u, Options.Threads), Pairs = PairCount(S);
        if (Tables && Threads > 1 && N >= 4 * Threads * Capacity && Tables->Staged(N - Capacity))
            Lanes = std::min(4 * Threads, Pairs / 4);
        if (Lanes < 2) Lanes = 0;
    }

    TEngineUsed Used() const
    {
        return {Tables ? TEngine::Tables : TEngine::Direct, Tables ? Tables->TabulatedPairs() : 0, Capacity};
    }

    // Any thread, before a block's first draws.
    void Prepare(TBlock& Block) const
    {
        if (!Block.Indexes.empty()) return;
        if (Tables) {
            Block.StateIndex.reset(new uint16_t[Capacity * S]);  // left uninitialized
        } else {
            Block.States.resize(Capacity * S);
            Block.Matrices.resize(Capacity);
        }
        Block.Indexes.resize(Capacity);
        Block.SeedAfter.resize(Capacity);
        if (Lanes) {
            Block.Pianka.resize(Capacity);
            Block.Czechanowski.resize(Capacity);
            Block.Orientations.resize(S);
        }
    }

    size_t BlockSize() const { return Capacity; }
    // The pair ranges each block is indexed in, 0 when blocks are indexed whole.
    size_t Stages() const { return Lanes; }
    // Whether the run is a single block of the tables.
    bool OneBlock() const { return Tables && Capacity >= N; }

    // The size of the next block, with Left randomizations to draw: the
    // last blocks of a run that has more blocks than threads get smaller, so
    // that the threads end about together.
    size_t NextCount(size_t Left, unsigned Threads) const
    {
        const size_t Count = std::min(Capacity, Left);
        if (N <= Threads * Capacity || Left >= 2 * Threads * Capacity) return Count;
        return std::min(Count, std::max((Left + 2 * Threads - 1) / (2 * Threads), std::max<size_t>(Capacity / 8, 1)));
    }

    // One thread at a time, in iteration order: the draws of iterations First
    // ... First + Count - 1. A failure ends the block at the failing entry;
    // nothing is drawn after it.
    void Draw(TBlock& Block, int32_t First, size_t Count)
    {
        Block.First = First;
        Block.Count = Count;
        Block.Failed = Count;
        Block.Error = nullptr;
        Block.Stage = 0;
        Block.StageFault = false;
        Block.StageError = nullptr;
        if (Lanes) {
            std::fill_n(Block.Pianka.begin(), Count, 0.0);
            std::fill_n(Block.Czechanowski.begin(), Count, 0.0);
            std::fill(Block.Orientations.begin(), Block.Orientations.end(), 0u);
        }
        for (size_t b = 0; b < Count; ++b) {
            try {
                TRowState* States = Tables ? DrawStates.data() : &Block.States[b * S];
                DrawRows(Source, Model, C, Draws.data(), S);
                for (size_t i = 0; i < S; ++i) {
                    const TRowDraw& Draw = Draws[i];
                    Mirrored[i] ^= Draw.Mirror;
                    States[i] = {Mirrored[i] != 0, static_cast<uint32_t>(Draw.Shift)};
                    if (Tables) Block.StateIndex[i * Capacity + b] = static_cast<uint16_t>(StateIndex(States[i], C));
                    if (Lanes) Block.Orientations[i] |= Mirrored[i] ? 2u : 1u;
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

    // Any thread: the indices of every entry before the first failure, with
    // the help of Team's threads where the tables share a block.
    void Index(TBlock& Block, TIndexTeam* Team)
    {
        // The randomizations after this block decide whether its table entries
        // are kept.
        const size_t Later = N - static_cast<size_t>(Block.First) - Block.Count;
        try {
            if (Tables &&
                Tables->Index(Block.StateIndex.get(), Capacity, Block.Failed, Later, Block.Indexes.data(), Team))
                return;
        } catch (const TStopped&) {
            throw;
        } catch (...) {
            // Memory the tables' workspaces cannot have: the block fails at its
            // first entry.
            Block.Error = std::current_exception();
            Block.Failed = 0;
            return;
        }
        IndexEach(Block);
    }

    // Any thread, one at a time on a block, the stages in order: pair range
    // Stage of the entries before the first failure.
    void IndexStage(TBlock& Block, size_t Stage)
    {
        if (Block.StageError || Block.Failed == 0) return;
        const size_t Pairs = PairCount(S);
        try {
            if (!Tables->IndexPairs(Block.StateIndex.get(), Capacity, Block.Failed, Block.Orientations.data(),
                                    Pairs * Stage / Lanes, Pairs * (Stage + 1) / Lanes, Block.Pianka.data(),
                                    Block.Czechanowski.data()))
                Block.StageFault = true;
        } catch (const TStopped&) {
            throw;
        } catch (...) {
            Block.StageError = std::current_exception();
        }
    }

    // After the last stage: the indices, or what Index would have made of a
    // fault or a failure.
    void FinishStages(TBlock& Block)
    {
        if (Block.StageError) {
            Block.Error = Block.StageError;
            Block.Failed = 0;
            return;
        }
        if (!Block.StageFault &&
            Tables->Means(Block.Pianka.data(), Block.Czechanowski.data(), Block.Failed, Block.Indexes.data()))
            return;
        IndexEach(Block);
    }

private:
    // The direct kernel, or a block in which some randomization raised a
    // fault: one randomization at a time, so that the first failing one,
    // its error and the seed after it are those of a plain loop.
    void IndexEach(TBlock& Block)
    {
        thread_local TExtMatrix Scratch;
        thread_local std::vector<TRowState> States;
        for (size_t b = 0; b < Block.Failed; ++b) {
            try {
                const TExtMatrix* R = &Scratch;
                if (Tables)
                    Rows.Build(StatesOf(Block, b, States), Scratch);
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

public:
    // Calling thread: hands the entries to Done in order, up to the failure.
    // When one fails, SeedAfter is the seed a plain loop would have left: the
    // seed right after that entry's draws.
    void Report(const TBlock& Block, const TRandomizationDone& Done, uint32_t& SeedAfter)
    {
        for (size_t b = 0; b < Block.Count; ++b) {
            SeedAfter = Block.SeedAfter[b];
            if (b == Block.Failed) std::rethrow_exception(Block.Error);
            const TRandomization R(Rows, Tables ? StatesOf(Block, b, ReportStates) : &Block.States[b * S],
                                   Tables ? nullptr : &Block.Matrices[b], Scratch, Tables.get());
            Done(Block.First + static_cast<int32_t>(b), R, Block.Indexes[b]);
        }
    }

    TRandomSource& Random() { return Source; }

private:
    // The row states of a block's entry b, from its state indices (tables).
    const TRowState* StatesOf(const TBlock& Block, size_t b, std::vector<TRowState>& States) const
    {
        States.resize(S);
        for (size_t i = 0; i < S; ++i) {
            const size_t State = Block.StateIndex[i * Capacity + b];
            States[i] = {State >= C, static_cast<uint32_t>(State % C)};
        }
        return States.data();
    }

    const TOrientedRows Rows;
    const size_t S, C, N;
    const TNullModel Model;
    TRandomSource& Source;
    // Each row's orientation after the last draws; bytes, as the bits of a
    // vector<bool> made every row wait for the previous row's store.
    std::vector<uint8_t> Mirrored;
    std::vector<TRowDraw> Draws;  // one randomization's draws
    std::vector<TRowState> DrawStates;    // one randomization's row states (tables), for its draws
    std::vector<TRowState> ReportStates;  // and for its report, on the calling thread
    std::unique_ptr<TPairTables> Tables;
    size_t Capacity = 1;
    size_t Lanes = 0;    // pair ranges a block is indexed in, 0 for whole blocks
    TExtMatrix Scratch;  // matrices built for Done
};

// The blocks of a run and the threads that draw and index them. The next
// block is drawn by whichever thread is free when no block waits to be
// indexed, one thread at a time, so that the draws stay in iteration order
// and no thread waits for the calling thread to draw; a block is indexed by
// the thread that drew it or by any other free one; the calling thread
// reports the blocks in order, and draws and indexes while it waits.
class TSchedule final : public TIndexTeam {
public:
    TSchedule(TRun& Run, size_t N, unsigned Threads)
        : Run(Run),
          N(N),
          Threads(Threads),
          Blocks(2 * size_t{Threads} + Run.Stages()),
          Whole(Run.Stages() ? Threads : 0),
          LaneNext(Run.Stages(), Whole),
          LaneBusy(Run.Stages(), 0)
    {
        // Two blocks per thread: one being indexed, one drawn or waiting;
        // with pair ranges, one more for each range.
        Workers.reserve(Threads - 1);
        try {
            // Off the calling thread's core, which it keeps working on.
            const int Core = Platform::CurrentCore();
            for (unsigned i = 0; i + 1 < Threads; ++i)
                Workers.emplace_back([this, Core] {
                    Platform::LeaveCore(Core);
                    const TExtMode Mode;  // a new thread has the system's x87 word
                    Work();
                });
        } catch (const std::system_error&) {
            // The system has no thread to spare: the threads that started, and
            // the calling thread, do the work.
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TSchedule() override { Stop(); }
    TSchedule(const TSchedule&) = delete;
    TSchedule& operator=(const TSchedule&) = delete;

    // Calling thread: every randomization to Done, in order; the first
    // failure ends the run, after its draws stop. Its host's pulse beats
    // while it waits, and while it draws and indexes; what the host throws
    // ends the run at once, not as the failure of a block.
    void Report(const TRandomizationDone& Done)
    {
        TPulse* const Host = ThreadPulse;
        std::exception_ptr HostError;
        TPulse Relay(
            [&] {
                try {
                    Host->Check();
                } catch (...) {
                    HostError = std::current_exception();
                    throw TStopped();
                }
            },
            {});
        std::optional<TPulseScope> Relaying;
        if (Host) Relaying.emplace(Relay);
        try {
            ReportAll(Done);
        } catch (const TStopped&) {
            if (!HostError) throw;
            std::rethrow_exception(HostError);
        }
    }

    // A block's owner: free threads call Help until Close.
    bool Open(const std::function<void()>& Work) override
    {
        const std::lock_guard Guard(Lock);
        if (Help) return false;
        Help = &Work;
        HelpCall = ++HelpCalls;
        Changed.notify_all();
        return true;
    }
    void Close() override
    {
        std::unique_lock Guard(Lock);
        Help = nullptr;
        Changed.wait(Guard, [this] { return Helping == 0; });
    }

private:
    void ReportAll(const TRandomizationDone& Done)
    {
        std::unique_lock Guard(Lock);
        while (NextReport < NextDraw || !DrawEnded) {
            TBlock& Block = Slot(NextReport);
            if (NextReport < Drawn && Block.Done) {
                Guard.unlock();
                uint32_t SeedAfter = 0;
                try {
                    Run.Report(Block, Done, SeedAfter);
                } catch (...) {
                    // No thread draws from here on; the seed is where a plain
                    // loop would have left it.
                    Guard.lock();
                    DrawEnded = true;
                    Changed.wait(Guard, [this] { return !Drawing; });
                    Run.Random().Seed = SeedAfter;
                    throw;
                }
                Guard.lock();
                ++NextReport;
                Changed.notify_all();
            } else if (!Step(Guard) && Changed.wait_for(Guard, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
                       ThreadPulse) {
                Guard.unlock();
                ThreadPulse->Check();
                Guard.lock();
            }
        }
    }

    TBlock& Slot(size_t Sequence) { return Blocks[Sequence % Blocks.size()]; }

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
        try {
            while (!Stopping) {
                if (Step(Guard)) continue;
                // A run of one block shares it as soon as it is drawn: a
                // thread asleep meanwhile would wake too late to help much.
                if (Drawing && Run.OneBlock()) {
                    Guard.unlock();
                    std::this_thread::yield();
                    Guard.lock();
                } else {
                    Changed.wait(Guard);
                }
            }
        } catch (const TStopped&) {
        }
    }

    // With the lock held: indexes the oldest block drawn and not taken, or
    // draws the next one; false when there is neither.
    bool Step(std::unique_lock<std::mutex>& Guard)
    {
        if (!LaneNext.empty()) return StepStaged(Guard);
        if (NextTake < Drawn) {
            TBlock& Block = Slot(NextTake++);
            Guard.unlock();
            Run.Index(Block, Threads > 1 ? this : nullptr);
            Guard.lock();
            Block.Done = true;
            Changed.notify_all();
            return true;
        }
        // A block that its owner shares; each thread joins it once.
        thread_local uint64_t Joined = 0;
        if (Help && Joined != HelpCall) {
            Joined = HelpCall;
            const std::function<void()>& Work = *Help;
            ++Helping;
            Guard.unlock();
            struct TLeave {
                TSchedule& Schedule;
                std::unique_lock<std::mutex>& Guard;
                ~TLeave()
                {
                    Guard.lock();
                    --Schedule.Helping;
                    Schedule.Changed.notify_all();
                }
            } Leave{*this, Guard};
            try {
                Work();
            } catch (const TStopped&) {
                throw;
            } catch (...) {
                // The block's owner fails the block with it.
            }
            return true;
        }
        return Draw(Guard);
    }

    // With the lock held, blocks by pair ranges: draws the next block when
    // none waits for its first range (or, among the first blocks, to be
    // indexed whole), else takes the next block of the range this thread
    // took last, or the next range of the oldest block whose range is free,
    // else draws; false when there is nothing to do. A range takes the
    // blocks in order, one at a time.
    bool StepStaged(std::unique_lock<std::mutex>& Guard)
    {
        while (NextTake < Drawn && Slot(NextTake).Done) ++NextTake;
        bool Waiting = LaneNext[0] + LaneBusy[0] < Drawn;
        for (size_t q = NextTake; q < std::min(Drawn, Whole); ++q) Waiting = Waiting || !Slot(q).InStage;
        if (!Waiting && Draw(Guard)) return true;
        // The range this thread took last, for the next block, while its
        // tables may still be in the cache.
        thread_local const TSchedule* Mine = nullptr;
        thread_local size_t LastLane = SIZE_MAX;
        if (Mine != this) Mine = this, LastLane = SIZE_MAX;
        if (LastLane < LaneNext.size() && RunStage(Guard, LaneNext[LastLane], LastLane)) return true;
        for (size_t q = NextTake; q < Drawn; ++q) {
            TBlock& Block = Slot(q);
            if (q < Whole) {
                if (Block.Done || Block.InStage) continue;
                Block.InStage = true;
                Guard.unlock();
                Run.Index(Block, nullptr);
                Guard.lock();
                Block.InStage = false;
                Block.Done = true;
                Changed.notify_all();
                return true;
            }
            if (RunStage(Guard, q, LastLane)) return true;
        }
        return Draw(Guard);
    }

    // With the lock held: the next range of block q, if it may be taken now.
    bool RunStage(std::unique_lock<std::mutex>& Guard, size_t q, size_t& LastLane)
    {
        if (q >= Drawn || q < Whole) return false;
        TBlock& Block = Slot(q);
        const size_t Stage = Block.Stage;
        if (Block.Done || Block.InStage || LaneBusy[Stage] || LaneNext[Stage] != q) return false;
        Block.InStage = true;
        LaneBusy[Stage] = 1;
        LastLane = Stage;
        Guard.unlock();
        Run.IndexStage(Block, Stage);
        const bool Last = Stage + 1 == LaneNext.size();
        if (Last) Run.FinishStages(Block);
        Guard.lock();
        Block.InStage = false;
        LaneBusy[Stage] = 0;
        ++LaneNext[Stage];
        ++Block.Stage;
        Block.Done = Last;
        Changed.notify_all();
        return true;
    }

    // With the lock held: draws the next block, if a slot is free.
    bool Draw(std::unique_lock<std::mutex>& Guard)
    {
        if (Drawing || DrawEnded || NextDraw - NextReport == Blocks.size()) return false;
        Drawing = true;
        TBlock& Block = Slot(NextDraw++);
        Block.Done = false;
        const size_t First = DrawnCount, Count = Run.NextCount(N - DrawnCount, Threads);
        DrawnCount += Count;
        Guard.unlock();
        Run.Prepare(Block);
        Run.Draw(Block, static_cast<int32_t>(First), Count);
        Guard.lock();
        Drawing = false;
        ++Drawn;
        DrawEnded = DrawEnded || Block.Error != nullptr || DrawnCount == N;
        Changed.notify_all();
        return true;
    }

    // Blocks drawn and not taken are dropped; blocks being drawn are
    // finished first, and so are blocks being indexed unless the run ends
    // early.
    void Stop()
    {
        {
            const std::lock_guard Guard(Lock);
            Stopping = true;
            DrawEnded = true;
            StopNow.store(std::uncaught_exceptions() > 0, std::memory_order_relaxed);
        }
        Changed.notify_all();
        for (std::thread& Thread : Workers) Thread.join();
        Workers.clear();
    }

    TRun& Run;
    const size_t N;
    const unsigned Threads;
    std::vector<TBlock> Blocks;
    std::mutex Lock;
    std::condition_variable Changed;
    // Blocks by their sequence number: NextReport <= NextTake <= Drawn <=
    // NextDraw, the next to report, to index, drawn so far, to draw.
    size_t NextReport = 0, NextTake = 0, Drawn = 0, NextDraw = 0;
    size_t DrawnCount = 0;  // randomizations in the blocks drawn or being drawn
    bool Drawing = false, DrawEnded = false, Stopping = false;
    std::atomic<bool> StopNow{false};
    std::vector<std::thread> Workers;
    // With pair ranges: the next block each range takes, and whether a
    // thread is in it.
    const size_t Whole;  // the first blocks, indexed whole: they fill most entries, each thread its own
    std::vector<size_t> LaneNext;
    std::vector<uint8_t> LaneBusy;
    const std::function<void()>* Help = nullptr;  // the shared block's work, while open
    uint64_t HelpCall = 0;                         // which opening it is
    unsigned Helping = 0;                          // threads in it
    static inline std::atomic<uint64_t> HelpCalls{0};
};

}  // namespace

size_t DefaultTableMemory()
{
    constexpr size_t Most = size_t{1} << 30;
    const uint64_t Physical = Platform::PhysicalMemory();
    size_t Bound = Physical == 0 ? Most : static_cast<size_t>(std::min<uint64_t>(Most, Physical / 8));
    // Under a limit on the address space (ulimit -v), at most a quarter of
    // what it leaves, so that the rest of the run still fits.
    std::string Limit;
    if (const std::optional<uint64_t> Left = AvailableMemory(&Limit); Left && !Limit.empty())
        Bound = std::min<uint64_t>(Bound, *Left / 4);
    return Bound;
}

// The cores the process may run on (taskset, a container's share), as more
// threads than cores wait for each other.
unsigned DefaultThreadCount()
{
    if (const unsigned Cores = Platform::UsableCores(); Cores > 0) return Cores;
    return std::max(1u, std::thread::hardware_concurrency());
}

TEngineUsed RunRandomizations(const TExtMatrix& M, int32_t N, const TRunOptions& Options, TRandomSource& Source,
                              const TRandomizationDone& Done)
{
    if (N < 1) return {};
    TRun Run(M, N, Options, Source);
    {
        TSchedule Schedule(Run, static_cast<size_t>(N), std::max(1u, Options.Threads));
        Schedule.Report(Done);
    }
    return Run.Used();
}
