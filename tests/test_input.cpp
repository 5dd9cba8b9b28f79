// Input tables as R, Python and spreadsheets write them, the positions of input
// errors, and the checks and warnings made before a run.
#include "input/InputTable.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

namespace {

// Splits at line feeds only: a final line feed adds no extra name, an empty line in the middle
// gives an empty name, and a carriage return before a line feed would stay in the name.
std::vector<std::string> NameLines(const std::string& Text)
{
    std::vector<std::string> Names;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) Names.push_back(Line);
    return Names;
}

// The located message of the error Action raises, or "(no error)".
template <class TAction>
std::string LocatedErrorOf(TAction Action)
{
    // Only EInputError becomes text. An unrelated exception passes through the helper, and
    // GoogleTest then reports the test as failed instead of comparing two strings.
    try {
        Action();
    } catch (const EInputError& Error) {
        return Error.Located();
    }
    return "(no error)";
}

// Every file holds the matrix of examples/InputData.txt with the species names
// of names.txt (see make-tables.R and make-tables.py beside them).
TEST(InputTable, ReadsWhatRPythonAndSpreadsheetsWriteAsTheMatrixItself)
{
    // The plain matrix is the reference for both the values and the line numbers, so each table
    // below must hold the same rows on the same lines of its file.
    const TInputMatrix Plain = ReadMatrixFile(QUARVEL_EXAMPLES "/InputData.txt");
    const std::vector<std::string> Names = NameLines(ReadFile(QUARVEL_TABLES "/names.txt"));
    std::vector<std::string> Numbers, Unquoted = Names;
    // R numbers the rows of a matrix that has no row names, so the unnamed table is expected to
    // give the names "1" to "13". The count must follow the number of species in the example
    // matrix.
    for (int k = 1; k <= 13; ++k) Numbers.push_back(std::to_string(k));
    // The blank-separated table is expected to give the third name in this form. The change is
    // made to a copy, so the other cases still compare with names.txt as it stands.
    Unquoted[2] = "brocket, red";

    // An empty Names list means that the table has no name column. The one case that asks for Csv
    // needs to, because under Auto a name ending in .txt selects the plain matrix format.
    const struct {
        const char* File;
        TInputFormat Format;
        std::vector<std::string> Names;
    } Cases[] = {
        {"r-write-csv.csv", TInputFormat::Auto, Names},  // clock hours as header
        {"r-write-csv-no-rownames.csv", TInputFormat::Auto, {}},  // CR LF, quoted numbers as header
        {"r-write-csv-unnamed.csv", TInputFormat::Auto, Numbers},
        {"r-write-csv2.csv", TInputFormat::Auto, Names},
        {"r-write-table.txt", TInputFormat::Csv, Unquoted},  // blanks, header one field short
        {"r-write-table-tab.tsv", TInputFormat::Auto, Names},  // unquoted names with blanks and quotes
        {"python-pandas.csv", TInputFormat::Auto, Names},
        {"python-pandas-tab.tsv", TInputFormat::Auto, Names},
        {"spreadsheet.csv", TInputFormat::Auto, Names},  // byte-order mark, CR LF
        {"spreadsheet-semicolon.csv", TInputFormat::Auto, Names},
    };
    // Each check carries the file's name and none is fatal, so one run shows every table that is
    // read differently.
    for (const auto& Case : Cases) {
        const TInputMatrix In = ReadInputMatrix(std::string(QUARVEL_TABLES "/") + Case.File, Case.Format);
        EXPECT_EQ(In.M, Plain.M) << Case.File;
        EXPECT_EQ(In.Lines, Plain.Lines) << Case.File;
        EXPECT_EQ(In.Names, Case.Names) << Case.File;
        // Columns count from 1 and include the name column, so the first value is in column 2 of a
        // named table and in column 1 otherwise. Errors and warnings count columns the same way.
        EXPECT_EQ(In.FirstValueColumn, Case.Names.empty() ? 1u : 2u) << Case.File;
    }
}

