/*
 * Reads matrix text into rows of TExt values and draws random numbers from a seed the caller
 * holds. ParseMatrixText cuts the text into line spans, decides whether the first is a header,
 * takes the column count from the first data line and parses value by value, so that an error can
 * name its line and column. The spans are offsets into the text, which must stay unchanged while
 * they are in use. RandomInt draws through RandomUniform, so each call advances the source by one
 * seed.
 */
#include "base/UntFuncs.h"

#include "base/Files.h"
#include "base/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Half-open range of offsets: Begin belongs to it, End does not, and an empty line has both equal.
struct TSpan {
    size_t Begin, End;
};

// Lines end at CR LF, LF or CR; a line end right before the end of the text
// starts no further line.
std::vector<TSpan> SplitLines(const std::string& Text, size_t Begin, size_t End)
{
    std::vector<TSpan> Lines;
    size_t Pos = Begin;
    while (Pos < End) {
        size_t Eol = Pos;
        while (Eol < End && Text[Eol] != '\r' && Text[Eol] != '\n') ++Eol;
        Lines.push_back({Pos, Eol});
        if (Eol == End) break;
        Pos = Eol + 1;
        if (Text[Eol] == '\r' && Pos < End && Text[Pos] == '\n') ++Pos;
    }
    return Lines;
}

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as separators.
bool IsSeparator(char Ch) { return static_cast<unsigned char>(Ch) <= ' '; }

std::vector<TSpan> SplitValues(const std::string& Text, TSpan Line)
{
    std::vector<TSpan> Values;
    size_t Pos = Line.Begin;
    while (true) {
        while (Pos < Line.End && IsSeparator(Text[Pos])) ++Pos;
        if (Pos == Line.End) return Values;
        const size_t Start = Pos;
        while (Pos < Line.End && !IsSeparator(Text[Pos])) ++Pos;
        Values.push_back({Start, Pos});
    }
}

bool StartsDataLine(char Ch) { return (Ch >= '0' && Ch <= '9') || Ch == '-' || Ch == '.'; }

}  // namespace

void LoadMatrix(const std::string& FileName, TExtMatrix& M)
{
    ParseMatrixText(ReadWholeFile(FileName), M);
}

void ParseMatrixText(const std::string& Text, TExtMatrix& M, size_t* FirstDataLine)
{
    // Ctrl-Z ends the file; a UTF-8 byte-order mark is not part of the first line.
    size_t End = Text.find('\x1A');
    if (End == std::string::npos) End = Text.size();
    const size_t Begin = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 && End >= 3 ? 3 : 0;

    const std::vector<TSpan> Lines = SplitLines(Text, Begin, End);
    // The first character alone decides, so a first line that opens with a blank or a letter
    // counts as a header.
    const bool HasHeader =
        !Lines.empty() && (Lines[0].Begin == Lines[0].End || !StartsDataLine(Text[Lines[0].Begin]));
    const size_t FirstData = HasHeader ? 1 : 0;
    const size_t Rows = Lines.size() - std::min(FirstData, Lines.size());
    // A blank first data line gives 0 columns, and a later line with values is then refused.
    const size_t Columns = Rows > 0 ? SplitValues(Text, Lines[FirstData]).size() : 0;
    if (FirstDataLine) *FirstDataLine = FirstData + 1;

    // Cells start at zero, which is what a skipped blank line leaves in its row.
    M.assign(Rows, TExtVector(Columns, TExt(0.0)));
    for (size_t r = 0; r < Rows; ++r) {
        const size_t LineIndex = FirstData + r;
        const std::vector<TSpan> Values = SplitValues(Text, Lines[LineIndex]);
        if (Values.empty()) continue;  // a blank line is a species without activity
        if (Values.size() != Columns)
            throw EInputError("Line " + std::to_string(LineIndex + 1) + " holds " + std::to_string(Values.size()) +
                                  " values; the first data line holds " + std::to_string(Columns),
                              LineIndex + 1);
        for (size_t c = 0; c < Columns; ++c) {
            const char* First = Text.data() + Values[c].Begin;
            const char* Last = Text.data() + Values[c].End;
            try {
                M[r][c] = ParseValue(First, Last);
            } catch (const EQuarvelError& Error) {
                // The column is the value's place in the line, counted from 1, not a character
                // position.
                throw EInputError(Error.what(), LineIndex + 1, c + 1, std::string(First, Last));
            }
        }
    }
}

// ---------------------------------------------------------------- random source

TExt RandomUniform(TRandomSource& Source)
{
    Source.Seed = NextSeed(Source.Seed);
    // Scales by 2^-32: a seed of 0x40000000 gives 0.25.
    return TExt(Source.Seed) * TExt(0x1p-32);
}

int32_t RandomInt(TRandomSource& Source, double Lo, double Hi)
{
    const TExt U = RandomUniform(Source);
    // Lo = 1, Hi = 6 and U = 0.5 give 1 + 0.5 * 6 = 4; the added 1 is what lets Hi itself be
    // drawn.
    const TExt X = ExtTrunc(TExt(Lo) + U * (TExt(Hi) - TExt(Lo) + TExt(1.0)));
    // Written as a negation so that NaN, which fails both comparisons, is refused as well.
    if (!(X >= TExt(INT32_MIN) && X <= TExt(INT32_MAX))) throw EQuarvelError("Invalid floating point operation");
    return static_cast<int32_t>(static_cast<long long>(X));
}
