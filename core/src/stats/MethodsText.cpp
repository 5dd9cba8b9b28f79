/*
 * Turns a record of an analysis's settings and counts into the prose of a paper's methods section,
 * followed by the list of works it cites. One function goes through the facts in a fixed order
 * (records, null model, kernel overlap, activity level, differences, version), and each block but
 * the last writes only if its Given flag is set. Sentences gather in one paragraph, while the keys
 * of the works they name gather in a set. At the end the set is looked up in a fixed table of full
 * references. Small helpers put counts, numbers and option names into words.
 */
#include "stats/MethodsText.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

// Full references by citation key. A key is the first author's surname and the year, so the keys'
// sort order is also the alphabetical order of the printed list.
const std::map<std::string, std::string>& ReferenceTexts()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // the returned reference stays valid.
    static const std::map<std::string, std::string> Texts{
        {"Benjamini1995", "Benjamini, Y. & Hochberg, Y. (1995) Controlling the false discovery rate: a practical and "
                          "powerful approach to multiple testing. Journal of the Royal Statistical Society B 57, "
                          "289-300."},
        {"Czekanowski1909", "Czekanowski, J. (1909) Zur differentialdiagnose der Neandertalgruppe. "
                            "Korrespondenzblatt der Deutschen Gesellschaft für Anthropologie, Ethnologie und "
                            "Urgeschichte 40, 44-47."},
        {"Davison1997", "Davison, A. C. & Hinkley, D. V. (1997) Bootstrap Methods and their Application. Cambridge "
                        "University Press."},
        {"Holm1979", "Holm, S. (1979) A simple sequentially rejective multiple test procedure. Scandinavian Journal "
                     "of Statistics 6, 65-70."},
        {"Mardia1972", "Mardia, K. V. (1972) Statistics of Directional Data. Academic Press."},
        {"Meeus1991", "Meeus, J. (1991) Astronomical Algorithms. Willmann-Bell."},
        {"North2002", "North, B. V., Curtis, D. & Sham, P. C. (2002) A note on the calculation of empirical P values "
                      "from Monte Carlo procedures. American Journal of Human Genetics 71, 439-441."},
        {"Nouvellet2012", "Nouvellet, P., Rasmussen, G. S. A., Macdonald, D. W. & Courchamp, F. (2012) Noisy clocks "
                          "and silent sunrises: measurement methods of daily activity pattern. Journal of Zoology "
                          "286, 179-184."},
        {"Pianka1973", "Pianka, E. R. (1973) The structure of lizard communities. Annual Review of Ecology and "
                       "Systematics 4, 53-74."},
        {"Ridout2009", "Ridout, M. S. & Linkie, M. (2009) Estimating overlap of daily activity patterns from camera "
                       "trap data. Journal of Agricultural, Biological and Environmental Statistics 14, 322-337."},
        {"Rowcliffe2014", "Rowcliffe, J. M., Kays, R., Kranstauber, B., Carbone, C. & Jansen, P. A. (2014) "
                          "Quantifying levels of animal activity using camera trap data. Methods in Ecology and "
                          "Evolution 5, 1170-1179."},
        {"Schmid2006", "Schmid, F. & Schmidt, A. (2006) Nonparametric estimation of the coefficient of overlap: "
                       "theory and empirical application. Computational Statistics & Data Analysis 50, 1583-1596."},
        {"Taylor2008", "Taylor, C. C. (2008) Automatic bandwidth selection for circular density estimation. "
                       "Computational Statistics & Data Analysis 52, 3493-3500."},
        {"Vazquez2019", "Vazquez, C., Rowcliffe, J. M., Spoelstra, K. & Jansen, P. A. (2019) Comparing diel activity "
                        "patterns of wildlife across latitudes and seasons: time transformations using day length. "
                        "Methods in Ecology and Evolution 10, 2057-2066."},
        {"Watson1962", "Watson, G. S. (1962) Goodness-of-fit tests on a circle II. Biometrika 49, 57-63."},
        {"Wheeler1964", "Wheeler, S. & Watson, G. S. (1964) A distribution-free two-sample test on a circle. "
                        "Biometrika 51, 256-257."},
    };
    return Texts;
}

// Plain digits without grouping: 12000 gives "12000", where Number would give "1.2e+04". Counts
// and seeds therefore go through here.
std::string Count(uint64_t N) { return std::to_string(N); }

// A number as a paper writes it: at most four significant digits, no trailing zeros.
std::string Number(double X)
{
    // Room to spare: the longest finite results, such as "-1.235e+308", take 11 characters and the
    // terminating null.
    char Text[32];
    // %g turns to exponent form once the rounded value reaches 10000: 9999 stays "9999", 10000
    // becomes "1e+04".
    std::snprintf(Text, sizeof Text, "%.4g", X);
    return Text;
}

