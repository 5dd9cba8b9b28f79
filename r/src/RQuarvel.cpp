// The R package's host of the analysis run, and the core's readers for R.
#include "base/Ext.h"
#include "engine/Analysis.h"
#include "engine/Batch.h"
#include "stats/ExactTests.h"
#include "input/InputMatrix.h"
#include "input/InputTable.h"
#include "stats/NullStats.h"
#include "stats/PairTests.h"
#include "input/Records.h"
#include "stats/ReportFiles.h"
#include "stats/RunMemory.h"
#include "engine/RunFacts.h"
#include "stats/StatsFields.h"
#include "stats/Summary.h"

#include "host/RCells.h"
#include "host/RErrors.h"

#include <Rcpp.h>

#include <atomic>
#include <cmath>
#include <new>

namespace {

SEXP FieldR(const TFieldValue& V)
{
    if (V.Kind == TFieldValue::TKind::Count) return Rcpp::wrap(static_cast<int>(V.Value));
    return Rcpp::wrap(V.Present ? V.Value : NA_REAL);
}

// Integers for counts, reals (NA where missing) for the rest.
SEXP FieldColumnR(const std::vector<TFieldValue>& Values)
{
    if (!Values.empty() && Values.front().Kind == TFieldValue::TKind::Count) {
        Rcpp::IntegerVector Column(Values.size());
        for (size_t p = 0; p < Values.size(); ++p) Column[static_cast<R_xlen_t>(p)] = static_cast<int>(Values[p].Value);
        return Column;
    }
    Rcpp::NumericVector Column(Values.size());
    for (size_t p = 0; p < Values.size(); ++p)
        Column[static_cast<R_xlen_t>(p)] = Values[p].Present ? Values[p].Value : NA_REAL;
    return Column;
}

Rcpp::List StatsList(const TNullStats& S)
{
    Rcpp::List List;
    List["n"] = S.N;
    List["observed"] = S.Observed;
    const auto Add = [&](const char* Key, const char*, const TFieldValue& V) { List[Key] = FieldR(V); };
    ForEachField(CountFields, S.Count, Add);
    ForEachField(CountExactlyFields, S.CountExactly, Add);
    ForEachField(TestFields, S, Add);
    ForEachField(TailFields, S, Add);
    ForEachField(QuantileFields, S, Add);
    ForEachField(ExactFields, S.Exact.value_or(TExactTest{}), Add);
    return List;
}

// The pair table, one column per number, one element per pair: per index the
// fields of quarvel-cli's JSON, named with the index; the exact tests' after
// both indices' estimates, as in the pair file.
Rcpp::List PairsList(const std::vector<TPairStats>& Pairs)
{
    Rcpp::List Columns;
    const auto Column = [&](const std::string& Name, auto Value) {
        using TValue = decltype(Value(Pairs.front()));
        std::vector<TValue> Values;
        Values.reserve(Pairs.size());
        for (const TPairStats& P : Pairs) Values.push_back(Value(P));
        Columns[Name] = Rcpp::wrap(Values);
    };
    Column("row1", [](const TPairStats& P) { return static_cast<int>(P.I) + 1; });
    Column("row2", [](const TPairStats& P) { return static_cast<int>(P.J) + 1; });
    Column("pianka", [](const TPairStats& P) { return P.Pianka.Observed; });
    Column("czekanowski", [](const TPairStats& P) { return P.Czechanowski.Observed; });
    for (const bool Estimates : {true, false})
        for (const bool IsPianka : {true, false}) {
            const std::string Prefix = IsPianka ? "pianka_" : "czekanowski_";
            const auto Of = [IsPianka](const TPairStats& P) -> const TPairIndexStats& {
                return IsPianka ? P.Pianka : P.Czechanowski;
            };
            const auto AddGroup = [&](const auto& Fields, auto Part) {
                for (const auto& Field : Fields) {
                    std::vector<TFieldValue> Values;
                    for (const TPairStats& P : Pairs) Values.push_back(Field.Get(Part(Of(P))));
                    Columns[Prefix + Field.Key] = FieldColumnR(Values);
                }
            };
            const auto Whole = [](const TPairIndexStats& S) -> const TPairIndexStats& { return S; };
            if (Estimates) {
                AddGroup(CountFields, [](const TPairIndexStats& S) -> const TPosResCount& { return S.Count; });
                AddGroup(TestFields, [](const TPairIndexStats& S) -> const TNullTest& { return S; });
                AddGroup(TailFields, [](const TPairIndexStats& S) -> const TNullTest& { return S; });
                AddGroup(AdjustedFields, Whole);
            } else {
                AddGroup(ExactFields, [](const TPairIndexStats& S) -> const TExactTest& { return S.Exact; });
                AddGroup(ExactAdjustedFields, Whole);
            }
        }
    return Columns;
}

}  // namespace

