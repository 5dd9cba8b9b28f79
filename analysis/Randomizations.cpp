#include "Randomizations.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Consecutive randomizations: drawn and mirrored by the calling thread, then
// indexed by one thread (a worker or the calling thread), then reported by the
// calling thread.
struct TBlock {
    int32_t First = 0;                // the iteration of entry 0
    size_t Count = 0;                 // entries in use
    std::vector<TExtMatrix> Matrices;
    std::vector<TNicheIndex> Indexes;
    std::vector<uint32_t> SeedAfter;  // the random seed right after each entry's draws
    size_t Failed = 0;                // the first entry that failed, Count if none
    std::exception_ptr Error;         // its error
    bool Done = false;                // indexed; guarded by TWorkers::Lock
};

// Enough pair-columns per block (about 100 microseconds of work) that handing a
// block over costs little next to it, and few enough entries that the blocks in
// flight stay small.
size_t BlockSizeFor(const TExtMatrix& M)
{
    const size_t S = M.size();
    const size_t C = S == 0 ? 0 : M[0].size();
    const size_t Work = S * (S - 1) / 2 * C + S * C + 1;
    return std::clamp<size_t>(65536 / Work, 1, 256);
}

// Randomizes iterations First ... First + Count - 1 into Block. A failure ends
// the block at the failing entry; the caller draws no further.
void FillBlock(TBlock& Block, TExtMatrix& M, int32_t First, size_t Count, TNullModel Model)
{
    Block.First = First;
    Block.Count = Count;
    Block.Failed = Count;
    Block.Error = nullptr;
    for (size_t b = 0; b < Count; ++b) {
        try {
            ShuffleMat(M, Block.Matrices[b], Model);
        } catch (...) {
            Block.Error = std::current_exception();
            Block.Failed = b;
            Block.Count = b + 1;
        }
        Block.SeedAfter[b] = RandomSeed();
        if (Block.Error) return;
    }
}

// Worker side: the indices of every entry before the first failure.
void IndexBlock(TBlock& Block)
{
    for (size_t b = 0; b < Block.Failed; ++b) {
        try {
            Block.Indexes[b] = CalcNicheIndex(Block.Matrices[b]);
        } catch (...) {
            Block.Error = std::current_exception();  // rethrown by ReportBlock
            Block.Failed = b;
        }
    }
}

// Calling-thread side: hands the entries to Done in order, up to the failure.
void ReportBlock(const TBlock& Block, const TRandomizationDone& Done)
{
    for (size_t b = 0; b < Block.Count; ++b) {
        try {
            if (b == Block.Failed) std::rethrow_exception(Block.Error);
            Done(Block.First + static_cast<int32_t>(b), Block.Matrices[b], Block.Indexes[b]);
        } catch (...) {
            // A plain loop would have stopped right after this entry's draws.
            SetRandomSeed(Block.SeedAfter[b]);
            throw;
        }
    }
}

// Worker threads that index the blocks handed to them, oldest first.
class TWorkers {
public:
    explicit TWorkers(unsigned Count)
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
    // meanwhile, so it is one of the threads that compute.
    void Await(const TBlock& Block)
    {
        std::unique_lock Guard(Lock);
        while (!Block.Done) {
            if (Queue.empty())
                BlockDone.wait(Guard);
            else
                IndexNext(Guard);
        }
    }

private:
    void Work()
    {
        std::unique_lock Guard(Lock);
        for (;;) {
            WorkReady.wait(Guard, [this] { return Stopping || !Queue.empty(); });
            if (Stopping) return;
            IndexNext(Guard);
            BlockDone.notify_one();  // only the calling thread waits on it
        }
    }

    // Takes the oldest queued block and indexes it with the lock released.
    void IndexNext(std::unique_lock<std::mutex>& Guard)
    {
        TBlock& Block = *Queue.front();
        Queue.pop_front();
        Guard.unlock();
        IndexBlock(Block);
        Guard.lock();
        Block.Done = true;
    }

    // Blocks still queued are dropped; blocks being indexed are finished first.
    void Stop()
    {
        {
            const std::lock_guard Guard(Lock);
            Stopping = true;
        }
        WorkReady.notify_all();
        for (std::thread& Thread : Threads) Thread.join();
        Threads.clear();
    }

    std::mutex Lock;
    std::condition_variable WorkReady;
    std::condition_variable BlockDone;
    std::deque<TBlock*> Queue;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

}  // namespace

unsigned DefaultThreadCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunRandomizations(TExtMatrix& M, int32_t N, unsigned Threads, const TRandomizationDone& Done,
                       TNullModel Model)
{
    if (Threads > 1 && N > 1) {
        // Two blocks per thread: one being indexed, one waiting for it. Declared
        // before the workers, which must stop before the blocks go.
        const size_t BlockSize = BlockSizeFor(M);
        std::vector<TBlock> Blocks(2 * size_t{Threads});
        for (TBlock& Block : Blocks) {
            Block.Matrices.resize(BlockSize);
            Block.Indexes.resize(BlockSize);
            Block.SeedAfter.resize(BlockSize);
        }
        TWorkers Workers(Threads - 1);  // and the calling thread
        int32_t Drawn = 0;
        bool DrawFailed = false;
        size_t Next = 0, Oldest = 0, InFlight = 0;
        while (InFlight > 0 || (Drawn < N && !DrawFailed)) {
            // Keep every block busy; the draws stay in iteration order.
            while (InFlight < Blocks.size() && Drawn < N && !DrawFailed) {
                TBlock& Block = Blocks[Next];
                FillBlock(Block, M, Drawn, std::min(BlockSize, static_cast<size_t>(N - Drawn)), Model);
                Drawn += static_cast<int32_t>(Block.Count);
                DrawFailed = Block.Error != nullptr;
                Workers.Submit(Block);
                Next = (Next + 1) % Blocks.size();
                ++InFlight;
            }
            TBlock& Block = Blocks[Oldest];
            Workers.Await(Block);
            ReportBlock(Block, Done);
            Oldest = (Oldest + 1) % Blocks.size();
            --InFlight;
        }
        return;
    }

    TExtMatrix R;
    for (int32_t t = 0; t < N; ++t) {
        ShuffleMat(M, R, Model);
        Done(t, R, CalcNicheIndex(R));
    }
}
