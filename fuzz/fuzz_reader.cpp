// libFuzzer target: any bytes as an input file. The reader and the overlap
// computation must either succeed or raise EQuarvelError, never crash or hang;
// and the fast overlap computation must give the checked one's bits or error.
#include "NicheIndex.h"
#include "UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

TNicheIndex WithPairTerms(const TExtMatrix& M)
{
    std::vector<TNicheIndex> Terms;
    return CalcNicheIndex(M, Terms);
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
    const std::string Checked = Outcome(CalcNicheIndexChecked, M);
    if (Outcome(CalcNicheIndex, M) != Checked || Outcome(WithPairTerms, M) != Checked) __builtin_trap();
    return 0;
}
