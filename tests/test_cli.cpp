// quarvel-cli as a script sees it: exit codes, standard output and error, files.
#include "base/Files.h"
#include "base/Numbers.h"
#include "tests/RunFixture.h"
#include "stats/Summary.h"

#include <gtest/gtest.h>

#include <map>


#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <thread>


namespace {

// Runs the command-line program as a child process in a temporary folder and compares its exit
// code, output, error text and files with the expected ones. SetUp puts a valid 3 x 3
// InputData.txt there, so a run without arguments has something to read. Many tests make a
// reference run and then ask a second run for the same bytes. The signal tests fork and exec the
// program themselves instead of using Run, because they need its process id while it is still
// working.
class Cli : public ::testing::Test {
protected:
    void SetUp() override { Dir.Write("InputData.txt", "Species\t0\t1\t2\r\n60\t40\t0\r\n40\t50\t10\r\n10\t10\t80\r\n"); }

    TCliResult Run(const std::string& Arguments, const std::string& Environment = "")
    {
        // The arguments are shell text, so a caller quotes values that hold spaces or are empty.
        // Environment stands ahead of the program and may be an assignment such as LC_ALL=C or a
        // command such as "ulimit -n 48 &&".
        return RunProgram(QUARVEL_CLI, Dir, Arguments, Environment);
    }

    // GoogleTest builds a new fixture object for each test, so files one test leaves here are not
    // seen by the next.
    TempFolder Dir;
};

// What the window shows for the same run, and its results file: the
// analysis from a fresh start.
std::string WindowSummary(const std::string& Input, const std::string& Output, int32_t Count)
{
    // Takes RunOn's default seed and options, so a command line compared with this must leave its
    // own at their defaults. The results file is written as a side effect, and the summary is
    // returned with carriage returns and a decimal point.
    const TAnalysisResult Run = RunOn(MatrixOf(Input), Count);
    WriteResultsFile(Output, Run);
    return BuildSummary(Run.Observed, Run.Counts, ".");
}

// Rows that are not percentages run as the window runs them with --as-is.
TEST_F(Cli, PrintsTheWindowsSummaryWithoutTheClipboardLineAndWritesTheSameFile)
{
    Dir.Write("counts.txt", "Species\t0\t1\t2\n6\t4\t0\n4\t5\t1\n0.1\t0.1\t0.8\n");
    for (const std::string Input : {"InputData.txt", "counts.txt --as-is"}) {
        SCOPED_TRACE(Input);
        // LC_ALL=C fixes the decimal point that WindowSummary uses, whatever the locale of the
        // machine running the tests.
        const TCliResult Result = Run(Input + " -n 500 -o cli.txt", "LC_ALL=C");
        ASSERT_EQ(Result.Code, 0) << Result.Err;
        // Cuts the options off at the first space: "counts.txt --as-is" leaves "counts.txt", while
        // "InputData.txt" has no space and stays whole, since substr accepts npos as a length.
        const std::string File = Input.substr(0, Input.find(' '));
        EXPECT_EQ(Result.Err, "Read 3 species x 3 intervals from " + File + "\n");

        std::string Expected = WindowSummary(Dir.File(File), Dir.File("window.txt"), 500);
        // Removes the clipboard line together with its own line end, from "Analytical" up to
        // "Detailed". The blank line before it stays, so the line about the results file moves up
        // into its place.
        Expected.erase(Expected.find("Analytical results copied"), Expected.find("Detailed") - Expected.find("Analytical"));
        std::replace(Expected.begin(), Expected.end(), '\r', '\n');
        EXPECT_EQ(Result.Out, Expected + "\n");
        EXPECT_EQ(ReadFile(Dir.File("cli.txt")), ReadFile(Dir.File("window.txt")));
    }
}

TEST_F(Cli, DefaultsAreTheWindowsInitialTexts)
{
    const TCliResult Result = Run("");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    // The summary without the clipboard line has 13 line ends inside it, blank lines included, and
    // the program adds one at the end.
    EXPECT_EQ(std::count(Result.Out.begin(), Result.Out.end(), '\n'), 14);
    const std::string File = ReadFile(Dir.File("OutPutData.txt"));
    // A run of 100 randomizations writes 100 line ends (see CountsInExponentForm), so 10000 here
    // means that the default count is 10000.
    EXPECT_EQ(std::count(File.begin(), File.end(), '\n'), 10000);
}

TEST_F(Cli, TheSeedChoosesTheRandomizations)
{
    ASSERT_EQ(Run("-n 50 -o a.txt").Code, 0);
    // Seed 0 is given explicitly to show that it is the default: this file must equal the one from
    // the run without --seed. The next run takes 4294967295, the largest 32-bit value; one more is
    // refused in ErrorsAndUsage.
    ASSERT_EQ(Run("-n 50 -o b.txt --seed 0").Code, 0);
    ASSERT_EQ(Run("-n 50 -o c.txt --seed 4294967295").Code, 0);
    EXPECT_EQ(ReadFile(Dir.File("a.txt")), ReadFile(Dir.File("b.txt")));
    EXPECT_NE(ReadFile(Dir.File("a.txt")), ReadFile(Dir.File("c.txt")));
}

TEST_F(Cli, ErrorsAndUsage)
{
    // Code 2 stands for a command line that cannot be used, code 1 for a run that failed. The
    // count is checked before the input is opened, so "missing.txt -n '10 000'" gives 2. A count
    // is judged by its value: 0e5 is zero and gets the range message, -1e2 is -100 and gets it
    // too, while 2.5e0 is not whole and is no integer.
    const struct {
        const char* Arguments;
        int Code;
        const char* Err;  // exact text, or nullptr for CLI11's own message
    } Cases[] = {
        {"missing.txt", 1, "quarvel-cli: Input file \"missing.txt\": File not found.\n"},
        {"-o nodir/x.txt -n 2000000 --quiet", 1, "quarvel-cli: Results file \"nodir/x.txt\": There is no folder \"nodir\"; check the path, and make an "
                                                    "output's folders before the run.\n"},
        {"missing.txt -n '10 000'", 2, "quarvel-cli: '10 000' is not a valid integer value.\n"},
        {"-n ''", 2, "quarvel-cli: '' is not a valid integer value.\n"},
        {"--iterations=", 2, "quarvel-cli: '' is not a valid integer value.\n"},
        {"--rescale --as-is", 2, nullptr},
        {"-n 0", 2, "quarvel-cli: The number of iterations must be at least 1.\n"},
        {"-n 0e5", 2, "quarvel-cli: The number of iterations must be at least 1.\n"},
        {"-n 2.5", 2, "quarvel-cli: '2.5' is not a valid integer value.\n"},
        {"-n 2.5e0", 2, "quarvel-cli: '2.5e0' is not a valid integer value.\n"},
        {"-n 1e10", 2, "quarvel-cli: The number of iterations must be at most 2147483647.\n"},
        {"-n -1e2", 2, "quarvel-cli: The number of iterations must be at least 1.\n"},
        {"-n 1e", 2, "quarvel-cli: '1e' is not a valid integer value.\n"},
        {"-o InputData.txt --quiet", 1, "quarvel-cli: Results file \"InputData.txt\": It would overwrite the input "
                                             "file; give the results file another name.\n"},
        {"--format xlsx", 2, nullptr},
        {"--progress --no-progress", 2, nullptr},
        {"--no-such-option", 2, nullptr},
        {"--seed 4294967296", 2, nullptr},
        {"--seed -1", 2, nullptr},
        {"a.txt b.txt", 1, "quarvel-cli: Input file \"a.txt\": File not found.\n"},
    };
    for (const auto& Case : Cases) {
        const TCliResult Result = Run(Case.Arguments);
        EXPECT_EQ(Result.Code, Case.Code) << Case.Arguments;
        // Standard output stays empty on a failure, so a script that captures it never takes an
        // error message for results.
        EXPECT_EQ(Result.Out, "") << Case.Arguments;
        // Where the text comes from CLI11, only its presence is checked, so the library's wording
        // does not matter here.
        if (Case.Err) EXPECT_EQ(Result.Err, Case.Err) << Case.Arguments;
        else EXPECT_FALSE(Result.Err.empty()) << Case.Arguments;
    }
}

// A small file can ask for a great deal of memory: each blank line is a species
// with a value for every interval.
TEST_F(Cli, MemoryThatCannotBeHadIsAnError)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    // Ones at the even places and spaces at the odd ones give a line of 5000 values. With 200000
    // blank lines after it, a file of about 210 kB asks for 200000 x 5000 = 1,000,000,000 cells.
    std::string Matrix(5000 * 2, '1');
    for (size_t i = 1; i < Matrix.size(); i += 2) Matrix[i] = ' ';
    Dir.Write("Huge.txt", Matrix + "\n" + std::string(200000, '\n'));
    // ulimit -v counts in kB, so the program gets about 2 GB of address space, far less than a
    // billion floating-point values need. The && keeps it from running without a limit if the
    // shell could not set one.
    const TCliResult Result = Run("Huge.txt", "ulimit -v 2000000 &&");
    EXPECT_EQ(Result.Code, 1);
    EXPECT_EQ(Result.Err, "quarvel-cli: Out of memory.\n");
    EXPECT_EQ(Result.Out, "");
}