TEST(InputTable, FormatFromTheNameUnlessAsked)
{
    // The extension is matched without regard to case and taken from the last part of the path:
    // "dir.csv/a.tsv" is Tsv. A bare "csv" has no extension and falls back to Matrix, and a format
    // that is asked for wins over the name.
    EXPECT_EQ(InputFormatOf("a.CSV", TInputFormat::Auto), TInputFormat::Csv);
    EXPECT_EQ(InputFormatOf("dir.csv/a.tsv", TInputFormat::Auto), TInputFormat::Tsv);
    EXPECT_EQ(InputFormatOf("a.txt", TInputFormat::Auto), TInputFormat::Matrix);
    EXPECT_EQ(InputFormatOf("csv", TInputFormat::Auto), TInputFormat::Matrix);
    EXPECT_EQ(InputFormatOf("a.csv", TInputFormat::Matrix), TInputFormat::Matrix);
}

TEST(InputTable, SmallTables)
{
    const struct {
        const char* Name;
        std::string Text;
        TExtMatrix M;
        std::vector<size_t> Lines;
        std::vector<std::string> Names;
    } Cases[] = {
        {"NoHeaderNoNames", "1,2\n3,4", {{1, 2}, {3, 4}}, {1, 2}, {}},
        {"NamesWithoutHeader", "fox,5,2\r\nhen,3,4\r\n", {{5, 2}, {3, 4}}, {1, 2}, {"fox", "hen"}},
        {"HeaderOfIntervalNumbers", "Species,0,1\nfox,1,2\nhen,3,4\n", {{1, 2}, {3, 4}}, {2, 3}, {"fox", "hen"}},
        {"HeaderFromOne", "Art;1;2\nfox;1;2\n", {{1, 2}}, {2}, {"fox"}},
        {"BlankLinesAndBlanksAroundValues", "a,b\n\n 1 , 2\n   \n3,4\n", {{1, 2}, {3, 4}}, {3, 5}, {}},
        {"SemicolonsWithDecimalPoints", "s;a;b\nfox;1.5;2,5\nhen;3;4\n", {{1.5, 2.5}, {3, 4}}, {2, 3}, {"fox", "hen"}},
        {"CrOnly", "s,a\rfox,1\rhen,2\r", {{1}, {2}}, {2, 3}, {"fox", "hen"}},
    };
    // All the cases ask for Csv, so the parser must find out by itself whether commas or
    // semicolons separate the fields. With semicolons a comma may be a decimal sign, even next to
    // a point in the same row: "1.5;2,5" gives 1.5 and 2.5.
    for (const auto& Case : Cases) {
        const TInputMatrix In = ParseTableText(Case.Text, TInputFormat::Csv, "t.csv");
        EXPECT_EQ(In.M, Case.M) << Case.Name;
        EXPECT_EQ(In.Lines, Case.Lines) << Case.Name;
        EXPECT_EQ(In.Names, Case.Names) << Case.Name;
    }
    // A quoted field may hold the delimiter and quotes, and a header field a
    // line end; lines are counted in the file, so the error after it is on
    // line 4. A name or value never spans lines: there a quote is missing.
    EXPECT_EQ(LocatedErrorOf([] { ParseTableText("\"s\nx\",a\n\"x\"\"y, z\",1\nq,NA\n", TInputFormat::Csv, "t.csv"); }),
              "\"t.csv\", line 4, column 2 (\"NA\"): Invalid numeric input");
    EXPECT_EQ(LocatedErrorOf([] { ParseTableText("s,a\n\"x\"\"y, z\",1\n\"p\nq\",NA\n", TInputFormat::Csv, "t.csv"); }),
              "\"t.csv\", line 3, column 1 (\"p\"): The quote that opens this field is not closed on its line");
    // Here no closing quote follows before the text ends, which has its own message and shows no
    // field text.
    EXPECT_EQ(LocatedErrorOf([] { ParseTableText("s,a\nx,1\n\"p,2\n", TInputFormat::Csv, "t.csv"); }),
              "\"t.csv\", line 3, column 1: The quote that opens this field is never closed");
    // A doubled quote inside a quoted field stands for one quote, and the comma there belongs to
    // the name, so the field is read as x"y, z.
    EXPECT_EQ(ParseTableText("s,a\n\"x\"\"y, z\",1\nz,2\n", TInputFormat::Csv, "t.csv").Names,
              (std::vector<std::string>{"x\"y, z", "z"}));
}

