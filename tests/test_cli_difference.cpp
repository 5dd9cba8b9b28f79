// quarvel-cli --difference-tests as a script sees it: the table, its columns
// in csv and tsv, the same bytes on any number of threads, and usage errors.
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Checks --difference-tests from the outside: each test runs the program in the fixture's folder,
// then compares exit codes, messages and the tables and methods texts it wrote. Lines cuts a file
// into rows and Split cuts a row into fields, which are then found by position. Those positions
// depend on the options, since the group column is there only when --group-column is given.
// Repeated runs fix the seed, so that a difference in bytes can come only from the option being
// varied.
class CliDifference : public ::testing::Test {
protected:
    TCliResult Run(const std::string& Arguments) { return RunProgram(QUARVEL_CLI, Dir, Arguments); }
    TempFolder Dir;
};

const std::string Kerinci = std::string("--records '") + QUARVEL_KERINCI_RECORDS +
                            "' --species-column Sps --time-column Time --group-column Zone";

// Takes no account of quotes, so a row whose names contain the delimiter has to be compared as
// text instead. An empty last field is dropped.
std::vector<std::string> Split(const std::string& Line, char Delimiter)
{
    std::vector<std::string> Fields;
    std::stringstream S(Line);
    for (std::string F; std::getline(S, F, Delimiter);) Fields.push_back(F);
    return Fields;
}

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> L;
    std::stringstream S(Text);
    for (std::string Line; std::getline(S, Line);) L.push_back(Line);
    return L;
}

TEST_F(CliDifference, OneRowPerPairTheSameOnAnyThreadCount)
{
    const TCliResult One = Run(Kerinci + " --difference-tests one.csv --permutations 199 --threads 1 --seed 5");
    ASSERT_EQ(One.Code, 0) << One.Err;
    EXPECT_NE(One.Out.find("72 pairs in 4 groups"), std::string::npos) << One.Out;
    EXPECT_NE(One.Err.find("group 3: left out (fewer than 10 records): boar (6), sambar (5)"), std::string::npos)
        << One.Err;
    ASSERT_EQ(Run(Kerinci + " --difference-tests five.csv --permutations 199 --threads 5 --seed 5").Code, 0);
    const std::string Csv = ReadFile(Dir / "one.csv");
    EXPECT_EQ(Csv, ReadFile(Dir / "five.csv"));
    ASSERT_EQ(Run(Kerinci + " --difference-tests five.tsv --permutations 199 --threads 5 --seed 5").Code, 0);
    std::string Tsv = ReadFile(Dir / "five.tsv");
    for (char& C : Tsv) C = C == '\t' ? ',' : C;
    EXPECT_EQ(Csv, Tsv);

    const std::vector<std::string> Table = Lines(Csv);
    // The header and one row for each of the 72 pairs. A group with m species left gives m(m -
    // 1)/2 pairs, so seven species give 21.
    ASSERT_EQ(Table.size(), 73u);
    // The whole header is compared because the indices below rest on its order: 5 is watson_u2, 6
    // watson_p, 11 delta and 12 delta_p.
    EXPECT_EQ(Table[0],
              "group,species_a,species_b,n_a,n_b,watson_u2,watson_p,watson_p_asymptotic,mww_w,mww_p,"
              "mww_p_asymptotic,delta,delta_p,wald_p,watson_p_holm,watson_p_bh,watson_p_asymptotic_holm,"
              "watson_p_asymptotic_bh,mww_p_holm,mww_p_bh,mww_p_asymptotic_holm,mww_p_asymptotic_bh,"
              "delta_p_holm,delta_p_bh,wald_p_holm,wald_p_bh");
    // U² as circular computes it, written to read back exactly.
    const std::vector<std::string> Row = Split(Table[1], ',');
    EXPECT_EQ(std::vector<std::string>(Row.begin(), Row.begin() + 5),
              (std::vector<std::string>{"1", "clouded", "golden", "27", "14"}));
    EXPECT_NEAR(std::stod(Row[5]), 0.10414246999612853, 1e-15);
    // P is (b + 1) / (B + 1), where b counts the permutations at least as extreme as the observed
    // value. With B = 199 it is a multiple of 1/200: b = 9 gives 0.05.
    const double P = std::stod(Row[6]);
    EXPECT_NEAR(P * 200, std::round(P * 200), 1e-9);
    // Δ is the kernel table's estimate of the pair, its P on the same grid.
    ASSERT_EQ(Run(Kerinci + " --kernel-overlap kernel.csv").Code, 0);
    // Both tables must list this pair first. The check of the second species guards that before
    // the two estimates, each in column 11 of its own table, are compared.
    const std::vector<std::string> Kernel = Split(Lines(ReadFile(Dir / "kernel.csv"))[1], ',');
    ASSERT_EQ(Kernel[2], "golden");
    EXPECT_NEAR(std::stod(Row[11]), std::stod(Kernel[11]), 1e-12);
    const double DeltaP = std::stod(Row[12]);
    EXPECT_NEAR(DeltaP * 200, std::round(DeltaP * 200), 1e-9);

    // Another seed, other permutations.
    ASSERT_EQ(Run(Kerinci + " --difference-tests other.csv --permutations 199 --seed 6").Code, 0);
    // This run leaves out --threads, which the comparisons above show has no effect on the bytes,
    // so the change comes from the seed.
    EXPECT_NE(Csv, ReadFile(Dir / "other.csv"));
}

