#include "PairTests.h"

#include <cmath>

namespace {

// Sums, products and quotients as in CalcNicheIndexChecked: 80-bit operations,
// each sum rounded to a double after every addition.
TNicheIndex PairTerms(const TExtVector& X, const TExtVector& Y, size_t Columns)
{
    double Sxy = 0.0, Sxx = 0.0, Syy = 0.0, D = 0.0;
    for (size_t k = 0; k < Columns; ++k) {
        Sxy = static_cast<double>(Sxy + X[k] * Y[k]);
        Sxx = static_cast<double>(Sxx + X[k] * X[k]);
        Syy = static_cast<double>(Syy + Y[k] * Y[k]);
    }
    for (size_t k = 0; k < Columns; ++k) D = static_cast<double>(D + std::fabs(X[k] - Y[k]));
    return {static_cast<double>(PiankaTerm(Sxy, Sxx, Syy)), static_cast<double>(CzekanowskiTerm(D))};
}

// Reuses the capacity of Terms: Add runs once per randomization.
void FillPairTerms(const TExtMatrix& M, std::vector<TNicheIndex>& Terms)
{
    Terms.clear();
    const size_t S = M.size();
    const size_t C = M.empty() ? 0 : M[0].size();
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) Terms.push_back(PairTerms(M[i], M[j], C));
}

}  // namespace

std::vector<TNicheIndex> CalcPairTerms(const TExtMatrix& M)
{
    std::vector<TNicheIndex> Terms;
    FillPairTerms(M, Terms);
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
    FillPairTerms(Randomized, Terms);
    for (size_t p = 0; p < Pairs.size(); ++p) {
        Tally(Terms[p].Pianka, Pairs[p].Observed.Pianka, Pairs[p].Count.Pianka);
        Tally(Terms[p].Czechanowski, Pairs[p].Observed.Czechanowski, Pairs[p].Count.Czechanowski);
    }
}
