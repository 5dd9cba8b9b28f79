// The R package's host of the analysis run, and the core's readers for R.
#include "NullStats.h"
#include "PairTests.h"
#include "ReportFiles.h"
#include "UntMain.h"

#include <Rcpp.h>

#include <cstring>
#include <new>

namespace {

// overlap_test(): the matrix comes from R, the randomized values stay in
// memory, and R's interrupt key is checked as the randomizations come in.
class TRRun : public TFrmMainAnalysis {
public:
    TExtMatrix Matrix;
    std::string Iterations;
    std::string Summary;

protected:
    void LoadInput(TExtMatrix& M) override { M = Matrix; }
    // Often enough to answer within a moment, rarely enough to cost nothing;
    // the randomizations arrive here block by block.
    void RandomizationDone(int32_t Done) override
    {
        if (Done % 256 == 0) Rcpp::checkUserInterrupt();
    }
    std::string InputDataText() const override { return {}; }
    std::string OutPutDataText() const override { return {}; }
    std::string NumIteractionsText() const override { return Iterations; }
    void CopyToClipboard(const std::string&) override {}
    void ShowMessage(const std::string& Text) override { Summary = Text; }
};

// The core's errors as R errors with the program's text, and the file where
// there is one; R's interrupt passes.
template <class TAction>
auto AsRError(TAction Action)
{
    try {
        return Action();
    } catch (const EFileError& Error) {
        throw Rcpp::exception(ErrorDisplayText(Error.WithFileName()).c_str(), false);
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(ErrorDisplayText(Error.what()).c_str(), false);
    } catch (const std::bad_alloc&) {
        throw Rcpp::exception(ErrorDisplayText("Out of memory").c_str(), false);
    }
}

Rcpp::CharacterVector Lines(const std::string& Text, char Separator)
{
    Rcpp::CharacterVector Result;
    size_t Begin = 0;
    for (;;) {
        const size_t End = Text.find(Separator, Begin);
        Result.push_back(Text.substr(Begin, End == std::string::npos ? std::string::npos : End - Begin));
        if (End == std::string::npos) return Result;
        Begin = End + 1;
    }
}

Rcpp::NumericVector Optional(const std::optional<double>& Value)
{
    return Rcpp::NumericVector::create(Value ? *Value : NA_REAL);
}

Rcpp::List StatsList(const TNullStats& S)
{
    return Rcpp::List::create(Rcpp::Named("n") = S.N, Rcpp::Named("observed") = S.Observed,
                              Rcpp::Named("mean") = S.Mean, Rcpp::Named("sd") = Optional(S.Sd),
                              Rcpp::Named("ses") = Optional(S.Ses),
                              Rcpp::Named("p_less_or_equal") = S.PLessOrEqual,
                              Rcpp::Named("p_equal_or_higher") = S.PEqualOrHigher,
                              Rcpp::Named("quantile_2_5") = S.Quantile025,
                              Rcpp::Named("quantile_97_5") = S.Quantile975);
}

Rcpp::List PairsList(const TPairTestSink& Sink)
{
    const std::vector<TPairResult>& Pairs = Sink.Results();
    const auto Size = static_cast<R_xlen_t>(Pairs.size());
    Rcpp::IntegerVector Row1(Size), Row2(Size);
    Rcpp::NumericVector Observed[2] = {Rcpp::NumericVector(Size), Rcpp::NumericVector(Size)};
    Rcpp::IntegerVector Less[2] = {Rcpp::IntegerVector(Size), Rcpp::IntegerVector(Size)};
    Rcpp::IntegerVector Equal[2] = {Rcpp::IntegerVector(Size), Rcpp::IntegerVector(Size)};
    Rcpp::IntegerVector Higher[2] = {Rcpp::IntegerVector(Size), Rcpp::IntegerVector(Size)};
    Rcpp::NumericVector LessOrEqual[2] = {Rcpp::NumericVector(Size), Rcpp::NumericVector(Size)};
    Rcpp::NumericVector EqualOrHigher[2] = {Rcpp::NumericVector(Size), Rcpp::NumericVector(Size)};
    for (R_xlen_t p = 0; p < Size; ++p) {
        const TPairResult& P = Pairs[static_cast<size_t>(p)];
        Row1[p] = static_cast<int>(P.I) + 1;
        Row2[p] = static_cast<int>(P.J) + 1;
        const double Values[2] = {P.Observed.Pianka, P.Observed.Czechanowski};
        const TPosResCount* Counts[2] = {&P.Count.Pianka, &P.Count.Czechanowski};
        for (int k = 0; k < 2; ++k) {
            Observed[k][p] = Values[k];
            Less[k][p] = static_cast<int>(Counts[k]->Less);
            Equal[k][p] = static_cast<int>(Counts[k]->Equal);
            Higher[k][p] = static_cast<int>(Counts[k]->Higher);
            LessOrEqual[k][p] = TailLessOrEqual(*Counts[k], Sink.Iterations());
            EqualOrHigher[k][p] = TailEqualOrHigher(*Counts[k], Sink.Iterations());
        }
    }
    Rcpp::List Result;
    Result["row1"] = Row1;
    Result["row2"] = Row2;
    const char* Index[2] = {"pianka", "czekanowski"};
    for (int k = 0; k < 2; ++k) Result[Index[k]] = Observed[k];
    for (int k = 0; k < 2; ++k) {
        const std::string Name = Index[k];
        Result[Name + "_less"] = Less[k];
        Result[Name + "_equal"] = Equal[k];
        Result[Name + "_higher"] = Higher[k];
        Result[Name + "_p_less_or_equal"] = LessOrEqual[k];
        Result[Name + "_p_equal_or_higher"] = EqualOrHigher[k];
    }
    return Result;
}

}  // namespace

