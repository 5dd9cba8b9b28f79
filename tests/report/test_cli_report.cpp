// quarvel-cli's report options, run as the program is run.
#include "Formats.h"
#include "../RunFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs quarvel-cli in Folder under the C locale.
TCliResult RunCli(const TempFolder& Folder, const std::string& Args)
{
    return RunProgram(QUARVEL_CLI_PATH, Folder, Args, "LC_ALL=C");
}

// A test folder with a copy of InputData.txt (in.txt) and its names (names.txt).
struct TCliFolder : TempFolder {
    TCliFolder()
    {
        fs::copy_file(QUARVEL_EXAMPLES "/InputData.txt", Path / "in.txt");
        fs::copy_file(QUARVEL_EXAMPLES "/InputData.names.txt", Path / "names.txt");
    }
};

// "Label: value" of the line that starts with Label.
std::string Value(const std::string& Text, const std::string& Label)
{
    const size_t At = Text.find(Label + ": ");
    if (At == std::string::npos) return "(no line " + Label + ")";
    const size_t Begin = At + Label.size() + 2;
    return Text.substr(Begin, Text.find('\n', Begin) - Begin);
}

std::vector<std::vector<std::string>> TabTable(const std::string& Text)
{
    std::vector<std::vector<std::string>> Rows;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.ends_with('\r')) Line.pop_back();
        std::vector<std::string>& Row = Rows.emplace_back();
        std::istringstream Fields(Line);
        for (std::string Field; std::getline(Fields, Field, '\t');) Row.push_back(Field);
    }
    return Rows;
}

