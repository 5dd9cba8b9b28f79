/*
 * Randomizes each matrix row on its own by an optional mirroring and a left rotation, drawn from a
 * seeded generator. DrawRows makes the draws and ShuffleMat applies them by moving cells, while
 * TOrientedRows lays out both orientations once so that Build only copies. The seed passes from
 * row to row, so the order of draws, mirror before shift, decides the result.
 */
#include "engine/Shuffle.h"

#include <algorithm>
#include <cstring>

namespace {

// Cells move as bytes: an x87 load and store of each 80-bit value would cost
// more than the rest of the randomization.
void SwapCells(TExt& A, TExt& B)
{
    unsigned char Temp[sizeof(TExt)];
    std::memcpy(Temp, &A, sizeof Temp);
    std::memcpy(&A, &B, sizeof Temp);
    std::memcpy(&B, Temp, sizeof Temp);
}

void CopyCells(const TExt* From, size_t Count, TExt* To)
{
    // An empty vector may give a null pointer, which memmove must not get even for zero bytes.
    if (Count) std::memmove(To, From, Count * sizeof(TExt));
}

}  // namespace

std::string NullModelName(TNullModel Model)
{
    switch (Model) {
    case TNullModel::Uniform: return "uniform";
    case TNullModel::Rotate: return "rotate";
    case TNullModel::Classic: break;
    }
    return "classic";
}

TNullModel NullModelByName(const std::string& Name)
{
    // Compares with NullModelName's own output, so the two cannot disagree; the match is exact,
    // including case.
    for (const TNullModel Model : {TNullModel::Classic, TNullModel::Uniform, TNullModel::Rotate})
        if (NullModelName(Model) == Name) return Model;
    throw EQuarvelError("Unknown null model \"" + Name + "\"; it must be classic, uniform or rotate");
}

TRowDraw DrawRow(TRandomSource& Source, TNullModel Model, size_t C)
{
    TRowDraw Draw;
    DrawRows(Source, Model, C, &Draw, 1);
    return Draw;
}

void DrawRows(TRandomSource& Source, TNullModel Model, size_t C, TRowDraw* Out, size_t Count)
{
    // Rotate takes one random number per row, the other models two.
    const bool Mirrors = Model != TNullModel::Rotate;
    // The shift is RandomInt(0, Range - 1): classic draws 0 ... C.
    const size_t Range = C + (Model == TNullModel::Classic ? 1 : 0);
    // Below 2^31 the range fits the 32-bit argument of IntBelow; larger ones are drawn through
    // doubles.
    if (Range >= size_t{1} << 31) {
        for (size_t r = 0; r < Count; ++r) {
            TRowDraw& Draw = Out[r] = {};
            if (Mirrors) Draw.Mirror = RandomUniform(Source) > TExt(0.5);
            Draw.Shift = static_cast<size_t>(RandomInt(Source, 0, static_cast<double>(Range) - 1));
            if (Draw.Shift == C) Draw.Shift = 0;
        }
        return;
    }
    // The same draws in integers, with the same results for every seed.
    uint32_t Seed = Source.Seed;
    for (size_t r = 0; r < Count; ++r) {
        TRowDraw& Draw = Out[r];
        Draw.Mirror = false;
        if (Mirrors) {
            Seed = NextSeed(Seed);
            Draw.Mirror = UniformAboveHalf(Seed);
        }
        Seed = NextSeed(Seed);
        // Classic with C = 24 draws 0 ... 24, so two of its 25 values, 0 and 24, leave the row
        // unrotated.
        Draw.Shift = IntBelow(Seed, static_cast<uint32_t>(Range));
        // A shift of C is a full turn: the row comes out unrotated.
        if (Draw.Shift == C) Draw.Shift = 0;
    }
    // Without this the next call would repeat the same draws.
    Source.Seed = Seed;
}

// Mirrors rows in Src itself, so a later call on the same Src starts from the mirrored rows. Dst
// must be another matrix.
void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst, TRandomSource& Source, TNullModel Model)
{
    const size_t S = Src.size();
    const size_t C = S == 0 ? 0 : Src[0].size();
    Dst.resize(S);
    for (size_t i = 0; i < S; ++i) {
        TExt* Row = Src[i].data();
        const TRowDraw Draw = DrawRow(Source, Model, C);
        if (Draw.Mirror)
            for (size_t j = 0; j < C / 2; ++j) SwapCells(Row[j], Row[C - 1 - j]);
        const size_t Shift = Draw.Shift;
        TExtVector& Out = Dst[i];
        Out.resize(C);
        // Left rotation: the output starts with the source's value number Shift.
        std::copy(Row + Shift, Row + C, Out.begin());
        // The values before Shift wrap to the end: abcde with Shift 2 gives cde, then ab.
        std::copy(Row, Row + Shift, Out.begin() + static_cast<std::ptrdiff_t>(C - Shift));
    }
}

// With each orientation written twice, any rotation is C consecutive values. For C = 3, abc is
// stored as abcabc cbacba; mirrored with shift 1 starts at 6 + 1 and reads bac.
TOrientedRows::TOrientedRows(const TExtMatrix& Observed)
    : S(Observed.size()), C(Observed.empty() ? 0 : Observed[0].size()), Values(S * 4 * C)
{
    for (size_t i = 0; i < S; ++i) {
        TExt* Plain = Values.data() + 4 * i * C;
        TExt* Mirrored = Plain + 2 * C;
        for (size_t k = 0; k < C; ++k) {
            CopyCells(&Observed[i][k], 1, Plain + k);
            CopyCells(&Observed[i][C - 1 - k], 1, Mirrored + k);
        }
        CopyCells(Plain, C, Plain + C);
        CopyCells(Mirrored, C, Mirrored + C);
    }
}

void TOrientedRows::Build(const TRowState* States, TExtMatrix& Out) const
{
    Out.resize(S);
    for (size_t i = 0; i < S; ++i) {
        Out[i].resize(C);
        CopyCells(Row(i, States[i]), C, Out[i].data());
    }
}
