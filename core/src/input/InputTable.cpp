#include "input/InputTable.h"

#include "base/Files.h"
#include "base/Numbers.h"
#include "time/TimeZone.h"

#include <csv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <new>
#include <optional>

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
bool TryValue(const TField& Field, bool DecimalComma, TExt& Value)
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
    TExt Ignored;
    return TryValue(Field, DecimalComma, Ignored);
}

// An interval's label in a header: a whole number ("5"), a clock time ("5:00",
// "05:30"), or either after the "X" that R's read.csv puts before names that
// start with a digit ("X5", "X05.30"). Value is the number, or for a clock time
// the minutes since midnight; the rest is how the file writes it, so that a
// missing label can be named in the file's own style.
struct TIntervalLabel {
    long Value = 0;
    bool Clock = false;
    bool X = false;
    char Separator = ':';
    bool TwoDigitHours = false;
};

bool AllDigits(const std::string& Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](unsigned char Ch) { return Ch >= '0' && Ch <= '9'; });
}

std::optional<TIntervalLabel> IntervalLabel(std::string Text)
{
    TIntervalLabel Label;
    if (Text.size() > 1 && Text[0] == 'X') {
        Label.X = true;
        Text.erase(0, 1);
    }
    if (AllDigits(Text) && Text.size() <= 6) {
        Label.Value = std::stol(Text);
        return Label;
    }
    const size_t Split = Text.find_first_of(Label.X ? ".:" : ":");
    if (Split == std::string::npos || Split == 0 || Split > 2) return std::nullopt;
    const std::string Hours = Text.substr(0, Split), Minutes = Text.substr(Split + 1);
    if (!AllDigits(Hours) || !AllDigits(Minutes) || Minutes.size() != 2) return std::nullopt;
    const long H = std::stol(Hours), M = std::stol(Minutes);
    if (H > 24 || M > 59 || H * 60 + M > 1440) return std::nullopt;
    Label.Value = H * 60 + M;
    Label.Clock = true;
    Label.Separator = Text[Split];
    Label.TwoDigitHours = Hours.size() == 2;
    return Label;
}

// Value in the style of Like: "5", "X5", "05:00", "X05.00".
std::string LabelText(long Value, const TIntervalLabel& Like)
{
    std::string Text = Like.X ? "X" : "";
    if (!Like.Clock) return Text + std::to_string(Value);
    const std::string Hours = std::to_string(Value / 60), Minutes = std::to_string(Value % 60);
    return Text + (Like.TwoDigitHours && Hours.size() < 2 ? "0" : "") + Hours + Like.Separator +
           (Minutes.size() < 2 ? "0" : "") + Minutes;
}

// Whole numbers from the second field on that start at 0 or 1 and only go up:
// "Species,0,1,...,23", also with an interval missing, which the header's check
// then names. A row of counts repeats values far more often than it climbs.
bool IntervalNumbers(const TRecord& Record, size_t From = 1)
{
    if (Record.size() < From + 2) return false;
    long Previous = -1;
    for (size_t k = From; k < Record.size(); ++k) {
        const auto Label = IntervalLabel(Record[k].Text);
        if (!Label || Label->Clock || Label->X || Label->Value <= Previous || (k == From && Label->Value > 1))
            return false;
        Previous = Label->Value;
    }
    return true;
}

// The first row is a header when it is one field shorter than the next
// (write.table's row names), or has a quoted or empty field or one that is not
// a number after the first. A first field of text before numbers is a species
// name unless the numbers label intervals ("Species,0,1,...,23").
bool IsHeader(const std::vector<TRecord>& Records, bool DecimalComma)
{
    if (Records.empty()) return false;
    const TRecord& First = Records[0];
    if (Records.size() > 1 && First.size() + 1 == Records[1].size()) return true;
    for (size_t k = 0; k < First.size(); ++k)
        if (First[k].Quoted || First[k].Text.empty() || (k > 0 && !IsNumber(First[k], DecimalComma))) return true;
    if (!IsNumber(First[0], DecimalComma)) return IntervalNumbers(First);
    // Bare interval numbers (pandas' index=False) above rows that are not:
    // 0, 1, ... with at most a few gaps, which the header's check names.
    if (Records.size() < 2 || First.size() < 6 || !IntervalNumbers(First, 0) || IntervalNumbers(Records[1], 0))
        return false;
    const auto Last = IntervalLabel(First.back().Text);
    return Last && static_cast<size_t>(Last->Value) < First.size() + 6;
}

