// The one parser of the program's decimal numbers.
#pragma once

#include "base/Ext.h"

#include <optional>
#include <string_view>

// Parses one value token: optional sign, digits with an optional "." fraction,
// optional exponent. Always "." whatever the locale; correctly rounded to the
// 80-bit format. Anything else raises "Invalid numeric input".
TExt ParseValue(const char* First, const char* Last);

// The whole of Text as a double, as std::from_chars reads one (which older
// libc++, Apple's included, lacks for floating point): [-] digits [. digits]
// [(E|e) [+-] digits], ".5" and "5." too, or "inf", "infinity", "nan" or
// "nan(chars)" in any case; correctly rounded, "." whatever the locale.
// Nothing for any other text, and for a value out of range (an overflow, or
// digits not all zero that round to zero); subnormals are values.
std::optional<double> ParseDouble(std::string_view Text);
