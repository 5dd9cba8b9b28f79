/*
 * Sets up and returns the per-pair results of a run. Start computes the observed terms, clears the
 * counts and lists the pairs; Results joins that list with the tally by position, so both must
 * keep the same pair order.
 */
#include "PairTests.h"

std::vector<TNicheIndex> CalcPairTerms(const TExtMatrix& M)
{
    std::vector<TNicheIndex> Terms;
    CalcNicheIndex(M, Terms);
    return Terms;
}

void CheckNamesCount(const std::vector<std::string>& Names, size_t Species)
{
    if (Names.empty() || Names.size() == Species) return;
    throw EQuarvelError("The names file holds " + std::to_string(Names.size()) +
                        " names; the matrix has " + std::to_string(Species) + " species");
}

void TPairTestSink::Start(const TExtMatrix& Observed, int32_t Iterations)
{
    CheckNamesCount(Names, Observed.size());
    N = Iterations;
    const size_t Species = Observed.size();
    // All memory is taken here, so that a matrix with too many pairs fails
    // before the first randomization.
    Tally.Observed = CalcPairTerms(Observed);
    Tally.Counts.assign(Tally.Observed.size(), {});
    Pairs.clear();
    Pairs.reserve(Tally.Observed.size());
    // Pair follows the order of the terms: with four species, (0, 3) is 2 and (1, 2) is 3.
    size_t Pair = 0;
    for (size_t i = 0; i < Species; ++i)
        for (size_t j = i + 1; j < Species; ++j, ++Pair) Pairs.push_back({i, j, Tally.Observed[Pair], {}});
}

std::vector<TPairResult> TPairTestSink::Results() const
{
    // Counts go into a copy, so Pairs stays unchanged and Results can be called repeatedly.
    std::vector<TPairResult> Results = Pairs;
    for (size_t p = 0; p < Results.size(); ++p) Results[p].Count = Tally.Counts[p];
    return Results;
}
