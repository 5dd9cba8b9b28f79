/*
 * Reads the species names and renders results as two text tables, one row per species pair or per
 * group. The header and line functions of a table run through the same field visitors, which keeps
 * columns and values aligned; the fixed leading columns are listed separately in both and must be
 * changed together. The pair functions return text without a line end, while the group functions
 * append one.
 */
#include "stats/ReportFiles.h"

#include "base/Files.h"
#include "base/Formats.h"
#include "input/InputMatrix.h"
#include "stats/NullStats.h"
#include "stats/StatsFields.h"

std::vector<std::string> ReadSpeciesNames(const std::string& FileName)
{
    std::string Bytes = ReadWholeFile(FileName, "names file");
    try {
        CheckTextEncoding(Bytes, FileName);
    } catch (const EInputError& Error) {
        throw EQuarvelError("Names file \"" + FileName + "\": " + Error.what());
    }
    // A UTF-8 byte order mark would otherwise become part of the first name.
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.erase(0, 3);
    // Only one final line end is dropped: "A\nB\n" gives two names, while "A\n\n" keeps an empty
    // second line and is rejected below.
    if (Bytes.ends_with('\n')) Bytes.pop_back();

    std::vector<std::string> Names;
    size_t Begin = 0;
    // With <= an empty file still gets one pass and fails with the empty-name error instead of
    // returning no names, which CheckNamesCount would accept.
    while (Begin <= Bytes.size()) {
        size_t End = Bytes.find('\n', Begin);
        if (End == std::string::npos) End = Bytes.size();
        std::string Name = Bytes.substr(Begin, End - Begin);
        if (Name.ends_with('\r')) Name.pop_back();
        const std::string Where = "Names file \"" + FileName + "\", line " + std::to_string(Names.size() + 1) + ": ";
        if (Name.empty()) throw EQuarvelError(Where + "the name is empty");
        // Tabs are refused too, as PairsFileLine writes names unquoted between tabs. The cast
        // matters where char is signed: the bytes of non-ASCII UTF-8 letters would be negative and
        // pass for control characters.
        for (const char Ch : Name)
            if (static_cast<unsigned char>(Ch) < 32 || Ch == 127)
                throw EQuarvelError(Where + "the name holds a control character");
        Names.push_back(std::move(Name));
        Begin = End + 1;
    }
    return Names;
}

namespace {

// Per index: the counts, the tails, the test, the adjusted P-values; then,
// after both indices' estimates, per index the exact test and its adjusted
// P-values (added last, so that the earlier columns keep their places).
template <class TVisit>
void EachPairField(const TPairIndexStats& S, TVisit&& Visit)
{
    ForEachField(CountFields, S.Count, Visit);
    ForEachField(TailFields, S, Visit);
    ForEachField(TestFields, S, Visit);
    ForEachField(AdjustedFields, S, Visit);
}

template <class TVisit>
void EachExactPairField(const TPairIndexStats& S, TVisit&& Visit)
{
    ForEachField(ExactFields, S.Exact, Visit);
    ForEachField(ExactAdjustedFields, S, Visit);
}

// Counts are handled before Present is looked at, so a count is written as a whole number and
// never as NA.
std::string FieldText(const TFieldValue& V)
{
    if (V.Kind == TFieldValue::TKind::Count) return std::to_string(static_cast<uint32_t>(V.Value));
    return V.Present ? FormatRoundTrip(V.Value) : std::string("NA");
}

}  // namespace

std::string PairsFileHeader(bool Grouped)
{
    std::string Text = Grouped ? "Group\t" : "";
    Text += "Species1\tSpecies2\tPianka\tCzekanowski";
    // The default-constructed stats serve only to drive the visitors; their values are ignored and
    // just the column names are used. The two calls below repeat the order of the two loops in
    // PairsFileLine.
    const auto Header = [&](const auto& Each) {
        for (const char* Index : {"Pianka", "Czekanowski"})
            Each(TPairIndexStats{}, [&](const char*, const char* Column, const TFieldValue&) {
                Text += std::string("\t") + Index + Column;
            });
    };
    Header([](const TPairIndexStats& S, auto&& Visit) { EachPairField(S, Visit); });
    Header([](const TPairIndexStats& S, auto&& Visit) { EachExactPairField(S, Visit); });
    return Text;
}

std::string PairsFileLine(const TPairRow& Row)
{
    const TPairStats& P = Row.Stats;
    std::string Text = Row.Group ? *Row.Group + '\t' : std::string();
    // Without names a species is shown by its row counted from 1, so index 0 prints as 1.
    const auto Species = [&](size_t R) { return Row.Names.empty() ? std::to_string(R + 1) : Row.Names.at(R); };
    Text += Species(P.I) + '\t' + Species(P.J) + '\t' + FormatRoundTrip(P.Pianka.Observed) + '\t' +
            FormatRoundTrip(P.Czechanowski.Observed);
    const auto Add = [&](const char*, const char*, const TFieldValue& V) { Text += '\t' + FieldText(V); };
    for (const TPairIndexStats* S : {&P.Pianka, &P.Czechanowski}) EachPairField(*S, Add);
    for (const TPairIndexStats* S : {&P.Pianka, &P.Czechanowski}) EachExactPairField(*S, Add);
    return Text;
}

namespace {

// Quotes a field only when it holds the delimiter, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string TableField(const std::string& Text, char Delimiter)
{
    if (Text.find_first_of(std::string{Delimiter, '"', '\r', '\n'}) == std::string::npos) return Text;
    std::string Quoted = "\"";
    for (const char Ch : Text) Quoted += Ch == '"' ? std::string("\"\"") : std::string(1, Ch);
    return Quoted + "\"";
}

}  // namespace

std::string GroupTableHeader(char Delimiter)
{
    std::string Text = "group";
    for (const char* Column : {"species", "intervals", "n", "null", "pianka", "czekanowski"})
        Text += Delimiter + std::string(Column);
    for (const char* Index : {"pianka_", "czekanowski_"})
        ForEachGroupField(TNullStats{}, [&](const char* Key, const char*, const TFieldValue&) {
            Text += Delimiter + std::string(Index) + Key;
        });
    return Text + '\n';
}

std::string GroupTableLine(const TGroupRow& Row, char Delimiter)
{
    std::string Text = TableField(Row.Group, Delimiter);
    // These six values must stay in the order of the six column names in GroupTableHeader. Only
    // the group name goes through TableField, being the one free text in the row.
    for (const std::string& Field :
         {std::to_string(Row.Species), std::to_string(Row.Intervals), std::to_string(Row.Iterations),
          std::string(NullModelName(Row.NullModel)), FormatRoundTrip(Row.Stats.Pianka.Observed),
          FormatRoundTrip(Row.Stats.Czechanowski.Observed)})
        Text += Delimiter + Field;
    // Pianka comes first, matching the order of the prefixes in the header.
    for (const TNullStats* S : {&Row.Stats.Pianka, &Row.Stats.Czechanowski})
        ForEachGroupField(*S, [&](const char*, const char*, const TFieldValue& V) { Text += Delimiter + FieldText(V); });
    return Text + '\n';
}
