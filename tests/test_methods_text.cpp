// The methods paragraph: the settings given appear in it, each method cited
// brings its reference and no other.
#include "stats/MethodsText.h"

#include <gtest/gtest.h>

namespace {

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

std::string Referenced(const std::string& Text) { return Text.substr(Text.find("\nReferences\n")); }

}  // namespace

TEST(MethodsText, SettingsAndTheirReferences)
{
    TMethodsFacts F;
    F.Records = {true, 1200, 30, false, 102, "average", 3, "", "Asia/Jakarta", "Zone", 4};
    F.Kernel.Given = true;
    F.Kernel.Pairs = 72;
    F.Kernel.Bootstrap = 10000;
    F.Difference = {true, 9999, 10, 72, 5, true, false};
    F.Version = "1.2.3";
    const std::string T = MethodsText(F);
    for (const char* Part : {"1200 camera-trap records in 4 groups (Zone)", "within 30 minutes of the last independent",
                             "102 records dropped, 1098 kept", "site's clock (Asia/Jakarta)", "average anchoring",
                             "3 records on dates without sunrise", "72 pairs", "Dhat4 where the smaller sample",
                             "10000 smoothed bootstrap replicates", "basic (without bias correction) interval",
                             "9999 permutations", "overlap at most the observed", "Holm", "Quarvel 1.2.3"})
        EXPECT_TRUE(Has(T, Part)) << Part << "\n" << T;
    const std::string R = Referenced(T);
    for (const char* Cited : {"Vazquez", "Meeus", "Ridout", "Taylor", "Davison", "Watson, G. S.", "Holm, S.",
                              "Benjamini"})
        EXPECT_TRUE(Has(R, Cited)) << Cited;
    for (const char* Not : {"Nouvellet", "Pianka", "Kays"}) EXPECT_FALSE(Has(R, Not)) << Not;
    // Each reference once, in order.
    EXPECT_EQ(R.find("Ridout"), R.rfind("Ridout"));
    EXPECT_LT(R.find("Benjamini"), R.find("Watson, G. S."));

    // The null model alone: its indices and P, and the clock.
    TMethodsFacts N;
    N.NullModel = {true, 10000, "rotate", 0, 24, 10, 1};
    const std::string Null = MethodsText(N);
    EXPECT_TRUE(Has(Null, "10000 randomizations") && Has(Null, "keeping its direction") && Has(Null, "24 intervals"));
    EXPECT_TRUE(Has(Referenced(Null), "Pianka") && Has(Referenced(Null), "Czekanowski") &&
                !Has(Referenced(Null), "Watson"));
    // The Δ test without a kernel table says how Δ was estimated.
    TMethodsFacts D;
    D.Difference = {true, 999, 10, 3, 0, true, true};
    const std::string Delta = MethodsText(D);
    EXPECT_FALSE(Has(Delta, "as above"));
    EXPECT_TRUE(Has(Delta, "plug-in rule") && Has(Delta, "Wald") && Has(Referenced(Delta), "Kays"));
}
