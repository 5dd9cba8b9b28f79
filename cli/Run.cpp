#include "cli/Run.h"

#include "cli/DifferenceTests.h"
#include "cli/ActivityLevel.h"
#include "cli/KernelOverlap.h"
#include "cli/Methods.h"

#include "cli/GroupStats.h"
#include "cli/Groups.h"
#include "cli/Outputs.h"
#include "cli/Print.h"
#include "cli/Process.h"
#include "engine/Batch.h"
#include "plot/ActivityPlot.h"
#include "plot/PlotModule.h"
#include "stats/RunMemory.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Once the outputs are open, before the first randomization: the names of a
// lone matrix, the memory the run holds at once and the room for the results
// files. The memory: the values of the groups at work (or of every group when
// pictures need them), the exact tests of the groups at work and every
// group's pair tests, kept for the report.
void CheckBeforeRun(const TCommand& C, const TBatchPlan& Plan, const std::vector<TGroup>& Groups,
                    const TRunFiles& Files)
{
    for (const TGroup& Group : Groups) CheckNamesCount(Group.Names, Group.Analysis.Matrix.size());
    TRunMemory Need;
    Need.N = C.N;
    Need.ValuesHeld = std::max<uint64_t>(C.Report.PlotFile.empty() ? Plan.Workers : Groups.size(), 1);
    const bool Pairs = !C.Report.PairsFile.empty();
    const bool Exact = Pairs || C.Report.Stats || C.Report.Json || C.Report.Table || !C.Report.PlotFile.empty();
    uint64_t ExactMost = 0;
    for (const TGroup& Group : Groups) {
        const size_t S = Group.Analysis.Matrix.size(), Intervals = S ? Group.Analysis.Matrix[0].size() : 0;
        if (Exact) ExactMost = std::max(ExactMost, ExactTestsMemory(S, Intervals, C.RunOptions.Model, Pairs));
        if (Pairs) Need.Pairs += PairTestsMemory(S);
        if (Pairs) Need.PairCount += S * (S - 1) / 2;
    }
    Need.Exact = ExactMost * std::min<uint64_t>(Plan.Workers, Groups.size());
    CheckRunMemory(Need);
    if (!Groups.empty()) CheckRoomForResults(C.N, *Files.Groups.front().Results, Groups.size());
}

// Before any file is touched: a picture of activity is of at most
// MaxActivityPanels groups, and the picture module loads, so that a missing or
// damaged one is found before the randomizations rather than after them.
void CheckPictures(const TCommand& C, const std::vector<TGroup>& Groups)
{
    if (!C.ActivityFile.empty() && Groups.size() > MaxActivityPanels)
        throw EQuarvelError("--plot-activity draws a panel per group, at most " + std::to_string(MaxActivityPanels) +
                            " in a picture, and this run has " + std::to_string(Groups.size()) +
                            " groups; draw the groups you want to show in a run of their own (their inputs, or "
                            "their records alone), or leave out --plot-activity");
    if (Groups.empty()) {
        if (!C.ActivityFile.empty()) Note(C.Input, "no group in this process: no activity picture");
        return;
    }
    if (!C.ActivityFile.empty() || !C.Report.PlotFile.empty()) LoadPlotModule();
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
    // Written out here, so that the files waiting for the finisher's fsync
    // hold no buffer.
    Files.Results->Park();
    Finisher.Add(*Files.Results);
    Run.Stats = CalcGroupStats(C.Report, Group.Analysis, Run.Result, Pairs ? &*Pairs : nullptr);
    // Swapped out, not assigned {}: that would keep the vector's memory.
    if (C.Report.PlotFile.empty()) std::vector<TNicheIndex>().swap(Run.Result.Randomized);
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
    // The levels first: --difference-tests of the same run takes them for its Wald test.
    std::vector<TLevelEstimate> Levels;
    if (C.LevelRun) {
        Levels = RunActivityLevel(C.Level, C.Kernel, C.Input, C.Records, C.RunOptions.Threads, C.Seed);
        if (!C.KernelRun && C.Differences.File.empty()) return;
    }
    if (C.KernelRun) {
        RunKernelOverlap(C.Kernel, C.Input, C.Records, C.RunOptions.Threads, C.Seed);
        return;
    }
    if (!C.Differences.File.empty()) {
        RunDifferenceTestsCommand(C.Differences, C.Input, C.Records, C.Seed, C.RunOptions.Threads,
                                  WriteStandardOutput, Levels);
        return;
    }
    std::vector<TRunFile> Inputs;
    std::vector<std::string> AllNames;
    std::vector<TGroup> Groups = ReadGroups(C, Inputs, AllNames);
    if (C.Several) CheckGroupFileNames(AllNames);
    if (C.Several) CheckObserved(Groups);
    const TBatchPlan Plan = PlanBatch(Groups.size(), C.RunOptions.Threads);
    PlaceGroups(C, Plan, Groups);
    CheckPictures(C, Groups);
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
    WriteReport(C, Groups, Runs, WriteStandardOutput);
    Files.Commit();
    if (!C.Records.Times.MethodsFile.empty()) WriteNullModelMethods(C, Groups.size());
    if (Folder) Folder->Keep();
}
