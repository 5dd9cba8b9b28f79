#include "base/Numbers.h"

#include "base/Errors.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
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

// The "C" locale, so that the conversion reads "." whatever setlocale() did to
// the process (the window's toolkit sets the locale from the environment).
locale_t CLocale()
{
    static const locale_t Loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return Loc;
}

}  // namespace

long double ParseValue(const char* First, const char* Last)
{
    if (!IsDecimalReal(First, Last)) throw EQuarvelError("Invalid numeric input");
    const std::string Token(First, Last);
    // The grammar is checked above, so strtold_l consumes the whole token; it
    // rounds correctly for any number of digits, and keeps underflow as a
    // denormal or zero instead of refusing it as std::from_chars would.
    errno = 0;
    const long double Value = ::strtold_l(Token.c_str(), nullptr, CLocale());
    if (errno == ERANGE && std::isinf(Value)) throw EQuarvelError("Invalid numeric input");
    return Value;
}
