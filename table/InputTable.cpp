#include "InputTable.h"

#include "Files.h"
#include "Numbers.h"

#include <csv.h>

#include <algorithm>
#include <cctype>
#include <new>

namespace {

struct TField {
    std::string Text;
    size_t Line = 0;
    bool Quoted = false;
};
using TRecord = std::vector<TField>;

// libcsv's callbacks do not say where a field was; the parser is fed one byte
// at a time so that the state here always belongs to the byte being parsed.
// No exception may cross libcsv's C frames: a failure is kept for later.
struct TFieldCollector {
    std::vector<TRecord> Records;
    TRecord Current;
    size_t Line = 1;
    bool FieldOpen = false;
    size_t FieldLine = 1;
    bool FieldQuoted = false;
    bool OutOfMemory = false;

    static void EndField(void* Data, size_t Size, void* Self) noexcept
    {
        auto& C = *static_cast<TFieldCollector*>(Self);
        try {
            C.Current.push_back({std::string(static_cast<const char*>(Data), Size),
                                 C.FieldOpen ? C.FieldLine : C.Line, C.FieldOpen && C.FieldQuoted});
        } catch (const std::bad_alloc&) {
            C.OutOfMemory = true;
        }
        C.FieldOpen = false;
    }
    static void EndRecord(int, void* Self) noexcept
    {
        auto& C = *static_cast<TFieldCollector*>(Self);
        // A line of blanks alone is no record.
        try {
            if (!(C.Current.size() == 1 && C.Current[0].Text.empty() && !C.Current[0].Quoted))
                C.Records.push_back(std::move(C.Current));
        } catch (const std::bad_alloc&) {
            C.OutOfMemory = true;
        }
        C.Current.clear();
        C.FieldOpen = false;
    }
};

// Frees the parser whichever way SplitRecords ends.
struct TParser {
    csv_parser P;
    TParser()
    {
        if (csv_init(&P, 0) != 0) throw std::bad_alloc();
    }
    ~TParser() { csv_free(&P); }
    TParser(const TParser&) = delete;
    TParser& operator=(const TParser&) = delete;
};

int IsBlank(unsigned char Ch) { return Ch == ' ' || Ch == '\t'; }
int IsBlankButTab(unsigned char Ch) { return Ch == ' '; }
int IsBlankButSpace(unsigned char Ch) { return Ch == '\t'; }

[[noreturn]] void Raise(EInputError Error, const std::string& File)
{
    Error.File = File;
    throw Error;
}

// The delimiter of a csv file: ";" (with decimal commas) when the first line
// has one outside quotes, else ",", else a tab, else a blank (R's write.table).
char CsvDelimiter(const std::string& Text)
{
    bool Quoted = false;
    bool Seen[4] = {};
    const char Candidates[4] = {';', ',', '\t', ' '};
    for (const char Ch : Text) {
        if (Ch == '"') Quoted = !Quoted;
        if (Quoted) continue;
        if (Ch == '\r' || Ch == '\n') break;
        for (int k = 0; k < 4; ++k) Seen[k] |= Ch == Candidates[k];
    }
    for (int k = 0; k < 4; ++k)
        if (Seen[k]) return Candidates[k];
    return ',';
}

std::vector<TRecord> SplitRecords(const std::string& Text, char Delimiter, const std::string& File)
{
    TParser Parser;
    csv_set_delim(&Parser.P, static_cast<unsigned char>(Delimiter));
    // Blanks around a field are dropped, unless the blank is the delimiter.
    csv_set_space_func(&Parser.P, Delimiter == '\t' ? IsBlankButTab : Delimiter == ' ' ? IsBlankButSpace : IsBlank);

    // libcsv's lenient mode takes a stray quote as text: only memory can fail.
    TFieldCollector C;
    size_t Quotes = 0;  // in the open field
    for (size_t Pos = 0; Pos < Text.size(); ++Pos) {
        const char Ch = Text[Pos];
        const bool LineEnd = Ch == '\n' || Ch == '\r';
        if (!C.FieldOpen && !LineEnd && !(Ch != Delimiter && IsBlank(static_cast<unsigned char>(Ch)))) {
            C.FieldOpen = true;
            C.FieldLine = C.Line;
            C.FieldQuoted = Ch == '"';
            Quotes = 0;
        }
        Quotes += Ch == '"';
        if (csv_parse(&Parser.P, &Text[Pos], 1, TFieldCollector::EndField, TFieldCollector::EndRecord, &C) != 1 ||
            C.OutOfMemory)
            throw std::bad_alloc();
        if (Ch == '\n' || (Ch == '\r' && (Pos + 1 == Text.size() || Text[Pos + 1] != '\n'))) ++C.Line;
    }
    // An odd number of quotes in a field that a quote opened: the last field
    // of the text is still inside its quotes.
    if (C.FieldOpen && C.FieldQuoted && Quotes % 2 == 1)
        Raise(EInputError("The quote that opens this field is never closed", C.FieldLine, C.Current.size() + 1), File);
    if (csv_fini(&Parser.P, TFieldCollector::EndField, TFieldCollector::EndRecord, &C) != 0 || C.OutOfMemory)
        throw std::bad_alloc();
    return std::move(C.Records);
}

// The field as a value; with decimal commas "12,5" is 12.5.
bool TryValue(const TField& Field, bool DecimalComma, long double& Value)
{
    std::string Text = Field.Text;
    if (DecimalComma) std::replace(Text.begin(), Text.end(), ',', '.');
    try {
        Value = ParseValue(Text.data(), Text.data() + Text.size());
        return true;
    } catch (const EQuarvelError&) {
        return false;
    }
}

bool IsNumber(const TField& Field, bool DecimalComma)
{
    long double Ignored;
    return TryValue(Field, DecimalComma, Ignored);
}

// The values 0, 1, ... or 1, 2, ... in the fields from the second on.
bool IntervalNumbers(const TRecord& Record, bool DecimalComma)
{
    for (const long double From : {0.0L, 1.0L}) {
        bool Numbers = true;
        for (size_t k = 1; k < Record.size() && Numbers; ++k) {
            long double Value;
            Numbers = TryValue(Record[k], DecimalComma, Value) && Value == From + (k - 1);
        }
        if (Numbers) return true;
    }
    return false;
}

// The first row is a header when it is one field shorter than the next
// (write.table's row names), or has a quoted or empty field or one that is not
// a number after the first. A first field of text before numbers is a species
// name unless the numbers count the intervals ("Species,0,1,...,23").
bool IsHeader(const std::vector<TRecord>& Records, bool DecimalComma)
{
    if (Records.empty()) return false;
    const TRecord& First = Records[0];
    if (Records.size() > 1 && First.size() + 1 == Records[1].size()) return true;
    for (size_t k = 0; k < First.size(); ++k)
        if (First[k].Quoted || First[k].Text.empty() || (k > 0 && !IsNumber(First[k], DecimalComma))) return true;
    return !IsNumber(First[0], DecimalComma) && IntervalNumbers(First, DecimalComma);
}

// Names label the pair table: one line each, no tab.
void CheckName(const TField& Field, const std::string& File)
{
    if (Field.Text.empty()) Raise(EInputError("The name is empty", Field.Line, 1, Field.Text), File);
    for (const char Ch : Field.Text)
        if (static_cast<unsigned char>(Ch) < 32 || Ch == 127)
            Raise(EInputError("The name holds a control character", Field.Line, 1, Field.Text), File);
}

}  // namespace

