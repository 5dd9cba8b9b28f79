#include "cli/Run.h"

#include "cli/DifferenceTests.h"
#include "cli/KernelOverlap.h"
#include "cli/Methods.h"

#include "cli/GroupStats.h"
#include "cli/Groups.h"
#include "cli/Outputs.h"
#include "cli/Print.h"
#include "cli/Process.h"
#include "engine/Batch.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Once the outputs are open, before the first randomization: the names of a
// lone matrix, the memory for the values of the groups at work (or of every
// group when pictures need them) and the room for the results files.
void CheckBeforeRun(const TCommand& C, const TBatchPlan& Plan, const std::vector<TGroup>& Groups,
                    const TRunFiles& Files)
{
    for (const TGroup& Group : Groups) CheckNamesCount(Group.Names, Group.Analysis.Matrix.size());
    const uint64_t Held = C.Report.PlotFile.empty() ? Plan.Workers : Groups.size();
    CheckMemoryForValues(C.N, sizeof(TNicheIndex) * std::max<uint64_t>(Held, 1));
    if (!Groups.empty()) CheckRoomForResults(C.N, *Files.Groups.front().Results, Groups.size());
}

// The outputs, opened once the observed indices are known, so that an input's
// own errors come first: a batch's after computing every group's, a lone
// group's from its run, which computes them once.
struct TOpening {
    const TCommand& C;
    const TBatchPlan& Plan;
    const std::vector<TGroup>& Groups;
    const std::vector<TRunFile>& Inputs;
    TRunFiles& Files;

    void operator()() const
    {
        Files.Open(C, Groups, Inputs);
        CheckBeforeRun(C, Plan, Groups, Files);
    }
};

// One group on its worker's thread: the run, its results file written and
// handed to the finisher, then its statistics, after which the randomized
// values go unless a picture needs them.
TGroupRun RunOne(const TCommand& C, const TGroup& Group, const TGroupOutputs& Files, TFinisher& Finisher,
                 const std::function<void()>& Started,
                 const std::function<void(int32_t Done, int32_t Total)>& Progress)
{
    std::optional<TPairTestSink> Pairs;
    if (!C.Report.PairsFile.empty()) {
        Pairs.emplace();
        Pairs->TieTolerance = C.Report.TieTolerance;
    }
    TGroupRun Run;
    Run.Result = RunGroup(Group, C.Seed, Pairs ? &*Pairs : nullptr, Started, Progress);
    ExportResults(Run.Result.Randomized, *Files.Results);
    Finisher.Add(*Files.Results);
    Run.Stats = CalcGroupStats(C.Report, Group.Analysis, Run.Result, Pairs ? &*Pairs : nullptr);
    if (C.Report.PlotFile.empty()) Run.Result.Randomized = {};
    return Run;
}

// The groups side by side as Plan says, one thread each. A lone group opens
// the outputs from its run and its progress line follows the run as the run
// reports; a batch's counts the randomizations of every group, updated on this
// thread ten times a second.
std::vector<TGroupRun> RunGroups(const TCommand& C, const TBatchPlan& Plan, const std::vector<TGroup>& Groups,
                                 const TOpening& Open, TProgressLine& ProgressLine)
{
    std::vector<TGroupRun> Runs(Groups.size());
    TFinisher Finisher;
    std::atomic<int64_t> Done{0};
    const int64_t Total = static_cast<int64_t>(Groups.size()) * C.N;
    const auto Run = [&](size_t g) {
        int32_t Counted = 0;
        const auto Progress = [&](int32_t Now, int32_t All) {
            if (!C.Several) return ProgressLine.Update(Now, All);
            if (Now % 64 != 0 && Now != All) return;
            Done += Now - Counted;
            Counted = Now;
        };
        try {
            Runs[g] = RunOne(C, Groups[g], Open.Files.Groups[g], Finisher, C.Several ? std::function<void()>() : Open, Progress);
        } catch (const EQuarvelError& Error) {
            if (!C.Several) throw;
            throw EQuarvelError("Group \"" + Groups[g].Name + "\" (" + Groups[g].Subject + "): " + Error.what());
        }
    };
    const auto Poll = [&] {
        const int64_t Now = Done.load();
        ProgressLine.Update(Now == Total ? Now : Now - Now % 64, Total);
    };
    RunBatch(Groups.size(), Plan, Run, C.Several ? Poll : std::function<void()>());
    Finisher.Wait();
    return Runs;
}

}  // namespace

void RunCommand(const TCommand& C, TProgressLine& ProgressLine)
{
    if (C.KernelRun) {
        RunKernelOverlap(C.Kernel, C.Input, C.Records, C.RunOptions.Threads, C.Seed);
        return;
    }
    if (!C.Differences.File.empty()) {
        RunDifferenceTestsCommand(C.Differences, C.Input, C.Records, C.Seed, C.RunOptions.Threads,
                                  WriteStandardOutput);
        return;
    }
    std::vector<TRunFile> Inputs;
    std::vector<TGroup> Groups = ReadGroups(C, Inputs);
    if (C.Several) CheckObserved(Groups);
    const TBatchPlan Plan = PlanBatch(Groups.size(), C.RunOptions.Threads);
    PlaceGroups(C, Plan, Groups);
    if (C.Several) PrepareForBatch();
    // Made before the files in it, removed after them when the run fails.
    std::optional<TResultsFolder> Folder;
    if (C.Several && !Groups.empty()) Folder.emplace(C.Output);
    TRunFiles Files(Groups.size());
    const TOpening Open{C, Plan, Groups, Inputs, Files};
    if (C.Several) Open();

    std::vector<TGroupRun> Runs = RunGroups(C, Plan, Groups, Open, ProgressLine);
    // Qt draws on this thread only.
    WriteReportFiles(Files, C, Groups, Runs);
    Files.Finish();
    for (TGroupRun& Run : Runs) Run.Result.Facts.End();
    ProgressLine.Clear();
    WriteStandardOutput(ReportText(C, Groups, Runs));
    Files.Commit();
    if (!C.Records.Times.MethodsFile.empty()) WriteNullModelMethods(C, Groups.size());
    if (Folder) Folder->Keep();
}
