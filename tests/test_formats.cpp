#include "Formats.h"
#include "RunFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(StrToInt, ReadsASigned32BitIntegerAsTyped)
{
    const struct {
        const char* Text;
        int32_t Value;
    } Good[] = {{"10000", 10000}, {"  42", 42}, {"+7", 7}, {"-3", -3}, {"007", 7},
                {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const auto& Case : Good) EXPECT_EQ(StrToInt(Case.Text), Case.Value) << Case.Text;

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

TEST(FormatRoundTrip, ShortestWithPoint)
{
    EXPECT_EQ(FormatRoundTrip(0.1), "0.1");
    EXPECT_EQ(FormatRoundTrip(4800.0 / 5200.0), "0.9230769230769231");
    EXPECT_EQ(FormatRoundTrip(1.0), "1");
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
    for (const auto& Case : Cases) EXPECT_EQ(FormatGeneral(Case.Value, "."), Case.Text) << Case.Text;
    EXPECT_EQ(FormatGeneral(12.0 / 13.0, ","), "0,923076923076923");
    EXPECT_EQ(FormatGeneral(1.5e-5, ","), "1,5E-5");
}

}  // namespace