TInputFormat InputFormatNamed(const std::string& Name)
{
    if (Name == "csv") return TInputFormat::Csv;
    if (Name == "tsv") return TInputFormat::Tsv;
    if (Name == "matrix") return TInputFormat::Matrix;
    throw EQuarvelError("Unknown input format \"" + Name + "\"");
}

TInputFormat InputFormatOf(const std::string& FileName, TInputFormat Asked)
{
    if (Asked != TInputFormat::Auto) return Asked;
    std::string Tail = FileName.size() >= 4 ? FileName.substr(FileName.size() - 4) : "";
    std::transform(Tail.begin(), Tail.end(), Tail.begin(), [](unsigned char Ch) { return std::tolower(Ch); });
    if (Tail == ".csv") return TInputFormat::Csv;
    if (Tail == ".tsv") return TInputFormat::Tsv;
    return TInputFormat::Matrix;
}

TInputMatrix ReadInputMatrix(const std::string& FileName, TInputFormat Format)
{
    Format = InputFormatOf(FileName, Format);
    if (Format == TInputFormat::Matrix) return ReadMatrixFile(FileName);
    return ParseTableText(ReadWholeFile(FileName), Format, FileName);
}

TInputMatrix ParseTableText(const std::string& Text, TInputFormat Format, const std::string& File)
{
    // Spreadsheets start their UTF-8 text with a byte-order mark.
    const std::string Body = Text.starts_with("\xEF\xBB\xBF") ? Text.substr(3) : Text;
    const char Delimiter = Format == TInputFormat::Tsv ? '\t' : CsvDelimiter(Body);
    const bool DecimalComma = Delimiter == ';';
    CheckTextEncoding(Text, File);
    std::vector<TRecord> Records = SplitRecords(Body, Delimiter, File);

    const bool HasHeader = IsHeader(Records, DecimalComma);
    const size_t First = HasHeader ? 1 : 0;

    // A column of names: an empty first header field (write.csv, pandas), a header
    // one field short (write.table), or a first field that is not a number.
    bool HasNames = false;
    if (HasHeader && Records.size() > 1)
        HasNames = Records[0][0].Text.empty() || Records[0].size() + 1 == Records[1].size();
    for (size_t r = First; r < Records.size() && !HasNames; ++r) HasNames = !IsNumber(Records[r][0], DecimalComma);

    TInputMatrix In;
    In.File = File;
    In.FirstValueColumn = HasNames ? 2 : 1;
    const size_t Skip = HasNames ? 1 : 0;
    // Every record has a field, so Skip never exceeds its size.
    const size_t Columns = Records.size() > First ? Records[First].size() - Skip : 0;
    for (size_t r = First; r < Records.size(); ++r) {
        const TRecord& Record = Records[r];
        const size_t Line = Record[0].Line;
        if (Record.size() - Skip != Columns)
            Raise(EInputError("Line " + std::to_string(Line) + " holds " + std::to_string(Record.size() - Skip) +
                                  " values; the first data line holds " + std::to_string(Columns),
                              Line),
                  File);
        // A quote that a data field opens and another line closes is a quote
        // missing on the first line: no name or value spans lines.
        for (size_t k = 0; k < Record.size(); ++k)
            if (Record[k].Quoted && Record[k].Text.find_first_of("\r\n") != std::string::npos)
                Raise(EInputError("The quote that opens this field is not closed on its line", Record[k].Line, k + 1,
                                  Record[k].Text.substr(0, Record[k].Text.find_first_of("\r\n"))),
                      File);
        if (HasNames) {
            CheckName(Record[0], File);
            In.Names.push_back(Record[0].Text);
        }
        TExtVector Row(Columns);
        for (size_t c = 0; c < Columns; ++c)
            if (!TryValue(Record[Skip + c], DecimalComma, Row[c]))
                Raise(EInputError("Invalid numeric input", Record[Skip + c].Line, Skip + c + 1, Record[Skip + c].Text),
                      File);
        In.M.push_back(std::move(Row));
        In.Lines.push_back(Line);
    }
    return In;
}
