/*
 * Checks how text becomes numbers and matrices, and which message a bad text or a failed file
 * operation yields. Literal strings go straight to ParseMatrixText, ParseValue and ParseDouble,
 * and LoadMatrix then reads a real file from a temporary folder. The matrix and value readers
 * report faults by message, caught through ErrorOf, while ParseDouble returns an empty optional,
 * which DoubleBits turns into a marker so that results compare as bits. The tests share only
 * constants, so their order does not matter.
 */
#include "base/Files.h"
#include "base/Numbers.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

namespace {

namespace fs = std::filesystem;

struct FormatCase {
    const char* Name;
    std::string Text;
    // Left empty where an error is expected, as it is not compared then.
    TExtMatrix Expected;
    const char* Error;  // nullptr when the text is read
};

// Prints the case name in failure messages and test names.
void PrintTo(const FormatCase& Case, std::ostream* Out) { *Out << Case.Name; }

class InputFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(InputFormat, ReadsRowsAndColumnsOrNamesTheFault)
{
    const FormatCase& Case = GetParam();
    TExtMatrix M;
    // An error case checks the message alone, not what M holds after the failure. In the other
    // cases an escaping exception fails the test.
    if (Case.Error) {
        EXPECT_EQ(ErrorOf([&] { ParseMatrixText(Case.Text, M); }), Case.Error);
    } else {
        ParseMatrixText(Case.Text, M);
        EXPECT_EQ(M, Case.Expected);
    }
}

const TExtMatrix TwoByTwo{{1, 2}, {3, 4}};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, InputFormat,
    ::testing::Values(
        FormatCase{"HeaderCrLf", "Species\t0\t1\r\n1\t2\r\n3\t4\r\n", TwoByTwo, nullptr},
        FormatCase{"NoHeaderFirstLineIsData", "12.5 1\r\n3 4", {{12.5, 1}, {3, 4}}, nullptr},
        FormatCase{"NoHeaderStartsWithMinus", "-1 2\n3 4\n", {{-1, 2}, {3, 4}}, nullptr},
        FormatCase{"NoHeaderStartsWithPoint", ".5 2\n3 4\n", {{0.5, 2}, {3, 4}}, nullptr},
        FormatCase{"LfOnly", "H\n1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"CrOnly", "H\r1 2\r3 4\r", TwoByTwo, nullptr},
        FormatCase{"MixedLineEnds", "H\r\n1 2\n3 4\r", TwoByTwo, nullptr},
        FormatCase{"PlusStartsAHeader", "+1 2\n1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"BlankStartsAHeader", " 9 9\n1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"EmptyFirstLineIsAHeader", "\n1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"TrailingTabAddsNoColumn", "1\t2\t\r\n3\t4\r\n", TwoByTwo, nullptr},
        FormatCase{"BlankLineIsASpeciesWithoutActivity", "1 2\r\n\r\n3 4\r\n", {{1, 2}, {0, 0}, {3, 4}}, nullptr},
        FormatCase{"BlankLastLineIsOneMoreSpecies", "1 2\r\n3 4\r\n\r\n", {{1, 2}, {3, 4}, {0, 0}}, nullptr},
        FormatCase{"CtrlZEndsTheFile", "1 2\r\n3 4\r\n\x1A" "5 6\r\n", TwoByTwo, nullptr},
        FormatCase{"CtrlZRightAfterAValue", "1 2\r\n3 4\x1A", TwoByTwo, nullptr},
        FormatCase{"ByteOrderMarkBeforeData", "\xEF\xBB\xBF" "1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"ByteOrderMarkBeforeHeader", "\xEF\xBB\xBF" "Species\t0\t1\n1 2\n3 4\n", TwoByTwo, nullptr},
        FormatCase{"HeaderOnly", "Species\t0\t1\r\n", {}, nullptr},
        FormatCase{"EmptyFile", "", {}, nullptr},
        FormatCase{"ExponentsAndSigns", "1.5e1 5. -.25E+1 +2e-1\n", {{15, 5, -2.5, ExtFromLongDouble(0.2L)}}, nullptr},
        FormatCase{"LineWithMoreValues", "H\r\n1 2\r\n3 4 5\r\n6 7\r\n", {},
                   "Line 3 holds 3 values; the first data line holds 2"},
        FormatCase{"LineWithFewerValues", "1 2\n3\n", {}, "Line 2 holds 1 values; the first data line holds 2"},
        FormatCase{"DecimalComma", "1,5 2\n", {}, "Invalid numeric input"},
        FormatCase{"LaterBadValue", "1 2\n3 x\n", {}, "Invalid numeric input"}));

TEST(ParseValue, AcceptsExactlyDecimalReals)
{
    // The values in the 80-bit format, compared there: a long double literal
    // rounded to it (aarch64's long double has more bits than the format).
    const auto Parse = [](const std::string& Token) { return ParseValue(Token.data(), Token.data() + Token.size()); };
    EXPECT_TRUE(Parse("0.1") == ExtFromLongDouble(0.1L));  // correctly rounded to 80 bits, not to a double
    // TExt(0.1) widens the nearest double, which has lost the bits past its 53; equality would
    // mean the text had been read through a double.
    EXPECT_FALSE(Parse("0.1") == TExt(0.1));
    EXPECT_TRUE(Parse("1.5e1") == TExt(15.0));
    EXPECT_TRUE(Parse("-0") == TExt(0.0));
    EXPECT_TRUE(Parse("1e-4940") == ExtFromLongDouble(1e-4940L));  // denormal: kept, not refused
    // Without this, the check above would also pass if both sides had become zero.
    EXPECT_FALSE(Parse("1e-4940") == TExt(0.0));
    // A token is read whole, whatever its length.
    EXPECT_TRUE(Parse(std::string(300, '0') + "1.25") == TExt(1.25));
    // The 1 stands at decimal place 301, so 10^-301 times 10^301 gives exactly 1.
    EXPECT_TRUE(Parse("0." + std::string(300, '0') + "1e301") == TExt(1.0));

    // Infinities and NaN are refused here although ParseDouble accepts them. "1e99999" is well
    // formed but too large, and gets the same message as a malformed token.
    for (const char* Bad : {"", ".", "-", "+", "e5", "1e", "1e+", "1.5.2", "--1", "1,5", "inf", "-inf", "nan",
                            "infinity", "0x10", "1e99999", "1 ", "5%"})
        EXPECT_EQ(ErrorOf([&] { Parse(Bad); }), "Invalid numeric input") << '"' << Bad << '"';
}

// The bits of ParseDouble's value, or a marker of none.
uint64_t DoubleBits(const std::string& Text)
{
    const std::optional<double> Value = ParseDouble(Text);
    // Comparing bits tells -0 from 0 and lets a NaN equal itself, which comparing doubles would
    // not.
    return Value ? std::bit_cast<uint64_t>(*Value) : 0xdeadull;
}

// An empty result means either bad grammar or a value out of range. Nonzero digits that round to
// zero are out of range: 2.4703282292062328e-324 lies just above half the smallest subnormal and
// gives bits 1, the same text ending in 7 lies just below and is refused, yet "0e999999999" is a
// true zero and is read.
TEST(ParseDouble, ReadsTheWholeTextAsFromCharsDoes)
{
    const uint64_t None = 0xdeadull, Inf = 0x7ff0000000000000ull, NaN = 0x7ff8000000000000ull, Sign = 1ull << 63;
    // 9007199254740993 is 2^53 + 1, halfway between 2^53 and 2^53 + 2, and goes down to the even
    // significand; 9007199254740995 is halfway too, and goes up to 2^53 + 4. With 200 zeros and a
    // 1 appended, scaled by e-201, the first lies just above halfway and must round up to 2^53 +
    // 2.
    const struct {
        std::string Text;
        uint64_t Bits;
    } Cases[] = {
        {"0.1", std::bit_cast<uint64_t>(0.1)}, {"-0", Sign}, {".5", 0x3fe0000000000000ull},
        {"1.", 0x3ff0000000000000ull}, {"1E3", std::bit_cast<uint64_t>(1000.0)},
        {"2.5e-1", std::bit_cast<uint64_t>(0.25)},
        // Correctly rounded: halfway between two doubles, ties to even, and a
        // digit past halfway far down the text.
        {"9007199254740993", 0x4340000000000000ull}, {"9007199254740995", 0x4340000000000002ull},
        {"9007199254740993" + std::string(200, '0') + "1e-201", 0x4340000000000001ull},
        {"2.2250738585072011e-308", 0x000fffffffffffffull}, {"1e-310", 0x000012688b70e62bull},
        {"4.9e-324", 1}, {"2.4703282292062328e-324", 1}, {"0e999999999", 0},
        {std::string(300, '0') + "1.25", std::bit_cast<uint64_t>(1.25)},
        // Out of range: an overflow, digits rounded to zero.
        {"1e400", None}, {"1.7976931348623159e308", None}, {"2.4703282292062327e-324", None}, {"1e-400", None},
        {"inf", Inf}, {"-Infinity", Sign | Inf}, {"INF", Inf}, {"nan", NaN}, {"-NaN", Sign | NaN},
        {"nan(x_9)", NaN}, {"nan()", NaN},
        {"", None}, {"-", None}, {".", None}, {"+1", None}, {" 1", None}, {"1 ", None}, {"1e", None},
        {"1e+", None}, {"0x10", None}, {"1,5", None}, {"infx", None}, {"infinit", None}, {"nan(", None},
        {"nan(a b)", None}, {"--1", None}, {"-+1", None}, {"1.5.2", None}, {"e5", None}, {"\u0661", None},
    };
    for (const auto& Case : Cases) EXPECT_EQ(DoubleBits(Case.Text), Case.Bits) << '"' << Case.Text << '"';
}

// Against the standard library's own reading, where it has one (libstdc++;
// not libc++ 14): texts of the grammar's pieces at random, the decimal
// expansions of the midpoints of neighbouring doubles, cut and nudged, and
// short decimals.
TEST(ParseDouble, AgreesWithFromCharsOnRandomTexts)
{
#if defined(__cpp_lib_to_chars)
    // The fixed seed repeats the same texts on each run, so a mismatch can be reproduced.
    std::mt19937_64 Random(20270102);
    const auto Pick = [&](size_t N) { return static_cast<size_t>(Random() % N); };
    // Follows DoubleBits: a range error, or a read that stops before the end of the text, counts
    // as none.
    const auto FromChars = [](const std::string& Text) {
        double Value = 0;
        const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        return Error == std::errc() && End == Text.data() + Text.size() ? std::bit_cast<uint64_t>(Value) : 0xdeadull;
    };
    const char* const Pieces[] = {"-", "+", ".", "e", "E", "e-", "e+", "0", "1", "5", "9", "00", "123", "999999999",
                                  "308", "324", "inf", "nan", "(", ")", "x", " ", ","};
    size_t Compared = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string Text;
        for (size_t k = 1 + Pick(8); k > 0; --k) Text += Pieces[Pick(std::size(Pieces))];
        ASSERT_EQ(DoubleBits(Text), FromChars(Text)) << '"' << Text << '"';
        ++Compared;
    }
    for (int n = 0; n < 20000; ++n) {
        // The mask clears the sign and the lowest exponent bit, so the exponent field is at most
        // 0x7fe and Low is finite.
        const double Low = std::bit_cast<double>(Random() & 0x7fefffffffffffffull);
        const double High = std::nextafter(Low, std::numeric_limits<double>::infinity());
        const long double Mid = (static_cast<long double>(Low) + High) / 2;  // exact in 64 bits of significand
        char Exact[1200];
        // 801 significant digits are more than the midpoint of two doubles needs, so the text is
        // the tie itself, not a rounding of it.
        std::snprintf(Exact, sizeof Exact, "%.800Le", Mid);
        std::string Text(Exact);
        const size_t E = Text.find('e');
        std::string Mantissa = Text.substr(0, E), Exponent = Text.substr(E);
        // Trailing zeros go first, so that the nudge below follows the last significant digit
        // directly.
        Mantissa.erase(Mantissa.find_last_not_of('0') + 1);
        if (n % 3 == 1) Mantissa += "0000001";  // just above halfway
        // Keeps 17 to 26 characters, the point included. The min stops resize from padding a
        // shorter mantissa with null characters.
        if (n % 3 == 2) Mantissa.resize(std::min<size_t>(Mantissa.size(), 17 + Pick(10)));  // below it
        Text = Mantissa + Exponent;
        ASSERT_EQ(DoubleBits(Text), FromChars(Text)) << '"' << Text << '"';
        ++Compared;
    }
    // Short decimals, as records hold them, about the exact step's limits:
    // up to 19 digits, an integer near 2^53, a power of ten near 10^22.
    for (int n = 0; n < 200000; ++n) {
        // Shifting by 0 to 63 bits varies the number of digits. Every fifth text takes an integer
        // from 2^53 - 2 to 2^53 + 2, where doubles stop holding every integer.
        std::string Digits = std::to_string(n % 5 ? Random() >> Pick(64) : (uint64_t{1} << 53) - 2 + Pick(5));
        if (n % 7 == 0) Digits = std::string(Pick(3), '0') + Digits + std::string(Pick(4), '0');
        // The point may fall before the first digit or after the last, as both ".5" and "1." are
        // valid.
        const size_t Point = Pick(Digits.size() + 1);
        std::string Text = n % 2 ? "-" : "";
        Text.append(Digits, 0, Point).append(".").append(Digits, Point);
        // Exponents run from -30 to 30, to both sides of 10^22, the largest power of ten a double
        // holds exactly.
        if (n % 3 == 0) Text.append("e").append(std::to_string(static_cast<int>(Pick(61)) - 30));
        ASSERT_EQ(DoubleBits(Text), FromChars(Text)) << '"' << Text << '"';
        ++Compared;
    }
    EXPECT_EQ(Compared, 420000u);
#else
    GTEST_SKIP() << "this standard library has no std::from_chars of a double";
#endif
}

TEST(InOutErrorMessage, MapsErrnoToTheUsersMessage)
{
    const struct {
        int ErrNo;
        const char* Message;
    } Cases[] = {
        {ENOTDIR, "Invalid filename"},   {ENAMETOOLONG, "Invalid filename"}, {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"}, {EACCES, "File access denied"},    {EPERM, "File access denied"},
        {EROFS, "File access denied"},   {EISDIR, "File access denied"},    {ENOSPC, "Disk full"},
#ifdef EDQUOT
        {EDQUOT, "Disk full"},
#endif
        // No message of the program's own: the system's, in English.
        {EIO, "Input/output error"},     {ELOOP, "Too many levels of symbolic links"},
        {EPIPE, "Broken pipe"},          {EBADF, "Bad file descriptor"},     {EFBIG, "File too large"},
    };
    for (const auto& Case : Cases) EXPECT_EQ(InOutErrorMessage(Case.ErrNo, "x.txt"), Case.Message) << Case.ErrNo;
    // ENOENT alone depends on the path here: the same code gives another message when the folder
    // is what is missing.
    EXPECT_EQ(InOutErrorMessage(ENOENT, "x.txt"), "File not found");
    EXPECT_EQ(InOutErrorMessage(ENOENT, "no-such-folder/x.txt"), "Invalid filename");
}

TEST(LoadMatrix, ReadsAFileAndNamesFileErrors)
{
    const fs::path Dir = fs::temp_directory_path() / ("quarvel-reader-" + ProcessTag());
    fs::create_directories(Dir);
    const std::string File = (Dir / "m.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // LoadMatrix opens it. Binary mode keeps the line ends as written.
    std::ofstream(File, std::ios::binary) << "Species\t0\t1\r\n60\t40\r\n40\t60\r\n";

    TExtMatrix M;
    LoadMatrix(File, M);
    EXPECT_EQ(M, (TExtMatrix{{60, 40}, {40, 60}}));

    EXPECT_EQ(ErrorOf([&] { LoadMatrix((Dir / "missing.txt").string(), M); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix((Dir / "missing" / "m.txt").string(), M); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix(File + "/m.txt", M); }), "Invalid filename");  // a file used as a folder
    EXPECT_EQ(ErrorOf([&] { LoadMatrix("", M); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix(Dir.string(), M); }), "File access denied");
    // The checks above are EXPECT, not ASSERT, so a mismatch still reaches this removal.
    fs::remove_all(Dir);
}

}  // namespace
