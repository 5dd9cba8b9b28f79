// Activity levels against tables made with the R package activity
// (tests/data/activity-level/README.md), the exact maximum against a fine
// scan, the bootstrap's reproducibility and its intervals.
#include "base/Errors.h"
#include "input/InputTable.h"
#include "kernel/ActivityLevel.h"

#include "tests/ReferenceTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace {

const std::string Data = QUARVEL_LEVEL_DATA;
const std::string KerinciFile = QUARVEL_KERINCI;

std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& File) { return ReadReferenceTable(File, ','); }

TRecords Kerinci(bool Zones) { return KerinciRecords(KerinciFile, Zones); }

const TActivityLevelRow* Find(const TActivityLevelTable& T, const std::string& G, const std::string& S) {
    for (const TActivityLevelRow& R : T.Rows)
        if (R.Group == G && R.Species == S)
            return &R;
    return nullptr;
}

std::vector<double> TimesOf(const std::string& Zone, const std::string& Species) {
    const TRecords R = Kerinci(true);
    std::vector<double> T;
    for (size_t I = 0; I < R.Times.size(); ++I)
        if (R.Species[I] == Species && (Zone.empty() || R.GroupNames[R.Groups[I]] == Zone))
            T.push_back(R.Times[I] * 2 * std::numbers::pi);
    return T;
}

}  // namespace

// Every zone and all zones pooled, species with at least 10 records: the
// grid level within 1e-6 of fitact's (the bandwidth by the package's own
// minimiser); the exact level never above the grid's and within 1e-4 of it.
TEST(ActivityLevel, AgreesWithTheActivityPackageOnKerinci) {
    TActivityLevelOptions Options;
    Options.Threads = 3;
    const TActivityLevelTable Zones = ActivityLevelTable(Kerinci(true), 1.0, Options);
    const TActivityLevelTable All = ActivityLevelTable(Kerinci(false), 1.0, Options);
    const auto Reference = ReadCsv(Data + "/levels.csv");
    ASSERT_EQ(Reference.size(), Zones.Rows.size() + All.Rows.size());
    double MaxGrid = 0, MaxBw = 0, MaxExact = 0;
    for (const auto& Ref : Reference) {
        const bool Pooled = Ref.at("group") == "pooled";
        const TActivityLevelRow* Row = Find(Pooled ? All : Zones, Pooled ? "" : Ref.at("group"), Ref.at("species"));
        ASSERT_NE(Row, nullptr) << Ref.at("group") << " " << Ref.at("species");
        EXPECT_EQ(Row->N, std::stoul(Ref.at("n")));
        const double Grid = std::stod(Ref.at("level_grid"));
        EXPECT_NEAR(Row->Fit.LevelGrid, Grid, 1e-6) << Ref.at("group") << " " << Ref.at("species");
        EXPECT_LE(Row->Fit.Level, Row->Fit.LevelGrid);
        EXPECT_NEAR(Row->Fit.Level / Row->Fit.LevelGrid, 1.0, 1e-4);
        MaxGrid = std::max(MaxGrid, std::fabs(Row->Fit.LevelGrid - Grid));
        MaxBw = std::max(MaxBw, std::fabs(Row->Fit.Bw / std::stod(Ref.at("bw")) - 1));
        MaxExact = std::max(MaxExact, 1 - Row->Fit.Level / Row->Fit.LevelGrid);
    }
    EXPECT_LT(MaxBw, 1e-6);
    std::cout << "largest |level_grid - fitact| " << MaxGrid << ", bandwidth relative " << MaxBw
              << ", exact below grid by up to " << MaxExact << " relative\n";
}

// The exact maximum is the density's: no point of a scan of 200 000 points
// lies above it, and the scan's best is within its own resolution of it.
TEST(ActivityLevel, ExactMaximumBeatsAFineScan) {
    for (const auto& [Zone, Species] : std::vector<std::pair<std::string, std::string>>{
             {"1", "golden"}, {"3", "tapir"}, {"", "sambar"}, {"", "macaque"}}) {
        const std::vector<double> T = TimesOf(Zone, Species);
        const TActivityLevelFit Fit = ActivityLevelOf(T, TActivityLevelOptions{});
        std::vector<double> Scan(200000);
        for (size_t I = 0; I < Scan.size(); ++I)
            Scan[I] = 2 * std::numbers::pi * double(I) / double(Scan.size());
        const std::vector<double> Y = KernelDensity(T, Fit.Bw, Scan);
        const double ScanLevel = 1 / (2 * std::numbers::pi * *std::max_element(Y.begin(), Y.end()));
        EXPECT_LE(Fit.Level, ScanLevel * (1 + 1e-13)) << Species;
        EXPECT_NEAR(Fit.Level / ScanLevel, 1.0, 1e-8) << Species;
    }
}

