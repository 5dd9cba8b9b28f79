/*
 * Tests each species pair of a matrix against the null model while the randomizations run, keeping
 * tallies and running moments instead of the simulated values. Start must come first: it fixes the
 * observed terms and tie bounds and creates the batch. Add then collects randomizations and, when
 * a batch is ready, works it off pair by pair. CalcPairStats turns the accumulated pairs into
 * tests, joins the exact results and adjusts the P-values. Pairs are matched by position
 * throughout, so their order must be the same everywhere.
 */
#include "stats/PairTests.h"

// Gives one term per species pair, in the order in which Start walks the pairs with its running
// index.
std::vector<TNicheIndex> CalcPairTerms(const TExtMatrix& M)
{
    std::vector<TNicheIndex> Terms;
    CalcNicheIndex(M, Terms);
    return Terms;
}

// Names are optional, so an empty list passes, and PairsFileLine then numbers the species instead.
void CheckNamesCount(const std::vector<std::string>& Names, size_t Species)
{
    if (Names.empty() || Names.size() == Species) return;
    throw EQuarvelError("The names file holds " + std::to_string(Names.size()) +
                        " names; the matrix has " + std::to_string(Species) + " species");
}

namespace {

// Tally of each value in turn, the counts kept in registers.
void TallyEach(const double* Randomized, size_t Size, double Observed, double Bound, TPosResCount& Count)
{
    TPosResCount Sum = Count;
    for (size_t k = 0; k < Size; ++k) TallyTied(Randomized[k], Observed, Bound, Sum);
    Count = Sum;
}

}  // namespace

void TPairTestSink::Start(const TExtMatrix& Observed, int32_t Iterations)
{
    CheckNamesCount(Names, Observed.size());
    N = Iterations;
    Added = 0;
    const size_t Species = Observed.size();
    Pairs.clear();
    Batch.reset();
    // All memory is taken here, so that a matrix with too many pairs fails
    // before the first randomization and Add allocates nothing.
    const std::vector<TNicheIndex> ObservedTerms = CalcPairTerms(Observed);
    Pairs.reserve(ObservedTerms.size());
    // Pair follows the upper triangle row by row: for 4 species, positions 0 to 5 are (0,1),
    // (0,2), (0,3), (1,2), (1,3), (2,3).
    size_t Pair = 0;
    for (size_t i = 0; i < Species; ++i)
        for (size_t j = i + 1; j < Species; ++j, ++Pair) {
            const TNicheIndex& Term = ObservedTerms[Pair];
            Pairs.push_back({i, j, Term, {}, TRunningMoments(Term.Pianka), TRunningMoments(Term.Czechanowski),
                             {TieBound(Term.Pianka, TieTolerance), TieBound(Term.Czechanowski, TieTolerance)}});
        }
    Batch.emplace(Observed);
}

// Each pair sees the randomizations in their order, a batch at a time, with
// its tallies and moments in registers: the bits of adding them one by one.
void TPairTestSink::Add(const TRandomization& Randomized)
{
    // Counting comes before the comparison with N, so that the N-th call is the one that flushes a
    // partly filled batch. With fewer calls than Start was told, the randomizations still waiting
    // in the batch would be missing from the tallies.
    ++Added;
    // The tables live as long as the run: the last batch goes in with the
    // last randomization.
    if (!Batch->Add(Randomized.States(), Randomized.Tables(), Added == N)) return;
    const size_t Count = Batch->Count();
    for (size_t p = 0; p < Pairs.size(); ++p) {
        TPairResult& Pair = Pairs[p];
        const double *Pianka = nullptr, *Czechanowski = nullptr;
        Batch->Terms(p, Pianka, Czechanowski);
        TallyEach(Pianka, Count, Pair.Observed.Pianka, Pair.TieBound.Pianka, Pair.Count.Pianka);
        TallyEach(Czechanowski, Count, Pair.Observed.Czechanowski, Pair.TieBound.Czechanowski, Pair.Count.Czechanowski);
        Pair.Pianka.AddEach(Pianka, Count);
        Pair.Czechanowski.AddEach(Czechanowski, Count);
    }
}

// Does for a single term what TPairTestSink::Add does for a batch; the observed values and tie
// bounds of Pair must already be set.
void AddPairTerm(TPairResult& Pair, const TNicheIndex& Term)
{
    TallyTied(Term.Pianka, Pair.Observed.Pianka, Pair.TieBound.Pianka, Pair.Count.Pianka);
    TallyTied(Term.Czechanowski, Pair.Observed.Czechanowski, Pair.TieBound.Czechanowski, Pair.Count.Czechanowski);
    Pair.Pianka.Add(Term.Pianka);
    Pair.Czechanowski.Add(Term.Czechanowski);
}

// N must be the number of randomizations added to the pairs. The exact tests must list the same
// pairs in the same order; a differing size or species index throws.
std::vector<TPairStats> CalcPairStats(const std::vector<TPairResult>& Pairs, int32_t N, const TExactTests& Exact)
{
    if (Exact.Pairs.size() != Pairs.size()) throw EQuarvelError("The exact tests are of another matrix");
    const auto Test = [N](double Observed, const TPosResCount& Count, const TRunningMoments& Moments) {
        TPairIndexStats S;
        static_cast<TNullTest&>(S) = CalcNullTest(Observed, Count, N, Moments.Mean(), Moments.SumSqDevFromMean());
        return S;
    };
    std::vector<TPairStats> Stats;
    Stats.reserve(Pairs.size());
    for (size_t p = 0; p < Pairs.size(); ++p) {
        const TPairResult& P = Pairs[p];
        const TExactPairTest& E = Exact.Pairs[p];
        if (E.I != P.I || E.J != P.J) throw EQuarvelError("The exact tests are of another matrix");
        TPairStats& S = Stats.emplace_back(TPairStats{P.I, P.J, Test(P.Observed.Pianka, P.Count.Pianka, P.Pianka),
                                                      Test(P.Observed.Czechanowski, P.Count.Czechanowski,
                                                           P.Czechanowski)});
        S.Pianka.Exact = E.Pianka;
        S.Czechanowski.Exact = E.Czechanowski;
    }

    // Each index is a family of its own: its P-values are adjusted over the pairs, not over both
    // indexes together. With 4 species the smallest of the 6 P-values is multiplied by 6.
    for (TPairIndexStats TPairStats::*Index : {&TPairStats::Pianka, &TPairStats::Czechanowski}) {
        std::vector<double> P, PExact;
        P.reserve(Stats.size());
        PExact.reserve(Stats.size());
        for (const TPairStats& S : Stats) {
            P.push_back((S.*Index).PTwoSided);
            // A pair without an exact P enters as 1, which keeps the family at its full size, so
            // the factors for the other pairs do not shrink. Its own adjusted values come out as
            // 1.
            PExact.push_back((S.*Index).Exact.PTwoSided.value_or(1.0));
        }
        const std::vector<double> Holm = HolmAdjusted(P), BH = BenjaminiHochbergAdjusted(P);
        const std::vector<double> ExactHolm = HolmAdjusted(PExact), ExactBH = BenjaminiHochbergAdjusted(PExact);
        for (size_t p = 0; p < Stats.size(); ++p) {
            (Stats[p].*Index).PTwoSidedHolm = Holm[p];
            (Stats[p].*Index).PTwoSidedBH = BH[p];
            (Stats[p].*Index).ExactPTwoSidedHolm = ExactHolm[p];
            (Stats[p].*Index).ExactPTwoSidedBH = ExactBH[p];
        }
    }
    return Stats;
}
