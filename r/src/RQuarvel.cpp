// The R package's host of the analysis run, and the core's readers for R.
#include "Analysis.h"
#include "ExactTests.h"
#include "InputMatrix.h"
#include "InputTable.h"
#include "NullStats.h"
#include "PairTests.h"
#include "ReportFiles.h"
#include "RunFacts.h"
#include "StatsFields.h"
#include "Summary.h"

#include <Rcpp.h>

#include <cstring>
#include <new>

namespace {

// The core's errors as R errors with the program's text, and the file where
// there is one; R's interrupt passes.
template <class TAction>
auto AsRError(TAction Action)
{
    try {
        return Action();
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(InputHostErrorText(Error, TInputHost::R).c_str(), false);
    } catch (const std::bad_alloc& Error) {
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    }
}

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
    ForEachField(TestFields, S, Add);
    ForEachField(TailFields, S, Add);
    ForEachField(QuantileFields, S, Add);
    ForEachField(ExactFields, S.Exact.value_or(TExactTest{}), Add);
    return List;
}

// The pair table, one column per number, one element per pair: per index the
// fields of quarvel-cli's JSON, named with the index; the exact tests' after
// both indices' estimates, as in the pair file.
Rcpp::List PairsList(const TPairTestSink& Sink, const TExactTests& Exact)
{
    const std::vector<TPairStats> Pairs = CalcPairStats(Sink.Results(), Sink.Iterations(), Exact);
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

// One run of the analysis on M (species in rows), with every row first scaled
// to sum to 100 (in 80-bit arithmetic) when Rescale is set, as quarvel-cli
// --rescale does. Exact, when not empty, holds the cells as the reader made
// them (80-bit, column-major); a cell that still rounds to its double in M is
// taken from there, as quarvel-cli would read it. TieTolerance is the tie rule
// of every P beyond the tallies (quarvel-cli --tie-tolerance). The arguments
// are checked in R.
// [[Rcpp::export(.overlap_run)]]
Rcpp::List OverlapRun(Rcpp::NumericMatrix M, Rcpp::RawVector Exact, bool Rescale, int N, double Seed,
                      int Threads, bool Pairs, std::string Null, double TieTolerance, std::string DecimalSeparator,
                      std::string Version)
{
    return AsRError([&] {
        TInputMatrix In;
        const auto Cells = static_cast<R_xlen_t>(M.nrow()) * M.ncol();
        const bool HasExact = Exact.size() == Cells * static_cast<R_xlen_t>(sizeof(long double));
        In.M.assign(static_cast<size_t>(M.nrow()), TExtVector(static_cast<size_t>(M.ncol())));
        for (int i = 0; i < M.nrow(); ++i) {
            In.Lines.push_back(static_cast<size_t>(i) + 1);
            for (int k = 0; k < M.ncol(); ++k) {
                long double Value = M(i, k);
                if (HasExact) {
                    long double Read;
                    const R_xlen_t Cell = static_cast<R_xlen_t>(k) * M.nrow() + i;
                    std::memcpy(&Read, &Exact[Cell * static_cast<R_xlen_t>(sizeof Read)], sizeof Read);
                    if (static_cast<double>(Read) == M(i, k)) Value = Read;
                }
                In.M[static_cast<size_t>(i)][static_cast<size_t>(k)] = Value;
            }
        }
        if (Rescale) RescaleRows(In);
        CheckMagnitudes(In);
        // The run's values, their two columns and R's copies of them.
        CheckMemoryForValues(N, 3 * sizeof(TNicheIndex));

        TRunOptions Options;
        Options.Threads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        Options.Model = NullModelByName(Null);
        TPairTestSink Sink;
        Sink.TieTolerance = TieTolerance;
        TRunHooks Hooks;
        if (Pairs) Hooks.Sink = &Sink;
        // Every 256 randomizations, and every tenth of a second of work while
        // one takes long (the same count again): R's interrupt key ends the
        // run within a moment at any size, and costs nothing on a small one.
        int32_t Checked = -1;
        Hooks.Progress = [&Checked](int32_t Done, int32_t) {
            if (Done % 256 == 0 || Done == Checked) Rcpp::checkUserInterrupt();
            Checked = Done;
        };
        TRandomSource Source{static_cast<uint32_t>(Seed)};
        const TAnalysisInput Input{std::move(In.M), N, Options};
        TAnalysisResult Run = RunAnalysis(Input, Source, Hooks);
        Run.Facts.Program = "quarvel (R package)";
        Run.Facts.Version = Version;
        const TExactTests ExactTests = CalcExactTests(Input.Matrix, Options.Model, TieTolerance);

        TIndexValues Values = SplitIndexes(Run.Randomized);
        Run.Randomized = {};
        TRunStats Stats = CalcRunStats(Run.Observed, Values, TieTolerance);
        Stats.Pianka.Exact = ExactTests.Pianka;
        Stats.Czechanowski.Exact = ExactTests.Czechanowski;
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
            Rcpp::Named("exact_placements_enumerated") = static_cast<double>(ExactTests.Enumerated));
        return Rcpp::List::create(
            Rcpp::Named("observed") = Rcpp::NumericVector::create(Run.Observed.Pianka, Run.Observed.Czechanowski),
            Rcpp::Named("counts") = CountMatrix,
            Rcpp::Named("pianka") = Rcpp::wrap(Values.Pianka),
            Rcpp::Named("czekanowski") = Rcpp::wrap(Values.Czechanowski),
            Rcpp::Named("stats") = Rcpp::List::create(StatsList(Stats.Pianka), StatsList(Stats.Czechanowski)),
            Rcpp::Named("summary") = Rcpp::wrap(SummaryResultLines(Run.Observed, Run.Counts, DecimalSeparator)),
            Rcpp::Named("stats_lines") = Rcpp::wrap(StatsTextLines(Stats, DecimalSeparator)),
            Rcpp::Named("pairs") = Pairs ? Rcpp::RObject(PairsList(Sink, ExactTests)) : Rcpp::RObject(R_NilValue),
            Rcpp::Named("facts") = Facts);
    });
}

