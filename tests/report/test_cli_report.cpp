// quarvel-cli's report options, run as the program is run.
#include "base/Formats.h"
#include "tests/RunFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs quarvel-cli in Folder under the C locale, without the notes on the input.
TCliResult RunCli(const TempFolder& Folder, const std::string& Args)
{
    // The C locale also fixes the decimal point, which the tests pass as "." to FormatGeneral when
    // they compare JSON numbers with the text.
    return RunProgram(QUARVEL_CLI_PATH, Folder, "--quiet " + Args, "LC_ALL=C");
}

// A test folder with a copy of InputData.txt (in.txt) and its names (names.txt).
struct TCliFolder : TempFolder {
    TCliFolder()
    {
        // The tests work on copies because some of them aim an output at an input; Errors checks
        // at its end that in.txt still equals the example.
        fs::copy_file(QUARVEL_EXAMPLES "/InputData.txt", Path / "in.txt");
        fs::copy_file(QUARVEL_EXAMPLES "/InputData.names.txt", Path / "names.txt");
    }
};

// "Label: value" of the line that starts with Label.
std::string Value(const std::string& Text, const std::string& Label)
{
    // The first match counts, wherever it stands, so a label must be specific enough. Lines that
    // exist for both indices need the index name in front, such as "Pianka: Median of the
    // randomizations".
    const size_t At = Text.find(Label + ": ");
    // A missing line gives a text that names it, so the failed comparison says which label was not
    // found.
    if (At == std::string::npos) return "(no line " + Label + ")";
    // Skips the label and the colon and space. For "Seed: 5\n" and the label Seed, Begin is 4 + 2
    // = 6 and the value is "5". Without a line break at the end, the value runs to the end of the
    // text.
    const size_t Begin = At + Label.size() + 2;
    return Text.substr(Begin, Text.find('\n', Begin) - Begin);
}

// Takes LF and CR LF alike and drops the CR, so files of either kind compare equal by their lines.
// A break at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) Result.push_back(Line.ends_with('\r') ? Line.substr(0, Line.size() - 1) : Line);
    return Result;
}

// Rows of cells, split at tabs. An empty cell in the middle is kept, but getline yields nothing
// after a tab that ends the line: "a\t" gives one cell. The local stream Lines hides the function
// of that name here.
std::vector<std::vector<std::string>> TabTable(const std::string& Text)
{
    std::vector<std::vector<std::string>> Rows;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
        // Done before the split, or the CR would stick to the last cell.
        if (Line.ends_with('\r')) Line.pop_back();
        // The reference holds until the next emplace_back, which comes in the next round, when
        // this row is finished.
        std::vector<std::string>& Row = Rows.emplace_back();
        std::istringstream Fields(Line);
        for (std::string Field; std::getline(Fields, Field, '\t');) Row.push_back(Field);
    }
    return Rows;
}

