#include "base/Numbers.h"

#include "base/Errors.h"

#include "platform/Platform.h"

#include <string>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// True when [First, Last) is exactly: [+-] digits [. digits] [(E|e) [+-] digits],
// with at least one digit in the mantissa (".5" and "5." are values, "." is not).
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