TEST_F(Cli, HelpAndVersion)
{
    const TCliResult Version = Run("--version");
    EXPECT_EQ(Version.Code, 0);
    EXPECT_EQ(Version.Out, "quarvel-cli " QUARVEL_VERSION "\n");
    const TCliResult Help = Run("--help");
    EXPECT_EQ(Help.Code, 0);
    // Only the presence of these words is checked, so the help text can be reworded without
    // touching this test.
    for (const char* Option : {"INPUT", "--output", "--iterations", "--seed", "--version"})
        EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
}

// Under a German locale the summary writes a decimal comma, while the input and
// the results file keep the decimal point.
TEST_F(Cli, LocaleDecidesOnlyTheSummarysDecimalSeparator)
{
    // The German locale is compiled into the test's own folder and found through LOCPATH, so the
    // machine need not have de_DE installed. Where it cannot be built, the test is skipped rather
    // than failed.
    const std::string Locales = Dir.File("locales");
    const std::string Build = "localedef -i de_DE -f UTF-8 '" + Locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(("mkdir -p '" + Locales + "' && " + Build).c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source (package locales) is missing";

    // The smaller values of the two columns are 12.5 and 12.5, and 25 percent in common makes an
    // index of 0.25, which is exact in binary. The points in this input must still be read as
    // decimal points under the German locale.
    Dir.Write("InputData.txt", "12.5 87.5\n87.5 12.5\n");
    // With LOCPATH set, glibc's locale loader never frees its search path: not ours to report.
    const TCliResult Result = Run("-n 3", "ASAN_OPTIONS=detect_leaks=0 LOCPATH='" + Locales + "' LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    EXPECT_NE(Result.Out.find("Observed Czechanowski Index: 0,25\n"), std::string::npos) << Result.Out;
    // The results file separates its columns with tabs, so a comma in it could only be a decimal
    // one.
    EXPECT_EQ(ReadFile(Dir.File("OutPutData.txt")).find(','), std::string::npos);
}

// Counts as scripts write them: R passes 1e5 as "1e+05".
TEST_F(Cli, CountsInExponentForm)
{
    // Four spellings of 100. In "0.1e3" the mantissa is not whole but the value is, and that is
    // what counts.
    for (const char* Count : {"1e2", "1E+02", "0.1e3", "100"}) {
        const TCliResult Result = Run(std::string("--quiet -o out.txt -n ") + Count);
        ASSERT_EQ(Result.Code, 0) << Count << Result.Err;
        // The file is replaced on each pass, so its 100 line ends belong to the spelling just run.
        const std::string File = ReadFile(Dir.File("out.txt"));
        EXPECT_EQ(std::count(File.begin(), File.end(), '\n'), 100) << Count;
    }
}

// The same numbers from a table give the same summary, results file and, with
// the same names, the same pair table as the program's own matrix format.
TEST_F(Cli, TablesGiveThePlainMatrixsResults)
{
    const std::string Tables = QUARVEL_TABLES "/";
    const std::string Common = " -n 200 --seed 7 --pairs pairs.txt -o out.txt";
    // The reference run. The names come from a separate file, so that its pair table can be
    // compared with those of tables that carry the names themselves.
    const TCliResult Plain =
        Run("--quiet '" QUARVEL_EXAMPLES "/InputData.txt' --names '" + Tables + "names.txt'" + Common, "LC_ALL=C");
    ASSERT_EQ(Plain.Code, 0) << Plain.Err;
    const std::string Results = ReadFile(Dir.File("out.txt"));
    const std::string Pairs = ReadFile(Dir.File("pairs.txt"));

    // SameNames is false where the pair table is not expected to match the reference. Summary and
    // results are still compared there, since they hold numbers and no names.
    const struct {
        const char* File;
        const char* Options;
        bool SameNames;
    } Cases[] = {
        {"r-write-csv.csv", "", true},
        {"r-write-csv-no-rownames.csv", "", false},
        {"r-write-csv-unnamed.csv", "", false},
        {"r-write-csv2.csv", "", true},
        {"r-write-table.txt", "--format csv", false},
        {"r-write-table-tab.tsv", "", true},
        {"python-pandas.csv", "", true},
        {"python-pandas-tab.tsv", "", true},
        {"spreadsheet.csv", "", true},
        {"spreadsheet-semicolon.csv", "", true},
        {"spreadsheet-semicolon.csv", "--format matrix", false},  // the matrix format refuses it
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.File) + " " + Case.Options);
        // Removed before each run, so that a run which wrote nothing cannot pass with the file of
        // the case before it.
        std::filesystem::remove(Dir / "out.txt");
        const TCliResult R = Run("'" + Tables + Case.File + "' " + Case.Options + Common, "LC_ALL=C");
        // Turned into a string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(Case.Options) == "--format matrix") {
            EXPECT_EQ(R.Code, 1);
            EXPECT_EQ(R.Err, "quarvel-cli: \"" + Tables + Case.File +
                                 "\", line 2, column 1 (\"agouti;0,009716;0,0;0,0;0,009716;0,009716;1,506024;14,448115...\"): "
                                 "Invalid numeric input.\n");
            continue;
        }
        ASSERT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(R.Err, "Read 13 species x 24 intervals from " + Tables + Case.File + "\n");
        // The reference ran with --quiet and this run did not: equal output also shows that the
        // "Read ..." line goes to standard error alone.
        EXPECT_EQ(R.Out, Plain.Out);
        EXPECT_EQ(ReadFile(Dir.File("out.txt")), Results);
        if (Case.SameNames) {
            EXPECT_EQ(ReadFile(Dir.File("pairs.txt")), Pairs);
        }
    }
}

