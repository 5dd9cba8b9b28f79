// quarvel-cli on many groups at once: several inputs, the groups of a table
// of records, the processes of a job array. Each group's outputs are those of
// a run of that group alone.
#include "tests/RunFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Puts --quiet before Args, so a test can compare standard error whole without the notes on the
// input, and runs under the C locale, so the expected messages do not depend on the machine. A
// test of the notes themselves has to call RunProgram directly, as
// RecordsGroupedAndLeftOutWithNotes does.
TCliResult RunCli(const TempFolder& Folder, const std::string& Args)
{
    return RunProgram(QUARVEL_CLI_PATH, Folder, "--quiet " + Args, "LC_ALL=C");
}

// Splits Text at End, which may be longer than one character, such as CR LF. An End that closes
// the text adds no empty line, so the size is the number of rows: "a\nb\n" gives "a" and "b". An
// empty line in the middle is kept, and an empty Text gives no lines.
std::vector<std::string> SplitLines(const std::string& Text, const std::string& End)
{
    std::vector<std::string> Lines;
    size_t Begin = 0;
    while (Begin < Text.size()) {
        size_t Stop = Text.find(End, Begin);
        // A last line without its End runs to the end of the text; Begin then lands beyond
        // Text.size(), which ends the loop.
        if (Stop == std::string::npos) Stop = Text.size();
        Lines.push_back(Text.substr(Begin, Stop - Begin));
        Begin = Stop + End.size();
    }
    return Lines;
}

// A report without what says how and when it ran.
json Numbers(json Report)
{
    // Report is a copy, so the caller's stays whole. Erasing a key that an object lacks does
    // nothing, so one list serves the reports of batches and of lone runs.
    for (const char* Key : {"group", "results_file", "threads", "start_time", "elapsed_seconds"}) Report.erase(Key);
    return Report;
}

// Four groups of different shapes: 13 x 24, 6 x 24 with names, 3 x 3, and a
// csv table of 4 x 6 with a column of names.
struct TGroupsFolder : TempFolder {
    TGroupsFolder()
    {
        fs::copy_file(QUARVEL_EXAMPLES "/InputData.txt", Path / "big.txt");
        fs::copy_file(QUARVEL_EXAMPLES "/kerinci_zone4.txt", Path / "zone4.txt");
        // The inputs differ in form as well as in shape: CR LF line ends and tabs here, LF, commas
        // and a header in named.csv. The rows of both tables sum to 100, such as 60 + 40 + 0 and
        // 25 + 25 + 25 + 25.
        Write("small.txt", "60\t40\t0\r\n40\t50\t10\r\n10\t10\t80\r\n");
        Write("named.csv", ",0,1,2,3,4,5\nowl,10,20,30,40,0,0\nbat,0,0,50,50,0,0\nfox,25,25,25,25,0,0\n"
                           "elk,0,10,20,30,40,0\n");
    }
    // Stems and Inputs must name the groups in the same order: the tests take the JSON line g and
    // the table row g + 1 as those of Stems[g].
    const std::vector<std::string> Stems{"big", "zone4", "small", "named"};
    const std::string Inputs = "big.txt zone4.txt small.txt named.csv";
};

