#include "base/Numbers.h"

#include "base/Errors.h"

#include "platform/Platform.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// True when [First, Last) is exactly: [+-] digits [. digits] [(E|e) [+-] digits],
// with at least one digit in the mantissa (".5" and "5." are values, "." is
// not); "+" only when Plus.
bool IsDecimalReal(const char* First, const char* Last, bool Plus = true)
{
    const char* P = First;
    if (P != Last && ((Plus && *P == '+') || *P == '-')) ++P;
    bool MantissaDigits = false;
    while (P != Last && IsDigit(*P)) { ++P; MantissaDigits = true; }
    if (P != Last && *P == '.') {
        ++P;
        while (P != Last && IsDigit(*P)) { ++P; MantissaDigits = true; }
    }
    if (!MantissaDigits) return false;
    if (P != Last && (*P == 'E' || *P == 'e')) {
        ++P;
        if (P != Last && (*P == '+' || *P == '-')) ++P;
        if (P == Last || !IsDigit(*P)) return false;
        while (P != Last && IsDigit(*P)) ++P;
    }
    return P == Last;
}

bool IsLetter(char Ch) { return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z'); }

// True when Text is Word (lower case) in any case, of ASCII letters whatever
// the locale.
bool IsWord(std::string_view Text, std::string_view Word)
{
    if (Text.size() != Word.size()) return false;
    for (size_t i = 0; i < Text.size(); ++i)
        if (!IsLetter(Text[i]) || (Text[i] | 0x20) != Word[i]) return false;
    return true;
}

// "nan" or "nan(chars)", the chars letters, digits and "_", in any case.
bool IsNaNText(std::string_view Text)
{
    if (Text.size() < 3 || !IsWord(Text.substr(0, 3), "nan")) return false;
    if (Text.size() == 3) return true;
    if (Text[3] != '(' || Text.back() != ')') return false;
    for (const char Ch : Text.substr(4, Text.size() - 5))
        if (!IsLetter(Ch) && !IsDigit(Ch) && Ch != '_') return false;
    return true;
}

}  // namespace

TExt ParseValue(const char* First, const char* Last)
{
    if (!IsDecimalReal(First, Last)) throw EQuarvelError("Invalid numeric input");
#ifdef QUARVEL_PORTABLE_EXT
    // The same rounding as the C library's in software; infinity only on overflow.
    TExt Value;
    if (!ParseExt80(First, Last, Value) || IsInf(Value)) throw EQuarvelError("Invalid numeric input");
    return Value;
#else
    const std::string Token(First, Last);
    // The grammar is checked above, so the conversion consumes the whole
    // token, in the C locale whatever setlocale() did to the process (the
    // window's toolkit sets the locale from the environment).
    bool Overflow = false;
    const long double Value = Platform::ParseLongDouble(Token.c_str(), Overflow);
    if (Overflow) throw EQuarvelError("Invalid numeric input");
    return Value;
#endif
}

std::optional<double> ParseDouble(std::string_view Text)
{
    const bool Negative = !Text.empty() && Text[0] == '-';
    const std::string_view Magnitude = Text.substr(Negative ? 1 : 0);
    if (IsWord(Magnitude, "inf") || IsWord(Magnitude, "infinity"))
        return Negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // The quiet NaN whatever the parenthesized chars say.
    if (IsNaNText(Magnitude))
        return Negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    if (!IsDecimalReal(Text.data(), Text.data() + Text.size(), false)) return std::nullopt;
    const double Value = Platform::ParseDouble(std::string(Text).c_str());
    if (std::isinf(Value)) return std::nullopt;
    if (Value == 0) {
        // Zero from a mantissa with a digit other than 0 is an underflow.
        for (const char Ch : Text.substr(0, Text.find_first_of("Ee")))
            if (Ch >= '1' && Ch <= '9') return std::nullopt;
    }
    return Value;
}
