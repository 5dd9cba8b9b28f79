// The kernel overlap estimators against tables made with the R package
// overlap (tests/data/kernel-overlap/README.md), the bootstrap's
// reproducibility, and the errors of bad records.
#include "base/Errors.h"
#include "input/InputTable.h"
#include "kernel/Bessel.h"
#include "kernel/FourierDensity.h"
#include "kernel/KernelOverlap.h"

#include "tests/ReferenceTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace {

const std::string Data = QUARVEL_KERNEL_DATA;
const std::string KerinciFile = QUARVEL_KERINCI;

std::vector<std::map<std::string, std::string>> ReadTsv(const std::string& File) { return ReadReferenceTable(File, '\t'); }

TRecords Kerinci(bool Zones) { return KerinciRecords(KerinciFile, Zones); }

const TOverlapRow* Find(const TOverlapTable& T, const std::string& G, const std::string& A, const std::string& B) {
    for (const TOverlapRow& R : T.Rows)
        if (R.Group == G && R.SpeciesA == A && R.SpeciesB == B)
            return &R;
    return nullptr;
}

}  // namespace

// Every zone and all zones pooled: the estimates within 1e-6 of the package's;
// the bandwidths within 1e-12 relative of the package's rule with exact roots,
// and within 2e-5 of the package's own, whose roots stop at a tolerance of 1.2e-4
// (1.8e-5 measured, docs/statistics.md).
TEST(KernelOverlap, AgreesWithTheOverlapPackageOnKerinci) {
    TOverlapTableOptions Options;
    Options.MinRecords = 10;
    Options.Boot.Threads = 4;
    const TOverlapTable Zones = OverlapTable(Kerinci(true), 1.0, Options);
    const TOverlapTable All = OverlapTable(Kerinci(false), 1.0, Options);
    const auto Reference = ReadTsv(Data + "/reference.tsv");
    ASSERT_EQ(Reference.size(), Zones.Rows.size() + All.Rows.size());
    double MaxBw = 0, MaxExact = 0, MaxD[3] = {0, 0, 0};
    for (const auto& Ref : Reference) {
        const bool Pooled = Ref.at("group") == "all";
        const TOverlapRow* Row = Find(Pooled ? All : Zones, Pooled ? "" : Ref.at("group"), Ref.at("species_a"),
                                      Ref.at("species_b"));
        ASSERT_NE(Row, nullptr) << Ref.at("group") << " " << Ref.at("species_a") << " " << Ref.at("species_b");
        EXPECT_EQ(Row->NA, std::stoul(Ref.at("n_a")));
        EXPECT_EQ(Row->NB, std::stoul(Ref.at("n_b")));
        const double Bw[2] = {Row->BwA, Row->BwB}, RefBw[2] = {std::stod(Ref.at("bw_a")), std::stod(Ref.at("bw_b"))},
                     ExactBw[2] = {std::stod(Ref.at("bw_exact_a")), std::stod(Ref.at("bw_exact_b"))};
        for (int I = 0; I < 2; ++I) {
            EXPECT_NEAR(Bw[I] / ExactBw[I], 1.0, 1e-12) << Ref.at("species_a");
            EXPECT_NEAR(Bw[I] / RefBw[I], 1.0, 2e-5) << Ref.at("species_a");
            MaxExact = std::max(MaxExact, std::fabs(Bw[I] / ExactBw[I] - 1));
            MaxBw = std::max(MaxBw, std::fabs(Bw[I] / RefBw[I] - 1));
        }
        const double D[3] = {Row->Estimates.Dhat1, Row->Estimates.Dhat4, Row->Estimates.Dhat5};
        const char* Names[3] = {"dhat1", "dhat4", "dhat5"};
        for (int E = 0; E < 3; ++E) {
            EXPECT_NEAR(D[E], std::stod(Ref.at(Names[E])), 1e-6) << Names[E] << " " << Ref.at("group") << " "
                                                                  << Ref.at("species_a") << " " << Ref.at("species_b");
            MaxD[E] = std::max(MaxD[E], std::fabs(D[E] - std::stod(Ref.at(Names[E]))));
        }
    }
    std::printf("max |bw - package| relative %.3g, exact roots %.3g; max |Dhat - package| %.3g %.3g %.3g\n", MaxBw,
                MaxExact, MaxD[0], MaxD[1], MaxD[2]);
}

