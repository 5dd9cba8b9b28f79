#include "engine/NicheIndex.h"

#include "base/Pulse.h"

#include <cmath>
#include <vector>

namespace {

// Makes the value exist in memory before the flags are looked at, so the
// compiler cannot move the arithmetic past the check.
template <class T>
T Checked(T Value)
{
    asm volatile("" : "+m"(Value));
    RaiseFloatFault(TestFaults(FaultFlags));
    return Value;
}

size_t ColumnCount(const TExtMatrix& M) { return M.empty() ? 0 : M[0].size(); }

}  // namespace

TNicheIndex CalcNicheIndexChecked(const TExtMatrix& M)
{
    ClearFaults(AllFaults);
    const size_t S = M.size();
    const size_t C = ColumnCount(M);
    TNicheIndex Result;

    int Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double Sxy = 0.0, Sxx = 0.0, Syy = 0.0;
            for (size_t k = 0; k < C; ++k) {
                Sxy = Checked<double>(AddProduct(Sxy, M[i][k], M[j][k]));
                Sxx = Checked<double>(AddProduct(Sxx, M[i][k], M[i][k]));
                Syy = Checked<double>(AddProduct(Syy, M[j][k], M[j][k]));
            }
            const TExt Root = Checked<TExt>(ExtSqrt(TExt(Sxx) * TExt(Syy)));
            Result.Pianka = Checked<double>(ExtAddTerm(Result.Pianka, TExt(Sxy) / Root));
            ++Count;
        }
    Result.Pianka = Checked<double>(static_cast<double>(TExt(Result.Pianka) / TExt(Count)));

    Count = 0;
    for (size_t i = 0; i < S; ++i)
        for (size_t j = i + 1; j < S; ++j) {
            double D = 0.0;
            for (size_t k = 0; k < C; ++k) D = Checked<double>(AddDistance(D, M[i][k], M[j][k]));
            Result.Czechanowski = Checked<double>(ExtAddTerm(Result.Czechanowski, CzekanowskiTerm(D)));
            ++Count;
        }
    Result.Czechanowski = Checked<double>(static_cast<double>(TExt(Result.Czechanowski) / TExt(Count)));
    return Result;
}

