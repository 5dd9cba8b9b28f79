// The one parser of the program's decimal numbers.
#pragma once

#include "base/Ext.h"

// Parses one value token: optional sign, digits with an optional "." fraction,
// optional exponent. Always "." whatever the locale; correctly rounded to the
// 80-bit format. Anything else raises "Invalid numeric input".
TExt ParseValue(const char* First, const char* Last);
