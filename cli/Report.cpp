/*
 * Turns one finished run into its report: statistics as text or JSON, a pair table and a picture.
 * Prepare reads the names, Sink collects pair results while the randomizations run, AddExactTests
 * follows them, and then come WriteOutputs and Finish. Stats and PairStats compute on first use
 * and keep the result, so a TReport serves a single run, and the exact tests must be in place
 * before either is asked for. Settle forces both early, for a caller that wants to release the
 * randomized values.
 */
#include "cli/Report.h"

#include "plot/PlotModule.h"
#include "stats/NullStats.h"
#include "stats/ReportFiles.h"
#include "stats/StatsFields.h"

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::ordered_json;

// Counts share the field Value with the reals; the cast makes them JSON integers. An optional real
// without a value leaves the switch and becomes null, so its key is still there for a reader.
TJson FieldJson(const TFieldValue& V)
{
    switch (V.Kind) {
    case TFieldValue::TKind::Count:
        return static_cast<uint64_t>(V.Value);
    case TFieldValue::TKind::Real:
        return V.Value;
    case TFieldValue::TKind::OptionalReal:
        break;
    }
    return V.Present ? TJson(V.Value) : TJson(nullptr);
}

// Adds the fields of each group in turn to Object.
template <class TBase, size_t Size>
void AddFields(TJson& Object, const TStatsField<TBase> (&Fields)[Size], const std::type_identity_t<TBase>& Test)
{
    // type_identity_t keeps Test out of template deduction: TBase comes from the field table
    // alone, so an object of a derived type can be passed with a table written for its base. A key
    // that appears twice would overwrite the earlier value.
    ForEachField(Fields, Test, [&](const char* Key, const char*, const TFieldValue& V) { Object[Key] = FieldJson(V); });
}

TJson CountJson(const TPosResCount& Count)
{
    TJson Result = TJson::object();
    AddFields(Result, CountFields, Count);
    return Result;
}

TJson StatsJson(const TNullStats& S)
{
    TJson Result = TJson::object();
    AddFields(Result, TestFields, S);
    AddFields(Result, TailFields, S);
    AddFields(Result, QuantileFields, S);
    // Without exact tests these keys are left out altogether, not set to null.
    if (S.Exact) AddFields(Result, ExactFields, *S.Exact);
    return Result;
}

