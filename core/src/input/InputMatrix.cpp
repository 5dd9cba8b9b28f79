/*
 * Reads matrix files into a TInputMatrix and holds the checks, repairs and message texts that work
 * on one. Its M has a row per species, and Lines and Names, where filled, run parallel to those
 * rows, so code that removes a row must remove it from all three. The Check functions stop at a
 * problem with an EInputError that carries the file and often a fix, while InputWarnings only
 * collects text. DropEmptySpecies and RescaleRows change the matrix in place, and SpeciesText
 * gives the messages one way to point at a row.
 */
#include "input/InputMatrix.h"

#include "base/Files.h"
#include "engine/PairTerms.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace {

bool AllZero(const TExtVector& Row)
{
    // A row without values also counts as all zero, and so does one of negative zeros.
    for (const TExt Value : Row)
        if (Value != TExt(0.0)) return false;
    return true;
}

TExt RowSum(const TExtVector& Row)
{
    TExt Sum = TExt(0.0);
    for (const TExt Value : Row) Sum += Value;
    return Sum;
}

// At most 15 significant digits, "." whatever the locale; any 80-bit value.
std::string Number(TExt Value) { return Platform::LongDoubleText(ExtToLongDouble(Value), 15); }

std::string Capitalized(std::string Text)
{
    // Text must start with a lower-case ASCII letter; the callers pass what SpeciesText returns,
    // which starts with "species".
    Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

// The message names the species and its line itself.
[[noreturn]] void RaiseAbout(const TInputMatrix& In, const std::string& Message, TInputFix Fix = TInputFix::None)
{
    EInputError Error(Message);
    Error.File = In.File;
    Error.Fix = Fix;
    throw Error;
}

// The encoding that NUL bytes at these places of the first bytes betray.
std::string WideEncoding(const std::string& Text)
{
    // Rounded down to whole groups of four, so that each of the four byte positions is counted
    // equally often. Under four bytes there is no group, and the encoding stays unnamed.
    const size_t Length = std::min<size_t>(Text.size(), 4096) / 4 * 4;
    size_t Zero[4] = {};
    for (size_t Pos = 0; Pos < Length; ++Pos) Zero[Pos % 4] += Text[Pos] == '\0';
    const size_t Quads = Length / 4;
    if (Quads == 0) return "";
    // ASCII in UTF-32 has three NULs per character: "1" is 31 00 00 00 in little-endian order.
    if (Zero[1] == Quads && Zero[2] == Quads && Zero[3] == Quads) return "UTF-32 (little-endian)";
    if (Zero[0] == Quads && Zero[1] == Quads && Zero[2] == Quads) return "UTF-32 (big-endian)";
    // Nine tenths of the high bytes are enough, as characters past U+00FF have a high byte that is
    // not NUL. In 4096 bytes there are 2048 units, of which 1843 must have one. No low byte may be
    // NUL.
    if (Zero[1] + Zero[3] >= Length / 2 * 9 / 10 && Zero[0] + Zero[2] == 0) return "UTF-16 (little-endian)";
    if (Zero[0] + Zero[2] >= Length / 2 * 9 / 10 && Zero[1] + Zero[3] == 0) return "UTF-16 (big-endian)";
    return "";
}

}  // namespace

void CheckTextEncoding(const std::string& Text, const std::string& File)
{
    std::string Encoding;
    // Tested before UTF-16, whose little-endian mark FF FE also starts this one. The length is
    // given because a plain literal would end at its first NUL.
    if (Text.starts_with(std::string("\xFF\xFE\0\0", 4)))
        Encoding = "UTF-32 (little-endian)";
    else if (Text.starts_with(std::string("\0\0\xFE\xFF", 4)))
        Encoding = "UTF-32 (big-endian)";
    else if (Text.starts_with("\xFF\xFE"))
        Encoding = "UTF-16 (little-endian)";
    else if (Text.starts_with("\xFE\xFF"))
        Encoding = "UTF-16 (big-endian)";
    else if (Text.find('\0') != std::string::npos)
        Encoding = WideEncoding(Text);
    else
        return;
    // Encoding is empty here only when there is no byte-order mark and the NUL bytes fit no
    // pattern of WideEncoding.
    EInputError Error(Encoding.empty()
                          ? "The file holds NUL bytes: it is not a text file"
                          : "The file is in " + Encoding + "; save it as UTF-8 or ASCII text");
    Error.File = File;
    throw Error;
}