// The bandwidth rules: the exact root and the minimiser agree to the
// minimiser's tolerance; a given bandwidth is used as it is.
TEST(ActivityLevel, BandwidthRules) {
    const std::vector<double> T = TimesOf("2", "macaque");
    const double Min = LevelBandwidth(T, TLevelBandwidth::Minimised);
    const double Exact = LevelBandwidth(T, TLevelBandwidth::ExactRoot);
    EXPECT_NEAR(Min / Exact, 1.0, 2e-5);
    EXPECT_EQ(Exact, KernelBandwidth(T));
    TActivityLevelOptions O;
    const TActivityLevelFit Given = ActivityLevelOf(T, O, 10.0);
    EXPECT_EQ(Given.Bw, 10.0);
    O.Adj = 2;
    // adj multiplies the concentration: adj 2 at bw 5 is bw 10.
    EXPECT_DOUBLE_EQ(ActivityLevelOf(T, O, 5.0).Level, Given.Level);
    EXPECT_THROW(LevelBandwidthNamed("root"), EQuarvelError);
}

// The bootstrap SE within Monte Carlo error of fitact's (2000 replicates
// each side there, 4000 here: four standard errors of the two SEs' ratio).
TEST(ActivityLevel, BootstrapSeAgreesWithTheActivityPackage) {
    for (const auto& Ref : ReadCsv(Data + "/bootstrap.csv")) {
        const std::string Zone = Ref.at("group") == "pooled" ? "" : Ref.at("group");
        const std::vector<double> T = TimesOf(Zone, Ref.at("species"));
        TActivityLevelOptions O;
        O.Replicates = 4000;
        O.Sample = LevelSampleNamed(Ref.at("sample"));
        O.Seed = 5;
        O.Threads = 4;
        const TActivityLevelFit Fit = ActivityLevelOf(T, O);
        const TLevelBootstrap B =
            LevelBootstrapInterval(Fit.Level, BootstrapActivityLevel(T, Fit.Bw, O), TLevelInterval::Perc, 0.95);
        EXPECT_EQ(B.N, 4000u);
        const double RefSe = std::stod(Ref.at("se"));
        const double Sd = std::sqrt(1 / (2.0 * 1999) + 1 / (2.0 * 3999));
        EXPECT_NEAR(B.Se / RefSe, 1.0, 4 * Sd) << Ref.at("group") << " " << Ref.at("species") << " "
                                                << Ref.at("sample");
    }
}

// Replicate r's value depends on the seed, the species' key and r alone: the
// same on 1 and 5 threads, the same alone as in the table, another seed
// another value.
TEST(ActivityLevel, BootstrapIsReproducibleOnAnyThreadCount) {
    TActivityLevelOptions O;
    O.Replicates = 300;
    O.Seed = 17;
    for (TLevelSample Sample : {TLevelSample::Data, TLevelSample::Model}) {
        O.Sample = Sample;
        O.Threads = 1;
        const TActivityLevelTable One = ActivityLevelTable(Kerinci(true), 1.0, O);
        O.Threads = 5;
        const TActivityLevelTable Five = ActivityLevelTable(Kerinci(true), 1.0, O);
        ASSERT_EQ(One.Rows.size(), Five.Rows.size());
        for (size_t I = 0; I < One.Rows.size(); ++I) {
            EXPECT_EQ(One.Rows[I].Boot.Se, Five.Rows[I].Boot.Se);
            EXPECT_EQ(One.Rows[I].Boot.Lower, Five.Rows[I].Boot.Lower);
        }
        const TActivityLevelRow& Row = *Find(One, "2", "tiger");
        const std::vector<double> Alone =
            BootstrapActivityLevel(TimesOf("2", "tiger"), Row.Fit.Bw, O, LevelKey("2", "tiger"));
        EXPECT_EQ(LevelBootstrapInterval(Row.Fit.Level, Alone, O.Interval, O.Conf).Se, Row.Boot.Se);
        O.Seed = 18;
        EXPECT_NE(BootstrapActivityLevel(TimesOf("2", "tiger"), Row.Fit.Bw, O, LevelKey("2", "tiger")), Alone);
        O.Seed = 17;
    }
}

