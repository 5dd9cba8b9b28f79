// A long computation's regular chance for the host of its thread to act: to
// show progress, to take R's interrupt, to stop a worker. The computation
// reports its work as it goes with Pulse(); the thread's TPulse, if any, runs
// its action once enough time has passed. The action may throw to end the
// computation; it changes neither results nor floating-point flags.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

class TPulse {
public:
    using TClock = std::chrono::steady_clock;

    // Runs Action when Interval has passed since the last time (or since the
    // start); with Interval 0, each time the work adds up to a check.
    TPulse(std::function<void()> Action, TClock::duration Interval);

    // Work: in pair-columns (one pair's sums over one column, a few ns), or
    // their equivalent; the clock is read every few hundred microseconds of it.
    void Beat(size_t Work)
    {
        Pending += Work;
        if (Pending >= CheckEvery) Check();
    }
    // Reads the clock now: for a thread about to wait rather than compute.
    void Check();

private:
    static constexpr size_t CheckEvery = size_t{1} << 16;
    std::function<void()> Action;
    TClock::duration Interval;
    TClock::time_point Last;
    size_t Pending = 0;
};

// The pulse of the calling thread, or null.
inline thread_local TPulse* ThreadPulse = nullptr;

// Reports Work done on this thread to its pulse.
inline void Pulse(size_t Work)
{
    if (TPulse* P = ThreadPulse) P->Beat(Work);
}

// Makes Pulse the pulse of this thread while the scope lasts.
class TPulseScope {
public:
    explicit TPulseScope(TPulse& Pulse) : Outer(ThreadPulse) { ThreadPulse = &Pulse; }
    ~TPulseScope() { ThreadPulse = Outer; }
    TPulseScope(const TPulseScope&) = delete;
    TPulseScope& operator=(const TPulseScope&) = delete;

private:
    TPulse* Outer;
};
