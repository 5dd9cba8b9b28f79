/*
 * Adds up the bytes a run needs and throws when they exceed the available memory, with a message
 * that names the size of each part.
 */
#include "stats/RunMemory.h"

#include "base/Errors.h"
#include "base/Resources.h"
#include "stats/PairTests.h"

#include <optional>
#include <string>

uint64_t PairTestsMemory(size_t Species)
{
    // Each unordered pair counts once, so 10 species give 10 * 9 / 2 = 45 pairs; the product is
    // even, so the division is exact.
    const uint64_t Pairs = Species < 2 ? 0 : uint64_t{Species} * (Species - 1) / 2;
    return Pairs * (sizeof(TPairResult) + sizeof(TPairStats));
}

void CheckRunMemory(const TRunMemory& Need)
{
    const uint64_t Values = static_cast<uint64_t>(Need.N) * Need.ValueBytes * Need.ValuesHeld;
    if (Need.Exact == 0 && Need.Pairs == 0) return CheckMemoryForValues(Need.N, Need.ValueBytes * Need.ValuesHeld);
    std::string Limit;
    const std::optional<uint64_t> Available = AvailableMemory(&Limit);
    const uint64_t Needed = Values + Need.Exact + Need.Pairs;
    // An unknown amount of available memory lets the run pass, and a need equal to the amount
    // still fits.
    if (!Available || Needed <= *Available) return;
    std::string Parts = SizeText(Values) + " for the values of N = " + std::to_string(Need.N) + " randomizations";
    if (Need.Exact > 0) Parts += (Need.Pairs > 0 ? ", " : " and ") + SizeText(Need.Exact) + " for the exact tests";
    if (Need.Pairs > 0)
        Parts += " and " + SizeText(Need.Pairs) + " for the tests of " + std::to_string(Need.PairCount) + " pairs";
    const std::string Message =
        "The run needs " + SizeText(Needed) + " of memory (" + Parts + "), but " +
        (Limit.empty() ? "this machine has " + SizeText(*Available) + " available"
                       : "the memory limit (" + Limit + ") leaves " + SizeText(*Available)) +
        "; free memory or run fewer species or randomizations at once";
    // Leaving out the pair tests can help only where there are some, so just then the error
    // carries that fix, with the size the run would still need.
    if (Need.Pairs == 0) throw EQuarvelError(Message);
    EInputError Error(Message);
    Error.Fix = TInputFix::NoPairs;
    Error.FixValue = SizeText(Needed - Need.Pairs);
    throw Error;
}