namespace {

// R's pair table of a pair: a row of 50 columns of 8 bytes at most.
constexpr uint64_t RPairTableBytes = 50 * sizeof(double);

// One group's matrix as R hands it over, and the run's settings.
struct TRInput {
    TInputMatrix In;
};

struct TRSettings {
    int N = 0;
    uint32_t Seed = 0;
    bool Pairs = false;
    double TieTolerance = 0.0;  // the tie rule of every P beyond the tallies
    TRunOptions Options;
    std::string DecimalSeparator;
    std::string Version;
};

// What one group's run gives R: made on a worker thread, turned into R's
// objects on R's own thread.
struct TROutcome {
    TAnalysisResult Run;
    uint64_t Enumerated = 0;  // placements of all rows the exact tests enumerated
    TIndexValues Values;
    TRunStats Stats;
    std::vector<TPairStats> Pairs;
    std::vector<std::string> Summary, StatsLines;
};

// M (species in rows, named by Species) with every row scaled to sum to 100
// (in 80-bit arithmetic) when Rescale is set, as quarvel-cli --rescale does.
// Exact, when not empty, holds the cells as the reader made them (80-bit in
// the layout of host/RCells.h, column-major); a cell that still rounds to its double in M is taken from
// there, as quarvel-cli would read it.
TRInput InputOf(const Rcpp::NumericMatrix& M, const Rcpp::RawVector& Exact, const std::vector<std::string>& Species,
                bool Rescale)
{
    TRInput Input;
    TInputMatrix& In = Input.In;
    const auto Cells = static_cast<R_xlen_t>(M.nrow()) * M.ncol();
    const auto Stride = static_cast<R_xlen_t>(CellStride(static_cast<size_t>(Exact.size()), static_cast<size_t>(Cells)));
    In.M.assign(static_cast<size_t>(M.nrow()), TExtVector(static_cast<size_t>(M.ncol())));
    if (Species.size() == In.M.size()) In.Names = Species;
    for (int i = 0; i < M.nrow(); ++i) {
        for (int k = 0; k < M.ncol(); ++k) {
            TExt Value = M(i, k);
            if (Stride > 0) {
                const R_xlen_t Cell = static_cast<R_xlen_t>(k) * M.nrow() + i;
                const TExt Read = CellFromBytes(&Exact[Cell * Stride]);
                if (static_cast<double>(Read) == M(i, k)) Value = Read;
            }
            In.M[static_cast<size_t>(i)][static_cast<size_t>(k)] = Value;
        }
    }
    // Rescaled and checked here, on R's thread, so that every matrix's
    // errors come before any run.
    if (Rescale) RescaleRows(In);
    CheckMagnitudes(In);
    return Input;
}

// The run of one group, the same alone and in a batch; Stop ends it at the
// next randomization.
TROutcome RunOne(TRInput& Input, const TRSettings& Settings, unsigned Threads, const std::atomic<bool>& Stop)
{
    TRunOptions Options = Settings.Options;
    Options.Threads = Threads;
    TPairTestSink Sink;
    Sink.TieTolerance = Settings.TieTolerance;
    TRunHooks Hooks;
    if (Settings.Pairs) Hooks.Sink = &Sink;
    Hooks.Progress = [&Stop](int32_t, int32_t) {
        if (Stop.load(std::memory_order_relaxed)) throw EQuarvelError("interrupted");
    };
    TRandomSource Source{Settings.Seed};
    TROutcome Out;
    const TAnalysisInput Analysis{std::move(Input.In.M), Settings.N, Options};
    Out.Run = RunAnalysis(Analysis, Source, Hooks);
    Out.Run.Facts.Program = "quarvel (R package)";
    Out.Run.Facts.Version = Settings.Version;
    TExactOptions ExactOptions;
    ExactOptions.Threads = Threads;
    ExactOptions.KeepPairs = Settings.Pairs;
    ExactOptions.Poll = [&Stop] {
        if (Stop.load(std::memory_order_relaxed)) throw EQuarvelError("interrupted");
    };
    const TExactTests Exact = CalcExactTests(Analysis.Matrix, Options.Model, Settings.TieTolerance, ExactOptions);
    Out.Enumerated = Exact.Enumerated;
    Out.Values = SplitIndexes(Out.Run.Randomized);
    std::vector<TNicheIndex>().swap(Out.Run.Randomized);  // its memory too, as "= {}" would keep it
    Out.Stats = CalcRunStats(Out.Run.Observed, Out.Values, Settings.TieTolerance);
    Out.Stats.Pianka.Exact = Exact.Pianka;
    Out.Stats.Czechanowski.Exact = Exact.Czechanowski;
    if (Settings.Pairs) Out.Pairs = CalcPairStats(Sink.Results(), Sink.Iterations(), Exact);
    Out.Summary = SummaryResultLines(Out.Run.Observed, Out.Run.Counts, Settings.DecimalSeparator);
    Out.StatsLines = StatsTextLines(Out.Stats, Settings.DecimalSeparator);
    return Out;
}

// A group's row of the table of groups, as quarvel-cli --table has it: each
// index's fields named with the index.
Rcpp::List GroupRowList(const TRunStats& Stats)
{
    Rcpp::List Row;
    Row["pianka"] = Stats.Pianka.Observed;
    Row["czekanowski"] = Stats.Czechanowski.Observed;
    for (const auto& [Prefix, S] : {std::pair<std::string, const TNullStats*>{"pianka_", &Stats.Pianka},
                                    {"czekanowski_", &Stats.Czechanowski}})
        ForEachGroupField(*S, [&, Prefix = Prefix](const char* Key, const char*, const TFieldValue& V) {
            Row[Prefix + Key] = FieldR(V);
        });
    return Row;
}

Rcpp::List OutcomeList(const TROutcome& Out, bool Pairs, double TieTolerance)
{
    const TAnalysisResult& Run = Out.Run;
    const TPosResCount* Counts[2] = {&Run.Counts.Pianka, &Run.Counts.Czechanowski};
    Rcpp::IntegerMatrix CountMatrix(2, 3);
    for (int k = 0; k < 2; ++k) {
        CountMatrix(k, 0) = static_cast<int>(Counts[k]->Less);
        CountMatrix(k, 1) = static_cast<int>(Counts[k]->Equal);
        CountMatrix(k, 2) = static_cast<int>(Counts[k]->Higher);
    }
    const TRunFacts& F = Run.Facts;
    Rcpp::List Facts = Rcpp::List::create(
        Rcpp::Named("program") = F.Program + " " + F.Version, Rcpp::Named("species") = static_cast<int>(F.Species),
        Rcpp::Named("intervals") = static_cast<int>(F.Intervals), Rcpp::Named("seed") = static_cast<double>(F.Seed),
        Rcpp::Named("n") = F.Iterations, Rcpp::Named("null") = NullModelName(F.NullModel),
        Rcpp::Named("threads") = static_cast<int>(F.Threads), Rcpp::Named("start_time") = F.StartTime,
        Rcpp::Named("elapsed_seconds") = F.ElapsedSeconds, Rcpp::Named("tie_tolerance") = TieTolerance,
        Rcpp::Named("exact_placements_enumerated") = static_cast<double>(Out.Enumerated));
    return Rcpp::List::create(
        Rcpp::Named("observed") = Rcpp::NumericVector::create(Run.Observed.Pianka, Run.Observed.Czechanowski),
        Rcpp::Named("counts") = CountMatrix, Rcpp::Named("pianka") = Rcpp::wrap(Out.Values.Pianka),
        Rcpp::Named("czekanowski") = Rcpp::wrap(Out.Values.Czechanowski),
        Rcpp::Named("stats") = Rcpp::List::create(StatsList(Out.Stats.Pianka), StatsList(Out.Stats.Czechanowski)),
        Rcpp::Named("summary") = Rcpp::wrap(Out.Summary), Rcpp::Named("stats_lines") = Rcpp::wrap(Out.StatsLines),
        Rcpp::Named("pairs") = Pairs ? Rcpp::RObject(PairsList(Out.Pairs)) : Rcpp::RObject(R_NilValue),
        Rcpp::Named("row") = GroupRowList(Out.Stats), Rcpp::Named("facts") = Facts);
}

}  // namespace

