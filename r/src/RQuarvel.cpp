// The R package's host of the analysis run, and the core's readers for R.
#include "Analysis.h"
#include "InputMatrix.h"
#include "InputTable.h"
#include "NullStats.h"
#include "PairTests.h"
#include "ReportFiles.h"
#include "RunFacts.h"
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
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    } catch (const std::bad_alloc& Error) {
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    }
}

Rcpp::NumericVector Optional(const std::optional<double>& Value)
{
    return Rcpp::NumericVector::create(Value ? *Value : NA_REAL);
}

Rcpp::List StatsList(const TNullStats& S)
{
    Rcpp::List List;
    List["n"] = S.N;
    List["observed"] = S.Observed;
    List["mean"] = S.Mean;
    List["sd"] = Optional(S.Sd);
    List["ses"] = Optional(S.Ses);
    List["p_lower"] = S.PLower;
    List["p_upper"] = S.PUpper;
    List["p_two_sided"] = S.PTwoSided;
    List["p_less_or_equal"] = S.PLessOrEqual;
    List["p_equal_or_higher"] = S.PEqualOrHigher;
    List["quantile_2_5"] = S.Quantile025;
    List["quantile_5"] = S.Quantile05;
    List["median"] = S.Median;
    List["quantile_95"] = S.Quantile95;
    List["quantile_97_5"] = S.Quantile975;
    return List;
}

// The pair table, one column per number, one element per pair.
Rcpp::List PairsList(const TPairTestSink& Sink)
{
    const std::vector<TPairStats> Pairs = CalcPairStats(Sink.Results(), Sink.Iterations());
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
    for (const bool IsPianka : {true, false}) {
        const std::string Prefix = IsPianka ? "pianka_" : "czekanowski_";
        const auto Of = [IsPianka](const TPairStats& P) -> const TPairIndexStats& {
            return IsPianka ? P.Pianka : P.Czechanowski;
        };
        Column(Prefix + "less", [&](const TPairStats& P) { return static_cast<int>(Of(P).Count.Less); });
        Column(Prefix + "equal", [&](const TPairStats& P) { return static_cast<int>(Of(P).Count.Equal); });
        Column(Prefix + "higher", [&](const TPairStats& P) { return static_cast<int>(Of(P).Count.Higher); });
        Column(Prefix + "mean", [&](const TPairStats& P) { return Of(P).Mean; });
        Column(Prefix + "sd", [&](const TPairStats& P) { return Of(P).Sd ? *Of(P).Sd : NA_REAL; });
        Column(Prefix + "ses", [&](const TPairStats& P) { return Of(P).Ses ? *Of(P).Ses : NA_REAL; });
        Column(Prefix + "p_lower", [&](const TPairStats& P) { return Of(P).PLower; });
        Column(Prefix + "p_upper", [&](const TPairStats& P) { return Of(P).PUpper; });
        Column(Prefix + "p_two_sided", [&](const TPairStats& P) { return Of(P).PTwoSided; });
        Column(Prefix + "p_two_sided_holm", [&](const TPairStats& P) { return Of(P).PTwoSidedHolm; });
        Column(Prefix + "p_two_sided_bh", [&](const TPairStats& P) { return Of(P).PTwoSidedBH; });
        Column(Prefix + "p_less_or_equal", [&](const TPairStats& P) { return Of(P).PLessOrEqual; });
        Column(Prefix + "p_equal_or_higher", [&](const TPairStats& P) { return Of(P).PEqualOrHigher; });
    }
    return Columns;
}

}  // namespace

// One run of the analysis on M (species in rows), with every row first scaled
// to sum to 100 (in 80-bit arithmetic) when Rescale is set, as quarvel-cli
// --rescale does. Exact, when not empty, holds the cells as the reader made
// them (80-bit, column-major); a cell that still rounds to its double in M is
// taken from there, as quarvel-cli would read it. The arguments are checked
// in R.
// [[Rcpp::export(.overlap_run)]]
Rcpp::List OverlapRun(Rcpp::NumericMatrix M, Rcpp::RawVector Exact, bool Rescale, int N, double Seed,
                      int Threads, bool Pairs, std::string Null, std::string DecimalSeparator, std::string Version)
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
        TAnalysisResult Run = RunAnalysis({std::move(In.M), N, Options}, Source, Hooks);
        Run.Facts.Program = "quarvel (R package)";
        Run.Facts.Version = Version;

        TIndexValues Values = SplitIndexes(Run.Randomized);
        Run.Randomized = {};
        const TRunStats Stats = CalcRunStats(Run.Observed, Values, Run.Counts);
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
            Rcpp::Named("elapsed_seconds") = F.ElapsedSeconds);
        return Rcpp::List::create(
            Rcpp::Named("observed") = Rcpp::NumericVector::create(Run.Observed.Pianka, Run.Observed.Czechanowski),
            Rcpp::Named("counts") = CountMatrix,
            Rcpp::Named("pianka") = Rcpp::wrap(Values.Pianka),
            Rcpp::Named("czekanowski") = Rcpp::wrap(Values.Czechanowski),
            Rcpp::Named("stats") = Rcpp::List::create(StatsList(Stats.Pianka), StatsList(Stats.Czechanowski)),
            Rcpp::Named("summary") = Rcpp::wrap(SummaryResultLines(Run.Observed, Run.Counts, DecimalSeparator)),
            Rcpp::Named("stats_lines") = Rcpp::wrap(StatsTextLines(Stats, DecimalSeparator)),
            Rcpp::Named("pairs") = Pairs ? Rcpp::RObject(PairsList(Sink)) : Rcpp::RObject(R_NilValue),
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