// The matrix in FileName as quarvel-cli reads it (Format "auto", "matrix", "csv"
// or "tsv"): the values as doubles with, in the attribute "exact", the cells as
// read (see OverlapRun); the names of the file's column of names, if any; and
// the reader's warnings about the content.
// [[Rcpp::export(.read_matrix)]]
Rcpp::List ReadMatrix(std::string FileName, std::string Format)
{
    return AsRError([&] {
        const TInputMatrix In =
            ReadInputMatrix(FileName, Format == "auto" ? TInputFormat::Auto : InputFormatNamed(Format));
        const int Rows = static_cast<int>(In.M.size());
        const int Columns = In.M.empty() ? 0 : static_cast<int>(In.M[0].size());
        Rcpp::NumericMatrix Values(Rows, Columns);
        Rcpp::RawVector Exact(static_cast<R_xlen_t>(Rows) * Columns * static_cast<R_xlen_t>(sizeof(long double)));
        for (int i = 0; i < Rows; ++i)
            for (int k = 0; k < Columns; ++k) {
                const long double Value = In.M[static_cast<size_t>(i)][static_cast<size_t>(k)];
                Values(i, k) = static_cast<double>(Value);
                const R_xlen_t Cell = static_cast<R_xlen_t>(k) * Rows + i;
                std::memcpy(&Exact[Cell * static_cast<R_xlen_t>(sizeof Value)], &Value, sizeof Value);
            }
        Exact.attr("dim") = Rcpp::IntegerVector::create(static_cast<int>(sizeof(long double)), Rows, Columns);
        Values.attr("exact") = Exact;
        return Rcpp::List::create(Rcpp::Named("values") = Values, Rcpp::Named("names") = Rcpp::wrap(In.Names),
                                  Rcpp::Named("warnings") = Rcpp::wrap(InputWarnings(In, true)));
    });
}

// The core's checks of a matrix from R before a run, as quarvel-cli makes them
// of a file: species without activity left out (DropEmpty) or refused, fewer
// than two species refused; the rows that do not sum to 100 and the other
// warnings as text, for R to word its own fix.
// [[Rcpp::export(.check_matrix)]]
Rcpp::List CheckMatrixForR(Rcpp::NumericMatrix M, std::vector<std::string> Species, bool DropEmpty)
{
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
                                  Rcpp::Named("warnings") = Rcpp::wrap(InputWarnings(In, true)));
    });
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
