#include "base/Numbers.h"

#include "base/Errors.h"

#include "platform/Platform.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// True when [First, Last) is exactly: [+-] digits [. digits] [(E|e) [+-] digits],
// with at least one digit in the mantissa (".5" and "5." are values, "." is
// not).
bool IsDecimalReal(const char* First, const char* Last)
{
    const char* P = First;
    if (P != Last && (*P == '+' || *P == '-')) ++P;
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

// A decimal of ParseDouble's grammar ([-] digits [. digits] [(E|e) [+-]
// digits], a digit in the mantissa): its significant digits as an integer
// while at most 19, and the power of ten that scales it.
struct TDecimal {
    bool Valid = false, Short = true;
    uint64_t Integer = 0;
    int Exponent = 0;
};

TDecimal ScanDecimal(std::string_view Text)
{
    TDecimal D;
    size_t i = !Text.empty() && Text[0] == '-' ? 1 : 0;
    int Digits = 0;
    bool Mantissa = false;
    const auto Digit = [&](char Ch) {
        Mantissa = true;
        if (D.Integer == 0 && Ch == '0') return;  // a leading zero
        if (++Digits > 19) D.Short = false;
        else D.Integer = D.Integer * 10 + static_cast<uint64_t>(Ch - '0');
    };
    for (; i < Text.size() && IsDigit(Text[i]); ++i) Digit(Text[i]);
    if (i < Text.size() && Text[i] == '.')
        for (++i; i < Text.size() && IsDigit(Text[i]); ++i) {
            Digit(Text[i]);
            if (D.Short) --D.Exponent;
        }
    if (!Mantissa) return D;
    if (i < Text.size() && (Text[i] == 'E' || Text[i] == 'e')) {
        ++i;
        const bool Down = i < Text.size() && Text[i] == '-';
        if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
        if (i == Text.size()) return D;
        int Written = 0;
        for (; i < Text.size() && IsDigit(Text[i]); ++i)
            if (Written <= 100000) Written = Written * 10 + (Text[i] - '0');
        D.Exponent += Down ? -Written : Written;
    }
    D.Valid = i == Text.size();
    return D;
}

// The value in one exact step where there is one: an integer of at most 2^53
// and a power of ten of at most 10^22 are doubles, so their product or
// quotient is rounded once, correctly (where double arithmetic is done in
// double). Nothing otherwise.
std::optional<double> ExactStep(const TDecimal& D)
{
#if FLT_EVAL_METHOD == 0
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!D.Short || D.Integer > uint64_t{1} << 53 || D.Exponent < -22 || D.Exponent > 22) return std::nullopt;
    return D.Exponent < 0 ? static_cast<double>(D.Integer) / Powers[-D.Exponent]
                          : static_cast<double>(D.Integer) * Powers[D.Exponent];
#else
    (void)D;
    return std::nullopt;
#endif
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
    const TExt Value = Platform::ParseLongDouble(Token.c_str(), Overflow);  // TExt is long double here
    if (Overflow) throw EQuarvelError("Invalid numeric input");
    return Value;
#endif
}

std::optional<double> ParseDouble(std::string_view Text)
{
    const bool Negative = !Text.empty() && Text[0] == '-';
    const std::string_view Magnitude = Text.substr(Negative ? 1 : 0);
    if (!Magnitude.empty() && IsLetter(Magnitude[0])) {
        if (IsWord(Magnitude, "inf") || IsWord(Magnitude, "infinity"))
            return Negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        // The quiet NaN whatever the parenthesized chars say.
        if (IsNaNText(Magnitude))
            return Negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }
    const TDecimal Decimal = ScanDecimal(Text);
    if (!Decimal.Valid) return std::nullopt;
    if (Decimal.Short && Decimal.Integer == 0) return Negative ? -0.0 : 0.0;  // whatever the exponent
    if (const std::optional<double> Exact = ExactStep(Decimal)) return Negative ? -*Exact : *Exact;
    const double Value = Platform::ParseDouble(std::string(Text).c_str());
    // Infinity, or zero from digits not all zero: out of range.
    if (std::isinf(Value) || Value == 0) return std::nullopt;
    return Value;
}