// The runs of the matrices of Inputs, each a list of the matrix (values), its
// exact cells (exact, see InputOf), its species, whether to rescale it
// (rescale) and what R calls it (name, heading its errors), with
// the same count, seed, null model and tie rule (TieTolerance, as quarvel-cli
// --tie-tolerance). Several run side by side, one thread
// each while there are enough of them (PlanBatch); each gives exactly what it
// gives alone, for any thread count. R's interrupt stops them all. The first
// failing matrix's error, in list order, is the error, headed by its entry of
// Labels when there are labels. The arguments are checked in R.
// [[Rcpp::export(.overlap_runs)]]
Rcpp::List OverlapRuns(Rcpp::List Inputs, int N, double Seed, int Threads, bool Pairs, std::string Null,
                       double TieTolerance, std::string DecimalSeparator, std::string Version,
                       std::vector<std::string> Labels)
{
    const TExtMode Mode;  // R on Windows may hand over another x87 precision
    return AsRError([&] {
        std::vector<TRInput> In;
        for (R_xlen_t g = 0; g < Inputs.size(); ++g) {
            const Rcpp::List Input = Inputs[g];
            const std::string Name = Rcpp::as<std::string>(Input["name"]);
            const auto Species = Rcpp::as<std::vector<std::string>>(Input["species"]);
            try {
                In.push_back(InputOf(Input["values"], Input["exact"], Species, Rcpp::as<bool>(Input["rescale"])));
            } catch (const EInputError& Error) {
                throw EQuarvelError(RErrorText(Error, Name));
            }
        }
        TRSettings Settings;
        Settings.N = N;
        Settings.Seed = static_cast<uint32_t>(Seed);
        Settings.Pairs = Pairs;
        Settings.TieTolerance = TieTolerance;
        Settings.Options.Model = NullModelByName(Null);
        Settings.DecimalSeparator = DecimalSeparator;
        Settings.Version = Version;
        const unsigned AllThreads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        const TBatchPlan Plan = PlanBatch(In.size(), AllThreads);
        // Every group's values, their two columns and R's copies of them; the
        // exact tests of the groups at work; every group's pair tests.
        TRunMemory Need;
        Need.N = N;
        Need.ValueBytes = 3 * sizeof(TNicheIndex);
        Need.ValuesHeld = std::max<size_t>(In.size(), 1);
        uint64_t ExactMost = 0;
        for (const TRInput& Input : In) {
            const size_t S = Input.In.M.size(), C = S ? Input.In.M[0].size() : 0;
            ExactMost = std::max(ExactMost, ExactTestsMemory(S, C, Settings.Options.Model, Pairs));
            if (Pairs) Need.Pairs += PairTestsMemory(S) + S * (S - 1) / 2 * RPairTableBytes;
            if (Pairs) Need.PairCount += S * (S - 1) / 2;
        }
        Need.Exact = ExactMost * std::min<uint64_t>(Plan.Workers, In.size());
        CheckRunMemory(Need);
        Settings.Options.TableMemory = DefaultTableMemory() / Plan.Workers;

        std::vector<TROutcome> Outcomes(In.size());
        std::atomic<bool> Stop{false};
        // R is asked about its interrupt on this thread only, while the runs
        // work on others.
        RunBatch(
            In.size(), Plan,
            [&](size_t g) {
                try {
                    Outcomes[g] = RunOne(In[g], Settings, Plan.ThreadsPerRun, Stop);
                } catch (const EQuarvelError& Error) {
                    if (Labels.empty()) throw;
                    throw EQuarvelError(Labels.at(g) + ": " + RErrorText(Error));
                }
            },
            [&] {
                try {
                    Rcpp::checkUserInterrupt();
                } catch (...) {
                    Stop = true;
                    throw;
                }
            });
        Rcpp::List Results(In.size());
        for (size_t g = 0; g < In.size(); ++g) Results[static_cast<R_xlen_t>(g)] = OutcomeList(Outcomes[g], Pairs, TieTolerance);
        return Results;
    });
}

