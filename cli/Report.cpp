#include "Report.h"

#include "NullPlot.h"
#include "NullStats.h"
#include "ReportFiles.h"

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::ordered_json;

TJson CountJson(const TPosResCount& Count)
{
    return {{"less", Count.Less}, {"equal", Count.Equal}, {"higher", Count.Higher}};
}

TJson OptionalJson(const std::optional<double>& Value) { return Value ? TJson(*Value) : TJson(nullptr); }

// The keys of a test shared by the run's statistics and each pair's.
TJson TestJson(const TNullTest& S)
{
    return {{"mean", S.Mean},
            {"sd", OptionalJson(S.Sd)},
            {"ses", OptionalJson(S.Ses)},
            {"p_lower", S.PLower},
            {"p_upper", S.PUpper},
            {"p_two_sided", S.PTwoSided},
            {"p_less_or_equal", S.PLessOrEqual},
            {"p_equal_or_higher", S.PEqualOrHigher}};
}

TJson StatsJson(const TNullStats& S)
{
    TJson Result = TestJson(S);
    Result.update(TJson{{"quantile_2_5", S.Quantile025},
                        {"quantile_5", S.Quantile05},
                        {"median", S.Median},
                        {"quantile_95", S.Quantile95},
                        {"quantile_97_5", S.Quantile975}});
    return Result;
}

TJson PairJson(const TPairStats& P, const std::vector<std::string>& Names)
{
    TJson Pair = {{"row1", P.I + 1}, {"row2", P.J + 1}};
    if (!Names.empty()) {
        Pair["name1"] = Names[P.I];
        Pair["name2"] = Names[P.J];
    }
    const auto Index = [](const TPairIndexStats& S) {
        TJson Result = {{"observed", S.Observed}};
        Result.update(CountJson(S.Count));
        Result.update(TestJson(S));
        Result["p_two_sided_holm"] = S.PTwoSidedHolm;
        Result["p_two_sided_bh"] = S.PTwoSidedBH;
        return Result;
    };
    Pair["pianka"] = Index(P.Pianka);
    Pair["czekanowski"] = Index(P.Czechanowski);
    return Pair;
}

}  // namespace

void AddReportOptions(CLI::App& App, TReportOptions& Options)
{
    App.add_flag("--stats", Options.Stats,
                 "After the summary: how the run was made, and the mean, standard deviation,\n"
                 "standardized effect size, P-values and quantiles of the randomizations");
    CLI::Option* Pairs = App.add_option("--pairs", Options.PairsFile,
                                        "Write the test of every species pair to this tab-separated file");
    App.add_option("--names", Options.NamesFile, "Species names for --pairs, one a line in row order")->needs(Pairs);
    App.add_option("--plot", Options.PlotFile, "Draw the null distributions into this .svg, .png or .pdf file")
        ->check(CLI::Validator(
            [](std::string& Name) {
                return IsPlotFileName(Name) ? std::string() : "the picture file must end in .svg, .png or .pdf";
            },
            "FILE.svg|FILE.png|FILE.pdf"));
    App.add_flag("--json", Options.Json, "Print one JSON object instead of the text");
}

TReport::TReport(const TReportOptions& Options, const TRunFiles& Files) : Options(Options), Files(Files) {}

void TReport::Prepare(TFrmMainAnalysis& Run)
{
    const std::pair<std::string, std::string> Kept[] = {
        {Files.Input, "input file"}, {Files.Output, "results file"}, {Options.NamesFile, "names file"}};
    const std::pair<std::string, std::string> Written[] = {{Options.PairsFile, "pairs file"},
                                                           {Options.PlotFile, "picture file"}};
    for (const auto& [Name, What] : Written) {
        if (Name.empty()) continue;
        for (const auto& [Other, OtherWhat] : Kept)
            if (!Other.empty() && SameFile(Name, Other))
                throw EQuarvelError("The " + What + " would overwrite the " + OtherWhat);
    }
    if (!Options.PairsFile.empty() && !Options.PlotFile.empty() && SameFile(Options.PairsFile, Options.PlotFile))
        throw EQuarvelError("The pairs file and the picture file are the same file");

    if (!Options.NamesFile.empty()) Pairs.Names = ReadSpeciesNames(Options.NamesFile);
    if (!Options.PairsFile.empty()) Run.RandomizationSink = &Pairs;
}

void TReport::Finish(const TFrmMainAnalysis& Run, std::ostream& Out)
{
    // A plain run costs nothing beyond the run itself.
    if (!Options.Stats && !Options.Json && Options.PairsFile.empty() && Options.PlotFile.empty()) return;

    TIndexValues Values = SplitIndexes(Run.RandIndexes);
    const TRunStats Stats = CalcRunStats(Run.ObsIndex, Values, Run.ResCount);
    const TRunFacts& Facts = Run.Facts;
    std::vector<TPairStats> PairStats;
    if (!Options.PairsFile.empty()) {
        PairStats = CalcPairStats(Pairs.Results(), Pairs.Iterations());
        WriteFileBytes(Options.PairsFile, PairsFileText(PairStats, Pairs.Names), "Pairs file");
    }
    if (!Options.PlotFile.empty())
        WriteNullPlot(Options.PlotFile,
                      "Mean overlap in " + Facts.Input + " (" + std::to_string(Facts.Species) + " species x " +
                          std::to_string(Facts.Intervals) + " intervals) against the " +
                          NullModelName(Facts.NullModel) + " null model",
                      {{"Pianka", "Mean Pianka index of a matrix", std::move(Values.Pianka), Stats.Pianka},
                       {"Czekanowski", "Mean Czekanowski index of a matrix", std::move(Values.Czechanowski),
                        Stats.Czechanowski}});

    if (Options.Json) {
        TJson Report = {{"program", Facts.Program},
                        {"version", Facts.Version},
                        {"input", Facts.Input},
                        {"results_file", Files.Output},
                        {"species", Facts.Species},
                        {"intervals", Facts.Intervals},
                        {"seed", Facts.Seed},
                        {"iterations", Facts.Iterations},
                        {"null_model", NullModelName(Facts.NullModel)},
                        {"threads", Facts.Threads},
                        {"start_time", Facts.StartTime},
                        {"elapsed_seconds", Facts.ElapsedSeconds},
                        {"observed", {{"pianka", Run.ObsIndex.Pianka}, {"czekanowski", Run.ObsIndex.Czechanowski}}},
                        {"counts",
                         {{"pianka", CountJson(Run.ResCount.Pianka)},
                          {"czekanowski", CountJson(Run.ResCount.Czechanowski)}}},
                        {"stats", {{"pianka", StatsJson(Stats.Pianka)}, {"czekanowski", StatsJson(Stats.Czechanowski)}}}};
        if (!Options.PairsFile.empty()) {
            TJson List = TJson::array();
            for (const TPairStats& P : PairStats) List.push_back(PairJson(P, Pairs.Names));
            Report["pairs"] = std::move(List);
        }
        // File and species names need not be UTF-8; JSON must be.
        Out << Report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else if (Options.Stats) {
        for (const std::string& Line : RunFactsTextLines(Facts, Run.DecimalSeparator)) Out << Line << '\n';
        for (const std::string& Line : StatsTextLines(Stats, Run.DecimalSeparator)) Out << Line << '\n';
    }
    Out.flush();
}