TEST(KernelOverlap, DensityAgreesWithThePackage) {
    const TRecords R = Kerinci(true);
    for (const auto& Ref : ReadTsv(Data + "/density.tsv")) {
        std::vector<double> X;
        for (size_t I = 0; I < R.Times.size(); ++I)
            if (R.GroupNames[R.Groups[I]] == "2" && R.Species[I] == Ref.at("species"))
                X.push_back(R.Times[I] * 2 * std::numbers::pi);
        const double T = std::stod(Ref.at("time"));
        const double D = KernelDensity(X, KernelBandwidth(X), {T})[0];
        EXPECT_NEAR(D / std::stod(Ref.at("density")), 1.0, 1e-5) << Ref.at("species") << " " << T;
    }
}

// The scaled Bessel functions across the series / asymptotic switch and at
// the bracket's ends, against R's.
TEST(KernelOverlap, BesselFunctions) {
    struct TCase {
        double X;
        int Nu;
        double Scaled;  // e^-x I_nu(x): R's besselI(x, nu, TRUE)
    };
    const TCase Cases[] = {
        {1e-4, 0, 0.999900007499583299},   {1.0, 0, 0.465759607593640435},     {1.0, 1, 0.207910415349708444},
        {10.0, 2, 0.103580800886537538},   {25.0, 0, 0.080196773547436692},    {25.000001, 0, 0.080196771926776503},
        {30.0, 3, 0.062802794006337231},   {345.0, 1, 0.021454963161516849},   {690.0, 2, 0.015146228930386155},
    };
    for (const TCase& C : Cases) {
        double I[8];
        ScaledBesselI(C.X, C.Nu + 1, I);
        EXPECT_NEAR(I[C.Nu] / C.Scaled, 1.0, 1e-14) << C.X << " " << C.Nu;
    }
    // The ratios I_p / I_0 by their recurrence agree with the direct values and
    // satisfy I_p-1 - I_p+1 = 2 p / x I_p.
    for (double Kappa : {0.5, 7.0, 24.9, 40.0, 344.0}) {
        const std::vector<double> A = BesselRatios(Kappa, 6);
        double I[8];
        ScaledBesselI(Kappa, 8, I);
        for (int P = 1; P < 7; ++P)
            EXPECT_NEAR(A[P] / (I[P] / I[0]), 1.0, 2e-14) << Kappa << " " << P;
        ASSERT_LT(A.back(), 1e-17);
    }
}

// The Fourier form of the density is the direct sum, and the grid-free Dhat1
// agrees with a fine grid's integral.
TEST(KernelOverlap, FourierDensityAndGridFreeDhat1) {
    const std::vector<double> A = {0.3, 0.5, 1.9, 2.2, 2.25, 5.9}, B = {1.0, 2.0, 2.1, 3.3, 4.0, 4.1, 6.2};
    for (double Kappa : {0.7, 9.0, 60.0}) {
        const TFourierDensity F = FourierDensityOf(A, Kappa), G = FourierDensityOf(B, Kappa * 0.7);
        std::vector<double> T;
        const size_t M = 200000;
        for (size_t I = 0; I < M; ++I)
            T.push_back(2 * std::numbers::pi * (double(I) + 0.5) / double(M));
        const std::vector<double> FD = KernelDensity(A, Kappa, T), GD = KernelDensity(B, Kappa * 0.7, T);
        double Fine = 0, MaxDiff = 0, Top = 0;
        for (double D : FD)
            Top = std::max(Top, D);
        for (size_t I = 0; I < M; ++I) {
            Fine += std::min(FD[I], GD[I]) * 2 * std::numbers::pi / double(M);
            if (I % 997 == 0)
                MaxDiff = std::max(MaxDiff, std::fabs(F.At(T[I]) - FD[I]) / Top);
        }
        EXPECT_LT(MaxDiff, 1e-14) << Kappa;
        EXPECT_NEAR(IntegralOfMinimum(F, G), Fine, 1e-9) << Kappa;
        EXPECT_NEAR(F.Integral(0, 2 * std::numbers::pi), 1.0, 1e-14);
    }
}

