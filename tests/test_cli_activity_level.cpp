// quarvel-cli --activity-level as a script sees it: the table and its columns,
// the same bytes on any number of threads, the Wald test it gives
// --difference-tests in the same run, and usage errors.
#include "tests/RunFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// Checks what --activity-level writes by running the program in the fixture's folder, then reading
// its exit code, error text and tables back. gtest builds a new fixture for each test, so several
// runs share a folder within a test but not across tests. Apart from wald_p, the tests find fields
// by position, and a group column shifts the positions by one.
class CliActivityLevel : public ::testing::Test {
protected:
    TCliResult Run(const std::string& Arguments) { return RunProgram(QUARVEL_CLI, Dir, Arguments); }
    TempFolder Dir;
};

const std::string Records =
    std::string("--records '") + QUARVEL_KERINCI_RECORDS + "' --species-column Sps --time-column Time";

// Splits at the bare delimiter and knows no quotes, so it suits only names without a delimiter in
// them. The newline that ends the text adds no row, but an empty last field is lost: "a,b," gives
// two fields.
std::vector<std::vector<std::string>> Table(const std::string& Text, char Delimiter)
{
    std::vector<std::vector<std::string>> Rows;
    std::stringstream S(Text);
    for (std::string Line; std::getline(S, Line);) {
        std::vector<std::string> Fields;
        std::stringstream L(Line);
        for (std::string F; std::getline(L, F, Delimiter);) Fields.push_back(F);
        Rows.push_back(Fields);
    }
    return Rows;
}

}  // namespace

TEST_F(CliActivityLevel, TableTheSameOnAnyThreadCountWithItsFlag)
{
    const TCliResult One = Run(Records + " --activity-level one.csv --bootstrap 500 --seed 3 --threads 1");
    ASSERT_EQ(One.Code, 0) << One.Err;
    // Pooled sambar's percentile interval lies below its level.
    EXPECT_NE(One.Err.find("perc interval of 1 species excludes its estimate"), std::string::npos) << One.Err;
    ASSERT_EQ(Run(Records + " --activity-level five.tsv --bootstrap 500 --seed 3 --threads 5").Code, 0);
    const std::string Csv = ReadFile(Dir / "one.csv");
    std::string Tsv = ReadFile(Dir / "five.tsv");
    // With tabs turned into commas the files must match byte for byte, so one comparison covers
    // both the format and the thread count.
    for (char& C : Tsv) C = C == '\t' ? ',' : C;
    EXPECT_EQ(Csv, Tsv);
    const auto T = Table(Csv, ',');
    ASSERT_EQ(T.size(), 9u);
    EXPECT_EQ(T[0], (std::vector<std::string>{"species", "n", "bw", "level", "level_grid", "se", "lower", "upper",
                                              "ci_excludes_estimate"}));
    for (const auto& Row : T)
        if (Row[0] == "sambar") {
            EXPECT_EQ(Row[1], "25");
            // fitact's act (tests/data/activity-level/levels.csv).
            EXPECT_NEAR(std::stod(Row[4]), 0.7518390820023988, 1e-12);
            EXPECT_LT(std::stod(Row[3]), std::stod(Row[4]));
            EXPECT_EQ(Row[8], "TRUE");
        }
    // Without a bootstrap, the estimates alone.
    ASSERT_EQ(Run(Records + " --group-column Zone --activity-level plain.csv").Code, 0);
    EXPECT_EQ(Table(ReadFile(Dir / "plain.csv"), ',')[0],
              (std::vector<std::string>{"group", "species", "n", "bw", "level", "level_grid"}));
}

// The same run's levels and SEs are the Wald test's: (a - b)^2 / (se_a^2 + se_b^2).
TEST_F(CliActivityLevel, GivesTheDifferenceTestsTheirWaldTest)
{
    const TCliResult R = Run(Records + " --group-column Zone --activity-level l.csv --bootstrap 200 --seed 1"
                                       " --difference-tests d.csv --permutations 0");
    ASSERT_EQ(R.Code, 0) << R.Err;
    // Maps "group species" to (level, se): columns 4 and 6 once the group column leads the table.
    std::map<std::string, std::pair<double, double>> Level;
    for (const auto& Row : Table(ReadFile(Dir / "l.csv"), ','))
        if (Row[0] != "group") Level[Row[0] + " " + Row[1]] = {std::stod(Row[4]), std::stod(Row[6])};
    const auto D = Table(ReadFile(Dir / "d.csv"), ',');
    // 0 can stand for "not found" because column 0 of this table is the group.
    size_t Wald = 0;
    for (size_t c = 0; c < D[0].size(); ++c)
        if (D[0][c] == "wald_p") Wald = c;
    ASSERT_GT(Wald, 0u);
    ASSERT_GT(D.size(), 2u);
    for (size_t r = 1; r < D.size(); ++r) {
        const auto& A = Level.at(D[r][0] + " " + D[r][1]);
        const auto& B = Level.at(D[r][0] + " " + D[r][2]);
        // Levels 0.5 and 0.3 with SEs 0.06 and 0.08 give W = 0.04 / 0.01 = 4. The chi-square upper
        // tail with one degree of freedom is erfc(sqrt(W / 2)), here about 0.0455.
        const double W = (A.first - B.first) * (A.first - B.first) / (A.second * A.second + B.second * B.second);
        EXPECT_NEAR(std::stod(D[r][Wald]), std::erfc(std::sqrt(W / 2)), 1e-12) << D[r][1] << " " << D[r][2];
    }
}

TEST_F(CliActivityLevel, UsageErrors)
{
    // The explicit std::string keeps the list's elements one type, which a braced range needs.
    // These cases ask only for a failure with a message; the exact code is checked below.
    for (const std::string& Arguments :
         {Records + " --level-sample model", std::string("--activity-level l.csv"),
          Records + " --activity-level l.csv --iterations 10", Records + " --activity-level l.csv --bootstrap x",
          Records + " --activity-level l.csv --level-interval norm"}) {
        const TCliResult R = Run(Arguments);
        EXPECT_NE(R.Code, 0) << Arguments;
        EXPECT_FALSE(R.Err.empty()) << Arguments;
    }
    EXPECT_EQ(Run(Records + " --level-sample model").Code, 2);
    // --bootstrap alone still belongs to a kernel output.
    EXPECT_EQ(Run(Records + " --bootstrap 10").Code, 2);
}
