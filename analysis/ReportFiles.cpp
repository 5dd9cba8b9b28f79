/*
 * Reads species names from a text file, one per line, and lays out the statistics of species pairs
 * as a tab-separated table. The table takes its row labels from such names, or numbers the species
 * from 1 when the list is empty. Names with control characters are refused on reading, so a tab or
 * line break in one cannot shift the table's columns.
 */
#include "ReportFiles.h"

#include "Files.h"
#include "Formats.h"
#include "InputMatrix.h"
#include "NullStats.h"


namespace {

std::string Count(uint32_t Value) { return std::to_string(Value); }

}  // namespace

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
    // Just one final line end is dropped; a further blank line counts as an empty name and fails.
    if (Bytes.ends_with('\n')) Bytes.pop_back();

    std::vector<std::string> Names;
    size_t Begin = 0;
    while (Begin <= Bytes.size()) {
        size_t End = Bytes.find('\n', Begin);
        if (End == std::string::npos) End = Bytes.size();
        std::string Name = Bytes.substr(Begin, End - Begin);
        if (Name.ends_with('\r')) Name.pop_back();
        const std::string Where = "Names file \"" + FileName + "\", line " + std::to_string(Names.size() + 1) + ": ";
        if (Name.empty()) throw EQuarvelError(Where + "the name is empty");
        // Without the cast, bytes of non-ASCII letters could be negative where char is signed and
        // pass for control characters.
        for (const char Ch : Name)
            if (static_cast<unsigned char>(Ch) < 32 || Ch == 127)
                throw EQuarvelError(Where + "the name holds a control character");
        Names.push_back(std::move(Name));
        Begin = End + 1;
    }
    return Names;
}

std::string PairsFileText(const std::vector<TPairStats>& Pairs, const std::vector<std::string>& Names)
{
    // The species count comes from the last pair, so that pair must hold the highest 0-based J.
    CheckNamesCount(Names, Pairs.empty() ? 0 : Pairs.back().J + 1);
    std::string Text = "Species1\tSpecies2\tPianka\tCzekanowski";
    // The 13 columns per index must keep the order in which the fields are inserted below; with
    // the first four, a row has 30.
    for (const char* Index : {"Pianka", "Czekanowski"})
        for (const char* Column : {"Less", "Equal", "Higher", "PLessOrEqual", "PEqualOrHigher", "Mean", "SD", "SES",
                                   "PLower", "PUpper", "PTwoSided", "PTwoSidedHolm", "PTwoSidedBH"})
            Text += std::string("\t") + Index + Column;

    const auto Species = [&](size_t Row) { return Names.empty() ? std::to_string(Row + 1) : Names.at(Row); };
    const auto Optional = [](const std::optional<double>& V) { return V ? FormatRoundTrip(*V) : "NA"; };
    for (const TPairStats& P : Pairs) {
        std::vector<std::string> Fields{Species(P.I), Species(P.J), FormatRoundTrip(P.Pianka.Observed),
                                        FormatRoundTrip(P.Czechanowski.Observed)};
        for (const TPairIndexStats* S : {&P.Pianka, &P.Czechanowski})
            Fields.insert(Fields.end(),
                          {Count(S->Count.Less), Count(S->Count.Equal), Count(S->Count.Higher),
                           FormatRoundTrip(S->PLessOrEqual), FormatRoundTrip(S->PEqualOrHigher),
                           FormatRoundTrip(S->Mean), Optional(S->Sd), Optional(S->Ses), FormatRoundTrip(S->PLower),
                           FormatRoundTrip(S->PUpper), FormatRoundTrip(S->PTwoSided),
                           FormatRoundTrip(S->PTwoSidedHolm), FormatRoundTrip(S->PTwoSidedBH)});
        for (const std::string& Field : Fields) {
            // The address, not the text, tells the first field, as values can repeat. Line ends go
            // before each row, so the text ends without one.
            Text += &Field == &Fields.front() ? "\r\n" : "\t";
            Text += Field;
        }
    }
    return Text;
}
