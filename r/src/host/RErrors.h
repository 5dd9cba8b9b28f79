// The core's errors in R's words: each fix as the argument that applies, a
// matrix given in memory named as R names it.
#pragma once

#include "base/Errors.h"

#include <Rcpp.h>

#include <exception>
#include <new>
#include <string>

// "rescale = TRUE scales each row to sum to 100"; empty for TInputFix::None.
std::string RFixWords(TInputFix Fix, const std::string& Value);

// The program's text of an error with its fix in R's words. An input error of
// a matrix given in memory has no file: Name, as R names the matrix, heads it.
std::string RErrorText(const std::exception& Error, const std::string& Name = "");

// The core's errors as R errors with the program's text, and the file where
// there is one, or else Name; R's interrupt passes.
template <class TAction>
auto AsRError(TAction Action, const std::string& Name = "")
{
    try {
        return Action();
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(RErrorText(Error, Name).c_str(), false);
    } catch (const std::bad_alloc& Error) {
        throw Rcpp::exception(RErrorText(Error).c_str(), false);
    }
}