[[noreturn]] void RaiseHeader(const TField& Field, size_t Column, const std::string& Message, const std::string& File,
                              TInputFix Fix = TInputFix::None)
{
    EInputError Error(Message, Field.Line, Column, Field.Text);
    Error.Fix = Fix;
    Raise(Error, File);
}

// A header whose labels name intervals must name each interval of the day once,
// in order: a column missing or doubled, or one that is not an interval, puts
// every profile out of place on the circle of the day. Labels from field First
// on; a header without interval labels says nothing and is not checked.
bool CheckIntervalLabels(const TRecord& Header, size_t First, const std::string& File)
{
    std::vector<std::optional<TIntervalLabel>> Labels;
    for (size_t k = First; k < Header.size(); ++k) Labels.push_back(IntervalLabel(Header[k].Text));
    const auto Kind = std::find_if(Labels.begin(), Labels.end(), [](const auto& L) { return L.has_value(); });
    if (Kind == Labels.end()) return false;
    const TIntervalLabel& Like = **Kind;

    const auto Column = [&](size_t k) { return First + k + 1; };
    const auto Quote = [](const std::string& Text) { return "\"" + Text + "\""; };
    for (size_t k = 0; k < Labels.size(); ++k)
        if (!Labels[k] || Labels[k]->Clock != Like.Clock) {
            // The others, as the file labels them.
            std::string Others;
            for (size_t j = 0; j < Labels.size(); ++j)
                if (Labels[j] && Labels[j]->Clock == Like.Clock)
                    Others = Others.empty() ? Quote(Header[First + j].Text)
                                            : Others.substr(0, Others.find(" ... ")) + " ... " + Quote(Header[First + j].Text);
            RaiseHeader(Header[First + k], Column(k),
                        "The column is not an interval of the day like the header's others (" + Others +
                            "); leave it out of the table",
                        File);
        }

    // Clock times step by the smallest step between two labels; whole numbers by 1.
    long Step = Like.Clock ? 1440 : 1;
    if (Like.Clock)
        for (size_t k = 1; k < Labels.size(); ++k)
            if (Labels[k]->Value > Labels[k - 1]->Value) Step = std::min(Step, Labels[k]->Value - Labels[k - 1]->Value);
    const long Start = Labels[0]->Value;
    if (Start != 0 && Start != Step)
        RaiseHeader(Header[First], Column(0),
                    "The header's intervals start at " + Quote(Header[First].Text) + ", not at " +
                        Quote(LabelText(0, Like)) + " or " + Quote(LabelText(Step, Like)) +
                        "; every interval of the day needs its column, with 0 for a species never seen in it",
                    File, TInputFix::IntervalsAsIs);
    for (size_t k = 1; k < Labels.size(); ++k) {
        const long Expected = Start + static_cast<long>(k) * Step;
        const std::string Between =
            " (the header goes from " + Quote(Header[First + k - 1].Text) + " to " + Quote(Header[First + k].Text) + ")";
        if (Labels[k]->Value == Labels[k - 1]->Value)
            RaiseHeader(Header[First + k], Column(k),
                        "Interval " + LabelText(Expected - Step, Like) + " is repeated" + Between +
                            "; each interval of the day has one column",
                        File);
        if (Labels[k]->Value != Expected)
            RaiseHeader(Header[First + k], Column(k),
                        "Interval " + LabelText(Expected, Like) + " is missing" + Between +
                            "; add its column, with 0 for every species not seen in it, so that the columns go "
                            "round the whole day",
                        File, TInputFix::IntervalsAsIs);
    }
    // Clock times say where the day ends; whole numbers do not.
    const long End = Start + static_cast<long>(Labels.size()) * Step;
    if (Like.Clock && End - Start < 1440) {
        const size_t Last = Labels.size() - 1;
        RaiseHeader(Header[First + Last], Column(Last),
                    "Interval " + LabelText(End % 1440, Like) + " is missing (the header ends at " +
                        Quote(Header[First + Last].Text) +
                        "); add its column, with 0 for every species not seen in it, so that the columns go round "
                        "the whole day",
                    File, TInputFix::IntervalsAsIs);
    }
    // Whole numbers from 0 or 1 past the half day but short of its last hour
    // are hours of a day that lost the first or last of them (a pivot drops an
    // hour no record fell in); 12 or fewer may be wider intervals.
    const long Count = End - Start;
    if (!Like.Clock && Count > 12 && Count < 24) {
        const size_t Last = Labels.size() - 1;
        const std::string Range = Quote(Header[First].Text) + " ... " + Quote(Header[First + Last].Text);
        const std::string Missing =
            Start == 0 ? "interval " + LabelText(23, Like) + " is missing"
                       : "interval " + LabelText(0, Like) + " or " + LabelText(24, Like) + " is missing";
        RaiseHeader(Header[First + Last], Column(Last),
                    "The header's " + std::to_string(Count) + " intervals (" + Range +
                        ") are hours that do not make a day: " + Missing +
                        "; add its column, with 0 for every species not seen in it, so that the columns go round "
                        "the whole day",
                    File, TInputFix::IntervalsAsIs);
    }
    return true;
}