TEST_F(Cli, InputErrorsSayWhere)
{
    Dir.Write("site01.csv", "species,0,1,2,3,4,5\nfox,1,2,3,4,5,85\nhen,5,5,5,5,5,75\nowl,10,10,10,10,10,NA\n");
    Dir.Write("zero.csv", "species,0,1\nfox,50,50\nocelot,0,0\nowl,20,80\n");
    Dir.Write("one.txt", "Species 0 1\n50 50\n");
    const struct {
        const char* Arguments;
        const char* Err;
    } Cases[] = {
        {"site01.csv", "quarvel-cli: \"site01.csv\", line 4, column 7 (\"NA\"): Invalid numeric input.\n"},
        {"zero.csv", "Read 3 species x 2 intervals from zero.csv\n"
                     "quarvel-cli: \"zero.csv\": Species 2 (line 3, \"ocelot\") has no activity: Invalid floating point "
                     "operation; --drop-empty leaves such species out.\n"},
        {"one.txt --quiet",
         "quarvel-cli: \"one.txt\": The matrix holds 1 species; the overlap needs at least 2: Invalid floating point "
         "operation.\n"},
        {"missing.csv --quiet", "quarvel-cli: Input file \"missing.csv\": File not found.\n"},
    };
    for (const auto& Case : Cases) {
        const TCliResult Result = Run(std::string(Case.Arguments) + " -n 10 -o out.txt");
        EXPECT_EQ(Result.Code, 1) << Case.Arguments;
        EXPECT_EQ(Result.Err, Case.Err) << Case.Arguments;
        EXPECT_EQ(Result.Out, "") << Case.Arguments;
        // An input that is refused must not leave even an empty results file. As no case writes
        // one, the check holds for each case in turn without any cleaning up.
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.txt")) << Case.Arguments;
    }
}

// Tables that cannot be analysed as they are, as R and Python wrote them (see
// data/tables/refused/make-refused.*): each refusal says where, what was
// expected and what fixes it, touches no file, and the fix it names runs.
TEST_F(Cli, RefusedTablesNameTheirFix)
{
    // The common end of the messages for rows that do not sum to 100, used by the shares and the
    // counts below. It names two options, and both cases list the same two as fixes to be run.
    const std::string Percent = "; Czekanowski's index reads the values as percent; add --rescale to analyse each "
                                "row's shares, or --as-is to use the values as they are.\n";
    const std::string Records =
        "The name is on line 2 too: this looks like a table of records (one line per record), not a species x time "
        "matrix (one line per species, one column per interval); read it as records with --records FILE "
        "--species-column NAME --time-column NAME, and --group-column NAME for its sites or seasons.\n";
    // Fixes is empty where no single added option makes the input run: the table itself has to
    // change, or records need several column names. The last case gives a table that would be
    // refused with code 1 an empty count as well; the expected code 2 shows that the count is
    // checked first.
    const struct {
        const char* Arguments;
        int Code;
        std::string Err;
        std::vector<std::string> Fixes;  // options with which the same input runs
    } Cases[] = {
        {"pivot-missing-hour.csv -n 10", 1,
         "quarvel-cli: \"pivot-missing-hour.csv\", line 1, column 22 (\"21\"): Interval 20 is missing (the header goes "
         "from \"19\" to \"21\"); add its column, with 0 for every species not seen in it, so that the columns go round "
         "the whole day; or, if the columns are the day's intervals as they are, add --intervals-as-is.\n",
         {"--intervals-as-is"}},
        {"zone-column.csv -n 10", 1,
         "quarvel-cli: \"zone-column.csv\", line 1, column 26 (\"Zone\"): The column is not an interval of the day "
         "like the header's others (\"0\" ... \"23\"); leave it out of the table.\n",
         {}},
        {"proportions.csv -n 10", 1,
         "Read 7 species x 24 intervals from proportions.csv\nquarvel-cli: \"proportions.csv\": 7 of 7 species do not "
         "sum to 100 (the farthest off, species 7 (line 8, \"tiger\"), sums to 0.999999999999999)" + Percent,
         {"--rescale", "--as-is"}},
        {"counts.csv --quiet -n 10", 1,
         "quarvel-cli: \"counts.csv\": 7 of 7 species do not sum to 100 (the farthest off, species 5 (line 6, "
         "\"sambar\"), sums to 1)" + Percent,
         {"--rescale", "--as-is"}},
        {"write-table.txt -n 10", 1,
         "quarvel-cli: \"write-table.txt\", line 2, column 1 (\"\"clouded\"\"): Invalid numeric input; the file looks "
         "like a table as R's write.table saves one (names in quotes): read it with --format csv.\n",
         {"--format csv"}},
        {"records.csv -n 10", 1, "quarvel-cli: \"records.csv\", line 3, column 1 (\"tiger\"): " + Records, {}},
        {"empty-species.csv -n 10", 1,
         "Read 8 species x 24 intervals from empty-species.csv\nquarvel-cli: \"empty-species.csv\": Species 1 (line 2, "
         "\"boar\") has no activity: Invalid floating point operation; --drop-empty leaves such species out.\n",
         {"--drop-empty"}},
        {"counts.csv --iterations=", 2, "quarvel-cli: '' is not a valid integer value.\n", {}},
    };
    // Reads the folder anew on each call, so the same lambda gives the state before the runs and
    // after each of them. A set is used because a directory is listed in no particular order.
    const auto Listing = [&] {
        std::set<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path))
            Names.insert(Entry.path().filename().string());
        return Names;
    };
    // Copied into the test's folder so that the messages show bare file names.
    for (const char* Fixture : {"pivot-missing-hour.csv", "zone-column.csv", "proportions.csv", "counts.csv",
                                "write-table.txt", "records.csv", "empty-species.csv"})
        Dir.Write(Fixture, ReadFile(QUARVEL_TABLES "/refused/" + std::string(Fixture)));
    Dir.Write("out.txt", "earlier results");
    Run("InputData.txt -n 1 -o other.txt");  // the report's files exist too, and stay
    // Taken only now, when the fixtures, out.txt, other.txt and the captured output files are all
    // there. From here on an extra name means that a refused run left something behind.
    const std::set<std::string> Before = Listing();

    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments);
        const TCliResult Result = Run(std::string(Case.Arguments) + " -o out.txt");
        EXPECT_EQ(Result.Code, Case.Code);
        EXPECT_EQ(Result.Err, Case.Err);
        EXPECT_EQ(Result.Out, "");
        // Each refused run was told to write to out.txt, so this shows that the refusal came
        // before the file was replaced or emptied.
        EXPECT_EQ(ReadFile(Dir.File("out.txt")), "earlier results");
        EXPECT_EQ(Listing(), Before);
        for (const std::string& Fix : Case.Fixes) {
            // The same command line with the named option added, writing elsewhere so that out.txt
            // keeps its text for the next case.
            const TCliResult Fixed = Run(std::string(Case.Arguments) + " " + Fix + " -o fixed.txt");
            EXPECT_EQ(Fixed.Code, 0) << Fix << ": " << Fixed.Err;
            // Without this the next case's listing would hold one name more than Before.
            std::filesystem::remove(Dir / "fixed.txt");
        }
    }
}