// One run of the analysis on M (species in rows), whose rows marked in Rescale
// are first scaled to sum to 100 in 80-bit arithmetic. Exact, when not empty,
// holds the cells as the reader made them (80-bit, column-major); a cell that
// still rounds to its double in M is taken from there, as quarvel-cli would
// read it. The arguments are checked in R.
// [[Rcpp::export(.overlap_run)]]
Rcpp::List OverlapRun(Rcpp::NumericMatrix M, Rcpp::RawVector Exact, Rcpp::LogicalVector Rescale, int N,
                      double Seed, int Threads, bool Pairs, std::string DecimalSeparator)
{
    return AsRError([&] {
        TRRun Run;
        const auto Cells = static_cast<R_xlen_t>(M.nrow()) * M.ncol();
        const bool HasExact = Exact.size() == Cells * static_cast<R_xlen_t>(sizeof(long double));
        Run.Matrix.assign(static_cast<size_t>(M.nrow()), TExtVector(static_cast<size_t>(M.ncol())));
        for (int i = 0; i < M.nrow(); ++i) {
            TExtVector& Row = Run.Matrix[static_cast<size_t>(i)];
            long double Sum = 0.0L;
            for (int k = 0; k < M.ncol(); ++k) {
                long double Value = M(i, k);
                if (HasExact) {
                    long double Read;
                    const R_xlen_t Cell = static_cast<R_xlen_t>(k) * M.nrow() + i;
                    std::memcpy(&Read, &Exact[Cell * static_cast<R_xlen_t>(sizeof Read)], sizeof Read);
                    if (static_cast<double>(Read) == M(i, k)) Value = Read;
                }
                Sum += Row[static_cast<size_t>(k)] = Value;
            }
            if (Rescale[i])
                for (long double& Value : Row) Value = Value * 100.0L / Sum;
        }
        Run.Iterations = std::to_string(N);
        Run.WriteResultsFile = false;
        Run.DecimalSeparator = DecimalSeparator;
        Run.Threads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        TPairTestSink Sink;
        if (Pairs) Run.RandomizationSink = &Sink;

        SetRandomSeed(static_cast<uint32_t>(Seed));
        Run.BtnRunClick();

        TIndexValues Values = SplitIndexes(Run.RandIndexes);
        Run.RandIndexes = {};
        const TRunStats Stats = CalcRunStats(Run.ObsIndex, Values, Run.ResCount);
        const TPosResCount* Counts[2] = {&Run.ResCount.Pianka, &Run.ResCount.Czechanowski};
        Rcpp::IntegerMatrix CountMatrix(2, 3);
        for (int k = 0; k < 2; ++k) {
            CountMatrix(k, 0) = static_cast<int>(Counts[k]->Less);
            CountMatrix(k, 1) = static_cast<int>(Counts[k]->Equal);
            CountMatrix(k, 2) = static_cast<int>(Counts[k]->Higher);
        }
        return Rcpp::List::create(
            Rcpp::Named("observed") = Rcpp::NumericVector::create(Run.ObsIndex.Pianka, Run.ObsIndex.Czechanowski),
            Rcpp::Named("counts") = CountMatrix,
            Rcpp::Named("pianka") = Rcpp::wrap(Values.Pianka),
            Rcpp::Named("czekanowski") = Rcpp::wrap(Values.Czechanowski),
            Rcpp::Named("stats") = Rcpp::List::create(StatsList(Stats.Pianka), StatsList(Stats.Czechanowski)),
            Rcpp::Named("summary") = Lines(Run.Summary, '\r'),
            Rcpp::Named("stats_lines") = Rcpp::wrap(StatsTextLines(Stats, DecimalSeparator)),
            Rcpp::Named("pairs") = Pairs ? Rcpp::RObject(PairsList(Sink)) : Rcpp::RObject(R_NilValue),
            Rcpp::Named("threads") = Run.Threads);
    });
}

// The matrix in FileName, by the programs' own reader, as doubles and, in the
// attribute "exact", as read (see OverlapRun).
// [[Rcpp::export(.read_matrix)]]
Rcpp::NumericMatrix ReadMatrix(std::string FileName)
{
    return AsRError([&] {
        TExtMatrix M;
        try {
            LoadMatrix(FileName, M);
        } catch (const EFileError&) {
            throw;
        } catch (const EQuarvelError& Error) {
            throw EQuarvelError("\"" + FileName + "\": " + Error.what());
        }
        const int Rows = static_cast<int>(M.size());
        const int Columns = M.empty() ? 0 : static_cast<int>(M[0].size());
        Rcpp::NumericMatrix Result(Rows, Columns);
        Rcpp::RawVector Exact(static_cast<R_xlen_t>(Rows) * Columns * static_cast<R_xlen_t>(sizeof(long double)));
        for (int i = 0; i < Rows; ++i)
            for (int k = 0; k < Columns; ++k) {
                const long double Value = M[static_cast<size_t>(i)][static_cast<size_t>(k)];
                Result(i, k) = static_cast<double>(Value);
                const R_xlen_t Cell = static_cast<R_xlen_t>(k) * Rows + i;
                std::memcpy(&Exact[Cell * static_cast<R_xlen_t>(sizeof Value)], &Value, sizeof Value);
            }
        Exact.attr("dim") = Rcpp::IntegerVector::create(static_cast<int>(sizeof(long double)), Rows, Columns);
        Result.attr("exact") = Exact;
        return Result;
    });
}

// Species names, one a line, by the rules of quarvel-cli --names.
// [[Rcpp::export(.read_names)]]
std::vector<std::string> ReadNames(std::string FileName)
{
    return AsRError([&] { return ReadSpeciesNames(FileName); });
}
