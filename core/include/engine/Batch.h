// Many independent runs at once (the sites or seasons of a network): each run
// on one thread while there are enough of them to keep every thread busy, so
// that no run waits on another and nothing is shared. A run's results never
// depend on how its batch was spread.
#pragma once

#include <cstddef>
#include <functional>

struct TBatchPlan {
    unsigned Workers = 1;        // runs at a time
    unsigned ThreadsPerRun = 1;  // the TRunOptions::Threads of each run
};

// Threads shared out among Runs runs: as many at a time as there are threads,
// one thread each; fewer runs than threads share the threads out evenly.
TBatchPlan PlanBatch(size_t Runs, unsigned Threads);

// Calls Run(i) for i = 0 ... Runs - 1 on Plan.Workers threads, started in
// order. The calling thread waits, calling Wait (when given) about ten times
// a second; an exception from Wait stops the batch: runs not started are left
// out, those running are waited for, and the exception is rethrown. When runs
// fail, none is started after the first failure, and the error of the lowest
// failing i is rethrown once every started run has ended, so the error a batch
// reports does not depend on timing.
void RunBatch(size_t Runs, const TBatchPlan& Plan, const std::function<void(size_t)>& Run,
              const std::function<void()>& Wait = {});