// A warning does not stop the run, and --quiet changes nothing but standard
// error. With --as-is rows off 100 are the user's choice and go unmentioned.
TEST_F(Cli, WarningsBeforeASilentlyWrongAnswer)
{
    Dir.Write("hours.txt", "0\t1\t2\n60\t40\t0\n40\t50\t10\n10\t10\t80\n");  // write.table's header, read as data
    // The rows sum to 1, not 100, which --as-is lets pass without a word. The name is column 1, so
    // the -0.1 stands in column 2; it draws a warning although owl's row still sums to 1.
    Dir.Write("prop.csv", "species,0,1,2\nfox,0.6,0.4,0\nhen,0.4,0.5,0.1\nowl,-0.1,0.2,0.9\n");
    const struct {
        const char* Input;
        const char* Err;
    } Cases[] = {
        {"hours.txt", "Read 4 species x 3 intervals from hours.txt\n"
                      "quarvel-cli: note: no header labels the 3 columns: they are taken as 3 intervals spanning the "
                      "day, 8 hours each\n"
                      "quarvel-cli: warning: line 1 (0 ... 2) looks like a header of interval numbers but was read as "
                      "species 1\n"},
        {"prop.csv", "Read 3 species x 3 intervals from prop.csv\n"
                     "quarvel-cli: warning: 1 negative value, the first in species 3 (line 4, \"owl\"), column 2: -0.1; "
                     "activity cannot be negative\n"},
    };
    for (const auto& Case : Cases) {
        // The two runs write to different files, so the results can be compared afterwards and
        // neither run can stand in for the other.
        const TCliResult Loud = Run(std::string(Case.Input) + " --as-is -n 50 -o loud.txt");
        ASSERT_EQ(Loud.Code, 0) << Loud.Err;
        EXPECT_EQ(Loud.Err, Case.Err);
        const TCliResult Quiet = Run(std::string(Case.Input) + " --as-is -n 50 -o quiet.txt --quiet");
        ASSERT_EQ(Quiet.Code, 0) << Quiet.Err;
        EXPECT_EQ(Quiet.Err, "");
        EXPECT_EQ(Quiet.Out, Loud.Out);
        EXPECT_EQ(ReadFile(Dir.File("quiet.txt")), ReadFile(Dir.File("loud.txt")));
    }
}