// "2 of 3 species do not sum to 100 (the farthest off, ...)", or empty when
// every row sums to 100 within the tolerance.
std::string RowSumsOff(const TInputMatrix& In)
{
    size_t Off = 0, Worst = 0;
    const TExt Hundred = TExt(100.0);
    TExt WorstSum = Hundred;
    for (size_t r = 0; r < In.M.size(); ++r) {
        const TExt Sum = RowSum(In.M[r]);
        if (!(ExtAbs(Sum - Hundred) > TExt(RowSumTolerance))) continue;
        // The first row that is off becomes the worst, and a later one replaces it only when
        // strictly farther from 100. If 90 and 110 are both outside the tolerance, the earlier of
        // them is named.
        if (Off++ == 0 || ExtAbs(Sum - Hundred) > ExtAbs(WorstSum - Hundred)) {
            Worst = r;
            WorstSum = Sum;
        }
    }
    if (Off == 0) return {};
    return std::to_string(Off) + " of " + std::to_string(In.M.size()) + " species do not sum to 100 (the farthest off, " +
           SpeciesText(In, Worst) + ", sums to " + Number(WorstSum) + "); Czekanowski's index reads the values as percent";
}

TInputMatrix ReadMatrixFile(const std::string& FileName)
{
    TInputMatrix In;
    In.File = FileName;
    size_t FirstLine = 1;
    try {
        const std::string Text = ReadWholeFile(FileName);
        CheckTextEncoding(Text, FileName);
        ParseMatrixText(Text, In.M, &FirstLine);
    } catch (EInputError& Error) {
        // The parser is given only the text, so the file name is added here. The error is caught
        // by reference, so the bare throw passes on these changes.
        Error.File = FileName;
        // A name in quotes: R's write.table, saved under a name the matrix format takes.
        if (Error.HasText && Error.Text.starts_with('"')) Error.Fix = TInputFix::FormatCsv;
        throw;
    }
    for (size_t r = 0; r < In.M.size(); ++r) In.Lines.push_back(FirstLine + r);
    In.ColumnLabels = FirstLine > 1;
    return In;
}

std::string SpeciesText(const TInputMatrix& In, size_t Row)
{
    std::string Text = "species " + std::to_string(Row + 1);
    std::string Where;
    if (!In.Lines.empty()) Where = "line " + std::to_string(In.Lines.at(Row));
    if (!In.Names.empty()) Where += (Where.empty() ? "\"" : ", \"") + In.Names.at(Row) + "\"";
    return Where.empty() ? Text : Text + " (" + Where + ")";
}

std::string MatrixSizeText(const TInputMatrix& In)
{
    return std::to_string(In.M.size()) + " species x " + std::to_string(In.M.empty() ? 0 : In.M[0].size()) +
           " intervals";
}

void CheckMatrix(const TInputMatrix& In)
{
    if (In.M.size() < 2)
        RaiseAbout(In, "The matrix holds " + std::to_string(In.M.size()) +
                           " species; the overlap needs at least 2: Invalid floating point operation");
    // The same AllZero test decides what DropEmptySpecies removes, so the offered fix clears this
    // error. It can leave fewer than two species, which the check above then reports.
    for (size_t r = 0; r < In.M.size(); ++r)
        if (AllZero(In.M[r]))
            RaiseAbout(In, Capitalized(SpeciesText(In, r)) + " has no activity: Invalid floating point operation",
                       TInputFix::DropEmpty);
}

void CheckRowSums(const TInputMatrix& In)
{
    const std::string Off = RowSumsOff(In);
    if (!Off.empty()) RaiseAbout(In, Off, TInputFix::RescaleOrAsIs);
}

void CheckMagnitudes(const TInputMatrix& In)
{
    for (size_t r = 0; r < In.M.size(); ++r) {
        // The sum of squares as CalcNicheIndex forms it.
        const double SumSq = SumSquares(In.M[r].data(), In.M[r].size());
        TExt Largest = TExt(0.0);
        for (const TExt Value : In.M[r]) Largest = std::max(Largest, ExtAbs(Value));
        // An all-zero row passes, since CheckMatrix reports it. Otherwise the squares must neither
        // vanish nor overflow in a double: a lone 1e-200 squares to 0 and is "small", a lone 1e200
        // squares to infinity and is "large".
        if (Largest == TExt(0.0) || (SumSq > 0.0 && std::isfinite(SumSq))) continue;
        const bool Small = SumSq == 0.0;
        RaiseAbout(In, Capitalized(SpeciesText(In, r)) + " has values too " + (Small ? "small" : "large") +
                           " for the overlap (the largest is " + Number(Largest) + "): " +
                           (Small ? "Invalid floating point operation" : "Floating point overflow"),
                   TInputFix::Rescale);
    }
}

std::vector<std::string> DropEmptySpecies(TInputMatrix& In)
{
    std::vector<std::string> Dropped;
    TInputMatrix Kept;
    for (size_t r = 0; r < In.M.size(); ++r) {
        if (AllZero(In.M[r])) {
            // Described from the matrix as it was read, so the numbers in the list are those
            // before any row is dropped.
            Dropped.push_back(SpeciesText(In, r));
            continue;
        }
        Kept.M.push_back(std::move(In.M[r]));
        if (!In.Lines.empty()) Kept.Lines.push_back(In.Lines[r]);
        if (!In.Names.empty()) Kept.Names.push_back(std::move(In.Names[r]));
    }
    // Only the three parallel vectors are replaced; the file name, label flags and first value
    // column stay as they were.
    In.M = std::move(Kept.M);
    In.Lines = std::move(Kept.Lines);
    In.Names = std::move(Kept.Names);
    return Dropped;
}