// Runs once without report options, then with each set of them under the same seed and iterations.
// The results file must stay the same byte for byte, and the summary must be unchanged as text or
// agree in its numbers as JSON.
TEST(CliReport, NoOptionChangesTheSummaryOrTheResultsFile)
{
    const TCliFolder Folder;
    const std::string Common = "in.txt -n 300 --seed 11 -o ";
    const TCliResult Plain = RunCli(Folder, Common + "plain.txt");
    ASSERT_EQ(Plain.Code, 0) << Plain.Err;
    const std::string Results = ReadFile(Folder / "plain.txt");

    for (const std::string Options :
         {"--stats", "--pairs p.txt", "--pairs p.txt --names names.txt", "--plot n.svg", "--plot n.png", "--plot n.pdf",
          "--null classic", "--json", "--json --stats --pairs p.txt --plot n.pdf --null classic"}) {
        SCOPED_TRACE(Options);
        const TCliResult R = RunCli(Folder, Common + "out.txt " + Options);
        ASSERT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(R.Err, "");
        EXPECT_EQ(ReadFile(Folder / "out.txt"), Results);
        // Removed so that a later run which wrote no results file could not pass on the file of
        // the run before.
        fs::remove(Folder / "out.txt");
        // Text reports may add blocks after the summary, so the plain output needs to be a prefix
        // only. JSON replaces the summary and is checked number by number below. The test looks at
        // the start of the options, so a new set with --json has to begin with it.
        if (!Options.starts_with("--json")) {
            EXPECT_EQ(R.Out.substr(0, Plain.Out.size()), Plain.Out);
            continue;
        }
        const json J = json::parse(R.Out);
        for (const auto& [Key, Name] : {std::pair{"pianka", "Pianka"}, {"czekanowski", "Czechanowski"}}) {
            // The summary spells the second index Czechanowski, while the JSON keys, the pair file
            // and the pictures have Czekanowski. Key is a plain character pointer, so it is
            // compared through a std::string, by content and not by address.
            const std::string Label = Key == std::string("pianka") ? "Observed Pianka Index" : "Observed Czechanowski Index";
            // The JSON number is formatted as the summary formats it and compared as text, since
            // the summary may show fewer digits.
            EXPECT_EQ(FormatGeneral(J["observed"][Key].get<double>(), "."), Value(Plain.Out, Label));
            EXPECT_EQ(std::to_string(J["counts"][Key]["less"].get<int>()),
                      Value(Plain.Out, std::string(Name) + ": Randomizations less than observed"));
            EXPECT_EQ(std::to_string(J["counts"][Key]["equal"].get<int>()),
                      Value(Plain.Out, std::string(Name) + ": Randomizations equal to the observed"));
            EXPECT_EQ(std::to_string(J["counts"][Key]["higher"].get<int>()),
                      Value(Plain.Out, std::string(Name) + ": Randomizations higher than the observed"));
        }
    }
}