// The smoothed bootstrap's mean and SD agree with the package's within Monte
// Carlo error (its 2000 replicates against ours), the plain one too.
TEST(KernelOverlap, BootstrapAgreesWithThePackageWithinMonteCarloError) {
    const TRecords R = Kerinci(true);
    auto Times = [&](const std::string& Zone, const std::string& Sp) {
        std::vector<double> X;
        for (size_t I = 0; I < R.Times.size(); ++I)
            if (R.GroupNames[R.Groups[I]] == Zone && R.Species[I] == Sp)
                X.push_back(R.Times[I] * 2 * std::numbers::pi);
        return X;
    };
    for (const auto& Ref : ReadTsv(Data + "/bootstrap.tsv")) {
        const std::vector<double> A = Times(Ref.at("group"), Ref.at("species_a")),
                                  B = Times(Ref.at("group"), Ref.at("species_b"));
        TBootstrapOptions Boot;
        Boot.Replicates = 4000;
        Boot.Smooth = Ref.at("smooth") == "TRUE";
        Boot.Seed = 7;
        Boot.Threads = 4;
        const TBootstrapValues V = BootstrapOverlap(A, B, KernelBandwidth(A), KernelBandwidth(B),
                                                    OverlapEstimatorNamed(Ref.at("estimator")), {}, Boot);
        const TBootstrapSummary S = BootstrapInterval(0.5, V.Values, TIntervalType::Perc, 0.95);
        const double RefMean = std::stod(Ref.at("mean")), RefSd = std::stod(Ref.at("sd"));
        const double RefN = std::stod(Ref.at("replicates"));
        // Four standard errors of the difference of the two means; SDs within 8%.
        const double Se = std::sqrt(RefSd * RefSd / RefN + S.Se * S.Se / double(S.N));
        EXPECT_NEAR(S.Mean, RefMean, 4 * Se) << Ref.at("species_a") << " " << Ref.at("species_b") << " "
                                             << Ref.at("smooth");
        EXPECT_NEAR(S.Se / RefSd, 1.0, 0.08) << Ref.at("species_a") << " " << Ref.at("species_b");
        std::printf("%s %s %s %s: mean %.5f (package %.5f, se of diff %.5f), sd %.5f (package %.5f)\n",
                    Ref.at("group").c_str(), Ref.at("species_a").c_str(), Ref.at("species_b").c_str(),
                    Ref.at("smooth").c_str(), S.Mean, RefMean, Se, S.Se, RefSd);
    }
}

// One seed gives the same table, to the bit, on 1 and 4 threads; another seed
// another table; a pair's values do not depend on the other species present.
TEST(KernelOverlap, BootstrapTableIdenticalOnAnyThreadCount) {
    TOverlapTableOptions Options;
    Options.Boot.Replicates = 300;
    Options.Boot.Seed = 99;
    TRecords R = Kerinci(true);
    Options.Boot.Threads = 1;
    const TOverlapTable One = OverlapTable(R, 1.0, Options);
    Options.Boot.Threads = 4;
    const TOverlapTable Four = OverlapTable(R, 1.0, Options);
    ASSERT_EQ(One.Rows.size(), Four.Rows.size());
    for (size_t I = 0; I < One.Rows.size(); ++I) {
        EXPECT_EQ(One.Rows[I].Boot.Mean, Four.Rows[I].Boot.Mean);
        EXPECT_EQ(One.Rows[I].Boot.Lower, Four.Rows[I].Boot.Lower);
        EXPECT_EQ(One.Rows[I].Boot.Upper, Four.Rows[I].Boot.Upper);
        EXPECT_EQ(One.Rows[I].Boot.N, 300u);
    }
    Options.Boot.Seed = 100;
    EXPECT_NE(OverlapTable(R, 1.0, Options).Rows[0].Boot.Mean, One.Rows[0].Boot.Mean);
    // Zone 2 without its muntjac: the other pairs keep their values.
    TRecords Less;
    Less.GroupNames = R.GroupNames;
    for (size_t I = 0; I < R.Times.size(); ++I)
        if (R.Species[I] != "muntjac") {
            Less.Species.push_back(R.Species[I]);
            Less.Times.push_back(R.Times[I]);
            Less.Groups.push_back(R.Groups[I]);
        }
    Options.Boot.Seed = 99;
    for (const TOverlapRow& Row : OverlapTable(Less, 1.0, Options).Rows)
        EXPECT_EQ(Row.Boot.Mean, Find(One, Row.Group, Row.SpeciesA, Row.SpeciesB)->Boot.Mean);
}