// The matrix in FileName as quarvel-cli reads it (Format "auto", "matrix", "csv"
// or "tsv"): the values as doubles with, in the attribute "exact", the cells as
// read (see OverlapRun); the names of the file's column of names, if any; the
// reader's warnings about the content; and its note on unlabelled columns.
// [[Rcpp::export(.read_matrix)]]
Rcpp::List ReadMatrix(std::string FileName, std::string Format, bool IntervalsAsIs)
{
    const TExtMode Mode;
    return AsRError([&] {
        const TInputMatrix In =
            ReadInputMatrix(FileName, Format == "auto" ? TInputFormat::Auto : InputFormatNamed(Format), IntervalsAsIs);
        const int Rows = static_cast<int>(In.M.size());
        const int Columns = In.M.empty() ? 0 : static_cast<int>(In.M[0].size());
        Rcpp::NumericMatrix Values(Rows, Columns);
        constexpr auto Bytes = static_cast<R_xlen_t>(CellBytes);
        Rcpp::RawVector Exact(static_cast<R_xlen_t>(Rows) * Columns * Bytes);
        for (int i = 0; i < Rows; ++i)
            for (int k = 0; k < Columns; ++k) {
                const TExt Value = In.M[static_cast<size_t>(i)][static_cast<size_t>(k)];
                Values(i, k) = static_cast<double>(Value);
                const R_xlen_t Cell = static_cast<R_xlen_t>(k) * Rows + i;
                CellToBytes(Value, &Exact[Cell * Bytes]);
            }
        Exact.attr("dim") = Rcpp::IntegerVector::create(static_cast<int>(Bytes), Rows, Columns);
        Values.attr("exact") = Exact;
        return Rcpp::List::create(Rcpp::Named("values") = Values, Rcpp::Named("names") = Rcpp::wrap(In.Names),
                                  Rcpp::Named("warnings") = Rcpp::wrap(InputWarnings(In)),
                                  Rcpp::Named("note") = UnlabelledIntervalsNote(In));
    });
}