TEST(CliReport, NoOptionChangesTheSummaryOrTheResultsFile)
{
    const TCliFolder Folder;
    const std::string Common = "in.txt -n 300 --seed 11 -o ";
    const TCliResult Plain = RunCli(Folder, Common + "plain.txt");
    ASSERT_EQ(Plain.Code, 0) << Plain.Err;
    const std::string Results = ReadFile(Folder / "plain.txt");

    for (const std::string Options : {"--stats", "--pairs p.txt", "--pairs p.txt --names names.txt", "--plot n.svg",
                                      "--plot n.png", "--json", "--json --stats --pairs p.txt --plot n.png"}) {
        SCOPED_TRACE(Options);
        const TCliResult R = RunCli(Folder, Common + "out.txt " + Options);
        ASSERT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(R.Err, "");
        EXPECT_EQ(ReadFile(Folder / "out.txt"), Results);
        fs::remove(Folder / "out.txt");
        if (!Options.starts_with("--json")) {
            EXPECT_EQ(R.Out.substr(0, Plain.Out.size()), Plain.Out);
            continue;
        }
        const json J = json::parse(R.Out);
        for (const auto& [Key, Name] : {std::pair{"pianka", "Pianka"}, {"czechanowski", "Czechanowski"}}) {
            const std::string Label = Key == std::string("pianka") ? "Observed Pianka Index" : "Observed Czechanowski Index";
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
    const TCliFolder Folder;
    const std::string Common = "in.txt -o out.txt -n 200 --seed 5 --pairs p.txt --names names.txt ";
    const TCliResult Text = RunCli(Folder, Common + "--stats");
    ASSERT_EQ(Text.Code, 0) << Text.Err;
    const auto Table = TabTable(ReadFile(Folder / "p.txt"));
    const TCliResult Json = RunCli(Folder, Common + "--json");
    ASSERT_EQ(Json.Code, 0) << Json.Err;
    EXPECT_EQ(TabTable(ReadFile(Folder / "p.txt")), Table);

    const json J = json::parse(Json.Out);
    EXPECT_EQ(J["program"], "quarvel-cli");
    EXPECT_FALSE(J["version"].get<std::string>().empty());
    EXPECT_EQ(J["input"], "in.txt");
    EXPECT_EQ(J["results_file"], "out.txt");
    EXPECT_EQ(J["seed"], 5);
    EXPECT_EQ(J["iterations"], 200);

    for (const auto& [Key, Name] : {std::pair{"pianka", "Pianka"}, {"czechanowski", "Czechanowski"}}) {
        const json& S = J["stats"][Key];
        const std::string L = std::string(Name) + ": ";
        EXPECT_EQ(FormatGeneral(S["mean"], "."), Value(Text.Out, L + "Mean of the randomizations"));
        EXPECT_EQ(FormatGeneral(S["sd"], "."), Value(Text.Out, L + "Standard deviation of the randomizations"));
        EXPECT_EQ(FormatGeneral(S["ses"], "."),
                  Value(Text.Out, L + "Standardized effect size, (observed - mean) / standard deviation"));
        EXPECT_EQ(FormatGeneral(S["quantile_2_5"], "."), Value(Text.Out, L + "2.5 % quantile of the randomizations"));
        EXPECT_EQ(FormatGeneral(S["quantile_97_5"], "."), Value(Text.Out, L + "97.5 % quantile of the randomizations"));
        const json& C = J["counts"][Key];
        EXPECT_EQ(S["p_less_or_equal"], (C["less"].get<double>() + C["equal"].get<double>()) / 200);
        EXPECT_EQ(S["p_equal_or_higher"], (C["equal"].get<double>() + C["higher"].get<double>()) / 200);
    }

    // Header plus 78 pairs; every number in the file reads back as the JSON's.
    ASSERT_EQ(Table.size(), 79u);
    ASSERT_EQ(J["pairs"].size(), 78u);
    EXPECT_EQ(Table[1][0], "agouti");
    EXPECT_EQ(Table[78][1], "tayra");
    for (size_t p = 0; p < 78; ++p) {
        SCOPED_TRACE(p);
        const json& P = J["pairs"][p];
        const std::vector<std::string>& Row = Table[p + 1];
        ASSERT_EQ(Row.size(), 14u);
        EXPECT_EQ(Row[0], P["name1"]);
        EXPECT_EQ(Row[1], P["name2"]);
        EXPECT_LT(P["row1"].get<int>(), P["row2"].get<int>());
        size_t Col = 4;
        EXPECT_EQ(std::stod(Row[2]), P["pianka"]["observed"].get<double>());
        EXPECT_EQ(std::stod(Row[3]), P["czechanowski"]["observed"].get<double>());
        for (const char* Key : {"pianka", "czechanowski"}) {
            const json& I = P[Key];
            for (const char* Field : {"less", "equal", "higher", "p_less_or_equal", "p_equal_or_higher"})
                EXPECT_EQ(std::stod(Row[Col++]), I[Field].get<double>()) << Key << " " << Field;
            EXPECT_EQ(I["less"].get<int>() + I["equal"].get<int>() + I["higher"].get<int>(), 200);
        }
    }
}

TEST(CliReport, PicturesInBothFormats)
{
    const TCliFolder Folder;
    const TCliResult R = RunCli(Folder, "in.txt -o out.txt -n 100 --plot n.svg");
    ASSERT_EQ(R.Code, 0) << R.Err;
    const std::string Svg = ReadFile(Folder / "n.svg");
    EXPECT_TRUE(Svg.starts_with("<?xml")) << Svg.substr(0, 100);
    for (const char* Part : {"<svg", "Pianka", "Czechanowski", "N = 100 randomizations", "</svg>"})
        EXPECT_NE(Svg.find(Part), std::string::npos) << Part;

    // Upper-case endings count too.
    ASSERT_EQ(RunCli(Folder, "in.txt -o out.txt -n 100 --plot n.PNG").Code, 0);
    const std::string Png = ReadFile(Folder / "n.PNG");
    ASSERT_GT(Png.size(), 24u);
    EXPECT_EQ(Png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto Be32 = [&](size_t At) {
        uint32_t V = 0;
        for (size_t i = 0; i < 4; ++i) V = V << 8 | static_cast<unsigned char>(Png[At + i]);
        return V;
    };
    EXPECT_GT(Be32(16), Be32(20));  // IHDR: two panels side by side, wider than high
    EXPECT_GT(Be32(20), 200u);
}

TEST(CliReport, Errors)
{
    const TCliFolder Folder;
    WriteFile(Folder / "two.txt", "agouti\nrat\n");
    const struct {
        const char* Args;
        bool Usage;  // refused by the command-line parser
        const char* Error;
    } Cases[] = {
        {"--plot n.pdf", true, "--plot: the picture file must end in .svg or .png"},
        {"--names names.txt", true, "--names requires --pairs"},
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
    EXPECT_EQ(ReadFile(Folder / "in.txt"), ReadFile(QUARVEL_EXAMPLES "/InputData.txt"));
}

}  // namespace