TJson PairJson(const TPairStats& P, const std::vector<std::string>& Names)
{
    // Rows are counted from 0 inside and from 1 in the output: I = 0 and J = 2 become row1 1 and
    // row2 3.
    TJson Pair = {{"row1", P.I + 1}, {"row2", P.J + 1}};
    if (!Names.empty()) {
        Pair["name1"] = Names[P.I];
        Pair["name2"] = Names[P.J];
    }
    const auto Index = [](const TPairIndexStats& S) {
        TJson Result = {{"observed", S.Observed}};
        AddFields(Result, CountFields, S.Count);
        AddFields(Result, TestFields, S);
        AddFields(Result, TailFields, S);
        AddFields(Result, AdjustedFields, S);
        // No test for presence is needed, unlike in StatsJson: PairStats cannot make the pair
        // table without the exact tests.
        AddFields(Result, ExactFields, S.Exact);
        AddFields(Result, ExactAdjustedFields, S);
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
    App.add_option("--pairs", Options.PairsFile, "Write the test of every species pair to this tab-separated file");
    App.add_option("--names", Options.NamesFile,
                   "Species names, one a line in row order, for the JSON, the picture and --pairs");
    // An empty string from the validator means accepted. A wrong ending is thus refused while
    // parsing, not after the randomizations when the picture is drawn.
    App.add_option("--plot", Options.PlotFile, "Draw the null distributions into this .svg, .png or .pdf file")
        ->check(CLI::Validator(
            [](std::string& Name) {
                return IsPlotFileName(Name) ? std::string() : "the picture file must end in .svg, .png or .pdf";
            },
            "FILE.svg|FILE.png|FILE.pdf"));
    App.add_option("--title", Options.Title,
                   "Title of the --plot picture (default: the input file's name, the matrix's shape and\n"
                   "the null model); with several groups, the group's name follows it");
    App.add_flag("--json", Options.Json, "Print one JSON object instead of the text (with several groups: one a line)");
    App.add_option("--tie-tolerance", Options.TieTolerance,
                   "Relative distance from the observed value within which a value ties it in the\n"
                   "report's P-values and tails (the summary's counts stay exact)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.1));
}

TReport::TReport(const TReportOptions& Options, bool OwnFiles) : Options(Options), OwnFiles(OwnFiles)
{
    // The sink has its own copy of the tolerance, which must be set before the randomizations
    // reach it. The pair test and the run's statistics then count ties by the same measure.
    Pairs.TieTolerance = Options.TieTolerance;
}

void TReport::Prepare()
{
    if (!Options.NamesFile.empty()) Pairs.Names = ReadSpeciesNames(Options.NamesFile);
}

void TReport::AddExactTests(const TAnalysisInput& Input)
{
    // The exact tests cost time, so they are made only for an output that shows them. A pairs file
    // has to stay among the conditions, because PairStats takes the value of Exact without asking
    // whether it is there.
    if (!(Options.Stats || Options.Json || !Options.PairsFile.empty() || !Options.PlotFile.empty() || Options.Table))
        return;
    TExactOptions With;
    With.Threads = Input.Options.Threads;
    With.KeepPairs = !Options.PairsFile.empty();  // the pair table's alone
    Exact = CalcExactTests(Input.Matrix, Input.Options.Model, Options.TieTolerance, With);
}

// A null sink means that the run has no pair results to hand over; the pair table exists only with
// --pairs.
TRandomizationSink* TReport::Sink() { return Options.PairsFile.empty() ? nullptr : &Pairs; }

std::vector<TRunFile> TReport::Inputs() const
{
    if (Options.NamesFile.empty()) return {};
    return {{Options.NamesFile, "names file"}};
}

std::vector<TRunFile> TReport::Outputs() const
{
    // The order here, pairs before picture, is the one WriteOutputs counts on; a new file must be
    // added to both at the same place.
    std::vector<TRunFile> Files;
    if (!OwnFiles) return Files;
    if (!Options.PairsFile.empty()) Files.push_back({Options.PairsFile, "pairs file"});
    if (!Options.PlotFile.empty()) Files.push_back({Options.PlotFile, "picture file"});
    return Files;
}

const TRunStats& TReport::Stats(const TAnalysisResult& Run)
{
    if (!RunStats) {
        // Run is read on the first call only. Exact is copied in at that moment, so exact tests
        // added later would not show in the statistics.
        RunStats = CalcRunStats(Run.Observed, SplitIndexes(Run.Randomized), Options.TieTolerance);
        if (Exact) {
            RunStats->Pianka.Exact = Exact->Pianka;
            RunStats->Czechanowski.Exact = Exact->Czechanowski;
        }
    }
    return *RunStats;
}

const std::vector<TPairStats>& TReport::PairStats()
{
    // value() throws when AddExactTests has not run, and the sink's results are complete only
    // after the last randomization.
    if (!PairTable) PairTable = CalcPairStats(Pairs.Results(), Pairs.Iterations(), Exact.value());
    return *PairTable;
}

void TReport::WriteOutputs(const TAnalysisResult& Run, TRunOutputs& Files, size_t First)
{
    if (!OwnFiles) return;
    // File moves on only past files that were asked for. With First = 1, a picture alone goes to
    // Files[1]; with a pairs file before it, to Files[2].
    size_t File = First;
    if (!Options.PairsFile.empty()) Files[File++].Write(PairsFileText(PairStats(), Pairs.Names));
    if (!Options.PlotFile.empty()) Files[File++].Write(Picture(Run, Options.PlotFile));
}

std::string TReport::Picture(const TAnalysisResult& Run, const std::string& PlotFile)
{
    // Splits the randomized values anew rather than using kept statistics, so the picture must be
    // drawn while Run still holds them, even after Settle.
    TIndexValues Values = SplitIndexes(Run.Randomized);
    const TRunStats& S = Stats(Run);
    const TRunFacts& F = Run.Facts;
    const std::string Title = !Options.Title.empty()
                                  ? Options.Title
                                  : "Mean overlap in " + Subject + " (" + std::to_string(F.Species) + " species x " +
                                        std::to_string(F.Intervals) + " intervals) against the " +
                                        NullModelName(F.NullModel) + " null model";
    std::string Species;
    // Without names Species stays empty; otherwise it reads like "Species: A, B", the prefix
    // taking the place of the first comma.
    for (const std::string& Name : Pairs.Names) Species += (Species.empty() ? "Species: " : ", ") + Name;
    return DrawNullPlot(
        PlotFile, Title,
        {{"Pianka", "Mean Pianka index of a matrix", std::move(Values.Pianka), S.Pianka},
         {"Czekanowski", "Mean Czekanowski index of a matrix", std::move(Values.Czechanowski), S.Czechanowski}},
        Species);
}

void TReport::Settle(const TAnalysisResult& Run, bool WithStats)
{
    // The results are dropped here on purpose: the calls are made to fill RunStats and PairTable,
    // which Finish and PairRows then read without the randomized values.
    if (WithStats || Options.Stats || Options.Json) Stats(Run);
    if (!Options.PairsFile.empty()) PairStats();
}

std::string TReport::PairRows(const std::string& Group)
{
    // The pair file's own lines, so that a group's rows are a lone run's.
    const std::string Text = PairsFileText(PairStats(), Pairs.Names);
    std::string Rows;
    // Starting at the first line end skips the heading. In "h", CR LF, "a", CR LF, "b" the first
    // end is at 1 and the next at 4, so the row is 1 character from position 3; "b" then runs to
    // the end of the text.
    size_t Line = Text.find("\r\n");
    while (Line != std::string::npos) {
        const size_t Next = Text.find("\r\n", Line + 2);
        Rows += Group + '\t' + Text.substr(Line + 2, Next == std::string::npos ? std::string::npos : Next - Line - 2) + '\n';
        Line = Next;
    }
    return Rows;
}

void TReport::Finish(const TAnalysisResult& Run, const std::string& DecimalSeparator, std::ostream& Out,
                     const std::string& Group)
{
    // A plain run costs nothing beyond the run itself.
    if (!Options.Stats && !Options.Json) return;
    // this-> is needed because the local reference hides the method of the same name.
    const TRunStats& Stats = this->Stats(Run);
    const TRunFacts& Facts = Run.Facts;

    // JSON wins when both options are set: the text would break the output for a program that
    // parses it, and the object holds the statistics anyway.
    if (Options.Json) {
        TJson Report = {{"program", Facts.Program},
                        {"version", Facts.Version},
                        {"input", Facts.Input},
                        {"results_file", Facts.Output},
                        {"species", Facts.Species},
                        {"intervals", Facts.Intervals},
                        {"seed", Facts.Seed},
                        {"iterations", Facts.Iterations},
                        {"null_model", NullModelName(Facts.NullModel)},
                        {"threads", Facts.Threads},
                        {"start_time", Facts.StartTime},
                        {"elapsed_seconds", Facts.ElapsedSeconds},
                        {"tie_tolerance", Options.TieTolerance},
                        {"exact_placements_enumerated", Exact ? Exact->Enumerated : 0},
                        {"observed", {{"pianka", Run.Observed.Pianka}, {"czekanowski", Run.Observed.Czechanowski}}},
                        {"counts",
                         {{"pianka", CountJson(Run.Counts.Pianka)},
                          {"czekanowski", CountJson(Run.Counts.Czechanowski)}}},
                        {"stats", {{"pianka", StatsJson(Stats.Pianka)}, {"czekanowski", StatsJson(Stats.Czechanowski)}}}};
        if (!Pairs.Names.empty()) Report["names"] = Pairs.Names;
        if (!Options.PairsFile.empty()) {
            TJson List = TJson::array();
            for (const TPairStats& P : PairStats()) List.push_back(PairJson(P, Pairs.Names));
            Report["pairs"] = std::move(List);
        }
        if (!Group.empty()) {
            // An ordered object keeps its keys in order of insertion, so a group added to the
            // finished report would come last. A new object starts with the group and takes over
            // the other values by move.
            TJson Line = {{"group", Group}};
            for (auto& [Key, Value] : Report.items()) Line[Key] = std::move(Value);
            Report = std::move(Line);
        }
        // File and species names need not be UTF-8; JSON must be.
        Out << Report.dump(Group.empty() ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else if (Options.Stats) {
        for (const std::string& Line : RunFactsTextLines(Facts, DecimalSeparator)) Out << Line << '\n';
        for (const std::string& Line : StatsTextLines(Stats, DecimalSeparator)) Out << Line << '\n';
    }
}