// A matrix's column names checked as quarvel-cli checks a table's header: names
// that label hours or clock times must cover the day. What names the matrix.
// [[Rcpp::export(.check_interval_names)]]
bool CheckIntervalNamesForR(std::vector<std::string> Names, std::string What)
{
    return AsRError([&] { return CheckIntervalNames(Names, ""); }, What);
}

// The core's checks of a matrix from R before a run, as quarvel-cli makes them
// of a file: species without activity left out (DropEmpty) or refused, fewer
// than two species refused, the errors headed by Name (what R calls the
// matrix); the rows that do not sum to 100 and the other warnings as text,
// for R to word its own fix; how the columns span the day, for R's note on a
// matrix without column names.
// [[Rcpp::export(.check_matrix)]]
Rcpp::List CheckMatrixForR(Rcpp::NumericMatrix M, std::vector<std::string> Species, bool DropEmpty, std::string Name)
{
    const TExtMode Mode;
    return AsRError([&] {
        TInputMatrix In;
        In.Names = Species;
        In.M.assign(static_cast<size_t>(M.nrow()), TExtVector(static_cast<size_t>(M.ncol())));
        Rcpp::LogicalVector Kept(M.nrow(), true);
        for (int i = 0; i < M.nrow(); ++i) {
            bool Empty = true;
            for (int k = 0; k < M.ncol(); ++k) {
                In.M[static_cast<size_t>(i)][static_cast<size_t>(k)] = M(i, k);
                Empty = Empty && M(i, k) == 0.0;
            }
            Kept[i] = !(DropEmpty && Empty);
        }
        const std::vector<std::string> Dropped = DropEmpty ? DropEmptySpecies(In) : std::vector<std::string>{};
        CheckMatrix(In);
        return Rcpp::List::create(Rcpp::Named("kept") = Kept, Rcpp::Named("dropped") = Rcpp::wrap(Dropped),
                                  Rcpp::Named("row_sums") = RowSumsOff(In),
                                  Rcpp::Named("warnings") = Rcpp::wrap(InputWarnings(In)),
                                  Rcpp::Named("intervals") = M.ncol() > 0 ? IntervalsSpanningTheDay(M.ncol()) : "");
    }, Name);
}

// quarvel-cli's limit for rows that count as summing to 100.
// [[Rcpp::export(.row_sum_tolerance)]]
double RowSumToleranceForR()
{
    return static_cast<double>(RowSumTolerance);
}

// Species names, one a line, by the rules of quarvel-cli --names.
// [[Rcpp::export(.read_names)]]
std::vector<std::string> ReadNames(std::string FileName)
{
    return AsRError([&] { return ReadSpeciesNames(FileName); });
}