// Columns that nothing labels, other than 24: a note says how the day was
// divided; a header, 24 columns or --intervals-as-is say nothing.
TEST_F(Cli, UnlabelledColumnsAreNotedAsTheDaysIntervals)
{
    // Two rows of 100 / Columns each, the second with 1 added in its odd columns so that the
    // species differ. For 5 columns that is 20 20 20 20 20 and 20 21 20 21 20; the second sums to
    // 102, which is why the runs below use --as-is.
    const auto Rows = [](size_t Columns) {
        std::string Text;
        for (const int Row : {0, 1}) {
            for (size_t c = 0; c < Columns; ++c) {
                if (c > 0) Text += '\t';
                Text += std::to_string(100.0 / Columns + Row * (c % 2));
            }
            Text += "\n";
        }
        return Text;
    };
    // The note divides the day by the number of columns: 24 / 5 = 4.8 hours, and 1440 / 96 = 15
    // minutes, given in minutes because it is less than an hour. An empty Note means that the
    // "Read ..." line is the only one expected.
    const struct {
        const char* File;
        std::string Text;
        const char* Options;
        std::string Note;  // after "quarvel-cli: note: no header labels the "
    } Cases[] = {
        {"five.txt", Rows(5), "", "5 columns: they are taken as 5 intervals spanning the day, 4.8 hours each"},
        {"five.tsv", Rows(5), "", "5 columns: they are taken as 5 intervals spanning the day, 4.8 hours each"},
        {"quarters.txt", Rows(96), "", "96 columns: they are taken as 96 intervals spanning the day, 15 minutes each"},
        {"hours.txt", Rows(24), "", ""},
        {"five.txt", Rows(5), "--intervals-as-is", ""},
        {"parts.tsv", "dawn\tday\tdusk\tnight\n" + Rows(4), "", ""},
        {"parts.txt", "Species dawn day dusk night\n" + Rows(4), "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.File) + " " + Case.Options);
        Dir.Write(Case.File, Case.Text);
        const TCliResult R = Run(std::string(Case.File) + " --as-is -n 5 -o out.txt " + Case.Options);
        ASSERT_EQ(R.Code, 0) << R.Err;
        std::vector<std::string> Err;
        std::istringstream Lines(R.Err);
        for (std::string Line; std::getline(Lines, Line);) Err.push_back(Line);
        // An ASSERT, because the next line reads Err[0], which does not exist when nothing was
        // written to standard error.
        ASSERT_GE(Err.size(), 1u) << R.Err;
        EXPECT_TRUE(Err[0].starts_with("Read 2 species x ")) << R.Err;
        // With no note expected, any second line fails the test. In the other branch at() throws
        // if the note is missing, which also fails the test instead of reading past the end.
        if (Case.Note.empty())
            EXPECT_EQ(Err.size(), 1u) << R.Err;
        else
            EXPECT_EQ(Err.at(1), "quarvel-cli: note: no header labels the " + Case.Note);
        // With --quiet both the note and the "Read ..." line must disappear.
        EXPECT_EQ(Run(std::string(Case.File) + " --as-is -n 5 -o out.txt --quiet " + Case.Options).Err, "");
    }
}

// Counts rescaled to percent give the run of the percentages themselves.
TEST_F(Cli, RescaleBeforeTheAnalysis)
{
    // Each row divided by its own sum gives the row below in percent.csv: fox 1 and 3 of 4 are 25
    // and 75, hen 2 of 5 is 40, owl 5 of 10 is 50.
    Dir.Write("counts.csv", "s,a,b,c,d\nfox,1,3,0,0\nhen,2,1,1,1\nowl,0,0,5,5\n");
    Dir.Write("percent.csv", "s,a,b,c,d\nfox,25,75,0,0\nhen,40,20,20,20\nowl,0,0,50,50\n");
    const TCliResult Rescaled = Run("counts.csv --rescale -n 100 -o rescaled.txt");
    ASSERT_EQ(Rescaled.Code, 0) << Rescaled.Err;
    EXPECT_EQ(Rescaled.Err, "Read 3 species x 4 intervals from counts.csv\n");
    const TCliResult Percent = Run("percent.csv -n 100 -o percent.txt");
    EXPECT_EQ(Rescaled.Out, Percent.Out);
    // Compares the files as text, so the rescaled values have to lead to the same printed numbers
    // in every randomization, not just to a similar summary.
    EXPECT_EQ(ReadFile(Dir.File("rescaled.txt")), ReadFile(Dir.File("percent.txt")));
}

// --drop-empty runs the matrix without the species, and their names go with them.
TEST_F(Cli, DropEmptyLeavesOutSpeciesWithoutActivity)
{
    // Ocelot and rat have zeros alone, one in the middle and one at the end, so that dropping the
    // first shifts the rows after it. kept.csv is the same table without the two, and zero.txt
    // holds the same rows without names.
    Dir.Write("zero.csv", "species,0,1,2\nfox,60,40,0\nocelot,0,0,0\nhen,40,50,10\nowl,10,10,80\nrat,0,0,0\n");
    Dir.Write("zero.txt", "species 0 1 2\n60 40 0\n0 0 0\n40 50 10\n10 10 80\n0 0 0\n");
    Dir.Write("kept.csv", "species,0,1,2\nfox,60,40,0\nhen,40,50,10\nowl,10,10,80\n");
    Dir.Write("names.txt", "Fox\nOcelot\nHen\nOwl\nRat\n");
    const TCliResult Kept = Run("kept.csv -n 100 -o kept.txt --pairs kept-pairs.txt");
    ASSERT_EQ(Kept.Code, 0) << Kept.Err;

    const TCliResult Dropped = Run("zero.csv --drop-empty -n 100 -o dropped.txt --pairs dropped-pairs.txt");
    ASSERT_EQ(Dropped.Code, 0) << Dropped.Err;
    EXPECT_EQ(Dropped.Err, "Read 5 species x 3 intervals from zero.csv\n"
                           "quarvel-cli: left out species 2 (line 3, \"ocelot\"): no activity\n"
                           "quarvel-cli: left out species 5 (line 6, \"rat\"): no activity\n");
    EXPECT_EQ(Dropped.Out, Kept.Out);
    EXPECT_EQ(ReadFile(Dir.File("dropped.txt")), ReadFile(Dir.File("kept.txt")));
    EXPECT_EQ(ReadFile(Dir.File("dropped-pairs.txt")), ReadFile(Dir.File("kept-pairs.txt")));

    // A names file names every species of the file; the left-out ones drop out of it too.
    const TCliResult Named = Run("zero.txt --drop-empty --quiet -n 100 -o named.txt --pairs named-pairs.txt --names names.txt");
    ASSERT_EQ(Named.Code, 0) << Named.Err;
    std::string Pairs = ReadFile(Dir.File("kept-pairs.txt"));
    // Turns the reference table's lower-case names into those of names.txt. The search heeds case,
    // so a replaced "Fox" is not found again and the loop ends; the length 3 fits because the
    // three names have three letters each.
    for (const auto& [From, To] : {std::pair{"fox", "Fox"}, {"hen", "Hen"}, {"owl", "Owl"}})
        for (size_t At; (At = Pairs.find(From)) != std::string::npos;) Pairs.replace(At, 3, To);
    EXPECT_EQ(ReadFile(Dir.File("named-pairs.txt")), Pairs);
}

// A progress line on a terminal (a pseudo-terminal here), cleared at the end;
// none for a short run, none when asked for none, none when standard error is a
// file. Whether a run counts as long depends on the machine's speed, so the line
// itself is asked for with --progress.
TEST_F(Cli, ProgressOnlyOnATerminal)
{
    // The program's standard output goes to /dev/null inside the quotes, so what script shows is
    // standard error alone. With -e script returns the program's own exit code, and /dev/null at
    // the end is where its record of the session goes.
    const auto OnTerminal = [&](const std::string& Options) {
        // script gives the program a pseudo-terminal and copies what it shows.
        const std::string Inner = "'" QUARVEL_CLI "' --quiet '" QUARVEL_EXAMPLES
                                  "/InputData.txt' --threads 1 -o out.txt " + Options + " >/dev/null";
        const TCliResult R = RunProgram("/usr/bin/script", Dir, "-qec \"" + Inner + "\" /dev/null", "");
        EXPECT_EQ(R.Code, 0) << Options;
        return R.Out;
    };
    const std::string Shown = OnTerminal("-n 20000 --progress");
    EXPECT_NE(Shown.find(" randomizations, "), std::string::npos) << Shown;
    EXPECT_NE(Shown.find(" left"), std::string::npos) << Shown;
    // The line ends by going back to the first column without a line feed, so whatever the
    // terminal shows next starts where the progress stood.
    EXPECT_TRUE(Shown.ends_with("\r")) << "the line is cleared at the end";
    EXPECT_EQ(Shown.substr(Shown.find_last_not_of(" \r") + 1).find_first_not_of(" \r"), std::string::npos);
    EXPECT_EQ(OnTerminal("-n 100"), "");
    EXPECT_EQ(OnTerminal("-n 20000 --no-progress"), "");

    // Here standard error is a file, so even without --no-progress nothing is written. The run
    // after it shows that --progress overrides both the missing terminal and --quiet.
    const TCliResult ToFile = Run("--quiet -n 2000 -o out.txt");
    EXPECT_EQ(ToFile.Err, "");
    const TCliResult Forced = Run("--quiet --progress -n 2000 -o out.txt");
    EXPECT_NE(Forced.Err.find("randomizations, "), std::string::npos) << Forced.Err;
}

// ---------------------------------------------------------------- outputs under faults

namespace fs = std::filesystem;

// Known bytes put in place before a run, so that a file emptied, cut short or replaced shows up in
// a plain comparison.
const std::string EarlierResults = "Pianka\tCzechanowski\r\n0.1234\t0.5678";

// Files in Folder other than the test's own: a temporary left behind shows here.
std::set<std::string> FilesIn(const fs::path& Folder)
{
    // The two names left out below are the files in which Run captures the program's output; they
    // are not outputs of the program.
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        if (Entry.path().filename() != "stdout.txt" && Entry.path().filename() != "stderr.txt")
            Names.insert(Entry.path().filename().string());
    return Names;
}

TEST_F(Cli, AFailedWriteKeepsTheEarlierResults)
{
    Dir.Write("OutPutData.txt", EarlierResults);
    // A folder this process cannot write in, with a results file it could
    // write in place. Root may write anywhere, so the program runs as nobody.
    fs::create_directory(Dir / "locked");
    Dir.Write("locked/OutPutData.txt", EarlierResults);
    ::chmod(Dir.File("locked/OutPutData.txt").c_str(), 0666);
    ::chmod(Dir.File("locked").c_str(), 0555);
    const std::string AsNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    // POSIX counts ulimit -f in blocks of 512 bytes, so 4 blocks are the 2.0 kB of the message,
    // and 1000 lines of at least 15 bytes need 15 kB. The last case could write its results but
    // not its picture: the run must then give up both, so results are not replaced while another
    // output cannot be written.
    const struct {
        const char* Name;
        std::string Prefix, Arguments, Err;
    } Cases[] = {
        {"file size limit", "ulimit -f 4;", "-n 1000",
         "quarvel-cli: Results file \"OutPutData.txt\": File too large: N = 1000 randomizations make it at least "
         "15 kB, over the limit on file size (ulimit -f) of 2.0 kB; raise the limit or run fewer randomizations.\n"},
        {"folder without write permission", AsNobody, "-n 10 -o locked/OutPutData.txt",
         "quarvel-cli: Results file \"locked/OutPutData.txt\": File access denied.\n"},
        {"picture after the results", "", "-n 10 --plot nodir/x.svg",
         "quarvel-cli: Picture file \"nodir/x.svg\": There is no folder \"nodir\"; check the path, and make an output's "
         "folders before the run.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TCliResult Result = Run(Case.Arguments + " --quiet", Case.Prefix);
        EXPECT_EQ(Result.Code, 1);
        EXPECT_EQ(Result.Err, Case.Err);
        EXPECT_EQ(Result.Out, "");
        EXPECT_EQ(ReadFile(Dir / "OutPutData.txt"), EarlierResults);
        EXPECT_EQ(ReadFile(Dir / "locked/OutPutData.txt"), EarlierResults);
        // Compared as a whole set, so a temporary file left behind fails the test just as a lost
        // file does.
        EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "OutPutData.txt", "locked"}));
        EXPECT_EQ(FilesIn(Dir / "locked"), std::set<std::string>{"OutPutData.txt"});
    }
    ::chmod(Dir.File("locked").c_str(), 0755);
}