namespace {

// The column sums of one species pair.
struct TPairSums {
    double Sxy = 0.0;  // sum of x * y
    double D = 0.0;    // sum of |x - y|
};

// The sums of R rows (from row I) with each of Q partner rows (from row J), in
// one pass over the columns. Every addition rounds to a double through memory,
// so one sum alone is a chain of store-reload latencies; the 2 * R * Q sums here
// are independent chains that the x87 unit overlaps, and each loaded value
// serves several pairs. The operands and their order are those of the checked
// version, so each sum has the same bits.
#ifdef QUARVEL_EXT_LANES
// The portable type's block: each pair's two sums as one vector, the column's
// two terms formed together (Ext80ColumnTerms); false, with nothing written,
// where some cell is out of the lanes' range. Sure: the matrix's cells are
// (TExt80ColumnCells), so no pair's terms need their checks.
template <bool Sure, size_t R, size_t Q>
bool SumBlockLanes(const TExt* const (&Rows)[R], const TExt* const (&Partners)[Q], size_t C, TPairSums (&Out)[R][Q])
{
    using namespace Ext80Detail;
    TLanes Sum[R][Q] = {};
    for (size_t k = 0; k < C; ++k)
        for (size_t q = 0; q < Q; ++q) {
            const TExt Y = Partners[q][k];
            for (size_t r = 0; r < R; ++r) {
                TLanes Hi, Lo, Next;
                if constexpr (Sure)
                    Ext80ColumnTermsOfSure(Rows[r][k], Y, Hi, Lo);
                else if (!Ext80ColumnTerms(Rows[r][k], Y, Hi, Lo)) [[unlikely]]
                    return false;
                if (!TryAddInRangeLanes(Sum[r][q], Hi, Lo, Next)) [[unlikely]]
                    Next = AddInRangeLanesSlow(Sum[r][q], Hi, Lo);
                Sum[r][q] = Next;
            }
        }
    for (size_t r = 0; r < R; ++r)
        for (size_t q = 0; q < Q; ++q) Out[r][q] = {Sum[r][q][0], Sum[r][q][1]};
    return true;
}
#endif

// Sure: as SumBlockLanes's (the portable type's only).
template <size_t R, size_t Q>
void SumBlock(const TExtMatrix& M, size_t I, size_t J, size_t C, [[maybe_unused]] bool Sure, TPairSums (&Out)[R][Q])
{
    const TExt* Rows[R];
    const TExt* Partners[Q];
    for (size_t r = 0; r < R; ++r) Rows[r] = M[I + r].data();
    for (size_t q = 0; q < Q; ++q) Partners[q] = M[J + q].data();
#ifdef QUARVEL_EXT_LANES
    if (Sure ? SumBlockLanes<true>(Rows, Partners, C, Out) : SumBlockLanes<false>(Rows, Partners, C, Out)) return;
#endif

    double Sxy[R][Q] = {}, D[R][Q] = {};
    for (size_t k = 0; k < C; ++k) {
        TExt X[R];
        for (size_t r = 0; r < R; ++r) X[r] = Rows[r][k];
        for (size_t q = 0; q < Q; ++q) {
            const TExt Y = Partners[q][k];
            for (size_t r = 0; r < R; ++r) AddColumn(Sxy[r][q], D[r][q], X[r], Y);
        }
    }
    for (size_t r = 0; r < R; ++r)
        for (size_t q = 0; q < Q; ++q) Out[r][q] = {Sxy[r][q], D[r][q]};
}

// Per-row scratch of CalcNicheIndex, kept per thread so that a call allocates
// nothing once the thread has seen a matrix of that size.
struct TRowScratch {
    double SumSq = 0.0;  // the row's sum of squares, the same for all its pairs
    TPairSums Own;       // for an even row I: the pair (I, I + 1)
    TPairSums Pending;   // a pair (I + 1, j) computed ahead of its turn
};

// The first pass, over P row pairs (I, I + 1), (I + 2, I + 3), ... at once: the
// sums of squares of their rows and the sums of each row pair itself, 4 * P
// independent chains.
template <size_t P>
void SumRowPairs(const TExtMatrix& M, size_t I, size_t C, TRowScratch* Scratch)
{
    const TExt* Rows[2 * P];
    for (size_t r = 0; r < 2 * P; ++r) Rows[r] = M[I + r].data();

    double Sq[2 * P] = {}, Sxy[P] = {}, D[P] = {};
    for (size_t k = 0; k < C; ++k)
        for (size_t p = 0; p < P; ++p) {
            const TExt X = Rows[2 * p][k], Y = Rows[2 * p + 1][k];
            Sq[2 * p] = AddProduct(Sq[2 * p], X, X);
            Sq[2 * p + 1] = AddProduct(Sq[2 * p + 1], Y, Y);
            AddColumn(Sxy[p], D[p], X, Y);
        }
    for (size_t p = 0; p < P; ++p) {
        Scratch[I + 2 * p].SumSq = Sq[2 * p];
        Scratch[I + 2 * p + 1].SumSq = Sq[2 * p + 1];
        Scratch[I + 2 * p].Own = {Sxy[p], D[p]};
    }
}

// The running sums of the means, and where each pair's own terms go when asked.
struct TMeanSums {
    TNicheIndex Sum;
    TNicheIndex* Terms = nullptr;  // the next pair's slot, or null
};

// Adds one pair's two terms to the running sums; pairs must come in pair order.
void AddPair(TMeanSums& Means, const TPairSums& Pair, double Sxx, double Syy)
{
    const TExt Pianka = PiankaTerm(Pair.Sxy, Sxx, Syy);
    const TExt Czechanowski = CzekanowskiTerm(Pair.D);
    Means.Sum.Pianka = ExtAddTerm(Means.Sum.Pianka, Pianka);
    Means.Sum.Czechanowski = ExtAddTerm(Means.Sum.Czechanowski, Czechanowski);
    if (Means.Terms) *Means.Terms++ = {static_cast<double>(Pianka), static_cast<double>(Czechanowski)};
}

}  // namespace