// Every input error names the file, and where it has them, the line, the
// column and the text; what() stays the program's own message.
TEST(InputTable, ErrorsSayWhere)
{
    TempFolder Dir;
    // Located is written with the bare file name, since the temporary folder differs between runs.
    // A wrong number of values concerns the whole line and so gives no column; the count leaves
    // out the name, so "red fox" followed by one value holds 1. In decimal.csv the comma of 1,5
    // separates fields, which makes 3 values against 2. An offending text of 100 characters is cut
    // to 60 and "...".
    const struct {
        const char* File;
        std::string Text;
        std::string Located;
        const char* Message;
    } Cases[] = {
        {"site01.csv", "species,0,1,2\nfox,1,2,3\nhen,4,5,6\nowl,7,8,NA\n",
         "\"site01.csv\", line 4, column 4 (\"NA\"): Invalid numeric input", "Invalid numeric input"},
        {"crlf.csv", "s,a,b\r\nfox,1,2\r\n\r\nhen,1,x\r\n", "\"crlf.csv\", line 4, column 3 (\"x\"): Invalid numeric input",
         "Invalid numeric input"},
        {"hours.txt", "00:00 01:00\n1 2\n", "\"hours.txt\", line 1, column 1 (\"00:00\"): Invalid numeric input",
         "Invalid numeric input"},
        {"comma.txt", "H\n1 2\n1,5 3\n", "\"comma.txt\", line 3, column 1 (\"1,5\"): Invalid numeric input",
         "Invalid numeric input"},
        {"ragged.txt", "H\n1 2\n1 2 3\n", "\"ragged.txt\", line 3: Line 3 holds 3 values; the first data line holds 2",
         "Line 3 holds 3 values; the first data line holds 2"},
        {"ragged.tsv", "s\ta\tb\nfox\t1\t2\nred fox\t1\n",
         "\"ragged.tsv\", line 3: Line 3 holds 1 values; the first data line holds 2",
         "Line 3 holds 1 values; the first data line holds 2"},
        {"decimal.csv", "a,b\n1.5,2\n1,5,2\n", "\"decimal.csv\", line 3: Line 3 holds 3 values; the first data line holds 2",
         "Line 3 holds 3 values; the first data line holds 2"},
        {"noname.csv", ",a,b\nfox,1,2\n\"\",3,4\n", "\"noname.csv\", line 3, column 1 (\"\"): The name is empty",
         "The name is empty"},
        {"long.txt", "1 " + std::string(100, 'x') + "\n",
         "\"long.txt\", line 1, column 2 (\"" + std::string(60, 'x') + "...\"): Invalid numeric input",
         "Invalid numeric input"},
    };
    for (const auto& Case : Cases) {
        // Write returns the path that the reader is given, and the error must carry exactly that
        // path.
        const std::string File = Dir.Write(Case.File, Case.Text);
        try {
            ReadInputMatrix(File);
            ADD_FAILURE() << Case.File << ": no error";
        } catch (const EInputError& Error) {
            EXPECT_EQ(Error.File, File);
            // The caught error is const, so a copy gets the short name. This works because
            // Located() builds its text from the fields when it is called, so changing File
            // changes the result.
            EInputError Relative = Error;
            Relative.File = Case.File;
            EXPECT_EQ(Relative.Located(), Case.Located);
            EXPECT_STREQ(Error.what(), Case.Message);
        }
    }
    // The extension chooses the reader, so a table name and a plain matrix name are both tried;
    // the two must give the same message.
    for (const char* Missing : {"missing.csv", "missing.txt"})
        EXPECT_EQ(ErrorOf([&] { ReadInputMatrix(Dir.File(Missing)); }), "File not found");
}