// Found when the temporary file for Target is there with at least MinSize bytes.
bool TemporaryOf(const fs::path& Folder, const std::string& Target, uintmax_t MinSize)
{
    for (const auto& Entry : fs::directory_iterator(Folder)) {
        const std::string Name = Entry.path().filename().string();
        std::error_code Gone;
        // The file may be renamed or removed between the listing and the size query. file_size
        // then returns the largest uintmax_t, which would pass for big enough, so the error code
        // has to be looked at too. With MinSize 0 an empty file is enough.
        if (Name.starts_with("." + Target + ".") && fs::file_size(Entry.path(), Gone) >= MinSize && !Gone)
            return true;
    }
    return false;
}

TEST_F(Cli, ASignalKeepsTheEarlierResults)
{
    // The temporary appears before the first result is written, so its mere existence marks the
    // randomizing and its first byte the writing. The test chooses the moment of the signal by
    // this size.
    const struct {
        int Signal;
        uintmax_t Written;  // 0: while randomizing; 1: while the results are written
    } Cases[] = {{SIGINT, 0}, {SIGTERM, 1}, {SIGHUP, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(strsignal(Case.Signal));
        Dir.Write("OutPutData.txt", EarlierResults);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        // The child may leave this block only through exec or _exit. If it returned, a second copy
        // of the test program would go on running the remaining tests; _exit also skips the exit
        // handlers and buffers inherited from the parent.
        if (Child == 0) {
            // From a background shell SIGINT comes ignored, and stays so.
            ::signal(Case.Signal, SIG_DFL);
            if (::chdir(Dir.Path.c_str()) != 0) ::_exit(127);
            std::freopen("/dev/null", "w", stdout);
            ::execl(QUARVEL_CLI, QUARVEL_CLI, "-n", "2000000", nullptr);
            ::_exit(127);
        }
        bool Seen = false;
        // Looks about once a millisecond, for at least a minute if need be, and goes on as soon as
        // the file is seen. The wait follows the child's progress and does not depend on the speed
        // of the machine.
        for (int Wait = 0; Wait < 60000 && !Seen; ++Wait) {
            Seen = TemporaryOf(Dir.Path, "OutPutData.txt", Case.Written);
            if (!Seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(Child, Case.Signal);
        // The child is signalled and reaped even when the temporary was never seen, and the checks
        // come afterwards, so a failure leaves no long run behind in the folder.
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        EXPECT_TRUE(Seen);
        // The program has to end by the signal itself and not with an exit code of its own: this
        // is how a calling shell learns that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << Status;
        EXPECT_EQ(ReadFile(Dir / "OutPutData.txt"), EarlierResults);
        EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "OutPutData.txt"}));
    }
}

// A batch holds a temporary for every group's results file at once: however
// many, a signal removes them all, and the results folder the run made.
TEST_F(Cli, ASignalIntoABatchLeavesNoTemporaryAndNoFolderItMade)
{
    // The large count keeps the run going until the signal arrives. The strings are prepared
    // before the fork, so the child only has to point at them.
    std::vector<std::string> Arguments{QUARVEL_CLI, "-o", "res", "-n", "3000000", "--threads", "2", "--quiet"};
    for (int Site = 1; Site <= 50; ++Site) {
        const std::string Name = "site" + std::to_string(Site) + ".txt";
        Dir.Write(Name, "Species\t0\t1\t2\t3\n60\t40\t0\t0\n40\t50\t10\t0\n10\t10\t70\t10\n");
        Arguments.push_back(Name);
    }
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        if (::chdir(Dir.Path.c_str()) != 0) ::_exit(127);
        std::freopen("/dev/null", "w", stdout);
        // execv wants an array of writable char pointers closed by a null pointer. The pointers
        // reach into Arguments, which must not change between here and the exec.
        std::vector<char*> Argv;
        for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
        Argv.push_back(nullptr);
        ::execv(QUARVEL_CLI, Argv.data());
        ::_exit(127);
    }
    size_t Temporaries = 0;
    for (int Wait = 0; Wait < 60000 && Temporaries < 50; ++Wait) {
        std::error_code Missing;
        // Set back on each pass because the whole folder is counted again; otherwise the same
        // files would add up to 50 over several passes.
        Temporaries = 0;
        // Until the program has made the folder, the iterator reports its error in Missing and is
        // already at its end, so the count stays 0 instead of an exception ending the test.
        for (const auto& Entry : fs::directory_iterator(Dir / "res", Missing))
            Temporaries += Entry.path().filename().string().ends_with(".tmp");
        if (Temporaries < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(Child, SIGTERM);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // All 50 temporaries must have existed at the same time. If the wait ran out earlier, the
    // checks below would prove less than the test claims.
    EXPECT_EQ(Temporaries, 50u);
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM) << Status;
    // The folder was not there before the run, so the program has to take it away as well as the
    // files in it.
    EXPECT_FALSE(fs::exists(Dir / "res"));
    // The 50 site files and the InputData.txt that SetUp wrote.
    EXPECT_EQ(FilesIn(Dir.Path).size(), 51u);  // the inputs only
}

