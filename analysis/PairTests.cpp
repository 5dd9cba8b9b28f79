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
    Pairs.clear();
    // All memory is taken here, so that a matrix with too many pairs fails
    // before the first randomization and Add allocates nothing.
    const std::vector<TNicheIndex> ObservedTerms = CalcPairTerms(Observed);
    Pairs.reserve(ObservedTerms.size());
    size_t Pair = 0;
    for (size_t i = 0; i < Species; ++i)
        for (size_t j = i + 1; j < Species; ++j) Pairs.push_back({i, j, ObservedTerms[Pair++], {}});
    Terms.reserve(Pairs.size());
}

void TPairTestSink::Add(const TExtMatrix& Randomized)
{
    CalcNicheIndex(Randomized, Terms);
    for (size_t p = 0; p < Pairs.size(); ++p) {
        Tally(Terms[p].Pianka, Pairs[p].Observed.Pianka, Pairs[p].Count.Pianka);
        Tally(Terms[p].Czechanowski, Pairs[p].Observed.Czechanowski, Pairs[p].Count.Czechanowski);
    }
}