// The JSON of a run read back against the text and the pair file of the same run.
TEST(CliReport, JsonAgreesWithTheTextAndThePairFile)
{
    // Two runs that differ only in --stats and --json must tell the same facts.
    const TCliFolder Folder;
    const std::string Common = "in.txt -o out.txt -n 200 --seed 5 --pairs p.txt --names names.txt ";
    const TCliResult Text = RunCli(Folder, Common + "--stats");
    ASSERT_EQ(Text.Code, 0) << Text.Err;
    // Read before the second run, which writes p.txt again; the two tables must then agree.
    const auto Table = TabTable(ReadFile(Folder / "p.txt"));
    const TCliResult Json = RunCli(Folder, Common + "--json");
    ASSERT_EQ(Json.Code, 0) << Json.Err;
    EXPECT_EQ(TabTable(ReadFile(Folder / "p.txt")), Table);

    const json J = json::parse(Json.Out);
    EXPECT_EQ(J["program"], "quarvel-cli");
    EXPECT_FALSE(J["version"].get<std::string>().empty());
    EXPECT_EQ(J["input"], "in.txt");
    EXPECT_EQ(J["results_file"], "out.txt");
    EXPECT_EQ(J["species"], 13);
    EXPECT_EQ(J["intervals"], 24);
    EXPECT_EQ(J["seed"], 5);
    EXPECT_EQ(J["iterations"], 200);
    EXPECT_EQ(J["null_model"], "classic");
    EXPECT_GE(J["threads"].get<int>(), 1);
    EXPECT_EQ(J["start_time"].get<std::string>().size(), 20u);
    EXPECT_GE(J["elapsed_seconds"].get<double>(), 0.0);
    // The same facts in the text, in a block of their own.
    EXPECT_EQ(Value(Text.Out, "Program"), "quarvel-cli " + J["version"].get<std::string>());
    EXPECT_EQ(Value(Text.Out, "Input file"), "in.txt (13 species x 24 intervals)");
    EXPECT_TRUE(Value(Text.Out, "Null model").starts_with("classic, seed 5, N = 200, ")) << Text.Out;
    EXPECT_TRUE(Value(Text.Out, "Started").starts_with("20")) << Text.Out;

    for (const auto& [Key, Name] : {std::pair{"pianka", "Pianka"}, {"czekanowski", "Czekanowski"}}) {
        const json& S = J["stats"][Key];
        const std::string L = std::string(Name) + ": ";
        // Joins a JSON field to the label of its line in the text. L puts the index in front, so
        // that Value finds the line of the right one.
        for (const auto& [Field, Line] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"mean", "Mean of the randomizations"},
                 {"sd", "Standard deviation of the randomizations"},
                 {"ses", "Standardized effect size, (observed - mean) / standard deviation"},
                 {"p_lower", "One-sided P, lower tail, (less + equal + 1) / (N + 1)"},
                 {"p_upper", "One-sided P, upper tail, (equal + higher + 1) / (N + 1)"},
                 {"p_two_sided", "Two-sided P, min(1, 2 x the smaller one-sided P)"},
                 {"quantile_2_5", "2.5 % quantile of the randomizations"},
                 {"quantile_5", "5 % quantile of the randomizations (one-sided lower limit)"},
                 {"median", "Median of the randomizations"},
                 {"quantile_95", "95 % quantile of the randomizations (one-sided upper limit)"},
                 {"quantile_97_5", "97.5 % quantile of the randomizations"},
                 {"exact_mean", "Exact mean of the null model"},
                 {"exact_sd", "Exact standard deviation of the null model"},
                 {"exact_ses", "Exact standardized effect size, (observed - exact mean) / exact standard deviation"}})
            EXPECT_EQ(FormatGeneral(S[Field], "."), Value(Text.Out, L + Line)) << Field;
        // 13 species have too many placements to enumerate.
        EXPECT_TRUE(S["exact_p_two_sided"].is_null());
        EXPECT_EQ(Value(Text.Out, L + "Exact two-sided P, min(1, 2 x the smaller exact P)"),
                  "none (too many placements of all species to enumerate)");
        const json& C = J["counts"][Key];
        // The plain fractions divide by N, while the P-values count the observed value as one more
        // randomization. With 150 less and 2 equal, the fraction is 152 / 200 = 0.76 and P is 153
        // / 201, about 0.761. Both sides divide the same whole numbers, so they can be compared
        // without a tolerance.
        EXPECT_EQ(S["p_less_or_equal"], (C["less"].get<double>() + C["equal"].get<double>()) / 200);
        EXPECT_EQ(S["p_equal_or_higher"], (C["equal"].get<double>() + C["higher"].get<double>()) / 200);
        EXPECT_EQ(S["p_lower"], (C["less"].get<double>() + C["equal"].get<double>() + 1) / 201);
        EXPECT_EQ(S["p_upper"], (C["equal"].get<double>() + C["higher"].get<double>() + 1) / 201);
    }

    // Header plus 78 pairs; every number in the file reads back as the JSON's.
    ASSERT_EQ(Table.size(), 79u);
    ASSERT_EQ(J["pairs"].size(), 78u);
    EXPECT_EQ(Table[0][3], "Czekanowski");
    // The pairs run from the first species with the second to the last two, so the ends of the
    // table show the names in matrix order.
    EXPECT_EQ(Table[1][0], "agouti");
    EXPECT_EQ(Table[78][1], "tayra");
    for (size_t p = 0; p < 78; ++p) {
        SCOPED_TRACE(p);
        const json& P = J["pairs"][p];
        const std::vector<std::string>& Row = Table[p + 1];
        // Two names, two observed values, 13 estimates for each of two indices and 9 exact fields
        // for each: 4 + 26 + 18 = 48.
        ASSERT_EQ(Row.size(), 48u);
        EXPECT_EQ(Row[0], P["name1"]);
        EXPECT_EQ(Row[1], P["name2"]);
        // The lower row comes first, so no species is paired with itself.
        EXPECT_LT(P["row1"].get<int>(), P["row2"].get<int>());
        // The first four cells, names and observed values, are checked by position; Col then walks
        // through the rest.
        size_t Col = 4;
        EXPECT_EQ(std::stod(Row[2]), P["pianka"]["observed"].get<double>());
        EXPECT_EQ(std::stod(Row[3]), P["czekanowski"]["observed"].get<double>());
        // The estimates of both indices, then the exact tests of both.
        const std::vector<const char*> Estimates{"less", "equal", "higher", "p_less_or_equal", "p_equal_or_higher",
                                                 "mean", "sd", "ses", "p_lower", "p_upper", "p_two_sided",
                                                 "p_two_sided_holm", "p_two_sided_bh"};
        const std::vector<const char*> Exact{"exact_mean", "exact_sd", "exact_ses", "exact_p_less_or_equal",
                                             "exact_p_equal_or_higher", "exact_p_two_sided", "exact_p_two_sided_min",
                                             "exact_p_two_sided_holm", "exact_p_two_sided_bh"};
        // The order of the loops is the order of the columns: Pianka's estimates in 4 to 16,
        // Czekanowski's in 17 to 29, then the exact fields in 30 to 38 and 39 to 47. A field added
        // to the file has to go into the list at the same place, or the cells after it are
        // compared with the wrong fields.
        for (const auto* Fields : {&Estimates, &Exact})
            for (const char* Key : {"pianka", "czekanowski"}) {
                const json& I = P[Key];
                for (const char* Field : *Fields) {
                    const std::string& Cell = Row[Col++];
                    // A value that does not exist is NA in the file and null in the JSON. The
                    // others must read back as the same double, so the file needs enough digits
                    // for that.
                    if (Cell == "NA")
                        EXPECT_TRUE(I[Field].is_null()) << Key << " " << Field;
                    else
                        EXPECT_EQ(std::stod(Cell), I[Field].get<double>()) << Key << " " << Field;
                }
                // A randomization falls into exactly one of the three counts, so they add up to
                // the 200 iterations.
                EXPECT_EQ(I["less"].get<int>() + I["equal"].get<int>() + I["higher"].get<int>(), 200);
            }
    }
}