// An idle output holds no descriptor and the outputs of a folder share one:
// a batch of many more groups than the process may open files runs whole.
TEST_F(Cli, ABatchOfManyGroupsRunsWithinALowLimitOfOpenFiles)
{
    std::string Inputs;
    for (int Site = 1; Site <= 300; ++Site) {
        const std::string Name = "site" + std::to_string(Site) + ".txt";
        Dir.Write(Name, "Species\t0\t1\t2\t3\n60\t40\t0\t0\n40\t50\t10\t0\n10\t10\t70\t10\n");
        Inputs += " " + Name;
    }
    // Each name in Inputs brings its own leading space. With 48 descriptors, standard streams
    // included, the program cannot keep 300 results files open at once.
    const TCliResult Result = Run("-o res -n 100 --threads 2 --quiet" + Inputs, "ulimit -n 48 &&");
    EXPECT_EQ(Result.Code, 0) << Result.Err;
    // One results file for each input and nothing besides, so no temporary is left in the folder
    // either.
    EXPECT_EQ(FilesIn(Dir / "res").size(), 300u);
}

TEST_F(Cli, RunsRacingOnOneFileLeaveOneCompleteRun)
{
    // The two runs are made one after the other first, and their files are the two whole results
    // that the race may end with. The seeds differ so that the contents differ and a mixture of
    // both would equal neither.
    ASSERT_EQ(Run("-n 200000 --seed 1 -o one.txt").Code, 0);
    ASSERT_EQ(Run("-n 200000 --seed 2 -o two.txt").Code, 0);
    const std::set<std::string> Complete{ReadFile(Dir / "one.txt"), ReadFile(Dir / "two.txt")};
    const std::string Cli = std::string("'") + QUARVEL_CLI + "' -n 200000 -o race.txt >/dev/null";
    // Both runs start in the background and are then waited for by process id. A plain wait would
    // return 0 whatever happened; waiting for each id passes on that run's exit code, so a failure
    // of either makes the command fail.
    const std::string Race = "cd '" + Dir.Path.string() + "' && { " + Cli + " --seed 1 & a=$!; " + Cli +
                             " --seed 2 & b=$!; wait $a && wait $b; }";
    // Which run finishes last is left to chance, so the race is repeated. Either whole file is
    // accepted, and from the second round on race.txt already exists and has to be replaced.
    for (int Round = 0; Round < 3; ++Round) {
        EXPECT_EQ(std::system(Race.c_str()), 0);
        EXPECT_TRUE(Complete.count(ReadFile(Dir / "race.txt")));
    }
    EXPECT_EQ(FilesIn(Dir.Path), (std::set<std::string>{"InputData.txt", "one.txt", "two.txt", "race.txt"}));
}

TEST_F(Cli, AFailedWriteToStandardOutputIsAnError)
{
    // Writes to /dev/full fail as on a full disk. Help and version text are included because a
    // script may depend on them too, and they have to report the failure in the same way as a
    // summary.
    for (const char* Arguments : {"-n 10 --quiet", "-n 10 --json --quiet", "--version", "--help"}) {
        SCOPED_TRACE(Arguments);
        const std::string Command = "cd '" + Dir.Path.string() + "' && '" + QUARVEL_CLI + "' " + Arguments +
                                    " >/dev/full 2>stderr.txt";
        const int Status = std::system(Command.c_str());
        // system returns a wait status, not an exit code: the macros first make sure that the
        // shell ended normally and then take the code out of it.
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Status;
        EXPECT_EQ(ReadFile(Dir / "stderr.txt"), "quarvel-cli: standard output: Disk full.\n");
    }
}

}  // namespace

namespace {

// Dated records end to end: independent events with their notes and the kept
// table, sun time with its site and zone, and the options that belong together.
TEST_F(Cli, DatedRecordsIndependentEventsAndSunTime)
{
    // With 30 minutes as the limit, only camera A's deer at 06:20 goes, 20 minutes after the one
    // at 06:00. The deer at 07:10 is on camera B, and the closest two boar are 175 minutes apart.
    // That makes 1 of 4 deer and 7 of the 8 records kept.
    Dir.Write("dated.csv", "camera,species,when\n"
                           "A,deer,2021-05-01 06:00\nA,deer,2021-05-01 06:20\nB,deer,2021-05-01 07:10\n"
                           "A,deer,2021-05-02 18:40\nA,boar,2021-05-01 20:05\nA,boar,2021-05-03 21:05\n"
                           "A,boar,2021-05-04 23:05\nA,boar,2021-05-05 02:00\n");
    // Ends in a space because each run below appends its own options directly.
    const std::string Records = "--records dated.csv --species-column species --datetime-column when -n 9 -o out.txt ";
    TCliResult Result = Run(Records + "--station-column camera --independence 30 --kept-records kept.csv");
    EXPECT_EQ(Result.Code, 0) << Result.Err;
    EXPECT_NE(Result.Err.find("deer: 1 of 4 records dropped, within 30 minutes of the last independent record"),
              std::string::npos)
        << Result.Err;
    EXPECT_NE(Result.Err.find("7 records kept, 1 dropped"), std::string::npos) << Result.Err;
    // The dropped record must be missing from the kept table, not just counted in the note.
    EXPECT_EQ(ReadFile((Dir.Path / "kept.csv").string()).find("2021-05-01 06:20"), std::string::npos);

    Result = Run(Records + "--sun-time equinoctial --latitude -1.7 --longitude 101.3 --site-time-zone Asia/Jakarta");
    EXPECT_EQ(Result.Code, 0) << Result.Err;
    // Each row leaves out one partner of an option: the station, the zone, the site or
    // --independence itself; the last names a zone that does not exist. The message is looked for
    // as a part of standard error, so the text around it may change.
    const struct {
        const char* Options;
        const char* Err;
    } Refused[] = {
        {"--independence 30", "--independence: needs --station-column"},
        {"--sun-time average --latitude 1 --longitude 2", "--sun-time: needs the zone of the site's clock"},
        {"--sun-time average --site-time-zone UTC", "--sun-time: needs the site"},
        {"--kept-records k.csv", "--kept-records: only with --independence"},
        {"--time-zone Asia/Nowhere", "Unknown time zone \"Asia/Nowhere\""},
    };
    for (const auto& Case : Refused) {
        SCOPED_TRACE(Case.Options);
        Result = Run(Records + Case.Options);
        EXPECT_NE(Result.Code, 0);
        EXPECT_NE(Result.Err.find(Case.Err), std::string::npos) << Result.Err;
    }
    // Clock times without their unit, and dates in another order, name the fix.
    Dir.Write("clock.csv", "species,time\nfox,06:15\n");
    Result = Run("--records clock.csv --species-column species --time-column time -o out.txt");
    EXPECT_EQ(Result.Err, "quarvel-cli: \"clock.csv\", line 2, column 2 (\"06:15\"): Invalid numeric input; the times "
                          "are clock times: read them with --unit clock.\n");
    // The date begins with the day and ends with the year, so it cannot be read in ymd order; the
    // message has to name dmy, the order that fits.
    Dir.Write("dmy.csv", "species,when\nfox,28.03.2021 06:15\n");
    Result = Run("--records dmy.csv --species-column species --datetime-column when -o out.txt");
    EXPECT_EQ(Result.Err, "quarvel-cli: \"dmy.csv\", line 2, column 2 (\"28.03.2021 06:15\"): The date-time is not a "
                          "date and time in the ymd order; --datetime-format dmy reads it.\n");
}

}  // namespace