// A header of interval labels must go round the day one interval a column;
// one without interval labels says nothing and is not checked.
TEST(InputTable, HeaderIntervalsGoRoundTheDay)
{
    // Labels may be numbers, numbers behind an X or clock times, counted from the start or from
    // the end of the intervals (8:00 to 24:00 is accepted). The step of clock labels is the
    // smallest one found: 00:00, 08:00, 12:00 has steps of 8 and 4 hours, so 04:00 is missing.
    // With steps of 6 hours a header that ends at 12:00 stops short of the full day, so 18:00 is
    // missing. Numbers and clock times may not be mixed.
    const struct {
        const char* Header;
        std::string Located;  // "" when the table is read
    } Cases[] = {
        {"s,X0,X1,X2", ""},
        {"s,X00.00,X08.00,X16.00", ""},
        {"s,8:00,16:00,24:00", ""},
        {"s,a,b,c", ""},
        {",0,1,3", "line 1, column 4 (\"3\"): Interval 2 is missing (the header goes from \"1\" to \"3\")"},
        {",0,1,1", "line 1, column 4 (\"1\"): Interval 1 is repeated (the header goes from \"1\" to \"1\")"},
        {"s,X1,X2,X4", "line 1, column 4 (\"X4\"): Interval X3 is missing (the header goes from \"X2\" to \"X4\")"},
        {"s,00:00,08:00,12:00",  // steps by the smallest step
         "line 1, column 3 (\"08:00\"): Interval 04:00 is missing (the header goes from \"00:00\" to \"08:00\")"},
        {"s,0:00,6:00,12:00", "line 1, column 4 (\"12:00\"): Interval 18:00 is missing (the header ends at \"12:00\")"},
        {",2,3,4", "line 1, column 2 (\"2\"): The header's intervals start at \"2\", not at \"0\" or \"1\""},
        {"s,0,1,Zone", "line 1, column 4 (\"Zone\"): The column is not an interval of the day like the header's others"},
        {"s,0,1:00,2", "line 1, column 3 (\"1:00\"): The column is not an interval of the day like the header's others"},
    };
    for (const auto& Case : Cases) {
        // Both data rows hold three values, so every header in the table needs three labels after
        // its first field; otherwise the number of values could be at fault instead of the labels.
        const std::string Located = LocatedErrorOf(
            [&] { ParseTableText(std::string(Case.Header) + "\nfox,50,25,25\nhen,20,30,50\n", TInputFormat::Csv, "t.csv"); });
        // Only the start of the message is compared, so the text that follows it can be reworded
        // without touching this table. The full message is printed on failure.
        if (Case.Located.empty())
            EXPECT_EQ(Located, "(no error)") << Case.Header;
        else
            EXPECT_TRUE(Located.starts_with("\"t.csv\", " + Case.Located)) << Case.Header << "\n" << Located;
    }
    // A text before unquoted whole numbers from 0 or 1 that only go up is a
    // header, with or without a gap; other numbers after a name are a species.
    for (const char* Species : {"fox,5,2,3", "fox,0,0,1", "fox,1,1,2"})
        EXPECT_EQ(ParseTableText(std::string(Species) + "\nhen,3,4,5\n", TInputFormat::Csv, "t.csv").Names,
                  (std::vector<std::string>{"fox", "hen"}))
            << Species;
    // 0 and 2 only go up, so the line is a header in spite of the gap, and the gap is then the
    // error. The message is cut to 50 characters, which is why the expected text stops inside a
    // word.
    EXPECT_EQ(LocatedErrorOf([] { ParseTableText("Species,0,2\nfox,5,2\n", TInputFormat::Csv, "t.csv"); }).substr(0, 50),
              "\"t.csv\", line 1, column 3 (\"2\"): Interval 1 is mis");
}

// One line per record of a species is not a matrix.
TEST(InputTable, RecordsAreNotAMatrix)
{
    try {
        ParseTableText("species,time\nfox,0.1\nhen,0.5\nfox,0.7\n", TInputFormat::Csv, "r.csv");
        ADD_FAILURE() << "no error";
    } catch (const EInputError& Error) {
        EXPECT_EQ(Error.Located(), "\"r.csv\", line 4, column 1 (\"fox\"): The name is on line 2 too: this looks like a "
                                   "table of records (one line per record), not a species x time matrix (one line per "
                                   "species, one column per interval)");
        EXPECT_EQ(Error.Fix, TInputFix::Records);
    }
}

TInputMatrix Matrix(TExtMatrix M, std::vector<std::string> Names = {})
{
    TInputMatrix In;
    In.File = "m.csv";
    In.M = std::move(M);
    for (size_t r = 0; r < In.M.size(); ++r) In.Lines.push_back(r + 2);
    In.Names = std::move(Names);
    In.FirstValueColumn = In.Names.empty() ? 1 : 2;
    return In;
}

