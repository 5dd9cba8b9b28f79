// libFuzzer target: any bytes as an input file. The reader and the overlap
// computation must either succeed or raise EQuarvelError, never crash or hang;
// the fast overlap computation must give the checked one's bits or error, and
// so must the table engine on a randomization of the matrix.
#include "engine/NicheIndex.h"
#include "engine/TableEngine.h"
#include "base/UntFuncs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TKernel = TNicheIndex (*)(const TExtMatrix&);

template <class TCalc>
std::string Outcome(TCalc Calc, const TExtMatrix& M)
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
    if (Outcome(TKernel{CalcNicheIndex}, M) != Checked || Outcome(WithPairTerms, M) != Checked) __builtin_trap();

    // A randomization taken from the input's size, half of the pairs tabulated.
    const size_t C = M.empty() ? 0 : M[0].size();
    std::vector<TRowState> States(M.size());
    for (size_t i = 0; i < States.size(); ++i)
        States[i] = {(Size >> i % 16) % 2 == 1, C == 0 ? 0 : static_cast<uint32_t>((Size + 7 * i) % C)};
    TExtMatrix R;
    TOrientedRows(M).Build(States.data(), R);
    // A table of C^2 entries (one quarter) costs C^3 to fill: kept small enough
    // that an input never times out.
    const size_t Pairs = PairCount(M.size());
    const size_t Tabulated = std::min(Pairs / 2, C == 0 ? Pairs : 10'000'000 / (C * C * C));
    const auto Tables = [&](const TExtMatrix&) { return CalcNicheIndexTables(M, States, Tabulated); };
    if (Outcome(Tables, M) != Outcome(CalcNicheIndexChecked, R)) __builtin_trap();
    return 0;
}