// A first pass finds every row's sum of squares and the sums of the pairs
// (I, I + 1), I even. Then rows are taken two at a time: rows I and I + 1
// against partners j, j + 1 make a block of four pairs, each partner value
// loaded once for two pairs. Pairs (I, j) are added to the means at once; pairs
// (I + 1, j) wait in Pending until row I is complete, so the means still add
// the pairs in pair order.
TNicheIndex SumPairTermsBefore(const TExtMatrix& M, size_t RowEnd, TNicheIndex* PairTerms)
{
    const size_t S = M.size();
    const size_t C = ColumnCount(M);
    thread_local std::vector<TRowScratch> Scratch;
    if (Scratch.size() < S) Scratch.resize(S);

    size_t i = 0;
    for (; i + 4 <= S; i += 4) SumRowPairs<2>(M, i, C, Scratch.data());
    if (i + 2 <= S) {
        SumRowPairs<1>(M, i, C, Scratch.data());
        i += 2;
    }
    if (i < S) Scratch[i].SumSq = SumSquares(M[i].data(), C);

    bool Sure = false;
#ifdef QUARVEL_EXT_LANES
    TExt80ColumnCells Cells;
    for (const auto& Row : M) Cells.Add(Row.data(), C);
    Sure = Cells.Sure();
#endif

    TMeanSums Means;
    Means.Terms = PairTerms;
    for (i = 0; i + 1 < S && i < RowEnd; i += 2) {
        const double SqI = Scratch[i].SumSq, SqNext = Scratch[i + 1].SumSq;
        AddPair(Means, Scratch[i].Own, SqI, SqNext);

        size_t j = i + 2;
        for (; j + 2 <= S; j += 2) {
            TPairSums Block[2][2];
            SumBlock(M, i, j, C, Sure, Block);
            AddPair(Means, Block[0][0], SqI, Scratch[j].SumSq);
            AddPair(Means, Block[0][1], SqI, Scratch[j + 1].SumSq);
            Scratch[j].Pending = Block[1][0];
            Scratch[j + 1].Pending = Block[1][1];
        }
        if (j < S) {
            TPairSums Block[2][1];
            SumBlock(M, i, j, C, Sure, Block);
            AddPair(Means, Block[0][0], SqI, Scratch[j].SumSq);
            Scratch[j].Pending = Block[1][0];
        }
        for (j = i + 2; j < S; ++j) AddPair(Means, Scratch[j].Pending, SqNext, Scratch[j].SumSq);
        Pulse(2 * (S - i) * C);
    }
    return Means.Sum;
}

namespace {

TNicheIndex FastNicheIndex(const TExtMatrix& M, std::vector<TNicheIndex>* PairTerms)
{
    const size_t S = M.size();
    const size_t Pairs = PairCount(S);
    if (PairTerms) PairTerms->resize(Pairs);
    ClearFaults(AllFaults);
    const TNicheIndex Sums = SumPairTermsBefore(M, S, PairTerms ? PairTerms->data() : nullptr);

    // S < 2 leaves no pair: 0 / 0, the invalid operation the checked version raises too.
    const auto Count = static_cast<TExt>(Pairs);
    TNicheIndex Result;
    Result.Pianka = static_cast<double>(TExt(Sums.Pianka) / Count);
    Result.Czechanowski = static_cast<double>(TExt(Sums.Czechanowski) / Count);
    // All of the arithmetic above is done before the flags are read.
    asm volatile("" : "+m"(Result));
    // The same operations on the same values raise the same flags as the checked
    // version; that one stops at the first and names it.
    if (TestFaults(FaultFlags)) return CalcNicheIndexChecked(M);
    return Result;
}

}  // namespace

TNicheIndex CalcNicheIndex(const TExtMatrix& M) { return FastNicheIndex(M, nullptr); }

TNicheIndex CalcNicheIndex(const TExtMatrix& M, std::vector<TNicheIndex>& PairTerms)
{
    return FastNicheIndex(M, &PairTerms);
}