TEST(InputCheck, NamesWhatWouldStopTheOverlapComputation)
{
    EXPECT_EQ(LocatedErrorOf([] { CheckMatrix(Matrix({{50, 50}})); }),
              "\"m.csv\": The matrix holds 1 species; the overlap needs at least 2: Invalid floating point operation");
    EXPECT_EQ(LocatedErrorOf([] { CheckMatrix(Matrix({})); }),
              "\"m.csv\": The matrix holds 0 species; the overlap needs at least 2: Invalid floating point operation");
    // Species 2 and 3 are both empty, and the error names the first of them.
    EXPECT_EQ(LocatedErrorOf([] { CheckMatrix(Matrix({{50, 50}, {0, 0}, {0, 0}}, {"fox", "ocelot", "owl"})); }),
              "\"m.csv\": Species 2 (line 3, \"ocelot\") has no activity: Invalid floating point operation");
    // Negative zero compares equal to zero, so a row of -0.0 and 0 counts as having no activity.
    EXPECT_EQ(LocatedErrorOf([] { CheckMatrix(Matrix({{50, 50}, {-0.0, 0}})); }),
              "\"m.csv\": Species 2 (line 3) has no activity: Invalid floating point operation");
    // A negative value is not zero, so the row has activity and this check lets it pass. Negative
    // values are reported by InputWarnings instead.
    EXPECT_EQ(LocatedErrorOf([] { CheckMatrix(Matrix({{50, 50}, {-1, 0}})); }), "(no error)");
}

TEST(InputCheck, DropEmptySpeciesTakesNamesAndLinesAlong)
{
    TInputMatrix In = Matrix({{0, 0}, {50, 50}, {0, 0}, {20, 80}}, {"a", "b", "c", "d"});
    // The descriptions use the numbering from before the removal: c is species 3 although a, ahead
    // of it, is dropped as well. The rows that remain keep the lines they had in the file, 3 and
    // 5, so later messages still point at the right place.
    EXPECT_EQ(DropEmptySpecies(In), (std::vector<std::string>{"species 1 (line 2, \"a\")", "species 3 (line 4, \"c\")"}));
    EXPECT_EQ(In.M, (TExtMatrix{{50, 50}, {20, 80}}));
    EXPECT_EQ(In.Lines, (std::vector<size_t>{3, 5}));
    EXPECT_EQ(In.Names, (std::vector<std::string>{"b", "d"}));
}

TEST(InputCheck, RescaleMakesEachRowSumTo100In80Bits)
{
    // The first row sums to 4, so 1 and 3 become 25 and 75. The second is made from long double
    // literals, because 0.2 written as a double would already be rounded to 53 bits.
    TInputMatrix In = Matrix({{1, 3, 0}, {ExtFromLongDouble(0.2L), ExtFromLongDouble(0.2L), ExtFromLongDouble(0.6L)}, {1, 1, 1}});
    RescaleRows(In);
    EXPECT_EQ(In.M[0], (TExtVector{25, 75, 0}));
    // The comparison below is exact, so the sum must add the values in the order of the row, and
    // each value must be multiplied by 100 before it is divided. Another order can round the last
    // bit differently.
    const TExt Sum = ExtFromLongDouble(0.2L) + ExtFromLongDouble(0.2L) + ExtFromLongDouble(0.6L);
    EXPECT_EQ(In.M[1], (TExtVector{ExtFromLongDouble(0.2L) * 100.0 / Sum, ExtFromLongDouble(0.2L) * 100.0 / Sum, ExtFromLongDouble(0.6L) * 100.0 / Sum}));
    EXPECT_TRUE(In.M[2][0] == TExt(100.0) / TExt(3.0));  // an 80-bit quotient, not a double's
    // 100/3 has no finite binary form, so going through a double loses bits. If the two were
    // equal, the quotient would have been computed or stored in double precision.
    EXPECT_FALSE(TExt(static_cast<double>(In.M[2][0])) == In.M[2][0]);

    // The row has values but they cancel out, so there is no factor that would bring its sum to
    // 100.
    TInputMatrix Zero = Matrix({{1, -1}});
    EXPECT_EQ(LocatedErrorOf([&] { RescaleRows(Zero); }),
              "\"m.csv\": Species 1 (line 2) sums to 0 and cannot be rescaled: Invalid floating point operation");
}