TEST(CliReport, PicturesInEveryFormat)
{
    const TCliFolder Folder;
    const TCliResult R = RunCli(Folder, "in.txt -o out.txt -n 100 --plot n.svg");
    ASSERT_EQ(R.Code, 0) << R.Err;
    const std::string Svg = ReadFile(Folder / "n.svg");
    EXPECT_TRUE(Svg.starts_with("<?xml")) << Svg.substr(0, 100);
    // The title names the input, its shape and the null model; the closing tag shows that the file
    // was written to its end.
    for (const char* Part : {"<svg", "Mean overlap in in.txt (13 species x 24 intervals) against the classic null model",
                             "Pianka", "Czekanowski", "N = 100 randomizations", "SES", "Two-sided P", "</svg>"})
        EXPECT_NE(Svg.find(Part), std::string::npos) << Part;
    EXPECT_EQ(Svg.find("Czechanowski"), std::string::npos);

    // Upper-case endings count too.
    ASSERT_EQ(RunCli(Folder, "in.txt -o out.txt -n 100 --plot n.PNG").Code, 0);
    const std::string Png = ReadFile(Folder / "n.PNG");
    // The signature takes 8 bytes, the length and type of IHDR 8 more, and width and height 4
    // each. So 24 bytes are needed before Be32 may read at 16 and 20.
    ASSERT_GT(Png.size(), 24u);
    EXPECT_EQ(Png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto Be32 = [&](size_t At) {
        uint32_t V = 0;
        // PNG stores numbers with the highest byte first. The cast keeps bytes of 0x80 and above
        // from becoming negative and spoiling the sum. The bytes 00 00 09 60 give 9 x 256 + 96 =
        // 2400.
        for (size_t i = 0; i < 4; ++i) V = V << 8 | static_cast<unsigned char>(Png[At + i]);
        return V;
    };
    // IHDR: two panels side by side, 8 inches at 300 dots an inch.
    EXPECT_EQ(Be32(16), 2400u);
    EXPECT_GT(Be32(16), Be32(20));
    // pHYs: 11811 dots a metre both ways, the unit the metre (1).
    const size_t Phys = Png.find("pHYs");
    ASSERT_NE(Phys, std::string::npos);
    EXPECT_EQ(Be32(Phys + 4), 11811u);
    EXPECT_EQ(Be32(Phys + 8), 11811u);
    EXPECT_EQ(Png[Phys + 12], 1);

    // The PDF page has the PNG's size in points: 8 x 3.33 inches.
    ASSERT_EQ(RunCli(Folder, "in.txt -o out.txt -n 100 --plot n.pdf").Code, 0);
    const std::string Pdf = ReadFile(Folder / "n.pdf");
    EXPECT_TRUE(Pdf.starts_with("%PDF-")) << Pdf.substr(0, 20);
    // 8 inches at 72 points are 576. The height is left out of the text looked for.
    EXPECT_NE(Pdf.find("/MediaBox [0 0 576"), std::string::npos);
    EXPECT_NE(Pdf.find("%%EOF"), std::string::npos);
}

// Names label the JSON and the picture without a pair table; the names of a
// table's first column do too.
TEST(CliReport, NamesLabelTheJsonAndThePictureOnTheirOwn)
{
    const TCliFolder Folder;
    const TCliResult Plain = RunCli(Folder, "in.txt -o out.txt -n 100 --json --plot plain.svg");
    ASSERT_EQ(Plain.Code, 0) << Plain.Err;
    // The run without names is the counterpart: neither the key nor the Species line may appear
    // unless names were given.
    EXPECT_FALSE(json::parse(Plain.Out).contains("names"));
    EXPECT_EQ(ReadFile(Folder / "plain.svg").find("Species: "), std::string::npos);

    WriteFile(Folder / "in.csv", "species,0,1\nfox,50,50\nhen,20,80\n");
    // Names come either from a names file or from the table's own first column; both must reach
    // the JSON and the picture alike.
    const struct {
        const char* Input;
        std::vector<std::string> Names;
    } Cases[] = {
        {"in.txt --names names.txt", Lines(ReadFile(Folder / "names.txt"))},
        {"in.csv", {"fox", "hen"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Input);
        const TCliResult R = RunCli(Folder, std::string(Case.Input) + " -o out.txt -n 100 --json --plot n.svg");
        ASSERT_EQ(R.Code, 0) << R.Err;
        const json J = json::parse(R.Out);
        EXPECT_EQ(J["names"], Case.Names);
        // No --pairs was given, so the names must stand in the report without a list of pairs.
        EXPECT_FALSE(J.contains("pairs"));
        EXPECT_NE(ReadFile(Folder / "n.svg").find("Species: " + Case.Names[0] + ", " + Case.Names[1]),
                  std::string::npos);
    }
}

// Five species all active in the same hour: no randomization overlaps as much,
// so the upper fraction is below 1/N and P is (0 + 1) / (N + 1), never 0.
TEST(CliReport, NoRandomizationInATailIsLessThanOneInN)
{
    const TCliFolder Folder;
    std::string Matrix;
    // Each row is 100 in the first hour and 0 in the other 23, so the observed overlap is as high
    // as it can be.
    for (int s = 0; s < 5; ++s) {
        Matrix += "100";
        for (int Hour = 1; Hour < 24; ++Hour) Matrix += "\t0";
        Matrix += "\n";
    }
    WriteFile(Folder / "sync.txt", Matrix);
    // With N = 99 the P-values come out round: (0 + 1) / (99 + 1) = 0.01 for the upper tail, and
    // twice that, 0.02, for both.
    const TCliResult R = RunCli(Folder, "sync.txt -o out.txt -n 99 --stats --plot n.svg");
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Value(R.Out, "Pianka: Probability of a randomization at or above the observed, (equal + higher) / N"),
              "< 1/N");
    EXPECT_EQ(Value(R.Out, "Pianka: One-sided P, upper tail, (equal + higher + 1) / (N + 1)"), "0.01");
    EXPECT_EQ(Value(R.Out, "Pianka: Two-sided P, min(1, 2 x the smaller one-sided P)"), "0.02");
    // The picture shows the same "< 1/N", written as &lt; because SVG is XML.
    EXPECT_NE(ReadFile(Folder / "n.svg").find("observed) &lt; 1/N"), std::string::npos);
}

// classic is the default; the other models draw other randomizations, the same
// for any thread count.
TEST(CliReport, NullModels)
{
    const TCliFolder Folder;
    const std::string Common = "in.txt -n 300 --seed 3 ";
    // Run without --null, as the reference that tells which model is the default.
    ASSERT_EQ(RunCli(Folder, Common + "-o default.txt").Code, 0);
    const std::string Default = ReadFile(Folder / "default.txt");
    std::vector<std::string> Results;
    for (const char* Model : {"classic", "uniform", "rotate"}) {
        SCOPED_TRACE(Model);
        // The same seed with one thread and with three must give the same file, so the
        // randomizations may not depend on how they are shared among threads.
        const TCliResult One = RunCli(Folder, Common + "--threads 1 -o one.txt --json --null " + Model);
        ASSERT_EQ(One.Code, 0) << One.Err;
        EXPECT_EQ(json::parse(One.Out)["null_model"], Model);
        ASSERT_EQ(RunCli(Folder, Common + "--threads 3 -o three.txt --null " + Model).Code, 0);
        EXPECT_EQ(ReadFile(Folder / "one.txt"), ReadFile(Folder / "three.txt"));
        Results.push_back(ReadFile(Folder / "one.txt"));
    }
    // Results follows the order of the loop: classic, uniform, rotate. The last check matters too,
    // since two models could both differ from the default and still draw the same randomizations.
    EXPECT_EQ(Results[0], Default);
    EXPECT_NE(Results[1], Default);
    EXPECT_NE(Results[2], Default);
    EXPECT_NE(Results[1], Results[2]);
}

// The tie rule and the exact tests as the program reports them: on the example
// the agouti and the coati meet their observed Pianka overlap in 233 of 10 000
// randomizations to 12 digits; exactly only 37 of them. Two species can be
// enumerated: the assemblage's exact P is the pair's.
TEST(CliReport, TieToleranceAndExactTests)
{
    const TCliFolder Folder;
    // Gives the whole report and the pair of the agouti and the coati. The first species is paired
    // with the second, third and fourth in turn, so index 2 is the pair of rows 1 and 4; the name
    // check below confirms it. A failed run is an EXPECT here, because ASSERT returns without a
    // value and cannot stand in a lambda that returns one.
    const auto Coati = [&](const std::string& Options) {
        const TCliResult R = RunCli(Folder, "in.txt -o out.txt -n 10000 --json --pairs p.txt --names names.txt " +
                                                Options);
        EXPECT_EQ(R.Code, 0) << R.Err;
        const json J = json::parse(R.Out);
        return std::pair{J, J["pairs"][2]};
    };
    const auto [Default, Pair] = Coati("");
    EXPECT_EQ(Pair["name2"], "coati");
    EXPECT_EQ(Default["tie_tolerance"], 1e-6);
    EXPECT_EQ(Pair["pianka"]["equal"], 233);
    EXPECT_EQ(Pair["pianka"]["exact_p_two_sided"], 0.0432);
    EXPECT_EQ(Pair["pianka"]["exact_p_two_sided_min"], 0.0416);
    // With tolerance 0 near ties no longer count as equal, and the count falls from 233 to 37 for
    // the same randomizations.
    const auto [Exact, ExactPair] = Coati("--tie-tolerance 0");
    EXPECT_EQ(Exact["tie_tolerance"], 0.0);
    EXPECT_EQ(ExactPair["pianka"]["equal"], 37);
    // The summary's counts compare exactly either way.
    EXPECT_EQ(Default["counts"], Exact["counts"]);
    // Without enumeration there is no exact P for the 13 species together, but their exact
    // standard deviation is still reported.
    EXPECT_EQ(Default["exact_placements_enumerated"], 0);
    EXPECT_TRUE(Default["stats"]["pianka"]["exact_p_two_sided"].is_null());
    EXPECT_GT(Default["stats"]["pianka"]["exact_sd"].get<double>(), 0.0);

    WriteFile(Folder / "two.txt", "12\t0\t8\t30\t50\n40\t10\t10\t30\t10\n");
    const TCliResult Two = RunCli(Folder, "two.txt -o out.txt -n 100 --json --pairs p.txt");
    ASSERT_EQ(Two.Code, 0) << Two.Err;
    const json J = json::parse(Two.Out);
    // The placements of the rows combine freely, so 10 x 10 = 100 are enumerated. With one pair
    // the mean overlap is that pair's, hence the same exact P-values in both places.
    EXPECT_EQ(J["exact_placements_enumerated"], 100);  // 10 placements of each row, classic at 5 intervals
    for (const char* Key : {"exact_p_less_or_equal", "exact_p_equal_or_higher", "exact_p_two_sided_min"})
        EXPECT_EQ(J["stats"]["pianka"][Key], J["pairs"][0]["pianka"][Key]) << Key;
    const TCliResult Text = RunCli(Folder, "two.txt -o out.txt -n 100 --stats --tie-tolerance 1e-9");
    EXPECT_EQ(Value(Text.Out, "Pianka: Exact P, lower tail, P(randomization <= observed)"), "0.5");
    // The tolerance is shown with a capital E, whatever way it was typed.
    EXPECT_NE(Text.Out.find("\nTies: a value within a relative 1E-9 of the observed one"), std::string::npos);

    // A negative value, one that is too large and one that is no number are refused by the command
    // line, with code 2.
    for (const char* Bad : {"-1", "0.5", "x"}) {
        const TCliResult R = RunCli(Folder, std::string("in.txt -o out.txt -n 10 --tie-tolerance ") + Bad);
        EXPECT_EQ(R.Code, 2) << Bad;
        EXPECT_TRUE(R.Err.starts_with("quarvel-cli: --tie-tolerance")) << R.Err;
    }
}

// The agouti and the coati alone: their mean Pianka overlap is the pair's, whose
// randomizations tie it to 12 digits far more often than exactly. --stats, the
// JSON and the table show both counts under their names, and the P-values are
// the tie rule's.
TEST(CliReport, CountsComparedExactlyBesideThoseOfTheTieRule)
{
    const TCliFolder Folder;
    const std::vector<std::string> Rows = Lines(ReadFile(Folder / "in.txt"));
    WriteFile(Folder / "two.txt", Rows[0] + "\n" + Rows[1] + "\n" + Rows[4] + "\n");
    const std::string Common = "two.txt -o out.txt -n 10000 --table t.tsv ";
    const TCliResult Text = RunCli(Folder, Common + "--stats");
    ASSERT_EQ(Text.Code, 0) << Text.Err;
    const TCliResult Json = RunCli(Folder, Common + "--json");
    ASSERT_EQ(Json.Code, 0) << Json.Err;
    const json J = json::parse(Json.Out);
    const json& S = J["stats"]["pianka"];
    const json& Summary = J["counts"]["pianka"];
    // The counts block holds the summary's exact comparison. The stats block repeats it under
    // names ending in _exactly and keeps the plain names for the counts by the tie rule.
    EXPECT_EQ(S["less_exactly"], Summary["less"]);
    EXPECT_EQ(S["equal_exactly"], Summary["equal"]);
    EXPECT_EQ(S["higher_exactly"], Summary["higher"]);
    EXPECT_EQ(Summary["equal"], 30);
    EXPECT_EQ(S["equal"], 189);
    // The P-values must follow the 189 ties of the rule, not the 30 exact ones; N + 1 is 10001.
    EXPECT_EQ(S["p_lower"], (S["less"].get<double>() + S["equal"].get<double>() + 1) / 10001);
    EXPECT_EQ(S["p_upper"], (S["equal"].get<double>() + S["higher"].get<double>() + 1) / 10001);

    // Builds the "less / equal / higher" text of one set of counts; the suffix selects the set.
    // The parameter J hides the report, and the calls pass the statistics of one index.
    const auto Triple = [](const json& J, const std::string& Suffix) {
        return std::to_string(J["less" + Suffix].get<int>()) + " / " + std::to_string(J["equal" + Suffix].get<int>()) +
               " / " + std::to_string(J["higher" + Suffix].get<int>());
    };
    const std::string Line = "Pianka: Randomizations less than / equal to / higher than the observed, ";
    EXPECT_EQ(Value(Text.Out, Line + "compared exactly as in the summary"), Triple(S, "_exactly"));
    EXPECT_EQ(Value(Text.Out, Line + "by the tie rule of every P below"), Triple(S, ""));
    EXPECT_EQ(Value(Text.Out, "Pianka: Randomizations equal to the observed"), "30");

    // Both runs wrote t.tsv, so this is the table of the JSON run, with which it is compared.
    const auto Table = TabTable(ReadFile(Folder / "t.tsv"));
    ASSERT_EQ(Table.size(), 2u);
    for (const char* Key : {"less", "equal", "higher", "less_exactly", "equal_exactly", "higher_exactly"}) {
        // The column is found by its header and the value taken at the same distance in the row,
        // so the check does not depend on the order of the columns.
        const auto Column = std::find(Table[0].begin(), Table[0].end(), std::string("pianka_") + Key);
        ASSERT_NE(Column, Table[0].end()) << Key;
        EXPECT_EQ(Table[1].at(Column - Table[0].begin()), std::to_string(S[Key].get<int>())) << Key;
    }
}

TEST(CliReport, Errors)
{
    const TCliFolder Folder;
    WriteFile(Folder / "two.txt", "agouti\nrat\n");
    // Usage errors end with code 2 and are compared by their beginning; the others end with code 1
    // and are compared whole. Paths such as ./out.svg and out.svg must be recognised as one file
    // despite their spelling. The case with --names out.txt needs that file to exist, which the
    // loop sees to.
    const struct {
        const char* Args;
        bool Usage;  // refused by the command-line parser
        const char* Error;
    } Cases[] = {
        {"--plot n.gif", true, "quarvel-cli: --plot: the picture file must end in .svg, .png or .pdf"},
        {"--null mirror", true, "quarvel-cli: --null: mirror not in {classic,uniform,rotate}"},
        {"--names two.txt", false, "quarvel-cli: The names file holds 2 names; the matrix has 13 species.\n"},
        {"--pairs p.txt --names two.txt", false,
         "quarvel-cli: The names file holds 2 names; the matrix has 13 species.\n"},
        {"--pairs p.txt --names none.txt", false, "quarvel-cli: Names file \"none.txt\": File not found.\n"},
        {"--pairs in.txt", false, "quarvel-cli: The pairs file would overwrite the input file.\n"},
        {"--pairs p.txt --names out.txt", false, "quarvel-cli: The results file would overwrite the names file.\n"},
        {"--pairs names.txt --names names.txt", false, "quarvel-cli: The pairs file would overwrite the names file.\n"},
        {"--plot ./out.svg --pairs out.svg", false,
         "quarvel-cli: The pairs file and the picture file are the same file.\n"},
        {"--pairs ./out.txt", false, "quarvel-cli: The results file and the pairs file are the same file.\n"},
        {"--pairs no/p.txt", false, "quarvel-cli: Pairs file \"no/p.txt\": Invalid filename.\n"},
        {"--plot no/n.svg", false, "quarvel-cli: Picture file \"no/n.svg\": Invalid filename.\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Args);
        // A failed run leaves the earlier results as they were.
        WriteFile(Folder / "out.txt", "earlier results");
        // The options come after a complete, valid command, so the failure is due to them alone.
        const TCliResult R = RunCli(Folder, std::string("in.txt -o out.txt -n 50 ") + Case.Args);
        if (Case.Usage) {
            EXPECT_EQ(R.Code, 2);
            EXPECT_TRUE(R.Err.starts_with(Case.Error)) << R.Err;
        } else {
            EXPECT_EQ(R.Code, 1);
            EXPECT_EQ(R.Err, Case.Error);
            EXPECT_EQ(R.Out, "");  // not even the summary of the finished run
        }
        EXPECT_EQ(ReadFile(Folder / "out.txt"), "earlier results");
    }
    // One case aimed the pairs at in.txt; after all of them the input must still be the example's.
    EXPECT_EQ(ReadFile(Folder / "in.txt"), ReadFile(QUARVEL_EXAMPLES "/InputData.txt"));
}

}  // namespace
