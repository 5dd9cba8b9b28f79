/*
 * Builds the text of a finished run, either as readable summaries or as JSON. ReportText walks the
 * groups and picks the layout; PrintSummary and PrintReport write each group's part into one
 * string stream. For JSON, ReportJson assembles an object from the run's facts and from the
 * statistics, whose keys come from shared field lists. Nothing is printed here: the caller gets
 * the whole text.
 */
#include "cli/Print.h"

#include "stats/StatsFields.h"
#include "stats/Summary.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using TJson = nlohmann::ordered_json;

// A count is cast to an integer so that it appears as 12 and not 12.0. An optional value that is
// absent becomes null, which keeps its key in the object.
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
    // Test's type is not deduced, so TBase comes from Fields alone and an object of a derived
    // class can be passed for its base's fields. The ordered JSON type keeps keys as they are
    // added, so the order of AddFields calls is the order in the output.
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
    AddFields(Result, CountFields, S.Count);
    AddFields(Result, CountExactlyFields, S.CountExactly);
    AddFields(Result, TestFields, S);
    AddFields(Result, TailFields, S);
    AddFields(Result, QuantileFields, S);
    // Without exact results their keys are left out altogether, not set to null.
    if (S.Exact) AddFields(Result, ExactFields, *S.Exact);
    return Result;
}

TJson PairJson(const TPairStats& P, const std::vector<std::string>& Names)
{
    // P.I and P.J count from 0 and the rows shown from 1, so the pair (0, 2) is printed as rows 1
    // and 3.
    TJson Pair = {{"row1", P.I + 1}, {"row2", P.J + 1}};
    // Names is either empty or long enough for both P.I and P.J, which index it directly.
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
        AddFields(Result, ExactFields, S.Exact);
        AddFields(Result, ExactAdjustedFields, S);
        return Result;
    };
    Pair["pianka"] = Index(P.Pianka);
    Pair["czekanowski"] = Index(P.Czechanowski);
    return Pair;
}

// The JSON object of a group's run; Group, when not empty, comes first.
TJson ReportJson(const TReportOptions& Options, const TGroup& Group, const TGroupRun& Run, const std::string& Name)
{
    const TAnalysisResult& R = Run.Result;
    const TRunFacts& Facts = R.Facts;
    const TRunStats& Stats = Run.Stats.Run.value();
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
                    {"exact_placements_enumerated", Run.Stats.Exact ? Run.Stats.Exact->Enumerated : 0},
                    {"observed", {{"pianka", R.Observed.Pianka}, {"czekanowski", R.Observed.Czechanowski}}},
                    {"counts", {{"pianka", CountJson(R.Counts.Pianka)}, {"czekanowski", CountJson(R.Counts.Czechanowski)}}},
                    {"stats", {{"pianka", StatsJson(Stats.Pianka)}, {"czekanowski", StatsJson(Stats.Czechanowski)}}}};
    if (!Group.Names.empty()) Report["names"] = Group.Names;
    // Pairs appear only when a pairs file was asked for; if it was and there are none, the list is
    // an empty array.
    if (!Options.PairsFile.empty()) {
        TJson List = TJson::array();
        for (const TPairStats& P : Run.Stats.Pairs) List.push_back(PairJson(P, Group.Names));
        Report["pairs"] = std::move(List);
    }
    if (Name.empty()) return Report;
    // A key added to Report now would come last, so a new object starts with the group and takes
    // over the other values in their order. They are moved out, and Report is not used afterwards.
    TJson Line = {{"group", Name}};
    for (auto& [Key, Value] : Report.items()) Line[Key] = std::move(Value);
    return Line;
}

// The window's summary without the line about the clipboard.
void PrintSummary(const TAnalysisResult& Run, const std::string& DecimalSeparator, std::ostream& Out)
{
    for (const std::string& Line : SummaryResultLines(Run.Observed, Run.Counts, DecimalSeparator)) Out << Line << '\n';
    Out << '\n' << ResultsFileSummaryLine << '\n';
}

// After the summary: --stats, or instead of it the JSON object of --json
// (Name, when not empty, first and the object on one line).
void PrintReport(const TCommand& C, const TGroup& Group, const TGroupRun& Run, std::ostream& Out,
                 const std::string& Name = {})
{
    // JSON takes precedence over --stats; with neither, nothing is added to the summary.
    if (C.Report.Json) {
        // File and species names need not be UTF-8; JSON must be.
        Out << ReportJson(C.Report, Group, Run, Name)
                   .dump(Name.empty() ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace)
            << '\n';
    } else if (C.Report.Stats) {
        for (const std::string& Line : RunFactsTextLines(Run.Result.Facts, C.DecimalSeparator)) Out << Line << '\n';
        for (const std::string& Line : StatsTextLines(Run.Stats.Run.value(), C.DecimalSeparator)) Out << Line << '\n';
    }
}

}  // namespace

std::string ReportText(const TCommand& C, const std::vector<TGroup>& Groups, const std::vector<TGroupRun>& Runs)
{
    std::ostringstream Text;
    for (size_t g = 0; g < Groups.size(); ++g) {
        if (!C.Several) {
            // JSON output must hold nothing but the object, so the summary is skipped with it.
            if (!C.Report.Json) PrintSummary(Runs[g].Result, C.DecimalSeparator, Text);
            PrintReport(C, Groups[g], Runs[g], Text);
        } else if (C.Report.Json) {
            // Passing the group's name is what gives the one-line form with the group first.
            PrintReport(C, Groups[g], Runs[g], Text, Groups[g].Name);
        } else {
            // The blank line goes before every group but the first, so the text does not start
            // with one.
            Text << (g > 0 ? "\n" : "") << "Group " << Groups[g].Name << ":\n";
            PrintSummary(Runs[g].Result, C.DecimalSeparator, Text);
            PrintReport(C, Groups[g], Runs[g], Text);
        }
    }
    return Text.str();
}