// Pivots of zone 4's records that lost an hour's column, as R's write.csv,
// Python's csv, pandas without its index and a spreadsheet write them (see
// data/tables/pivots/make-pivots.*): refused with the missing hour and both
// fixes named; --intervals-as-is runs them as they are, and the table with the
// hour's empty column put back runs on the whole day, as the same numbers in
// any writer's table do.
TEST_F(Cli, PivotsThatLostAnHourNameTheFix)
{
    // Named differs with the place of the gap. Labels from 1 to 23 could belong to a day counted 0
    // to 23 or 1 to 24, so the message offers "0 or 24"; with 23 lost, the 0 at the start settles
    // it. The spreadsheet labels its columns with clock times, and the message repeats that form.
    const struct {
        const char* Missing;
        const char* Fixed;
        const char* Named;
    } Cases[] = {
        {"r-write-csv-missing0.csv", "r-write-csv-fixed0.csv", "interval 0 or 24 is missing"},
        {"python-csv-missing23.csv", "python-csv-fixed23.csv", "interval 23 is missing"},
        {"pandas-noindex-missing0.tsv", "pandas-noindex-fixed0.tsv", "interval 0 or 24 is missing"},
        {"spreadsheet-missing20.csv", "spreadsheet-fixed20.csv", "Interval 20:00 is missing"},
    };
    // Keeps the summaries beyond the loop, by file name, so that two writers' tables can be
    // compared once all have run.
    std::map<std::string, std::string> Summaries;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Missing);
        for (const char* File : {Case.Missing, Case.Fixed})
            Dir.Write(File, ReadFile(QUARVEL_TABLES "/pivots/" + std::string(File)));
        const TCliResult Refused = Run(std::string(Case.Missing) + " -n 10 -o out.txt");
        EXPECT_EQ(Refused.Code, 1);
        EXPECT_NE(Refused.Err.find(Case.Named), std::string::npos) << Refused.Err;
        EXPECT_NE(Refused.Err.find("add its column, with 0 for every species not seen in it"), std::string::npos);
        EXPECT_NE(Refused.Err.find("add --intervals-as-is."), std::string::npos) << Refused.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.txt"));

        const TCliResult AsIs = Run(std::string(Case.Missing) + " --intervals-as-is -n 10 -o out.txt");
        EXPECT_EQ(AsIs.Code, 0) << AsIs.Err;
        // rfind with position 0 looks at the start of the text alone, so this is a test for the
        // beginning of the message. 23 intervals show that no column was added silently.
        EXPECT_EQ(AsIs.Err.rfind("Read 6 species x 23 intervals from ", 0), 0u) << AsIs.Err;

        const TCliResult Fixed = Run(std::string(Case.Fixed) + " -n 200 -o out.txt");
        EXPECT_EQ(Fixed.Code, 0) << Fixed.Err;
        EXPECT_EQ(Fixed.Err, "Read 6 species x 24 intervals from " + std::string(Case.Fixed) + "\n");
        Summaries[Case.Fixed] = Fixed.Out;
        // The next case checks that its refused run made no out.txt, which holds only if this one
        // is gone.
        std::filesystem::remove(Dir / "out.txt");
    }
    // R's table and pandas' of the same records: the same run.
    EXPECT_EQ(Summaries["r-write-csv-fixed0.csv"], Summaries["pandas-noindex-fixed0.tsv"]);
}

// --kernel-overlap: the table of every pair from records, its options refused
// without it, and a bandwidth that cannot be estimated named with the fix.
TEST_F(Cli, KernelOverlapTable)
{
    // Twelve records for each of three species, with times as fractions of a day: owl from 0 to
    // 0.55, bat from 0.3 to 0.52, fox from 0.6 to 0.71. The times are spread out enough for a
    // bandwidth to be estimated for each.
    std::string Records = "sp,t\n";
    for (int i = 0; i < 12; ++i)
        Records += "owl," + std::to_string(0.05 * i) + "\nbat," + std::to_string(0.3 + 0.02 * i) + "\nfox," +
                   std::to_string(0.6 + 0.01 * i) + "\n";
    Dir.Write("r.csv", Records);
    const std::string Columns = "--records r.csv --species-column sp --time-column t ";
    TCliResult Result = Run(Columns + "--kernel-overlap k.csv --bootstrap 50 --seed 2 --threads 3");
    ASSERT_EQ(Result.Code, 0) << Result.Err;
    const std::string Table = ReadFile(Dir.File("k.csv"));
    EXPECT_EQ(Table.substr(0, Table.find('\n')),
              "species_a,species_b,n_a,n_b,bw_a,bw_b,dhat1,dhat4,dhat5,estimator,estimate,boot_n,boot_mean,se,bias,"
              "lower,upper,boot_failed");
    // One header line and 3 x 2 / 2 = 3 pairs, each line closed by a line end.
    EXPECT_EQ(std::count(Table.begin(), Table.end(), '\n'), 4);
    EXPECT_NE(Table.find("\nbat,fox,12,12,"), std::string::npos);
    // The same seed on one thread must give the same bytes as on three, so the bootstrap's random
    // numbers may not depend on how the work is shared out.
    ASSERT_EQ(Run(Columns + "--kernel-overlap k1.csv --bootstrap 50 --seed 2 --threads 1").Code, 0);
    EXPECT_EQ(ReadFile(Dir.File("k1.csv")), Table);

    EXPECT_EQ(Run(Columns + "--bootstrap 10").Code, 2);
    EXPECT_EQ(Run("--kernel-overlap k.tsv").Code, 2);
    // The kernel table makes no randomizations, so a count for them is refused as a usage error
    // instead of being ignored.
    Result = Run(Columns + "--kernel-overlap k2.csv -n 100");
    EXPECT_EQ(Result.Code, 2);
    EXPECT_NE(Result.Err.find("--iterations"), std::string::npos) << Result.Err;
    // Owl's three times lie within 0.00002 of a day, less than two seconds, and no bandwidth can
    // be estimated from them; bat's are spread out. --min-records 2 lets species with three
    // records through, so the run gets as far as the estimate.
    Dir.Write("c.csv", "sp,t\nowl,0.5\nowl,0.50001\nowl,0.50002\nbat,0.1\nbat,0.4\nbat,0.7\n");
    Result = Run("--records c.csv --species-column sp --time-column t --min-records 2 --kernel-overlap c.tsv");
    EXPECT_EQ(Result.Code, 1);
    EXPECT_NE(Result.Err.find("\"owl\" cannot be estimated"), std::string::npos) << Result.Err;
    EXPECT_NE(Result.Err.find("with --bw"), std::string::npos) << Result.Err;
    // With a bandwidth given there is nothing to estimate, so the same records run: the fix named
    // in the message works.
    EXPECT_EQ(Run("--records c.csv --species-column sp --time-column t --min-records 2 --kernel-overlap c.tsv --bw 50")
                  .Code,
              0);
}
