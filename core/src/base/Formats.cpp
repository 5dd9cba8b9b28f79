/*
 * Converts between numbers and their text: one strict integer reader, and three ways to write a
 * double. FormatFixed4 wraps WriteFixed4, which fills a caller's buffer without a terminator and
 * returns the length. FormatGeneral takes its decimal separator as an argument, while the other
 * two writers always use a point. No function keeps state, so they can be called in any order.
 */
#include "base/Formats.h"

#include "base/UntFuncs.h"
#include "platform/Platform.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

// Leading spaces and one sign may precede the digits; anything after them, a trailing space
// included, throws, and so does text without digits.
int32_t StrToInt(const std::string& Text)
{
    size_t Pos = 0;
    while (Pos < Text.size() && Text[Pos] == ' ') ++Pos;
    bool Negative = false;
    if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) Negative = Text[Pos++] == '-';
    const size_t DigitsBegin = Pos;
    int64_t Magnitude = 0;
    bool InRange = true;
    for (; Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9'; ++Pos) {
        Magnitude = Magnitude * 10 + (Text[Pos] - '0');
        // Clamping at 2^31 keeps the next multiplication by ten far from int64_t's limit, however
        // many digits follow. 2^31 itself must pass here, since "-2147483648" is valid; the later
        // test against INT32_MAX refuses it without the minus.
        if (Magnitude > int64_t{INT32_MAX} + 1) InRange = false, Magnitude = int64_t{INT32_MAX} + 1;
    }
    const int64_t Value = Negative ? -Magnitude : Magnitude;
    if (Pos == DigitsBegin || Pos != Text.size() || !InRange || Value > INT32_MAX)
        throw EQuarvelError("'" + Text + "' is not a valid integer value");
    return static_cast<int32_t>(Value);
}

// Out needs Fixed4Room chars. Negative values, -0.0 and NaN all take the std::to_chars branch.
size_t WriteFixed4(double Value, char* Out)
{
    // From 0 up to 10^9 (the results' values): Value * 10^4 exactly in 128
    // bits, rounded to an integer, ties to even, as std::to_chars rounds the
    // exact binary value; three times as fast. Anything else: std::to_chars.
    if (!(Value >= 0.0 && Value < 1e9) || std::signbit(Value)) return static_cast<size_t>(
        std::to_chars(Out, Out + Fixed4Room, Value, std::chars_format::fixed, 4).ptr - Out);
    const auto Bits = std::bit_cast<uint64_t>(Value);
    const int Exponent = static_cast<int>(Bits >> 52);  // the sign bit is clear: at most 1053 here
    uint64_t Scaled = 0;                                 // Value * 10^4, rounded
    // Value = Significand * 2^-Shift; beyond a shift of 120 it is far below
    // half of 10^-4, and zero and subnormals round to 0 as well.
    const int Shift = 1075 - Exponent;
    // Below 10^9 the shift is at least 23, so Shift - 1 stays valid, and the limit of 120 keeps
    // the shifts within 128 bits.
    if (Exponent != 0 && Shift <= 120) {
        __extension__ typedef unsigned __int128 TWide;  // GCC's and Clang's, on x86-64
        const uint64_t Significand = (Bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
        const TWide Product = static_cast<TWide>(Significand) * 10000;
        const TWide Rest = Product & ((TWide{1} << Shift) - 1), Half = TWide{1} << (Shift - 1);
        Scaled = static_cast<uint64_t>(Product >> Shift);
        // 0.03125 scales to exactly 312.5, a tie that stays at the even 312 ("0.0312"); 0.09375
        // gives 937.5 and goes up to 938 ("0.0938").
        if (Rest > Half || (Rest == Half && (Scaled & 1))) ++Scaled;
    }
    char Digits[20];
    size_t Count = 0;
    uint64_t Whole = Scaled / 10000;
    // Runs at least once, so that a value below 1 still gets its "0" before the point.
    do {
        Digits[Count++] = static_cast<char>('0' + Whole % 10);
        Whole /= 10;
    } while (Whole != 0);
    size_t Length = 0;
    while (Count > 0) Out[Length++] = Digits[--Count];
    auto Fraction = static_cast<unsigned>(Scaled % 10000);
    Out[Length++] = '.';
    // Filled from the last place backwards, which keeps leading zeros: 312 becomes "0312".
    for (size_t k = 4; k-- > 0; Fraction /= 10) Out[Length + k] = static_cast<char>('0' + Fraction % 10);
    return Length + 4;
}

std::string FormatFixed4(double Value)
{
    char Buffer[Fixed4Room];
    return std::string(Buffer, WriteFixed4(Value, Buffer));
}

std::string FormatRoundTrip(double Value)
{
    // The shortest text that reads back as the same double takes at most 24 chars.
    char Buffer[32];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

std::string FormatGeneral(double Value, const std::string& DecimalSeparator)
{
    // Also catches -0.0, which thus loses its sign.
    if (Value == 0.0) return "0";
    // d.dddddddddddddde[+-]x: 15 significant digits, correctly rounded.
    char Buffer[64];
    // Rounding comes before the layout is chosen, so a carry counts: 999999999999999.9 becomes
    // 1.00000000000000e+15 and is written "1E15".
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
        // 0.00012 has exponent -4: three zeros, then "12".
        Out.append(static_cast<size_t>(-Exponent - 1), '0');
        Out += Digits;
    } else {
        // With exponent 3, "12" is padded to "1200"; with exponent 1, "125" is split into "12" and
        // "5".
        const auto IntDigits = static_cast<size_t>(Exponent) + 1;
        if (Digits.size() <= IntDigits)
            Out += Digits + std::string(IntDigits - Digits.size(), '0');
        else
            Out += Digits.substr(0, IntDigits) + DecimalSeparator + Digits.substr(IntDigits);
    }
    return Out;
}

std::string LocaleDecimalSeparator() { return Platform::UserDecimalSeparator(); }