// Runs the four groups as a batch twice, once for the JSON, pairs and table and once for the text,
// then runs each input alone with the same options. The lone runs' outputs, joined in the order of
// Stems, must give the batch's.
TEST(CliGroups, EachGroupsOutputsAreThoseOfItsRunAlone)
{
    TGroupsFolder Dir;
    const std::string Options = " -n 700 --seed 9 --null uniform";
    // For several inputs -o names a folder, which receives one results file per group, named by
    // the input's stem.
    const TCliResult Batch = RunCli(Dir, Dir.Inputs + " -o out --json --pairs pairs.tsv --table table.tsv" + Options);
    ASSERT_EQ(Batch.Code, 0) << Batch.Err;
    const TCliResult Text = RunCli(Dir, Dir.Inputs + " -o out-text --stats --threads 1 --table text.csv");
    ASSERT_EQ(Text.Code, 0) << Text.Err;

    const std::vector<std::string> Json = SplitLines(Batch.Out, "\n");
    // One line of JSON per group. The check is an ASSERT, as is the one on the table's size,
    // because the loop below indexes both by group.
    ASSERT_EQ(Json.size(), Dir.Stems.size());
    const std::vector<std::string> Table = SplitLines(ReadFile(Dir / "table.tsv"), "\n");
    const std::vector<std::string> Pairs = SplitLines(ReadFile(Dir / "pairs.tsv"), "\n");
    ASSERT_EQ(Table.size(), Dir.Stems.size() + 1);
    EXPECT_TRUE(Table[0].starts_with("group\tspecies\tintervals\tn\tnull\tpianka\tczekanowski\tpianka_less\t"));
    EXPECT_TRUE(Pairs[0].starts_with("Group\tSpecies1\tSpecies2\tPianka\t"));
    // The next row of the batch's pair file to compare. It starts after the header and runs on
    // from group to group, because the groups have different numbers of pairs: 13 species give 78,
    // 6 give 15, 3 give 3 and 4 give 6.
    size_t PairRow = 1;
    std::string TextAlone;
    for (size_t g = 0; g < Dir.Stems.size(); ++g) {
        const std::string& Stem = Dir.Stems[g];
        SCOPED_TRACE(Stem);
        const std::string Input = Stem + (Stem == "named" ? ".csv" : ".txt");
        // The alone files are written anew for each group. The results file must be compared
        // before the text run further down, which writes alone.txt again with other options.
        const TCliResult Alone =
            RunCli(Dir, Input + " -o alone.txt --json --pairs alone-pairs.tsv --table alone-table.tsv" + Options);
        ASSERT_EQ(Alone.Code, 0) << Alone.Err;
        EXPECT_EQ(ReadFile(Dir / "out" / (Stem + ".txt")), ReadFile(Dir / "alone.txt"));
        const json Line = json::parse(Json[g]);
        // The name is checked here because Numbers drops it from the comparison that follows.
        EXPECT_EQ(Line["group"], Stem);
        EXPECT_EQ(Numbers(Line), Numbers(json::parse(Alone.Out)));
        // One input's table has its header and its row; its pair file, CR LF between lines.
        EXPECT_EQ(ReadFile(Dir / "alone-table.tsv"), Table[0] + "\n" + Table[g + 1] + "\n");
        // The batch's pair rows are the lone run's with the group's name and a tab in front.
        // Counting from 1 skips the lone file's header, and at() throws if the batch has too few
        // rows instead of reading past the end.
        const std::vector<std::string> AlonePairs = SplitLines(ReadFile(Dir / "alone-pairs.tsv"), "\r\n");
        for (size_t p = 1; p < AlonePairs.size(); ++p) EXPECT_EQ(Pairs.at(PairRow++), Stem + "\t" + AlonePairs[p]);
        const TCliResult AloneText = RunCli(Dir, Input + " -o alone.txt --stats --threads 1");
        // The batch's text has a blank line between groups, but none before the first heading.
        if (g > 0) TextAlone += "\n";
        TextAlone += "Group " + Stem + ":\n";
        TextAlone += AloneText.Out;
    }
    // Rows left over in the batch's file, which the loop would not notice, show up here.
    EXPECT_EQ(PairRow, Pairs.size());
    // The text, with how each run was made: one thread each, as in the batch.
    const auto NoTimes = [](std::string T) {
        // Cuts from "Started: " up to the line break and leaves the break, so the number of lines
        // stays the same. The time of the start differs between runs that otherwise agree.
        for (size_t At = T.find("Started: "); At != std::string::npos; At = T.find("Started: ", At + 1))
            T.erase(At, T.find('\n', At) - At);
        return T;
    };
    EXPECT_EQ(NoTimes(Text.Out), NoTimes(TextAlone));
    // The same rows as comma-separated values.
    std::string Csv = ReadFile(Dir / "text.csv");
    // One header and four groups make five lines. The ending .csv of the table's name selects the
    // commas; the .tsv table above has tabs.
    EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 5);
    EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\t'), 0);
}

