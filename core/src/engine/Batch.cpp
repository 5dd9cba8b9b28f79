/*
 * Divides threads between runs that go side by side and the work inside each, then carries the
 * runs out on worker threads. Workers take run indices from a shared counter under one mutex,
 * while the calling thread waits for them, calling Wait now and then, and joins them at the end. A
 * failure in a run or in Wait keeps further runs from starting; those under way finish before an
 * error is rethrown.
 */
#include "engine/Batch.h"

#include "base/Ext.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

TBatchPlan PlanBatch(size_t Runs, unsigned Threads)
{
    Threads = std::max(1u, Threads);
    if (Runs == 0) return {1, Threads};
    if (Runs >= Threads) return {Threads, 1};
    const auto Workers = static_cast<unsigned>(Runs);
    // 8 threads and 3 runs give {3, 2}; 20 runs would have given {8, 1} above.
    return {Workers, Threads / Workers};
}

void RunBatch(size_t Runs, const TBatchPlan& Plan, const std::function<void(size_t)>& Run,
              const std::function<void()>& Wait)
{
    std::mutex Lock;
    std::condition_variable Changed;
    size_t Next = 0;     // the next run to start
    size_t Running = 0;  // workers still working
    bool Stopped = false;
    std::vector<std::exception_ptr> Errors(Runs);

    const auto Worker = [&] {
        std::unique_lock<std::mutex> Guard(Lock);
        // The lock is held at each test here and at the decrement after the loop; only Run goes
        // without it.
        while (!Stopped && Next < Runs) {
            const size_t I = Next++;
            Guard.unlock();
            std::exception_ptr Error;
            try {
                Run(I);
            } catch (...) {
                Error = std::current_exception();
            }
            Guard.lock();
            if (Error) {
                Errors[I] = Error;
                Stopped = true;
            }
        }
        --Running;
        Changed.notify_all();
    };

    std::vector<std::thread> Threads;
    std::exception_ptr Interrupted;
    {
        std::unique_lock<std::mutex> Guard(Lock);
        const unsigned Workers = std::max(1u, std::min<unsigned>(Plan.Workers, static_cast<unsigned>(std::max<size_t>(Runs, 1))));
        // New threads start on the core of the thread that made them; each
        // leaves it, so that the workers do not begin on one core together.
        const int Core = Platform::CurrentCore();
        for (unsigned w = 0; w < Workers; ++w) {
            try {
                Threads.emplace_back([&Worker, Core] {
                    Platform::LeaveCore(Core);
                    const TExtMode Mode;  // a new thread has the system's x87 word
                    Worker();
                });
                // The lock is held since before the first start, so no worker can decrement
                // Running ahead of this.
                ++Running;
            } catch (const std::system_error&) {
                // No thread to spare: those that started do the work.
                if (Threads.empty()) {
                    Guard.unlock();
                    // In index order on the calling thread, without Wait; an exception leaves at
                    // once and skips the later runs.
                    for (size_t I = 0; I < Runs; ++I) Run(I);
                    return;
                }
                break;
            }
        }
        while (Running > 0) {
            Changed.wait_for(Guard, std::chrono::milliseconds(100));
            // Once Wait has thrown it is not called again; the loop just waits for the workers to
            // end.
            if (!Wait || Interrupted || Running == 0) continue;
            Guard.unlock();
            try {
                Wait();
            } catch (...) {
                Interrupted = std::current_exception();
            }
            Guard.lock();
            if (Interrupted) Stopped = true;
        }
    }
    for (std::thread& Thread : Threads) Thread.join();
    if (Interrupted) std::rethrow_exception(Interrupted);
    // Lowest index first, not earliest in time: if runs 5 and 2 both failed, run 2's error is
    // thrown.
    for (const std::exception_ptr& Error : Errors)
        if (Error) std::rethrow_exception(Error);
}
