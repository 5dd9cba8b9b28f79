/*
 * Works out the statistics a group's report needs, and skips those that no option asks for. The
 * exact tests come first because both the run statistics and the pair statistics draw on them.
 */
#include "cli/GroupStats.h"

TGroupStats CalcGroupStats(const TReportOptions& Options, const TAnalysisInput& Input, const TAnalysisResult& Run,
                           const TPairTestSink* Pairs)
{
    TGroupStats Stats;
    // A plain run costs nothing beyond the run itself.
    const bool Shown = Options.Stats || Options.Json || !Options.PlotFile.empty() || Options.Table;
    if (Shown || Pairs) {
        TExactOptions With;
        With.Threads = Input.Options.Threads;
        With.KeepPairs = Pairs != nullptr;  // the pair table's alone
        Stats.Exact = CalcExactTests(Input.Matrix, Input.Options.Model, Options.TieTolerance, With);
    }
    if (Shown) {
        Stats.Run = CalcRunStats(Run.Observed, SplitIndexes(Run.Randomized), Options.TieTolerance);
        // Exact is certain to hold a value here, since Shown alone is enough to have it computed
        // above.
        Stats.Run->Pianka.Exact = Stats.Exact->Pianka;
        Stats.Run->Czechanowski.Exact = Stats.Exact->Czechanowski;
    }
    if (Pairs) Stats.Pairs = CalcPairStats(Pairs->Results(), Pairs->Iterations(), *Stats.Exact);
    return Stats;
}
