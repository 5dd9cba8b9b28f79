// configure's check of the 80-bit arithmetic the package is about to be built
// with (the core's TExt: native long double or the portable type), on values
// whose results only the x87 format gives: neither double, nor binary128, nor
// a fused multiply-add. A wrong type, a compiler that contracts or reorders,
// or a miscompiled software type fails the install here, before any result.
// Prints the type on success; the failed checks and exit status 1 otherwise.
#include "base/Ext.h"
#include "host/RCells.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int Failed = 0;

void Check(bool Ok, const char* What)
{
    if (Ok) return;
    std::fprintf(stderr, "self-test failed: %s\n", What);
    ++Failed;
}

bool HasBytes(TExt X, const unsigned char (&Expected)[CellBytes])
{
    unsigned char Bytes[CellBytes];
    CellToBytes(X, Bytes);
    return std::memcmp(Bytes, Expected, CellBytes) == 0;
}

}  // namespace

int main()
{
    // From volatiles, so that the compiler folds none of it.
    volatile double VOne = 1.0, VTwo = 2.0, VBig = std::ldexp(1.0, 1000), VSmall = std::ldexp(1.0, -1000);
    const double One = VOne, Two = VTwo;
    const TExt X1 = One;
    ClearFaults(AllFaults);

    // A 64-bit significand: 1 + 2^-63 keeps its last bit, 1 + 2^-64 rounds to even.
    const TExt Ulp = TExt(std::ldexp(One, -63));
    Check((X1 + Ulp) - X1 == Ulp, "1 + 2^-63 in 80 bits");
    Check((X1 + TExt(std::ldexp(One, -64))) - X1 == TExt(0.0), "1 + 2^-64 rounds to even");
    const unsigned char OnePlusUlp[CellBytes] = {1, 0, 0, 0, 0, 0, 0, 0x80, 0xff, 0x3f};
    Check(HasBytes(X1 + Ulp, OnePlusUlp), "the ten bytes of 1 + 2^-63");
    unsigned char Bytes[CellBytes];
    CellToBytes(X1 + Ulp, Bytes);
    Check(CellFromBytes(Bytes) == X1 + Ulp, "1 + 2^-63 read back from its bytes");

    // A sum rounded to double after the 80-bit sum: 1 + 2^-53 + 2^-78 is
    // 1 + 2^-53 in 80 bits, a tie that rounds to 1; double and binary128 give 1 + 2^-52.
    const double Term = std::ldexp(One, -53) + std::ldexp(One, -78);
    Check(ExtAddTerm(One, TExt(Term)) == One, "a sum rounded twice (80 bits, then double)");
    Check(One + Term == One + std::ldexp(One, -52), "the double sum, for contrast");
    // The product in 80 bits, then the sum rounded to double:
    // (1 + 2^-27)^2 - 1 keeps the 2^-54 that a double product drops, and
    // (1 + 2^-32)^2 - 1 loses the 2^-64 that binary128 or a fused multiply-add keeps.
    const double A = One + std::ldexp(One, -27), B = One + std::ldexp(One, -32);
    Check(ExtAddProduct(-One, A, A) == std::ldexp(One, -26) + std::ldexp(One, -54), "(1 + 2^-27)^2 - 1");
    Check(ExtAddProduct(-One, B, B) == std::ldexp(One, -31), "(1 + 2^-32)^2 - 1");
    // The core's own double arithmetic unfused (-ffp-contract=off taken).
    Check(A * A - One == std::ldexp(One, -26), "(1 + 2^-27)^2 - 1 in double, multiply and add apart");
    // A table entry's two parts joined in 80 bits.
    const float Low = std::ldexp(1.0f, -60);
    Check(ExtAddAbsDiff(One, ExtJoin(One, Low), TExt(A)) == A, "1 + |(1 + 2^-60) - (1 + 2^-27)| rounded to double");
    Check(ExtJoin(One, Low) - X1 == TExt(std::ldexp(One, -60)), "1 + 2^-60 joined from a double and a float");
    Check(ExtAddJoined(-One, One, Low) == std::ldexp(One, -60), "a joined entry added to a sum");
    const unsigned char Root2[CellBytes] = {0x84, 0x64, 0xde, 0xf9, 0x33, 0xf3, 0x04, 0xb5, 0xff, 0x3f};
    Check(HasBytes(ExtSqrt(TExt(Two)), Root2), "the square root of 2 in 64 bits");

    // None of that is a fault. Flags from code that raises none would end
    // every run: clang on x86-64 without -ftrapping-math converts a double of
    // 2^63 or more to uint64_t raising invalid (the square root above).
    Check(TestFaults(FaultFlags) == 0, "no fault flag from operations that raise none");

    // The 15-bit exponent: 2^16000 is finite, 2^-16440 a subnormal (2^5 times
    // the least), and the fault flags that end a run.
    ClearFaults(AllFaults);
    TExt Big = TExt(VBig), Small = TExt(VSmall);
    for (int i = 0; i < 4; ++i) {
        Big = Big * Big;
        Small = Small * Small;
    }
    Small = Small * TExt(std::ldexp(One, -440));  // 2^-16440, from 2^-16000
    Check(ExtIsFinite(Big) && TestFaults(FaultFlags) == 0, "2^16000 is finite and raises no fault");
    const unsigned char Tiny[CellBytes] = {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Check(HasBytes(Small, Tiny), "the ten bytes of the subnormal 2^-16440");
    const TExt Inf = Big * Big;
    Check(!ExtIsFinite(Inf) && TestFaults(FE_OVERFLOW) != 0, "2^32000 overflows with the overflow flag");
    ClearFaults(AllFaults);
    Check(ExtIsNaN(Inf - Inf) && TestFaults(FE_INVALID) != 0, "inf - inf is invalid with the invalid flag");
    ClearFaults(AllFaults);
    Check(!ExtIsFinite(TExt(One) / TExt(0.0)) && TestFaults(FE_DIVBYZERO) != 0, "1 / 0 with the divide-by-zero flag");
    ClearFaults(AllFaults);

    if (Failed > 0) return 1;
    std::printf("%s\n", PortableExt ? "portable" : "native");
    return 0;
}
