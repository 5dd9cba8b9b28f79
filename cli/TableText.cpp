/*
 * Picks a table's delimiter from its file name and joins fields into lines with it, quoting each
 * as needed; numbers are turned into field text separately.
 */
#include "cli/TableText.h"

#include "base/Formats.h"

#include <cctype>
#include <cmath>

char TableDelimiter(const std::string& File)
{
    std::string End = File.size() < 4 ? std::string() : File.substr(File.size() - 4);
    // Without the unsigned cast, a non-ASCII byte could reach tolower as a negative value, which
    // is undefined.
    for (char& C : End) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return End == ".csv" ? ',' : '\t';
}

std::string TableField(const std::string& Text, char Delimiter)
{
    if (Delimiter != ',' || Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
    std::string Quoted = "\"";
    // A quote inside the field is doubled, so a"b comes out as "a""b".
    for (const char C : Text) Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
    return Quoted + "\"";
}

std::string TableLine(const std::vector<std::string>& Fields, char Delimiter)
{
    std::string Line;
    for (size_t I = 0; I < Fields.size(); ++I) {
        if (I > 0) Line += Delimiter;
        Line += TableField(Fields[I], Delimiter);
    }
    Line += '\n';
    return Line;
}

std::string TableNumber(double Value) { return std::isnan(Value) ? std::string("NA") : FormatRoundTrip(Value); }