// Site b keeps two species at --min-records 2, owl and bat with two records each, and is analysed.
// Site a keeps bat alone and site c keeps nothing, so both are left out with a note, and the run
// still succeeds.
TEST(CliGroups, RecordsGroupedAndLeftOutWithNotes)
{
    TempFolder Dir;
    Dir.Write("records.csv", "site,species,time\n"
                             "b,owl,0.1\nb,owl,0.6\nb,bat,0.2\nb,bat,0.3\nb,fox,0.9\n"
                             "a,owl,0.15\na,bat,0.5\na,bat,0.55\n"
                             "c,owl,0.9\n");
    const std::string Records = "--records records.csv --species-column species --time-column time -n 200";
    // Called without --quiet, because the notes are what is checked.
    const TCliResult Run =
        RunProgram(QUARVEL_CLI_PATH, Dir, Records + " --group-column site --min-records 2 --table t.tsv -o out");
    ASSERT_EQ(Run.Code, 0) << Run.Err;
    // The notes come in the order of the group names, a, b, c, although the file begins with b.
    // Within a note the species are sorted too: bat before owl, which comes first in the file. The
    // counts add up to the 9 records: 3 in a, 5 in b, 1 in c.
    EXPECT_EQ(Run.Err, "Read 9 records in 3 groups from records.csv\n"
                       "quarvel-cli: group a: left out (fewer than 2 records): owl (1)\n"
                       "quarvel-cli: group a: warning: fewer than 10 records: bat (2); a profile of n records "
                       "fills at most n of the 24 intervals, and its overlaps are mostly chance; "
                       "--min-records 10 leaves them out\n"
                       "quarvel-cli: group a: left out: 1 species with at least 2 records; the overlap needs 2\n"
                       "quarvel-cli: group b: left out (fewer than 2 records): fox (1)\n"
                       "quarvel-cli: group b: warning: fewer than 10 records: bat (2), owl (2); a profile of n "
                       "records fills at most n of the 24 intervals, and its overlaps are mostly chance; "
                       "--min-records 10 leaves them out\n"
                       "quarvel-cli: group c: left out (fewer than 2 records): owl (1)\n"
                       "quarvel-cli: group c: left out: 0 species with at least 2 records; the overlap needs 2\n");
    // A group that is left out gets no results file, not even an empty one.
    EXPECT_TRUE(fs::exists(Dir / "out" / "b.txt"));
    EXPECT_FALSE(fs::exists(Dir / "out" / "a.txt"));
    EXPECT_EQ(std::count(Run.Out.begin(), Run.Out.end(), '\n'), 15);  // one group's summary and its heading

    // Without a group column the records are one matrix, written as one input's.
    const TCliResult One = RunCli(Dir, Records + " -o one.txt --pairs one.tsv");
    ASSERT_EQ(One.Code, 0) << One.Err;
    EXPECT_TRUE(fs::is_regular_file(Dir / "one.txt"));
    EXPECT_TRUE(ReadFile(Dir / "one.tsv").starts_with("Species1\tSpecies2\tPianka\tCzekanowski\t"));
    // Without --min-records even fox, with its single record, stays in the matrix and has its
    // pairs.
    EXPECT_NE(ReadFile(Dir / "one.tsv").find("\r\nbat\tfox\t"), std::string::npos);

    const struct {
        const char* Content;
        const char* Args;
        const char* Err;
    } Errors[] = {
        {"species,time\nowl,0.5\n", "--time-column hour",
         "quarvel-cli: \"r.csv\", line 1: The header has no column \"hour\" (--time-column); its columns are "
         "\"species\", \"time\"\n"},
        {"species,time\nowl,0.5\nbat,13\nfox,0.2\n", "--time-column time",
         "quarvel-cli: \"r.csv\", line 3, column 2 (\"13\"): The time is not a time of day in [0, 1]; did you mean "
         "--unit hours? (every time lies in [0, 24])\n"},
        {"species,time\nowl,12:00\nbat,12:61\n", "--time-column time --unit clock",
         "quarvel-cli: \"r.csv\", line 3, column 2 (\"12:61\"): The time is not a clock time (HH:MM or HH:MM:SS, at "
         "most 24:00:00)\n"},
        {"species,time\nowl,NA\n", "--time-column time",
         "quarvel-cli: \"r.csv\", line 2, column 2 (\"NA\"): The record has no time; leave the record out.\n"},
        {"species,time\nowl,0.5\n,0.2\n", "--time-column time",
         "quarvel-cli: \"r.csv\", line 3, column 1 (\"\"): The record has no species.\n"},
        {"species,time\nowl,0.5,1\n", "--time-column time", "quarvel-cli: \"r.csv\", line 2: Line 2 holds 3 fields; "
                                                            "the header holds 2.\n"},
        {"species,time\nowl,0.5\nbat,0.7\n", "--time-column time --min-records 2",
         "quarvel-cli: \"r.csv\": The matrix holds 0 species; the overlap needs at least 2: Invalid floating point "
         "operation.\n"},
    };
    for (const auto& Case : Errors) {
        Dir.Write("r.csv", Case.Content);
        const TCliResult Result = RunCli(Dir, std::string("--records r.csv --species-column species ") + Case.Args);
        EXPECT_EQ(Result.Code, 1) << Case.Args;
        EXPECT_EQ(Result.Err, Case.Err);
        EXPECT_EQ(Result.Out, "");
    }
}

