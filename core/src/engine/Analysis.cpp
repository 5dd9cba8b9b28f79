#include "engine/Analysis.h"

#include "base/Ext.h"
#include "base/Formats.h"
#include "base/OutputFile.h"
#include "base/Pulse.h"
#include "base/Resources.h"

#include <new>
#include <optional>

namespace {

TAnalysisResult Run(const TAnalysisInput& Input, TRandomSource& Source, const TRunHooks& Hooks)
{
    const TExtMatrix& M = Input.Matrix;
    const int32_t N = Input.Iterations;
    TAnalysisResult Result;
    TRunFacts& Facts = Result.Facts;
    Facts.Begin(Source.Seed, Input.Options.Model, Input.Options.Threads);
    Facts.Species = M.size();
    Facts.Intervals = M.empty() ? 0 : M[0].size();
    Facts.Iterations = N;
    // Between randomizations, and within them where one alone takes long (a
    // large matrix, the tables filled, the observed indices), the host hears
    // of the run every tenth of a second: the same count again until the
    // next randomization is in.
    int32_t Done = 0;
    TPulse Beat([&] { Hooks.Progress(Done, N); }, std::chrono::milliseconds(100));
    std::optional<TPulseScope> Beating;
    if (Hooks.Progress) Beating.emplace(Beat);
    Result.Observed = CalcNicheIndex(M);
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    if (Hooks.Started) Hooks.Started(Result.Observed);

    // Reserved, not filled: its pages are touched as the randomizations come
    // in, while the other threads compute, and a host hears of the run
    // meanwhile.
    Result.Randomized.reserve(static_cast<size_t>(N));
    if (Hooks.Sink) Hooks.Sink->Start(M, N);
    const TNicheIndex Observed = Result.Observed;
    TResCount& Counts = Result.Counts;
    const TEngineUsed Used = RunRandomizations(M, N, Input.Options, Source, [&](int32_t t, const TRandomization& R, const TNicheIndex& Index) {
        Result.Randomized.push_back(Index);  // t is the entry's index: they come in order
        if (Hooks.Sink) Hooks.Sink->Add(R);
        Tally(Index.Pianka, Observed.Pianka, Counts.Pianka);
        Tally(Index.Czechanowski, Observed.Czechanowski, Counts.Czechanowski);
        Done = t + 1;
        if (Hooks.Progress) Hooks.Progress(Done, N);
    });
    Facts.Engine = Used.Engine;
    Facts.TabulatedPairs = Used.TabulatedPairs;
    Facts.BlockSize = Used.BlockSize;
    Facts.End();
    return Result;
}

}  // namespace

TAnalysisResult RunAnalysis(const TAnalysisInput& Input, TRandomSource& Source, const TRunHooks& Hooks)
{
    const TExtMode Mode;
    // Memory that cannot be had, wherever the run needs it (a huge matrix, N
    // records, a worker's block), ends the run with its own message.
    try {
        return Run(Input, Source, Hooks);
    } catch (const std::bad_alloc&) {
        throw EQuarvelError(OutOfMemoryMessage);
    }
}

void CheckMemoryForValues(int32_t N, uint64_t BytesEach)
{
    std::string Limit;
    const std::optional<uint64_t> Available = AvailableMemory(&Limit);
    const uint64_t Needed = static_cast<uint64_t>(N) * BytesEach;
    if (!Available || Needed <= *Available) return;
    throw EQuarvelError("N = " + std::to_string(N) + " randomizations need " + SizeText(Needed) +
                        " of memory for their values, but " +
                        (Limit.empty() ? "this machine has " + SizeText(*Available) + " available"
                                       : "the memory limit (" + Limit + ") leaves " + SizeText(*Available)) +
                        "; run fewer randomizations or free memory");
}

void ExportResults(const std::vector<TNicheIndex>& RandIndexes, TOutputFile& File)
{
    File.Write("Pianka\tCzechanowski");
    char Line[2 * Fixed4Room + 3];
    for (const TNicheIndex& Index : RandIndexes) {
        size_t Length = 0;
        Line[Length++] = '\r';
        Line[Length++] = '\n';
        Length += WriteFixed4(Index.Pianka, Line + Length);
        Line[Length++] = '\t';
        Length += WriteFixed4(Index.Czechanowski, Line + Length);
        File.Write(std::string_view(Line, Length));
    }
}
