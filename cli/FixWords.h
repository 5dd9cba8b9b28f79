// quarvel-cli's words for the core's errors: each fix as the option that applies.
#pragma once

#include "base/Errors.h"

#include <exception>
#include <string>

// "--rescale scales each row to sum to 100"; empty for TInputFix::None.
std::string CliFixWords(TInputFix Fix, const std::string& Value);

// The error as quarvel-cli prints it after "quarvel-cli: ": HostErrorText with
// the fix in quarvel-cli's words.
std::string CliErrorText(const std::exception& Error);