TEST_F(CliDifference, OneGroupAndNamesThatNeedQuotes)
{
    std::string Records = "species,time\n";
    // Twelve records each clear the default minimum of 10, and the largest times, 0.82 and 0.83,
    // stay within one day as fractions.
    for (int k = 0; k < 12; ++k) {
        Records += "\"cat, golden\"," + std::to_string(0.05 + 0.07 * k) + "\n";
        Records += "tapir," + std::to_string(0.5 + 0.03 * k) + "\n";
    }
    Dir.Write("records.csv", Records);
    const TCliResult R = Run("--records records.csv --species-column species --time-column time "
                             "--difference-tests t.csv --permutations 0");
    ASSERT_EQ(R.Code, 0) << R.Err;
    const std::vector<std::string> Table = Lines(ReadFile(Dir / "t.csv"));
    ASSERT_EQ(Table.size(), 2u);
    EXPECT_EQ(Table[0].substr(0, 20), "species_a,species_b,");
    // Compared as a prefix because Split would break the quoted name at its comma. Without a group
    // column the row starts with the species.
    EXPECT_EQ(Table[1].substr(0, 28), "\"cat, golden\",tapir,12,12,0.");
    // Without permutations only the asymptotic P-values.
    EXPECT_NE(Table[1].find(",NA,"), std::string::npos);
}

TEST_F(CliDifference, UsageErrors)
{
    const struct {
        std::string Arguments, Message;
    } Cases[] = {
        {"--difference-tests t.csv", "--difference-tests: needs --records"},
        {"--permutations 10", "--permutations: only with --difference-tests"},
        {Kerinci + " --difference-tests t.csv --permutations 010x", "'010x' is not a whole number"},
        {Kerinci + " --difference-tests t.csv --min-records 1", "at least 2 records"},
    };
    for (const auto& C : Cases) {
        const TCliResult R = Run(C.Arguments);
        EXPECT_EQ(R.Code, 2) << C.Arguments;
        EXPECT_NE(R.Err.find(C.Message), std::string::npos) << C.Arguments << ": " << R.Err;
    }
    // The rejected commands that name t.csv must stop before creating it, so a script never finds
    // a table from a failed run.
    EXPECT_FALSE(std::filesystem::exists(Dir / "t.csv"));
}

}  // namespace

