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

TJson StatsJson(const TNullStats& S)
{
    return {{"mean", S.Mean},
            {"sd", OptionalJson(S.Sd)},
            {"ses", OptionalJson(S.Ses)},
            {"p_less_or_equal", S.PLessOrEqual},
            {"p_equal_or_higher", S.PEqualOrHigher},
            {"quantile_2_5", S.Quantile025},
            {"quantile_97_5", S.Quantile975}};
}

TJson PairJson(const TPairResult& P, int32_t N, const std::vector<std::string>& Names)
{
    TJson Pair = {{"row1", P.I + 1}, {"row2", P.J + 1}};
    if (!Names.empty()) {
        Pair["name1"] = Names[P.I];
        Pair["name2"] = Names[P.J];
    }
    const auto Index = [N](double Observed, const TPosResCount& Count) {
        TJson Result = {{"observed", Observed}};
        Result.update(CountJson(Count));
        Result["p_less_or_equal"] = TailLessOrEqual(Count, N);
        Result["p_equal_or_higher"] = TailEqualOrHigher(Count, N);
        return Result;
    };
    Pair["pianka"] = Index(P.Observed.Pianka, P.Count.Pianka);
    Pair["czechanowski"] = Index(P.Observed.Czechanowski, P.Count.Czechanowski);
    return Pair;
}

}  // namespace

void AddReportOptions(CLI::App& App, TReportOptions& Options)
{
    App.add_flag("--stats", Options.Stats,
                 "After the summary: mean, standard deviation, standardized effect size, tail\n"
                 "probabilities and 2.5 % / 97.5 % quantiles of the randomizations");
    CLI::Option* Pairs = App.add_option("--pairs", Options.PairsFile,
                                        "Write the test of every species pair to this tab-separated file");
    App.add_option("--names", Options.NamesFile, "Species names for --pairs, one a line in row order")->needs(Pairs);
    App.add_option("--plot", Options.PlotFile, "Draw the null distributions into this .svg or .png file")
        ->check(CLI::Validator(
            [](std::string& Name) {
                return IsPlotFileName(Name) ? std::string() : "the picture file must end in .svg or .png";
            },
            "FILE.svg|FILE.png"));
    App.add_flag("--json", Options.Json, "Print one JSON object instead of the text");
}

TReport::TReport(const TReportOptions& Options, const TRunFacts& Facts) : Options(Options), Facts(Facts) {}

void TReport::Prepare(TFrmMainAnalysis& Run)
{
    if (!Options.NamesFile.empty()) Pairs.Names = ReadSpeciesNames(Options.NamesFile);
    if (!Options.PairsFile.empty()) Run.RandomizationSink = &Pairs;
    Run.Extras = this;
}

std::vector<TRunFile> TReport::Inputs() const
{
    if (Options.NamesFile.empty()) return {};
    return {{Options.NamesFile, "names file"}};
}

std::vector<TRunFile> TReport::Outputs() const
{
    std::vector<TRunFile> Files;
    if (!Options.PairsFile.empty()) Files.push_back({Options.PairsFile, "pairs file"});
    if (!Options.PlotFile.empty()) Files.push_back({Options.PlotFile, "picture file"});
    return Files;
}

const TRunStats& TReport::Stats(const TFrmMainAnalysis& Run)
{
    if (!RunStats) RunStats = CalcRunStats(Run.ObsIndex, SplitIndexes(Run.RandIndexes), Run.ResCount);
    return *RunStats;
}

void TReport::WriteOutputs(const TFrmMainAnalysis& Run, const std::vector<TOutputFile*>& Files)
{
    auto File = Files.begin();
    if (!Options.PairsFile.empty())
        (*File++)->Write(PairsFileText(Pairs.Results(), Pairs.Iterations(), Pairs.Names));
    if (!Options.PlotFile.empty()) {
        TIndexValues Values = SplitIndexes(Run.RandIndexes);
        const TRunStats& S = Stats(Run);
        (*File++)->Write(NullPlotBytes(
            Options.PlotFile, {{"Pianka", "Mean Pianka index of a matrix", std::move(Values.Pianka), S.Pianka},
                               {"Czechanowski", "Mean Czechanowski index of a matrix",
                                std::move(Values.Czechanowski), S.Czechanowski}}));
    }
}

void TReport::Finish(const TFrmMainAnalysis& Run, std::ostream& Out)
{
    // A plain run costs nothing beyond the run itself.
    if (!Options.Stats && !Options.Json) return;
    const TRunStats& Stats = this->Stats(Run);

    if (Options.Json) {
        TJson Report = {{"program", "quarvel-cli"},
                        {"version", QUARVEL_VERSION},
                        {"input", Facts.Input},
                        {"results_file", Facts.Output},
                        {"seed", Facts.Seed},
                        {"iterations", Run.RandIndexes.size()},
                        {"observed", {{"pianka", Run.ObsIndex.Pianka}, {"czechanowski", Run.ObsIndex.Czechanowski}}},
                        {"counts",
                         {{"pianka", CountJson(Run.ResCount.Pianka)},
                          {"czechanowski", CountJson(Run.ResCount.Czechanowski)}}},
                        {"stats", {{"pianka", StatsJson(Stats.Pianka)}, {"czechanowski", StatsJson(Stats.Czechanowski)}}}};
        if (!Options.PairsFile.empty()) {
            TJson List = TJson::array();
            for (const TPairResult& P : Pairs.Results()) List.push_back(PairJson(P, Pairs.Iterations(), Pairs.Names));
            Report["pairs"] = std::move(List);
        }
        // File and species names need not be UTF-8; JSON must be.
        Out << Report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        for (const std::string& Line : StatsTextLines(Stats, Run.DecimalSeparator)) Out << Line << '\n';
    }
}
