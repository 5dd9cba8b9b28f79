// libFuzzer target: any bytes as an input file. The reader and the overlap
// computation must either succeed or raise EQuarvelError, never crash or hang.
#include "NicheIndex.h"
#include "UntFuncs.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TExtMatrix M;
    try {
        ParseMatrixText(std::string(reinterpret_cast<const char*>(Data), Size), M);
        for (const TExtVector& Row : M)
            if (Row.size() != (M.empty() ? 0 : M[0].size())) __builtin_trap();  // rows must be rectangular
        CalcNicheIndex(M);
    } catch (const EQuarvelError&) {
    }
    return 0;
}
