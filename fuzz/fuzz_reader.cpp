// libFuzzer target: any bytes as an input file. The reader and the overlap
// computation must either succeed or raise EQuarvelError, never crash or hang;
// and the fast overlap computation must give the checked one's bits or error.
#include "NicheIndex.h"
#include "UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string Outcome(TNicheIndex (*Calc)(const TExtMatrix&), const TExtMatrix& M)
{
    try {
        const TNicheIndex I = Calc(M);
        return std::string(reinterpret_cast<const char*>(&I), sizeof I);
    } catch (const EQuarvelError& Error) {
        return Error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TExtMatrix M;
    try {
        ParseMatrixText(std::string(reinterpret_cast<const char*>(Data), Size), M);
    } catch (const EQuarvelError&) {
        return 0;
    }
    for (const TExtVector& Row : M)
        if (Row.size() != M[0].size()) __builtin_trap();  // rows must be rectangular
    if (Outcome(CalcNicheIndex, M) != Outcome(CalcNicheIndexChecked, M)) __builtin_trap();
    return 0;
}