// A name on two lines of a table with a value or two a line (a time, perhaps a
// site): one line per record of a species, not one per species. In a table as
// wide as a day's intervals a repeated name is a slip the warnings name.
void CheckNamesOnce(const std::vector<TRecord>& Records, size_t First, const std::string& File)
{
    if (First < Records.size() && Records[First].size() > 3) return;
    std::map<std::string, size_t> Seen;
    for (size_t r = First; r < Records.size(); ++r) {
        const TField& Name = Records[r][0];
        const auto [At, New] = Seen.emplace(Name.Text, Name.Line);
        if (New) continue;
        EInputError Error("The name is on line " + std::to_string(At->second) +
                              " too: this looks like a table of records (one line per record), not a species x "
                              "time matrix (one line per species, one column per interval)",
                          Name.Line, 1, Name.Text);
        Error.Fix = TInputFix::Records;
        Raise(Error, File);
    }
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

TInputMatrix ReadInputMatrix(const std::string& FileName, TInputFormat Format, bool IntervalsAsIs)
{
    Format = InputFormatOf(FileName, Format);
    if (Format == TInputFormat::Matrix) {
        TInputMatrix In = ReadMatrixFile(FileName);
        In.IntervalLabels = IntervalsAsIs;
        return In;
    }
    return ParseTableText(ReadWholeFile(FileName), Format, FileName, IntervalsAsIs);
}

bool CheckIntervalNames(const std::vector<std::string>& Names, const std::string& What)
{
    TRecord Header;
    for (const std::string& Name : Names) Header.push_back({Name, 0, false});
    return CheckIntervalLabels(Header, 0, What);
}

TInputMatrix ParseTableText(const std::string& Text, TInputFormat Format, const std::string& File, bool IntervalsAsIs)
{
    // Spreadsheets start their UTF-8 text with a byte-order mark.
    const std::string Body = Text.starts_with("\xEF\xBB\xBF") ? Text.substr(3) : Text;
    const char Delimiter = Format == TInputFormat::Tsv ? '\t' : CsvDelimiter(Body);
    const bool DecimalComma = Delimiter == ';';
    CheckTextEncoding(Text, File);
    std::vector<TRecord> Records = SplitRecords(Body, Delimiter, File);

    const bool HasHeader = IsHeader(Records, DecimalComma);
    bool LabelledIntervals = IntervalsAsIs && HasHeader;
    const size_t First = HasHeader ? 1 : 0;

    // A column of names: an empty first header field (write.csv, pandas), a header
    // one field short (write.table), or a first field that is not a number.
    bool HasNames = false;
    if (HasHeader && Records.size() > 1)
        HasNames = Records[0][0].Text.empty() || Records[0].size() + 1 == Records[1].size();
    for (size_t r = First; r < Records.size() && !HasNames; ++r) HasNames = !IsNumber(Records[r][0], DecimalComma);

    // The labels of the values: after the header's first field when it heads
    // the names, from its first field when the header is one field short.
    if (HasHeader) {
        const bool Short = Records.size() > 1 && Records[0].size() + 1 == Records[1].size();
        if (!IntervalsAsIs)
            LabelledIntervals = CheckIntervalLabels(Records[0], HasNames && !Short ? 1 : 0, File);
    }
    if (HasNames) CheckNamesOnce(Records, First, File);

    TInputMatrix In;
    In.File = File;
    In.FirstValueColumn = HasNames ? 2 : 1;
    In.IntervalLabels = LabelledIntervals;
    In.ColumnLabels = HasHeader;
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

TRecords ReadRecordsTable(const std::string& FileName, TInputFormat Format, const TRecordColumns& Columns,
                          TTimeUnit Unit, const TRecordTimeOptions& Times)
{
    Format = InputFormatOf(FileName, Format);
    if (Format == TInputFormat::Matrix)
        throw EQuarvelError("A table of records is a csv or tsv file; \"" + FileName + "\" ends in neither");
    return ParseRecordsText(ReadWholeFile(FileName, "input file", MaxRecordsBytes), Format, FileName, Columns, Unit,
                            Times);
}

TRecords ParseRecordsText(const std::string& Text, TInputFormat Format, const std::string& FileName,
                          const TRecordColumns& Columns, TTimeUnit Unit, const TRecordTimeOptions& Times)
{
    const std::string Body = Text.starts_with("\xEF\xBB\xBF") ? Text.substr(3) : Text;
    const char Delimiter = Format == TInputFormat::Tsv ? '\t' : CsvDelimiter(Body);
    const bool DecimalComma = Delimiter == ';';
    CheckTextEncoding(Text, FileName);
    const std::vector<TRecord> Lines = SplitRecords(Body, Delimiter, FileName);
    if (Lines.empty()) Raise(EInputError("The table is empty; a table of records starts with a header line"), FileName);

    // The header names the columns.
    const TRecord& Header = Lines[0];
    // The host names the column's role (its option or argument) after the name.
    const auto ColumnNamed = [&](const std::string& Name, TInputFix Role) {
        for (size_t k = 0; k < Header.size(); ++k)
            if (Header[k].Text == Name) return k;
        std::string Names;
        for (const TField& Field : Header) Names += (Names.empty() ? "\"" : ", \"") + Field.Text + "\"";
        const std::string Missing = "The header has no column \"" + Name + "\"";
        EInputError Error(Missing + "; its columns are " + Names, Header[0].Line);
        Error.Fix = Role;
        Error.FixAt = Missing.size();
        Raise(Error, FileName);
    };
    const size_t SpeciesAt = ColumnNamed(Columns.Species, TInputFix::SpeciesColumn);
    const bool Dated = !Columns.DateTime.empty() || !Columns.Date.empty();
    const size_t TimeAt = Columns.DateTime.empty() ? ColumnNamed(Columns.Time, TInputFix::TimeColumn)
                                                   : ColumnNamed(Columns.DateTime, TInputFix::DateTimeColumn);
    const size_t DateAt = Columns.Date.empty() ? 0 : ColumnNamed(Columns.Date, TInputFix::DateColumn);
    const size_t StationAt = Columns.Station.empty() ? 0 : ColumnNamed(Columns.Station, TInputFix::StationColumn);
    const size_t LatitudeAt = Columns.Latitude.empty() ? 0 : ColumnNamed(Columns.Latitude, TInputFix::LatitudeColumn);
    const size_t LongitudeAt = Columns.Longitude.empty() ? 0 : ColumnNamed(Columns.Longitude, TInputFix::LongitudeColumn);
    std::optional<TTimeZone> Zone, SiteZone;
    if (!Times.TimeZone.empty()) Zone = TTimeZone::Named(Times.TimeZone);
    if (!Times.SiteTimeZone.empty()) SiteZone = TTimeZone::Named(Times.SiteTimeZone);
    if (Zone && !Dated)
        Raise(EInputError("Times stored in UTC need their dates to be shown on a zone's clock"), FileName);
    const auto OrderError = [&](const TField& Field, size_t Column, bool DateAndTime, const char* What) {
        EInputError Error(std::string("The ") + What + " is not a " + (DateAndTime ? "date and time" : "date") + " in the " +
                              DateOrderName(Times.Order) + " order",
                          Field.Line, Column, Field.Text);
        if (const std::optional<TDateOrder> Other = OrderThatReads(Field.Text, DateAndTime)) {
            Error.Fix = TInputFix::DateOrder;
            Error.FixValue = DateOrderName(*Other);
        }
        Raise(std::move(Error), FileName);
    };
    const auto Degrees = [&](const TField& Field, size_t Column, double Limit, const char* What) {
        std::string Number = Field.Text;
        if (DecimalComma) std::replace(Number.begin(), Number.end(), ',', '.');
        const std::optional<double> Value = ParseDouble(Number);
        if (!Value || !(std::fabs(*Value) <= Limit))
            Raise(EInputError(std::string("The ") + What + " is not a number of degrees in [-" +
                                  std::to_string(static_cast<int>(Limit)) + ", " + std::to_string(static_cast<int>(Limit)) +
                                  "]",
                              Field.Line, Column, Field.Text),
                  FileName);
        return *Value;
    };
    const bool Grouped = !Columns.Group.empty();
    const size_t GroupAt = Grouped ? ColumnNamed(Columns.Group, TInputFix::GroupColumn) : 0;

    const auto CheckText = [&](const TField& Field, size_t Column, const char* What) {
        if (Field.Text.empty())
            Raise(EInputError(std::string("The record has no ") + What, Field.Line, Column, Field.Text), FileName);
        for (const char Ch : Field.Text)
            if (static_cast<unsigned char>(Ch) < 32 || Ch == 127)
                Raise(EInputError(std::string("The ") + What + " holds a control character", Field.Line, Column,
                                  Field.Text),
                      FileName);
    };

    TRecords Records;
    std::vector<double> TimeValues;  // of a time column beside a date column, in the unit
    std::vector<const TField*> TimeFields;
    std::vector<std::string> GroupOf;
    std::vector<const TField*> GroupFields;
    for (size_t r = 1; r < Lines.size(); ++r) {
        const TRecord& Record = Lines[r];
        if (Record.size() != Header.size())
            Raise(EInputError("Line " + std::to_string(Record[0].Line) + " holds " + std::to_string(Record.size()) +
                                  " fields; the header holds " + std::to_string(Header.size()),
                              Record[0].Line),
                  FileName);
        const TField& Species = Record[SpeciesAt];
        CheckText(Species, SpeciesAt + 1, "species");
        const TField& Time = Record[TimeAt];
        if (Time.Text.empty() || Time.Text == "NA")
            Raise(EInputError("The record has no time; leave the record out", Time.Line, TimeAt + 1, Time.Text),
                  FileName);
        double Value = 0;
        if (!Columns.DateTime.empty()) {
            const std::optional<TDateTime> When = DateTimeOf(Time.Text, Times.Order);
            if (!When) OrderError(Time, TimeAt + 1, true, "date-time");
            double Seconds = When->Seconds;
            if (When->HasOffset && Zone) Seconds -= When->OffsetSeconds;  // an instant: to UTC first
            Records.Clock.push_back(Seconds);
        } else if (Unit == TTimeUnit::Clock) {
            Value = ClockSeconds(Time.Text);
            if (std::isnan(Value)) {
                EInputError Error("The time is not a clock time (HH:MM or HH:MM:SS, at most 24:00:00)", Time.Line,
                                  TimeAt + 1, Time.Text);
                if (OrderThatReads(Time.Text, true)) Error.Fix = TInputFix::DateTimeInTimeColumn, Error.FixValue = Columns.Time;
                Raise(std::move(Error), FileName);
            }
        } else {
            std::string Number = Time.Text;
            if (DecimalComma) std::replace(Number.begin(), Number.end(), ',', '.');
            const std::optional<double> Parsed = ParseDouble(Number);
            if (!Parsed) {
                EInputError Fault("Invalid numeric input", Time.Line, TimeAt + 1, Time.Text);
                if (!std::isnan(ClockSeconds(Time.Text))) Fault.Fix = TInputFix::ClockUnit;
                else if (OrderThatReads(Time.Text, true)) Fault.Fix = TInputFix::DateTimeInTimeColumn, Fault.FixValue = Columns.Time;
                Raise(std::move(Fault), FileName);
            }
            Value = *Parsed;
        }
        if (!Columns.Date.empty()) {
            const TField& Date = Record[DateAt];
            const std::optional<int64_t> Days = DateDays(Date.Text, Times.Order);
            if (!Days) OrderError(Date, DateAt + 1, false, "date");
            Records.Clock.push_back(static_cast<double>(*Days) * 86400.0);
            TimeValues.push_back(Value);
        }
        if (!Columns.Station.empty()) {
            CheckText(Record[StationAt], StationAt + 1, "station");
            Records.Stations.push_back(Record[StationAt].Text);
        }
        if (!Columns.Latitude.empty()) Records.Latitudes.push_back(Degrees(Record[LatitudeAt], LatitudeAt + 1, 90, "latitude"));
        if (!Columns.Longitude.empty())
            Records.Longitudes.push_back(Degrees(Record[LongitudeAt], LongitudeAt + 1, 180, "longitude"));
        if (Dated) {
            Records.Lines.push_back(Time.Line);
            std::vector<std::string> Fields;
            for (const TField& Field : Record) Fields.push_back(Field.Text);
            Records.Fields.push_back(std::move(Fields));
        }
        if (Grouped) {
            const TField& Group = Record[GroupAt];
            CheckText(Group, GroupAt + 1, "group");
            GroupOf.push_back(Group.Text);
            GroupFields.push_back(&Group);
        }
        Records.Species.push_back(Species.Text);
        Records.Times.push_back(Value);
        TimeFields.push_back(&Time);
    }

    const double Period = TimeUnitPeriod(Unit);
    // A date column's times are checked as times of day first.
    std::vector<double>& DayTimes = Columns.Date.empty() ? Records.Times : TimeValues;
    const size_t Bad = Columns.DateTime.empty() ? FirstTimeOutsideDay(DayTimes, Period) : DayTimes.size();
    if (Bad < DayTimes.size()) {
        EInputError Error("The time is not a time of day in " + TimeUnitRangeText(Unit), TimeFields[Bad]->Line,
                          TimeAt + 1, TimeFields[Bad]->Text);
        if (Unit == TTimeUnit::DayFraction && TimesFitHours(DayTimes)) Error.Fix = TInputFix::UnitHours;
        Raise(Error, FileName);
    }
    if (Dated) {
        Records.Header.clear();
        for (const TField& Field : Header) Records.Header.push_back(Field.Text);
        for (size_t r = 0; r < Records.Clock.size(); ++r) {
            // A date's time of day, in seconds, joins its date.
            if (!Columns.Date.empty()) Records.Clock[r] += TimeValues[r] / Period * 86400.0;
            if (Zone) {
                const int32_t Offset = Zone->OffsetAt(static_cast<int64_t>(std::floor(Records.Clock[r])));
                Records.Clock[r] += Offset;
                Records.Offsets.push_back(Offset);
            } else if (SiteZone) {
                Records.Offsets.push_back(SiteZone->OffsetAtLocal(Records.Clock[r]));
            }
            const double Day = std::floor(Records.Clock[r] / 86400.0);
            Records.Times[r] = (Records.Clock[r] - Day * 86400.0) / 86400.0 * Period;
            if (Unit == TTimeUnit::Clock) Records.Times[r] = Records.Clock[r] - Day * 86400.0;
        }
    }

    if (Grouped) {
        TGroupedRecords Groups = GroupRecords(GroupOf);
        if (Groups.Missing != SIZE_MAX) {
            const TField& Group = *GroupFields[Groups.Missing];
            Raise(EInputError("The group is missing (NA or NaN in a column of numbers)", Group.Line, GroupAt + 1,
                              Group.Text),
                  FileName);
        }
        Records.GroupNames = std::move(Groups.Names);
        Records.Groups = std::move(Groups.Groups);
    }
    return Records;
}
