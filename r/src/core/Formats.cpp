/*
 * Converts between numbers and text: a strict reader for 32-bit integers, three ways of writing a
 * double, and a look-up of the decimal separator set by the user's environment. The functions
 * share no state. Only FormatGeneral writes a separator chosen by its caller; the other two
 * writers use std::to_chars, which ignores the locale and puts a point.
 */
#include "Formats.h"

#include "UntFuncs.h"

#include <charconv>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

int32_t StrToInt(const std::string& Text)
{
    // Leading spaces are skipped, but a trailing one stops the digit loop early and so fails the
    // check at the end.
    size_t Pos = 0;
    while (Pos < Text.size() && Text[Pos] == ' ') ++Pos;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) Negative = Text[Pos++] == '-';
    const size_t DigitsBegin = Pos;
    int64_t Magnitude = 0;
    bool InRange = true;
    for (; Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9'; ++Pos) {
        Magnitude = Magnitude * 10 + (Text[Pos] - '0');
        // Clamping to 2147483648 keeps a long run of digits from overflowing int64_t, while
        // InRange remembers the excess. That one value past INT32_MAX must pass here because
        // "-2147483648" is valid.
        if (Magnitude > int64_t{INT32_MAX} + 1) InRange = false, Magnitude = int64_t{INT32_MAX} + 1;
    }
    const int64_t Value = Negative ? -Magnitude : Magnitude;
    if (Pos == DigitsBegin || Pos != Text.size() || !InRange || Value > INT32_MAX)
        throw EQuarvelError("'" + Text + "' is not a valid integer value");
    return static_cast<int32_t>(Value);
}

std::string FormatFixed4(double Value)
{
    char Buffer[400];  // room for the widest double in fixed notation
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, 4);
    return std::string(Buffer, Result.ptr);
}

std::string FormatRoundTrip(double Value)
{
    char Buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

std::string FormatGeneral(double Value, const std::string& DecimalSeparator)
{
    // Negative zero compares equal too, so it loses its sign.
    if (Value == 0.0) return "0";
    // d.dddddddddddddde[+-]x: 15 significant digits, correctly rounded.
    char Buffer[64];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, 14);
    const std::string Text(Buffer, Result.ptr);
    const bool Negative = Text[0] == '-';
    const size_t First = Negative ? 1 : 0;
    const size_t E = Text.find('e');
    std::string Digits = Text.substr(First, 1) + Text.substr(First + 2, E - First - 2);
    const int Exponent = std::atoi(Text.c_str() + E + 1);
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

    std::string Out = Negative ? "-" : "";
    if (Exponent < -4 || Exponent >= 15) {
        Out += Digits.substr(0, 1);
        if (Digits.size() > 1) Out += DecimalSeparator + Digits.substr(1);
        Out += 'E';
        Out += std::to_string(Exponent);
    } else if (Exponent < 0) {
        Out += '0';
        Out += DecimalSeparator;
        // For 0.00012 the exponent is -4 and Digits is "12", so three zeros go between separator
        // and digits.
        Out.append(static_cast<size_t>(-Exponent - 1), '0');
        Out += Digits;
    } else {
        // 1234.5 has exponent 3, so four digits precede the separator; 1500 leaves Digits "15",
        // padded back with two zeros.
        const auto IntDigits = static_cast<size_t>(Exponent) + 1;
        if (Digits.size() <= IntDigits)
            Out += Digits + std::string(IntDigits - Digits.size(), '0');
        else
            Out += Digits.substr(0, IntDigits) + DecimalSeparator + Digits.substr(IntDigits);
    }
    return Out;
}

std::string LocaleDecimalSeparator()
{
    const locale_t Loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (Loc == static_cast<locale_t>(nullptr)) return ".";
    // Copied into a string because the pointer may not outlive Loc.
    std::string Separator = ::nl_langinfo_l(RADIXCHAR, Loc);
    ::freelocale(Loc);
    return Separator.empty() ? "." : Separator;
}