// The three intervals on a small sample worked by hand: quantiles of type 7,
// the basic interval reflected about the estimate, the bias-corrected one
// with z0 from the share below the estimate.
TEST(ActivityLevel, Intervals) {
    std::vector<double> V;
    for (int I = 1; I <= 11; ++I)
        V.push_back(I);
    V.push_back(std::nan(""));
    const TLevelBootstrap P = LevelBootstrapInterval(6, V, TLevelInterval::Perc, 0.8);
    EXPECT_EQ(P.N, 11u);
    EXPECT_DOUBLE_EQ(P.Lower, 2);  // at 1 + 10 x 0.1
    EXPECT_DOUBLE_EQ(P.Upper, 10);
    EXPECT_DOUBLE_EQ(P.Se, std::sqrt(11.0));
    EXPECT_FALSE(P.Excludes);
    const TLevelBootstrap B = LevelBootstrapInterval(3, V, TLevelInterval::Basic, 0.8);
    EXPECT_DOUBLE_EQ(B.Lower, 6 - 10);
    EXPECT_DOUBLE_EQ(B.Upper, 6 - 2);
    // The mean is 6: at 3 the bias is 3.
    const TLevelBootstrap B0 = LevelBootstrapInterval(3, V, TLevelInterval::Basic0, 0.8);
    EXPECT_DOUBLE_EQ(B0.Lower, 2 - 3);
    EXPECT_DOUBLE_EQ(B0.Upper, 10 - 3);
    // The median is the estimate (5 below, one tie): z0 = 0, BC is the percentile interval.
    const TLevelBootstrap C0 = LevelBootstrapInterval(6, V, TLevelInterval::BC, 0.8);
    EXPECT_NEAR(C0.Lower, P.Lower, 1e-12);
    EXPECT_NEAR(C0.Upper, P.Upper, 1e-12);
    // 8 below of 11: z0 = qnorm(8 / 11), the quantiles at pnorm(2 z0 -+ 1.2816)
    // (R: quantile(1:11, pnorm(2 * qnorm(8/11) + qnorm(c(.1, .9))))).
    const TLevelBootstrap C = LevelBootstrapInterval(8.5, V, TLevelInterval::BC, 0.8);
    EXPECT_NEAR(C.Lower, 5.7114940324724, 1e-9);
    EXPECT_NEAR(C.Upper, 10.9362581337665, 1e-9);
    EXPECT_TRUE(LevelBootstrapInterval(12, V, TLevelInterval::Perc, 0.8).Excludes);
}

// Pooled sambar (25 records): the package's percentile interval lies below
// its estimate; so does ours, flagged, and so do the basic and BC intervals,
// which the bootstrap's skew moves further; the interval shifted by the bias
// (basic0) holds it.
TEST(ActivityLevel, SmallSampleIntervalExcludesTheEstimate) {
    TActivityLevelOptions O;
    O.Replicates = 2000;
    O.Seed = 3;
    O.Threads = 4;
    const std::vector<double> T = TimesOf("", "sambar");
    const TActivityLevelFit Fit = ActivityLevelOf(T, O);
    const std::vector<double> V = BootstrapActivityLevel(T, Fit.Bw, O, LevelKey("", "sambar"));
    const TLevelBootstrap Perc = LevelBootstrapInterval(Fit.Level, V, TLevelInterval::Perc, 0.95);
    EXPECT_TRUE(Perc.Excludes);
    EXPECT_GT(Fit.Level, Perc.Upper);
    const TLevelBootstrap Shifted = LevelBootstrapInterval(Fit.Level, V, TLevelInterval::Basic0, 0.95);
    EXPECT_FALSE(Shifted.Excludes);
    std::cout << "pooled sambar: level " << Fit.Level << ", bootstrap mean " << Perc.Mean << "; perc " << Perc.Lower
              << " - " << Perc.Upper << "; basic0 " << Shifted.Lower << " - " << Shifted.Upper;
    for (TLevelInterval I : {TLevelInterval::Basic, TLevelInterval::BC}) {
        const TLevelBootstrap X = LevelBootstrapInterval(Fit.Level, V, I, 0.95);
        std::cout << "; " << LevelIntervalName(I) << " " << X.Lower << " - " << X.Upper;
    }
    std::cout << "\n";
}

TEST(ActivityLevel, RefusesWhatItCannotFit) {
    TActivityLevelOptions O;
    EXPECT_THROW(ActivityLevelOf({1.0}, O), EQuarvelError);
    O.Adj = 0;
    EXPECT_THROW(ActivityLevelOf({1.0, 2.0}, O), EQuarvelError);
    EXPECT_THROW(LevelSampleNamed("records"), EQuarvelError);
    EXPECT_THROW(LevelIntervalNamed("norm"), EQuarvelError);
}