// The rows off 100 and the other warnings: what each host words as its own
// warning or refusal (RowSumsOff), and what every host warns of as it is.
TEST(InputCheck, WarnsOfSilentlyWrongAnswers)
{
    const struct {
        const char* Name;
        TInputMatrix In;
        std::string RowSums;
        std::vector<std::string> Warnings;
    } Cases[] = {
        {"PercentRoundedIsFine", Matrix({{ExtFromLongDouble(33.3L), ExtFromLongDouble(33.3L), ExtFromLongDouble(33.3L)}, {50.5, ExtFromLongDouble(50.4L), 0}}), "", {}},
        {"Proportions",
         Matrix({{0.5, 0.5, 0}, {0.25, 0.75, 0}, {50, 50, 0}}, {"fox", "hen", "owl"}),
         "2 of 3 species do not sum to 100 (the farthest off, species 1 (line 2, \"fox\"), sums to 1); "
         "Czekanowski's index reads the values as percent",
         {}},
        {"CountsTheWorst", Matrix({{20, 30, 40}, {200, 0, 0}, {50, 50, 0}}),
         "2 of 3 species do not sum to 100 (the farthest off, species 2 (line 3), sums to 200); "
         "Czekanowski's index reads the values as percent",
         {}},
        {"Negative", Matrix({{50, 50, 0}, {60, 50, -10}, {110, -5, -5}}, {"a", "b", "c"}), "",
         {"3 negative values, the first in species 2 (line 3, \"b\"), column 4: -10; activity cannot be negative"}},
        {"HeaderFromZero", [] { auto In = Matrix({{0, 1, 2}, {50, 50, 0}}); In.Lines = {1, 2}; return In; }(),
         "1 of 2 species do not sum to 100 (the farthest off, species 1 (line 1), sums to 3); "
         "Czekanowski's index reads the values as percent",
         {"line 1 (0 ... 2) looks like a header of interval numbers but was read as species 1"}},
        {"HeaderFromOne", [] { auto In = Matrix({{1, 2, 3}, {50, 50, 0}}); In.Lines = {1, 2}; return In; }(),
         "1 of 2 species do not sum to 100 (the farthest off, species 1 (line 1), sums to 6); "
         "Czekanowski's index reads the values as percent",
         {"line 1 (1 ... 3) looks like a header of interval numbers but was read as species 1"}},
        {"BeyondADouble", Matrix({{ExtFromLongDouble(11e4000L), 0}, {ExtFromLongDouble(-1e-4940L), 100}}),
         "1 of 2 species do not sum to 100 (the farthest off, species 1 (line 2), sums to 1.1e+4001); "
         "Czekanowski's index reads the values as percent",
         {"1 negative value, the first in species 2 (line 3), column 1: -9.99999999996053e-4941; activity cannot be "
          "negative"}},
        {"SameValuesAfterAHeaderAreData", Matrix({{0, 1, 2}, {50, 50, 0}}),
         "1 of 2 species do not sum to 100 (the farthest off, species 1 (line 2), sums to 3); "
         "Czekanowski's index reads the values as percent",
         {}},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(RowSumsOff(Case.In), Case.RowSums) << Case.Name;
        EXPECT_EQ(InputWarnings(Case.In), Case.Warnings) << Case.Name;
    }
    // The example matrix must stay free of both kinds of message, so a stricter tolerance or a new
    // warning that touches it shows up here.
    const TInputMatrix Example = ReadMatrixFile(QUARVEL_EXAMPLES "/InputData.txt");
    EXPECT_EQ(RowSumsOff(Example), "");
    EXPECT_EQ(InputWarnings(Example), std::vector<std::string>{});
}