// Code 2 marks a command line that is refused as such, code 1 a run that fails on its files or
// their contents.
TEST(CliGroups, UsageErrors)
{
    TGroupsFolder Dir;
    // The shards count from 1, so 0/2 and 3/2 are both out of range, and a bare 1 lacks the M. The
    // last case gets past the command line and fails on the input file, since the folder sub does
    // not exist yet.
    const struct {
        const char* Args;
        int Code;
        const char* Err;  // a part of standard error
    } Cases[] = {
        {"big.txt small.txt --names names.txt", 2, "--names: labels one matrix"},
        {"big.txt --species-column species", 2, "--species-column: only with --records"},
        {"big.txt --records r.csv --species-column s --time-column t", 2, "INPUT: not with --records"},
        {"--records r.csv --species-column s", 2, "--records: needs --species-column and --time-column"},
        {"--records r.csv --species-column s --time-column t --rescale", 2, "do not apply"},
        {"big.txt small.txt --shard 0/2", 2, "--shard: K/M names the process K of M"},
        {"big.txt small.txt --shard 3/2", 2, "--shard: K/M names the process K of M"},
        {"big.txt small.txt --shard 1", 2, "--shard: K/M names the process K of M"},
        {"big.txt sub/big.txt", 1, "quarvel-cli: Input file \"sub/big.txt\": "},
    };
    for (const auto& Case : Cases) {
        const TCliResult Result = RunCli(Dir, Case.Args);
        EXPECT_EQ(Result.Code, Case.Code) << Case.Args;
        EXPECT_NE(Result.Err.find(Case.Err), std::string::npos) << Case.Args << ": " << Result.Err;
        EXPECT_EQ(Result.Out, "") << Case.Args;
    }
    // Now sub/big.txt exists, so the arguments that failed above on a missing file fail for
    // another reason: both inputs have the stem big and would share one results file.
    fs::create_directory(Dir / "sub");
    fs::copy_file(Dir / "big.txt", Dir / "sub" / "big.txt");
    const TCliResult Twice = RunCli(Dir, "big.txt sub/big.txt -n 10");
    EXPECT_EQ(Twice.Code, 1);
    EXPECT_NE(Twice.Err.find("Two groups would write the results file \"big.txt\""), std::string::npos) << Twice.Err;
    // A group that cannot be analysed stops the batch before any file is written.
    Dir.Write("flat.txt", "50\t50\r\n0\t0\r\n");
    // The good group comes first, so the missing folder shows that the groups are checked before
    // results are written, not one by one.
    const TCliResult Flat = RunCli(Dir, "small.txt flat.txt -n 10 -o out");
    EXPECT_EQ(Flat.Code, 1);
    EXPECT_EQ(Flat.Err, "quarvel-cli: \"flat.txt\": Species 2 (line 2) has no activity: Invalid floating point "
                        "operation; --drop-empty leaves such species out.\n");
    EXPECT_FALSE(fs::exists(Dir / "out"));
    // So does an output that would overwrite an input, found once the results
    // folder is made: the folder goes again.
    const TCliResult Overwrite = RunCli(Dir, "small.txt zone4.txt -n 10 -o out --table small.txt");
    EXPECT_EQ(Overwrite.Code, 1);
    EXPECT_EQ(Overwrite.Err, "quarvel-cli: The table file would overwrite the input file.\n");
    EXPECT_FALSE(fs::exists(Dir / "out"));
    // A batch's -o naming a file: said once, of the folder, the file untouched
    // and no table written.
    Dir.Write("taken.txt", "earlier results");
    const TCliResult File = RunCli(Dir, "small.txt zone4.txt -n 10 -o taken.txt --table t.tsv");
    EXPECT_EQ(File.Code, 1);
    EXPECT_EQ(File.Err, "quarvel-cli: Results folder \"taken.txt\": It is a file, and a batch's -o must be a folder, "
                        "for one results file per group; name a new or existing folder.\n");
    EXPECT_EQ(ReadFile(Dir / "taken.txt"), "earlier results");
    EXPECT_FALSE(fs::exists(Dir / "t.tsv"));
}

