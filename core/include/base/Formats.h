// Number texts of the run: the count the user types, the results file's values
// and the summary's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The text as a signed 32-bit integer: leading blanks and a sign allowed,
// nothing after the digits; otherwise "'Text' is not a valid integer value".
int32_t StrToInt(const std::string& Text);

// Fixed notation with exactly 4 decimals and a "." whatever the locale,
// correctly rounded: 12/13 gives "0.9231".
std::string FormatFixed4(double Value);
// The same text into Out, which has room for Fixed4Room characters (the
// widest double in fixed notation); returns its length.
constexpr size_t Fixed4Room = 400;
size_t WriteFixed4(double Value, char* Out);

// The shortest text with "." that reads back as the same double.
std::string FormatRoundTrip(double Value);

// The shortest form with at most 15 significant digits: fixed notation for
// magnitudes from 0.0001 up to below 1E15, otherwise scientific ("1.5E-5"),
// trailing zeros dropped. `DecimalSeparator` stands for the decimal point.
std::string FormatGeneral(double Value, const std::string& DecimalSeparator);

// The decimal separator of the user's LC_NUMERIC locale, read from the
// environment (independent of the process's setlocale state); "." when that
// locale is not available.
std::string LocaleDecimalSeparator();