TEST(KernelOverlap, IntervalsAsTheirDefinitions) {
    // 39 values: too few for 95% percentiles; the normal intervals still come.
    std::vector<double> V;
    for (int I = 0; I < 39; ++I)
        V.push_back(0.4 + 0.005 * I);
    const TBootstrapSummary Few = BootstrapInterval(0.5, V, TIntervalType::Basic0, 0.95);
    EXPECT_TRUE(std::isnan(Few.Lower));
    EXPECT_FALSE(std::isnan(BootstrapInterval(0.5, V, TIntervalType::Norm0, 0.95).Lower));
    V.push_back(0.6);
    // R = 40: ranks 1.025 and 39.975, interpolated on the normal scale.
    const TBootstrapSummary P = BootstrapInterval(0.5, V, TIntervalType::Perc, 0.95);
    const double W = (NormalQuantile(0.025) - NormalQuantile(1.0 / 41)) / (NormalQuantile(2.0 / 41) - NormalQuantile(1.0 / 41));
    EXPECT_DOUBLE_EQ(P.Lower, 0.4 + W * 0.005);
    const TBootstrapSummary B0 = BootstrapInterval(0.5, V, TIntervalType::Basic0, 0.95);
    EXPECT_DOUBLE_EQ(B0.Lower, P.Lower - P.Bias);
    const TBootstrapSummary B = BootstrapInterval(0.5, V, TIntervalType::Basic, 0.95);
    EXPECT_DOUBLE_EQ(B.Lower, 1.0 - P.Upper);
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-15);
    EXPECT_NEAR(NormalQuantile(1e-10), -6.361340902404056, 1e-13);
}

// Bad input names the species or the record and the fix.
TEST(KernelOverlap, BadRecordsNamed) {
    auto Message = [](const TRecords& R, uint64_t MinRecords) {
        TOverlapTableOptions O;
        O.MinRecords = MinRecords;
        try {
            OverlapTable(R, 1.0, O);
        } catch (const EQuarvelError& E) {
            return std::string(E.what());
        }
        return std::string("no error");
    };
    TRecords Concentrated;
    for (int I = 0; I < 30; ++I) {
        Concentrated.Species.push_back("owl");
        Concentrated.Times.push_back(0.5 + 1e-5 * I);
        Concentrated.Species.push_back("bat");
        Concentrated.Times.push_back(0.03 * I);
    }
    EXPECT_NE(Message(Concentrated, 10).find("\"owl\" cannot be estimated"), std::string::npos);
    EXPECT_NE(Message(Concentrated, 10).find("give its bandwidth"), std::string::npos);
    TOverlapTableOptions Given;
    Given.SpeciesBandwidths["owl"] = 300;
    EXPECT_EQ(OverlapTable(Concentrated, 1.0, Given).Rows.size(), 1u);

    TRecords Lone = Concentrated;
    Lone.Species.push_back("civet");
    Lone.Times.push_back(0.2);
    EXPECT_NE(Message(Lone, 1).find("\"civet\" has 1 record"), std::string::npos);
    EXPECT_EQ(Message(Lone, 2).find("civet"), std::string::npos);  // left out, not an error

    TRecords Outside = Concentrated;
    Outside.Times[7] = 1.5;
    EXPECT_NE(Message(Outside, 10).find("Record 8"), std::string::npos);
    Outside.Times[7] = std::nan("");
    EXPECT_NE(Message(Outside, 10).find("Record 8"), std::string::npos);
}

// A table's line with a time outside the unit is named by the reader.
TEST(KernelOverlap, TimeOutOfRangeNamesTheLine) {
    const std::string File = testing::TempDir() + "kernel_bad_records.csv";
    {
        std::ofstream Out(File);
        Out << "Sps,Time\nowl,0.5\nowl,0.6\nowl,1.7\n";
    }
    try {
        ReadRecordsTable(File, TInputFormat::Auto, RecordColumns("Sps", "Time"), TTimeUnit::DayFraction);
        FAIL() << "no error";
    } catch (const EInputError& E) {
        EXPECT_EQ(E.Line, 4u) << E.Located();
    }
}
