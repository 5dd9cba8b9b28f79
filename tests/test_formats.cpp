/*
 * Checks the number reading and writing of base/Formats.h: strict parsing of 32-bit integers, text
 * with four fixed decimals, the shortest text that reads back exactly, and a general form of at
 * most fifteen digits. Tables of literal cases pin the expected texts. The four-decimal formatter
 * is also compared with std::to_chars over a large generated set. The tests share no state and can
 * run in any order.
 */
#include "base/Formats.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(StrToInt, ReadsASigned32BitIntegerAsTyped)
{
    const struct {
        const char* Text;
        int32_t Value;
    } Good[] = {{"10000", 10000}, {"  42", 42}, {"+7", 7}, {"-3", -3}, {"007", 7},
                {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const auto& Case : Good) EXPECT_EQ(StrToInt(Case.Text), Case.Value) << Case.Text;

    // Leading blanks pass but a trailing one fails, and both range limits are probed one step
    // outside. The message must quote the input unchanged, even when it is empty.
    for (const char* Bad : {"", " ", "10 000", "12a", "42 ", "1.0", "0x10", "$10", "--1", "+", "2147483648",
                            "-2147483649", "99999999999999999999"})
        EXPECT_EQ(ErrorOf([&] { StrToInt(Bad); }), std::string("'") + Bad + "' is not a valid integer value");
}

TEST(FormatFixed4, FourDecimalsCorrectlyRounded)
{
    const struct {
        double Value;
        const char* Text;
    } Cases[] = {{1.0, "1.0000"},     {12.0 / 13.0, "0.9231"}, {0.8, "0.8000"},       {0.0, "0.0000"},
                 {-0.25, "-0.2500"},  {0.00005, "0.0001"},     {0.00015, "0.0001"},  // the double lies just below the half
                 {123456.5, "123456.5000"}};
    for (const auto& Case : Cases) EXPECT_EQ(FormatFixed4(Case.Value), Case.Text) << Case.Text;
}

// The results file's own formatting against the standard library's on the
// values it meets and those where rounding is hardest: random values in [0, 1)
// and their neighbours, decimal ties (odd multiples of 0.00005) and the doubles
// around them, powers of two down to the subnormals, large values, and what
// goes to the standard library (negative, huge, not finite).
TEST(FormatFixed4, SameTextAsTheStandardLibrary)
{
    std::vector<double> Values = {0.0, -0.0, 5e-324, 0.03125, 0.00005, 999999999.99995, 1e9, 1e300, -1e-9,
                                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed gives the same engine output on each run, so a failing value can be met
    // again.
    std::mt19937_64 Gen(20261215);
    for (int n = 0; n < 100000; ++n) {
        const double Value = std::uniform_real_distribution<double>(0.0, 1.0)(Gen);
        Values.insert(Values.end(), {Value, std::nextafter(Value, 2.0)});
    }
    // For k = 7 the tie is 15 / 20000 = 0.00075, halfway between 0.0007 and 0.0008; its two
    // neighbours must round to either side of it.
    for (int k = 0; k < 200000; k += 7) {
        const double Tie = (2.0 * k + 1) / 20000;
        Values.insert(Values.end(), {Tie, std::nextafter(Tie, 0.0), std::nextafter(Tie, 1e9), k * 0.5});
    }
    // The smallest subnormal is 2^-1074, so the last few exponents give plain zero.
    for (int e = 0; e < 1080; ++e) Values.push_back(std::ldexp(1.0, -e));
    // The shift leaves 53 bits, which a double holds exactly; scaling by a power of two then adds
    // no rounding.
    for (int n = 0; n < 10000; ++n) Values.push_back(std::ldexp(static_cast<double>(Gen() >> 11), -static_cast<int>(Gen() % 100)));
    for (const double Value : Values) {
        // Fixed4Room must also fit 1e300, which takes 301 digits before the point; to_chars does
        // not write a terminator, so the string ends at the returned pointer.
        char Want[Fixed4Room];
        const std::string Expected(Want, std::to_chars(Want, Want + sizeof Want, Value, std::chars_format::fixed, 4).ptr);
        ASSERT_EQ(FormatFixed4(Value), Expected) << std::hexfloat << Value;
    }
}

TEST(FormatRoundTrip, ShortestWithPoint)
{
    EXPECT_EQ(FormatRoundTrip(0.1), "0.1");
    EXPECT_EQ(FormatRoundTrip(4800.0 / 5200.0), "0.9230769230769231");
    EXPECT_EQ(FormatRoundTrip(1.0), "1");
    // Reading the text back must give the identical double, hence the exact comparison.
    EXPECT_EQ(std::stod(FormatRoundTrip(1.0 / 3.0)), 1.0 / 3.0);
}

TEST(FormatGeneral, ShortestFormWithFifteenDigits)
{
    const struct {
        double Value;
        const char* Text;
    } Cases[] = {
        {0.8, "0.8"},
        {1.0, "1"},
        {12.0 / 13.0, "0.923076923076923"},
        {0.0, "0"},
        {-0.5, "-0.5"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e-5, "1E-5"},
        {1.5e-5, "1.5E-5"},
        {-2.5e-7, "-2.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.3"},                   // 15 digits hide the last bits
        {0.99999999999999999, "1"},
        {0.9999999999999994, "0.999999999999999"},
    };
    // Plain notation holds up to 15 integer digits and down to 0.0001; 1e15 and 1e-5 switch to an
    // exponent.
    for (const auto& Case : Cases) EXPECT_EQ(FormatGeneral(Case.Value, "."), Case.Text) << Case.Text;
    EXPECT_EQ(FormatGeneral(12.0 / 13.0, ","), "0,923076923076923");
    EXPECT_EQ(FormatGeneral(1.5e-5, ","), "1,5E-5");
}

}  // namespace