void RescaleRows(TInputMatrix& In)
{
    for (size_t r = 0; r < In.M.size(); ++r) {
        const TExt Sum = RowSum(In.M[r]);
        // A sum of 0 can also come from values that cancel, such as -1 and 1. The test runs row by
        // row, so rows before a failing one are already rescaled when this throws.
        if (Sum == TExt(0.0) || !ExtIsFinite(Sum))
            RaiseAbout(In, Capitalized(SpeciesText(In, r)) + " sums to " + Number(Sum) +
                               " and cannot be rescaled: Invalid floating point operation");
        // Sum is taken before the row changes: 1 and 3 sum to 4 and become 25 and 75.
        for (TExt& Value : In.M[r]) Value = Value * TExt(100.0) / Sum;
    }
}

std::vector<std::string> InputWarnings(const TInputMatrix& In)
{
    std::vector<std::string> Warnings;
    const size_t Columns = In.M.empty() ? 0 : In.M[0].size();

    size_t Negative = 0;
    std::string First;
    // The count goes up only for negative values, because && evaluates it last; the first one
    // found supplies the example. FirstValueColumn turns the index into the file's column, past
    // any names.
    for (size_t r = 0; r < In.M.size(); ++r)
        for (size_t c = 0; c < In.M[r].size(); ++c)
            if (In.M[r][c] < TExt(0.0) && Negative++ == 0)
                First = SpeciesText(In, r) + ", column " + std::to_string(In.FirstValueColumn + c) + ": " +
                        Number(In.M[r][c]);
    if (Negative > 0)
        Warnings.push_back(std::to_string(Negative) + " negative value" + (Negative > 1 ? "s" : "") +
                           ", the first in " + First + "; activity cannot be negative");

    size_t Repeated = 0;
    std::string FirstRepeat;
    std::map<std::string, size_t> Seen;
    for (size_t r = 0; r < In.Names.size(); ++r) {
        // emplace keeps the earliest row of a name, so every repeat is compared with that one. The
        // names A, B, A, A count as 2 repeated, and the example says species 3 has the name of
        // species 1.
        const auto [At, New] = Seen.emplace(In.Names[r], r);
        if (!New && Repeated++ == 0)
            FirstRepeat = SpeciesText(In, r) + " has the name of " + SpeciesText(In, At->second);
    }
    if (Repeated > 0)
        Warnings.push_back(std::to_string(Repeated) + " species " + (Repeated > 1 ? "have" : "has") +
                           " the name of an earlier one (" + FirstRepeat +
                           "); the pair table cannot tell them apart");

    if (!In.M.empty() && !In.Lines.empty() && In.Lines[0] == 1 && Columns >= 2) {
        // Tries numbering from 0 and from 1; 24 columns match as 0 ... 23 or 1 ... 24. Every value
        // must fit exactly, and at most one start can match.
        for (const TExt From : {TExt(0.0), TExt(1.0)}) {
            bool Numbers = true;
            for (size_t c = 0; c < Columns && Numbers; ++c) Numbers = In.M[0][c] == From + TExt(c);
            if (Numbers)
                Warnings.push_back("line 1 (" + Number(From) + " ... " + Number(From + TExt(Columns) - TExt(1)) +
                                   ") looks like a header of interval numbers but was read as species 1");
        }
    }
    return Warnings;
}

bool IntervalsUnlabelled(const TInputMatrix& In)
{
    const size_t Columns = In.M.empty() ? 0 : In.M[0].size();
    // 24 columns need no note even without labels.
    return !In.ColumnLabels && !In.IntervalLabels && Columns != 0 && Columns != 24;
}

std::string IntervalsSpanningTheDay(size_t Columns)
{
    // Columns must not be 0. 48 columns give "30 minutes", 12 give "2 hours", and 7 give "3.429
    // hours" at four significant digits.
    const double Minutes = 1440.0 / static_cast<double>(Columns);
    const bool Hours = Minutes >= 60.0;
    char Buffer[32];
    // to_chars ignores the locale and writes no terminating NUL, so the text is cut at End.
    const auto End = std::to_chars(Buffer, Buffer + sizeof Buffer, Hours ? Minutes / 60.0 : Minutes,
                                   std::chars_format::general, 4).ptr;
    return std::to_string(Columns) + " intervals spanning the day, " + std::string(Buffer, End) +
           (Hours ? " hours" : " minutes") + " each";
}

std::string UnlabelledIntervalsNote(const TInputMatrix& In)
{
    // Past this test there is a first row with at least one column, which the lines below rely on.
    if (!IntervalsUnlabelled(In)) return {};
    const size_t Columns = In.M[0].size();
    return "no header labels the " + std::to_string(Columns) + " columns: they are taken as " +
           IntervalsSpanningTheDay(Columns);
}