// An input error says which fix applies and where a host's words for it go;
// the words are the host's (cli/FixWords.cpp, r/src/RQuarvel.cpp). A matrix
// given in memory has no file, and no empty one is named.
TEST(InputCheck, ErrorsSayWhichFixAppliesNotHowAHostWordsIt)
{
    TempFolder Dir;
    const std::string Records = Dir.Write("r.csv", "species,time\nowl,0.5\nbat,13\n");
    // Returns an action that reads the records file with the given time column. Time is captured
    // by value because the outer call has ended when the action runs; Records is captured by
    // reference and lives until the end of the test.
    const auto ReadRecords = [&](const char* Time) {
        return [&Records, Time] {
            TRecordColumns Columns;
            Columns.Species = "species";
            Columns.Time = Time;
            ReadRecordsTable(Records, TInputFormat::Auto, Columns, TTimeUnit::DayFraction);
        };
    };
    TInputMatrix InMemory = Matrix({{50, 50}, {0, 0}});
    // Without a file and lines the message must start directly with the species and leave out the
    // line. The action below refers to this object, so it sees the cleared fields.
    InMemory.File.clear();
    InMemory.Lines.clear();
    // The lambdas have different types, with and without captures, and std::function lets one
    // table hold them all. The fix usually follows the message after a semicolon, but for a
    // missing column it stands in the middle, so a host cannot simply append its words.
    const struct {
        const char* Name;
        std::function<void()> Action;
        TInputFix Fix;
        std::string Located;  // with the fix worded "W"
    } Cases[] = {
        {"TooLarge", [] { CheckMagnitudes(Matrix({{ExtFromLongDouble(1e200L), ExtFromLongDouble(1e200L)}, {50, 50}})); }, TInputFix::Rescale,
         "\"m.csv\": Species 1 (line 2) has values too large for the overlap (the largest is 1e+200): Floating point "
         "overflow; W"},
        {"NotPercent", [] { CheckRowSums(Matrix({{1, 0}, {50, 50}})); }, TInputFix::RescaleOrAsIs,
         "\"m.csv\": 1 of 2 species do not sum to 100 (the farthest off, species 1 (line 2), sums to 1); "
         "Czekanowski's index reads the values as percent; W"},
        {"NoSuchColumn", ReadRecords("hour"), TInputFix::TimeColumn,
         "\"" + Records + "\", line 1: The header has no column \"hour\" (W); its columns are \"species\", \"time\""},
        {"Hours", ReadRecords("time"), TInputFix::UnitHours,
         "\"" + Records + "\", line 3, column 2 (\"13\"): The time is not a time of day in [0, 1]; W"},
        {"InMemory", [&] { CheckMatrix(InMemory); }, TInputFix::DropEmpty,
         "Species 2 has no activity: Invalid floating point operation; W"},
    };
    for (const auto& Case : Cases) {
        try {
            Case.Action();
            ADD_FAILURE() << Case.Name << ": no error";
        } catch (const EInputError& Error) {
            EXPECT_EQ(Error.Fix, Case.Fix) << Case.Name;
            EXPECT_EQ(Error.Located("W"), Case.Located) << Case.Name;
            // The callback ignores its arguments and returns the same "W", so the host's text must
            // equal the located message after ErrorDisplayText.
            EXPECT_EQ(HostErrorText(Error, [](TInputFix, const std::string&) { return std::string("W"); }), ErrorDisplayText(Case.Located))
                << Case.Name;
            // Without words for the fix, no trace of it may remain. The search is for a plain
            // capital W, so the message of a new case must not contain one of its own.
            EXPECT_EQ(Error.Located().find("W"), std::string::npos) << Case.Name;
        }
    }
}

// No source of the core, messages and comments alike, names an option of
// quarvel-cli or an argument of R.
TEST(InputCheck, TheCoreHoldsNoHostsWords)
{
    // Matches a long option, a lower-case name set to TRUE or FALSE with single blanks around the
    // equals sign, or the word TInputHost. The first part needs two characters after the dashes,
    // the first a lower-case letter: a decrement such as --n passes, but --left would be reported.
    const std::regex HostWord(R"(--[a-z][a-z-]+|\b[a-z_]+ = (TRUE|FALSE)\b|\bTInputHost\b)");
    size_t Files = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(QUARVEL_CORE)) {
        const std::string Extension = Entry.path().extension().string();
        // Folders and files of other types are skipped, so only .cpp and .h files are searched and
        // counted.
        if (!Entry.is_regular_file() || (Extension != ".cpp" && Extension != ".h")) continue;
        ++Files;
        std::istringstream In(ReadFile(Entry.path().string()));
        size_t LineNumber = 0;
        for (std::string Line; std::getline(In, Line);) {
            ++LineNumber;
            // The check is not fatal, so one run lists every offending line with its path and
            // number.
            EXPECT_FALSE(std::regex_search(Line, HostWord)) << Entry.path().string() << ":" << LineNumber << ": " << Line;
        }
    }
    // With a wrong folder or one that holds no sources, the loop would find nothing to report and
    // the test would pass. Asking for more than 40 files makes that case fail.
    EXPECT_GT(Files, 40u);
}

}  // namespace