// Only 1 takes the singular; 0 reads as a plural, as in "0 records dropped".
std::string Plural(uint64_t N, const std::string& One, const std::string& Many) { return N == 1 ? One : Many; }

// Conf is a fraction: 0.95 gives "95 %", 0.999 gives "99.9 %". Number's rounding also hides any
// binary error of the product.
std::string Percent(double Conf) { return Number(100 * Conf) + " %"; }

// An unknown name is passed through unchanged, so a new estimator shows up in the text under its
// raw option name.
std::string EstimatorWord(const std::string& Name)
{
    if (Name == "dhat1") return "Dhat1";
    if (Name == "dhat4") return "Dhat4";
    if (Name == "dhat5") return "Dhat5";
    return Name;
}

// Here too an unknown name comes back as it is. The result stands directly before the word
// "interval" in the sentence, so it has to read as an adjective.
std::string IntervalWord(const std::string& Name)
{
    if (Name == "norm") return "normal";
    if (Name == "norm0") return "normal (without bias correction)";
    if (Name == "basic") return "basic";
    if (Name == "basic0") return "basic (without bias correction)";
    if (Name == "perc") return "percentile";
    return Name;
}

}  // namespace

// The order of the blocks is part of the wording: "Its confidence interval" and "as above" point
// back to sentences written earlier, so moving a block can leave them pointing at nothing.
std::string MethodsText(const TMethodsFacts& F)
{
    // A set, because several blocks may cite the same work: the null model and the permutation
    // tests both insert North2002, yet it is listed once.
    std::set<std::string> Cited;
    std::string P;
    // Puts a space before each sentence but the first. Callers supply the full stop themselves,
    // which lets them build a sentence clause by clause and close it last.
    const auto Say = [&P](const std::string& Sentence) { P += (P.empty() ? "" : " ") + Sentence; };

    const TMethodsRecords& R = F.Records;
    if (R.Given) {
        std::string S = "We analysed " + Count(R.Read) + " camera-trap " + Plural(R.Read, "record", "records");
        if (R.Groups > 0)
            S += " in " + Count(R.Groups) + " " + Plural(R.Groups, "group", "groups") +
                 (R.GroupLabel.empty() ? std::string() : " (" + R.GroupLabel + ")");
        Say(S + ".");
        if (!R.TimeZone.empty())
            Say("Dates and times stored in UTC were read on the clock of " + R.TimeZone + ".");
        else if (!R.SiteTimeZone.empty())
            Say("Times were read as the cameras wrote them, on the site's clock (" + R.SiteTimeZone + ").");
        // A negative interval means that no independence filter was applied and nothing is said of
        // it; 0 still counts as a filter. The number kept is worked out in the sentence: 120 read
        // and 15 dropped gives 105 kept.
        if (R.IndependenceMinutes >= 0) {
            Say("To keep independent events, a record of a species at a station within " +
                Number(R.IndependenceMinutes) + " minutes of the " +
                (R.FromLastRecord ? "previous record" : "last independent record") +
                " of that species at that station was dropped (" + Count(R.DroppedDependent) + " " +
                Plural(R.DroppedDependent, "record", "records") + " dropped, " +
                Count(R.Read - R.DroppedDependent) + " kept).");
        }
        // An empty SunTime stands for clock time. Of the other values only "average" is told
        // apart; whatever else is given is described as equinoctial anchoring.
        if (!R.SunTime.empty()) {
            Cited.insert("Meeus1991");
            if (R.SunTime == "average") {
                Cited.insert("Vazquez2019");
                Say("Clock times were converted to sun time by double anchoring to the mean sunrise and sunset of "
                    "each group's records (average anchoring; Vazquez et al. 2019), with sunrise and sunset on each "
                    "record's date and site by NOAA's algorithm (Meeus 1991).");
            } else {
                Cited.insert("Nouvellet2012");
                Say("Clock times were converted to sun time by double anchoring, each record's sunrise mapped to "
                    "06:00 and sunset to 18:00 (equinoctial anchoring; Nouvellet et al. 2012), with sunrise and "
                    "sunset on its date and site by NOAA's algorithm (Meeus 1991).");
            }
            if (R.DroppedPolar > 0)
                Say(Count(R.DroppedPolar) + " " + Plural(R.DroppedPolar, "record", "records") +
                    " on dates without sunrise or sunset (polar day or night) " +
                    Plural(R.DroppedPolar, "was", "were") + " left out.");
        } else {
            Say("Times were analysed as clock time.");
        }
    }

    const TMethodsNullModel& N = F.NullModel;
    if (N.Given) {
        Cited.insert("Pianka1973");
        Cited.insert("Czekanowski1909");
        Cited.insert("North2002");
        std::string S = "Temporal overlap among the species";
        if (N.Tests > 1) S += " of each of the " + Count(N.Tests) + " groups";
        S += " was measured by the mean of Pianka's (1973) and of Czekanowski's (1909) index over the pairs of "
             "species";
        // The minimum of records is mentioned only along with the binning, and only above 1, since
        // a minimum of 1 excludes no species that has records.
        if (N.Intervals > 0) {
            S += ", on the species' activity binned into " + Count(N.Intervals) + " intervals of the day";
            if (N.MinRecords > 1) S += " (species with at least " + Count(N.MinRecords) + " records)";
        }
        Say(S + ".");
        std::string Model;
        // The last branch takes every name other than "rotate" and "uniform", so a new model needs
        // a branch of its own or it will be described wrongly. The name itself is quoted in the
        // sentence below.
        if (N.Model == "rotate")
            Model = "shifted each species' profile round the day by a uniformly drawn number of intervals, "
                    "keeping its direction";
        else if (N.Model == "uniform")
            Model = "shifted each species' profile round the day by a uniformly drawn number of intervals and "
                    "reversed its direction with probability 1/2";
        else
            Model = "shifted each species' profile round the day by 0 to C intervals (C the number of intervals, "
                    "a shift of C equal to none) and reversed its direction with probability 1/2";
        // With 999 randomizations, 49 of them at least as extreme, the stated formula gives P =
        // 50/1000 = 0.05; it can never give 0.
        Say("Each mean was compared with " + Count(N.Randomizations) + " randomizations of a null model that " +
            Model + " (model \"" + N.Model + "\", seed " + Count(N.Seed) +
            "); P = (k + 1)/(N + 1), k counting the randomizations at least as extreme as the observed value, "
            "ties included (North et al. 2002).");
    }

    const TMethodsKernel& K = F.Kernel;
    if (K.Given) {
        Cited.insert("Ridout2009");
        Cited.insert("Schmid2006");
        std::string S = "The overlap of the activity curves of each pair of species";
        // The bracket has two optional parts, and whichever comes first opens it: 6 pairs and a
        // minimum of 50 give " (6 pairs, species with at least 50 records)", no pairs " (species
        // with at least 50 records)", neither no bracket at all.
        if (K.Pairs > 0) S += " (" + Count(K.Pairs) + " " + Plural(K.Pairs, "pair", "pairs");
        if (K.MinRecords > 1) S += std::string(K.Pairs > 0 ? ", " : " (") + "species with at least " +
                                   Count(K.MinRecords) + " records";
        if (K.Pairs > 0 || K.MinRecords > 1) S += ")";
        S += " was estimated by the coefficient of overlapping of their von Mises kernel densities (Schmid & "
             "Schmidt 2006; Ridout & Linkie 2009), ";
        // The plug-in rule's source is cited only where the rule was used, not where bandwidths
        // were given.
        if (K.BandwidthGiven) {
            S += "with bandwidths given";
        } else {
            Cited.insert("Taylor2008");
            S += "each bandwidth by the plug-in rule of Ridout & Linkie (2009) after Taylor (2008)";
        }
        if (K.Adjust != 1) S += ", multiplied by " + Number(K.Adjust);
        // An empty estimator means the choice was left to the sample sizes, so the rule is spelled
        // out instead of a name.
        S += K.Estimator.empty() ? "; the estimator was Dhat4 where the smaller sample had at least 50 records and "
                                   "Dhat1 otherwise"
                                 : "; the estimator was " + EstimatorWord(K.Estimator);
        if (K.Exact) S += ", computed without a grid";
        Say(S + ".");
        if (K.Bootstrap > 0) {
            Cited.insert("Davison1997");
            Say("Its " + Percent(K.Conf) + " confidence interval is the " + IntervalWord(K.Interval) +
                " interval (Davison & Hinkley 1997) of " + Count(K.Bootstrap) + " " +
                (K.Smooth ? "smoothed bootstrap replicates (each species drawn from its kernel density)"
                          : "bootstrap replicates (each species' records drawn again)") +
                ", the bandwidths estimated again in each" + (K.Logit ? ", on the logit scale" : "") + " (seed " +
                Count(K.Seed) + ").");
        }
    }

    const TMethodsActivityLevel& A = F.ActivityLevel;
    if (A.Given) {
        Cited.insert("Rowcliffe2014");
        std::string S = "The activity level of each species";
        if (A.MinRecords > 1) S += " with at least " + Count(A.MinRecords) + " records";
        // A curve flat round the day has f = 1/(2 pi) and so level 1; a peak twice as high gives
        // 0.5.
        S += ", the proportion of the day it is active, was estimated as 1/(2 pi max f) of its kernel density f "
             "(Rowcliffe et al. 2014)";
        if (A.Bootstrap > 0)
            S += ", its standard error and " + Percent(A.Conf) + " interval from " + Count(A.Bootstrap) +
                 " bootstrap resamples of " + (A.Resample == "model" ? "the fitted curve" : "the records") +
                 " (seed " + Count(A.Seed) + ")";
        Say(S + ".");
    }

    const TMethodsDifference& D = F.Difference;
    if (D.Given) {
        Cited.insert("Watson1962");
        Cited.insert("Wheeler1964");
        Cited.insert("Mardia1972");
        std::string S = "Differences between the activity times of each pair of species";
        if (D.Pairs > 0) S += " (" + Count(D.Pairs) + " " + Plural(D.Pairs, "pair", "pairs") + ", species with at least " +
                              Count(D.MinRecords) + " records)";
        S += " were tested by Watson's U² (Watson 1962) and by the Mardia-Watson-Wheeler test (Wheeler & Watson "
             "1964; Mardia 1972; tied times given the mean of their ranks)";
        // Without permutations only the limiting distributions are named. With them, B = 999 and b
        // = 0 give the smallest possible P, 1/1000.
        if (D.Permutations > 0) {
            Cited.insert("North2002");
            S += ", with P-values from " + Count(D.Permutations) +
                 " permutations of the species labels within the pair, P = (b + 1)/(B + 1) (North et al. 2002), "
                 "and from the statistics' limiting distributions";
        } else {
            S += ", with P-values from the statistics' limiting distributions";
        }
        Say(S + ".");
        // The overlap test reuses the permutations of the tests above, so it is reported only if
        // there were some.
        if (D.Delta && D.Permutations > 0) {
            Cited.insert("Ridout2009");
            // Holds only if the kernel block was written with its default settings; the two cases
            // below replace it otherwise.
            std::string Estimate = "as above";
            // No kernel block came before, so the estimate is described in full here and the works
            // that block would have cited are added.
            if (!K.Given) {
                Cited.insert("Schmid2006");
                Cited.insert("Taylor2008");
                Estimate = "the coefficient of overlapping of von Mises kernel densities, bandwidths by the plug-in "
                           "rule of Ridout & Linkie (2009) after Taylor (2008), Dhat4 where the smaller sample had "
                           "at least 50 records and Dhat1 otherwise (Schmid & Schmidt 2006; Ridout & Linkie 2009)";
            } else if (!K.Estimator.empty() || K.Exact || K.Adjust != 1 || K.BandwidthGiven) {
                // The kernel block described other settings than this test's, so "as above" would
                // mislead and the test's own are named.
                Estimate = "by the plug-in bandwidths, Dhat4 where the smaller sample had at least 50 records and "
                           "Dhat1 otherwise";
            }
            Say("The kernel overlap of each pair (" + Estimate +
                ") was tested by a randomization test on the same permutations, both bandwidths estimated again "
                "from each relabelled pair and b counting the permutations with an overlap at most the observed "
                "one.");
        }
        if (D.Wald) {
            Cited.insert("Rowcliffe2014");
            Say("Activity levels were compared by Wald tests (Rowcliffe et al. 2014).");
        }
        Cited.insert("Holm1979");
        Cited.insert("Benjamini1995");
        // The seed is given only with permutations, as the other P-values draw no random numbers.
        Say("P-values were adjusted over the pairs of each group by Holm's (1979) method and by Benjamini & "
            "Hochberg's (1995) false discovery rate" +
            std::string(D.Permutations > 0 ? " (permutations seeded by " + Count(D.Seed) + ")" : "") + ".");
    }

    if (!F.Version.empty()) Say("Analyses were run with Quarvel " + F.Version + ".");

    // With no facts given the result is a single newline, without a reference list.
    std::string Text = P + "\n";
    if (!Cited.empty()) {
        std::vector<std::string> References;
        // at() throws std::out_of_range for a key without an entry, so a newly cited work must
        // also be added to ReferenceTexts.
        for (const std::string& Key : Cited) References.push_back(ReferenceTexts().at(Key));
        Text += "\nReferences\n";
        for (const std::string& Reference : References) Text += Reference + "\n";
    }
    return Text;
}