// The records' options act on --difference-tests and --kernel-overlap as on
// --records runs: dependent records dropped before either; --methods says so.
TEST_F(CliDifference, RecordOptionsAndMethods)
{
    std::string Records = "species,station,when\n";
    char Line[80];
    // Each species has one record a day at its own station, many hours apart, so the 30-minute
    // rule drops none of these 28.
    for (int k = 0; k < 14; ++k) {
        std::snprintf(Line, sizeof Line, "a,S1,2021-03-%02d %02d:%02d\n", k + 1, 1 + k % 4, (k * 7) % 60);
        Records += Line;
        std::snprintf(Line, sizeof Line, "b,S2,2021-03-%02d %02d:%02d\n", k + 1, 12 + k % 5, (k * 11) % 60);
        Records += Line;
        // The first three days have minutes 0, 7 and 14, so adding 5 stays within the hour and
        // within the 30-minute limit. Species a then has 17 records, of which 14 are kept, and the
        // file has 31.
        if (k < 3) {  // the same animal again, 5 minutes on
            std::snprintf(Line, sizeof Line, "a,S1,2021-03-%02d %02d:%02d\n", k + 1, 1 + k % 4, (k * 7) % 60 + 5);
            Records += Line;
        }
    }
    const std::string File = Dir.Write("records.csv", Records);
    const std::string Options = "--records '" + File + "' --species-column species --datetime-column when "
                                "--station-column station --independence 30";
    const TCliResult Tests = Run(Options + " --difference-tests t.csv --permutations 99 --methods m.txt");
    ASSERT_EQ(Tests.Code, 0) << Tests.Err;
    EXPECT_NE(Tests.Err.find("a: 3 of 17 records dropped"), std::string::npos) << Tests.Err;
    const std::vector<std::string> Row = Split(Lines(ReadFile(Dir / "t.csv"))[1], ',');
    // There is no group column here, so n_a and n_b are in columns 2 and 3. Both are 14, which
    // shows the drop came before the tests.
    EXPECT_EQ(Row[2] + " " + Row[3], "14 14");
    const std::string Methods = ReadFile(Dir / "m.txt");
    EXPECT_NE(Methods.find("31 camera-trap records"), std::string::npos) << Methods;
    EXPECT_NE(Methods.find("within 30 minutes of the last independent record"), std::string::npos) << Methods;
    EXPECT_NE(Methods.find("3 records dropped, 28 kept"), std::string::npos) << Methods;
    EXPECT_NE(Methods.find("99 permutations"), std::string::npos) << Methods;
    EXPECT_NE(Methods.find("\nReferences\n"), std::string::npos);

    const TCliResult Kernel = Run(Options + " --kernel-overlap k.csv --methods mk.txt --bootstrap 50");
    ASSERT_EQ(Kernel.Code, 0) << Kernel.Err;
    EXPECT_EQ(Split(Lines(ReadFile(Dir / "k.csv"))[1], ',')[2], "14");
    const std::string KernelMethods = ReadFile(Dir / "mk.txt");
    EXPECT_NE(KernelMethods.find("50 smoothed bootstrap replicates"), std::string::npos) << KernelMethods;
    EXPECT_NE(KernelMethods.find("Dhat1 otherwise"), std::string::npos) << KernelMethods;

    // The run without either table option must apply the same record filter and report it in its
    // methods text.
    const TCliResult Null = Run(Options + " -n 99 --methods mn.txt -o out.txt");
    ASSERT_EQ(Null.Code, 0) << Null.Err;
    const std::string NullMethods = ReadFile(Dir / "mn.txt");
    EXPECT_NE(NullMethods.find("99 randomizations"), std::string::npos) << NullMethods;
    EXPECT_NE(NullMethods.find("3 records dropped"), std::string::npos) << NullMethods;
    // --methods comes last with no file name after it, which must be an error.
    EXPECT_NE(Run("--records '" + File + "' --species-column species --datetime-column when --methods").Code, 0);
}