// The processes of a job array, as GNU parallel runs them: their tables
// concatenate into the rows of the one process's table, the header once.
TEST(CliGroups, ShardsOfAJobArrayShareTheGroups)
{
    // The shell's "command -v" fails when the program is not on the path; the test is then skipped
    // rather than failed.
    if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    TGroupsFolder Dir;
    // Three copies make seven groups, more than the three shards, so that a shard gets several.
    // They need names of their own, since groups of one stem would collide in the results folder.
    for (int k = 0; k < 3; ++k) fs::copy_file(Dir / "small.txt", Dir / ("extra" + std::to_string(k) + ".txt"));
    const std::string Inputs = Dir.Inputs + " extra0.txt extra1.txt extra2.txt";
    // parallel replaces {} with 1, 2 or 3, so the shards write separate tables and pair files but
    // share the folder out. --quiet is given here because this command does not go through RunCli.
    const std::string Options = " -n 300 --seed 4 --quiet -o out --table table.{}.tsv --pairs pairs.{}.tsv";
    ASSERT_EQ(RunCli(Dir, Inputs + " -n 300 --seed 4 -o one --table one.tsv --pairs one-pairs.tsv").Code, 0);
    // The quoted '>' reaches parallel as an argument and becomes a redirection in each job, to
    // out.1.txt, out.2.txt and out.3.txt. Unquoted, the outer shell would take it as the
    // redirection of parallel itself.
    const TCliResult Shards = RunProgram(
        "parallel", Dir,
        "-j 3 '" + std::string(QUARVEL_CLI_PATH) + "' " + Inputs + Options + " --shard {}/3 '>' out.{}.txt ::: 1 2 3");
    ASSERT_EQ(Shards.Code, 0) << Shards.Err;

    const auto Concatenated = [&](const std::string& Pattern) {
        std::string Text;
        for (int k = 1; k <= 3; ++k) Text += ReadFile(Dir / (Pattern + "." + std::to_string(k) + ".tsv"));
        return Text;
    };
    for (const auto& [Sharded, One] : {std::pair{"table", "one.tsv"}, {"pairs", "one-pairs.tsv"}}) {
        SCOPED_TRACE(Sharded);
        std::vector<std::string> Rows = SplitLines(Concatenated(Sharded), "\n");
        std::vector<std::string> Expected = SplitLines(ReadFile(Dir / One), "\n");
        // Guards front() and begin() + 1 below, which are undefined on an empty vector.
        ASSERT_FALSE(Rows.empty());
        EXPECT_EQ(Rows.front(), Expected.front());  // shard 1's header, and no other
        // Joined by shard, the groups come in the order 1, 4, 7, 2, 5, 3, 6, so the rows are
        // sorted before they are compared. The header stays out of the sort, and a second one
        // would show as a surplus row.
        std::sort(Rows.begin() + 1, Rows.end());
        std::sort(Expected.begin() + 1, Expected.end());
        EXPECT_EQ(Rows, Expected);
    }
    // Each process ran its own groups: 1, 4, 7; 2, 5; 3, 6.
    EXPECT_EQ(SplitLines(ReadFile(Dir / "table.2.tsv"), "\n").size(), 2u);
    // The results must not depend on which process ran a group, or on how many groups ran beside
    // it.
    for (const std::string Stem : {"big", "zone4", "small", "named", "extra0", "extra1", "extra2"})
        EXPECT_EQ(ReadFile(Dir / "out" / (Stem + ".txt")), ReadFile(Dir / "one" / (Stem + ".txt"))) << Stem;
}

