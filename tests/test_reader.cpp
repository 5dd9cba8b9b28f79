#include "base/Files.h"
#include "base/Numbers.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct FormatCase {
    const char* Name;
    std::string Text;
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
    EXPECT_FALSE(Parse("0.1") == TExt(0.1));
    EXPECT_TRUE(Parse("1.5e1") == TExt(15.0));
    EXPECT_TRUE(Parse("-0") == TExt(0.0));
    EXPECT_TRUE(Parse("1e-4940") == ExtFromLongDouble(1e-4940L));  // denormal: kept, not refused
    EXPECT_FALSE(Parse("1e-4940") == TExt(0.0));
    // A token is read whole, whatever its length.
    EXPECT_TRUE(Parse(std::string(300, '0') + "1.25") == TExt(1.25));
    EXPECT_TRUE(Parse("0." + std::string(300, '0') + "1e301") == TExt(1.0));

    for (const char* Bad : {"", ".", "-", "+", "e5", "1e", "1e+", "1.5.2", "--1", "1,5", "inf", "-inf", "nan",
                            "infinity", "0x10", "1e99999", "1 ", "5%"})
        EXPECT_EQ(ErrorOf([&] { Parse(Bad); }), "Invalid numeric input") << '"' << Bad << '"';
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
    EXPECT_EQ(InOutErrorMessage(ENOENT, "x.txt"), "File not found");
    EXPECT_EQ(InOutErrorMessage(ENOENT, "no-such-folder/x.txt"), "Invalid filename");
}

TEST(LoadMatrix, ReadsAFileAndNamesFileErrors)
{
    const fs::path Dir = fs::temp_directory_path() / ("quarvel-reader-" + ProcessTag());
    fs::create_directories(Dir);
    const std::string File = (Dir / "m.txt").string();
    std::ofstream(File, std::ios::binary) << "Species\t0\t1\r\n60\t40\r\n40\t60\r\n";

    TExtMatrix M;
    LoadMatrix(File, M);
    EXPECT_EQ(M, (TExtMatrix{{60, 40}, {40, 60}}));

    EXPECT_EQ(ErrorOf([&] { LoadMatrix((Dir / "missing.txt").string(), M); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix((Dir / "missing" / "m.txt").string(), M); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix(File + "/m.txt", M); }), "Invalid filename");  // a file used as a folder
    EXPECT_EQ(ErrorOf([&] { LoadMatrix("", M); }), "Invalid filename");
    EXPECT_EQ(ErrorOf([&] { LoadMatrix(Dir.string(), M); }), "File access denied");
    fs::remove_all(Dir);
}

}  // namespace