// Seconds since midnight of clock times "H:MM", "HH:MM" or "HH:MM:SS[.f]"
// (quarvel-cli --unit clock); NA for other text.
// [[Rcpp::export(.clock_seconds)]]
Rcpp::NumericVector ClockSecondsForR(Rcpp::CharacterVector Text)
{
    Rcpp::NumericVector Seconds(Text.size());
    for (R_xlen_t r = 0; r < Text.size(); ++r) {
        const double Value = Rcpp::CharacterVector::is_na(Text[r]) ? NAN : ClockSeconds(std::string(Text[r]));
        Seconds[r] = std::isnan(Value) ? NA_REAL : Value;
    }
    return Seconds;
}

// The first time outside [0, Period] (from 1; 0 when none) and whether every
// time lies in [0, 24], as quarvel-cli --records checks them.
// [[Rcpp::export(.check_times)]]
Rcpp::List CheckTimes(std::vector<double> Times, double Period)
{
    const size_t Bad = FirstTimeOutsideDay(Times, Period);
    return Rcpp::List::create(Rcpp::Named("bad") = Bad < Times.size() ? static_cast<double>(Bad) + 1 : 0.0,
                              Rcpp::Named("hours") = TimesFitHours(Times));
}

// The groups of records by the rule quarvel-cli follows (GroupRecords): the
// names in order, each record's 0-based group, and the first record (1-based)
// of an NA or NaN in a column of numbers, or NA.
// [[Rcpp::export(.group_records)]]
Rcpp::List GroupRecordsForR(std::vector<std::string> Texts)
{
    return AsRError([&] {
        const TGroupedRecords Grouped = GroupRecords(Texts);
        std::vector<int> Codes;
        for (const size_t Group : Grouped.Groups) Codes.push_back(Group == SIZE_MAX ? -1 : static_cast<int>(Group));
        return Rcpp::List::create(
            Rcpp::Named("names") = Grouped.Names, Rcpp::Named("codes") = Codes,
            Rcpp::Named("missing") = Grouped.Missing == SIZE_MAX ? NA_INTEGER : static_cast<int>(Grouped.Missing) + 1);
    });
}

// Records binned as quarvel-cli --records bins them: Times as parts of Period,
// Groups the 0-based index of each record's group in GroupNames (an empty
// vector: one group). One list per group: the percent matrix's rows (values,
// by species in byte order), the species, their records, and the species left
// out (fewer than MinRecords) and kept with few records.
// [[Rcpp::export(.bin_records)]]
Rcpp::List BinRecordsForR(std::vector<std::string> Species, std::vector<double> Times, double Period,
                          std::vector<int> Groups, std::vector<std::string> GroupNames, double Intervals,
                          double MinRecords)
{
    const TExtMode Mode;
    return AsRError([&] {
        TRecords Records;
        Records.Species = std::move(Species);
        Records.Times = std::move(Times);
        for (const int Group : Groups) Records.Groups.push_back(static_cast<size_t>(Group));
        Records.GroupNames = std::move(GroupNames);
        const std::vector<TActivityGroup> Binned = BinRecords(
            Records, {static_cast<size_t>(Intervals), Period, static_cast<uint64_t>(MinRecords)});
        const auto Counted = [](const std::vector<TSpeciesRecords>& List) {
            std::vector<std::string> Names;
            std::vector<double> Records;
            for (const TSpeciesRecords& S : List) {
                Names.push_back(S.Species);
                Records.push_back(static_cast<double>(S.Records));
            }
            return Rcpp::List::create(Rcpp::Named("species") = Names, Rcpp::Named("records") = Records);
        };
        Rcpp::List Result(Binned.size());
        for (size_t g = 0; g < Binned.size(); ++g) {
            const TActivityGroup& Group = Binned[g];
            Rcpp::NumericMatrix Percent(static_cast<int>(Group.Percent.size()), static_cast<int>(Intervals));
            for (size_t i = 0; i < Group.Percent.size(); ++i)
                for (size_t k = 0; k < Group.Percent[i].size(); ++k)
                    Percent(static_cast<int>(i), static_cast<int>(k)) = static_cast<double>(Group.Percent[i][k]);
            std::vector<double> Kept(Group.Records.begin(), Group.Records.end());
            Result[static_cast<R_xlen_t>(g)] = Rcpp::List::create(
                Rcpp::Named("percent") = Percent, Rcpp::Named("species") = Group.Species,
                Rcpp::Named("records") = Kept, Rcpp::Named("left_out") = Counted(Group.LeftOut),
                Rcpp::Named("sparse") = Counted(Group.Sparse));
        }
        return Result;
    });
}