TEST(CliGroups, PicturesNameTheFileAndTakeATitle)
{
    TGroupsFolder Dir;
    fs::create_directory(Dir / "data");
    // The input lies in a subfolder so that the default title can show that it names the file
    // without its folder.
    fs::copy_file(Dir / "zone4.txt", Dir / "data" / "zone4.txt");
    ASSERT_EQ(RunCli(Dir, "data/zone4.txt -n 50 -o r.txt --plot a.svg").Code, 0);
    EXPECT_NE(ReadFile(Dir / "a.svg").find("<title>Mean overlap in zone4.txt (6 species x 24 intervals) against the "
                                           "classic null model</title>"),
              std::string::npos);
    ASSERT_EQ(RunCli(Dir, "data/zone4.txt -n 50 -o r.txt --plot b.svg --title 'Zone 4, 2009'").Code, 0);
    EXPECT_NE(ReadFile(Dir / "b.svg").find("<title>Zone 4, 2009</title>"), std::string::npos);
    // --title names every picture of the run, the activity picture's too.
    ASSERT_EQ(RunCli(Dir, "data/zone4.txt -n 50 -o r.txt --plot-activity c.svg --title 'Zone 4, 2009'").Code, 0);
    EXPECT_NE(ReadFile(Dir / "c.svg").find("<title>Zone 4, 2009</title>"), std::string::npos);

    // The null model picture becomes one file per group, the stem added to its name and to the
    // title. The activity picture stays one file for the whole batch.
    const TCliResult Batch =
        RunCli(Dir, "zone4.txt small.txt -n 50 -o out --plot null.svg --title Kerinci --plot-activity act.svg");
    ASSERT_EQ(Batch.Code, 0) << Batch.Err;
    EXPECT_NE(ReadFile(Dir / "null-zone4.svg").find("<title>Kerinci: zone4</title>"), std::string::npos);
    EXPECT_NE(ReadFile(Dir / "null-small.svg").find("<title>Kerinci: small</title>"), std::string::npos);
    EXPECT_NE(ReadFile(Dir / "act.svg").find("small"), std::string::npos);  // one panel each
    // The svg round writes act.svg again, so the check for muntjac below reads this run's picture
    // with names, not the batch's. The formats are told apart by their first bytes.
    for (const std::string Ending : {"svg", "png", "pdf"}) {
        ASSERT_EQ(RunCli(Dir, "zone4.txt --names " QUARVEL_EXAMPLES "/kerinci_zone4.names.txt -n 20 -o r.txt "
                              "--plot-activity act." + Ending).Code, 0);
        const std::string Bytes = ReadFile(Dir / ("act." + Ending));
        EXPECT_TRUE(Bytes.starts_with(Ending == "png" ? "\x89PNG" : Ending == "pdf" ? "%PDF" : "<?xml")) << Ending;
    }
    EXPECT_NE(ReadFile(Dir / "act.svg").find("muntjac"), std::string::npos);
    // An ending that is no picture format is refused as a usage error.
    EXPECT_EQ(RunCli(Dir, "zone4.txt --plot-activity act.gif").Code, 2);
}

}  // namespace
