// The R package's host of the methods paragraph (methods_text()): R's lists
// of settings as the core's facts, the core's text back.
#include "stats/MethodsText.h"

#include <Rcpp.h>

#include <cmath>

namespace {

// An element of a named list, or Default when absent or NULL.
template <typename T>
T Get(const Rcpp::List& L, const char* Name, T Default)
{
    // Asked first because indexing an Rcpp list by a name it lacks throws.
    if (!L.containsElementNamed(Name)) return Default;
    SEXP V = L[Name];
    // An empty vector such as character(0) counts as absent too; the conversions below need
    // exactly one value and would throw.
    if (Rf_isNull(V) || Rf_length(V) == 0) return Default;
    // Chosen at compile time, so each T compiles only its own conversion.
    if constexpr (std::is_same_v<T, std::string>) {
        // A value that is not text gives Default instead of an error. NA_STRING is one shared
        // object, so comparing pointers finds it; unchecked, it would turn into the text "NA".
        if (!Rf_isString(V) || STRING_ELT(V, 0) == NA_STRING) return Default;
        return Rcpp::as<std::string>(V);
    } else if constexpr (std::is_same_v<T, bool>) {
        return Rcpp::as<bool>(V);
    } else {
        // Reading as double accepts R's integers and reals alike: 7L and 7 both give 7. An integer
        // NA becomes a real NA on the way, which isnan catches.
        const double X = Rcpp::as<double>(V);
        // For a count type the cast drops any fraction and needs a value that is not negative.
        return std::isnan(X) ? Default : static_cast<T>(X);
    }
}

}  // namespace

// Each list holds the fields of its part by the core's names in lower case
// (given = TRUE for a part to appear); see r/R/methods_text.R.
// [[Rcpp::export(.methods_text)]]
Rcpp::String MethodsTextForR(Rcpp::List Records, Rcpp::List NullModel, Rcpp::List Kernel, Rcpp::List Difference,
                            Rcpp::List Level, std::string Version)
{
    TMethodsFacts F;
    F.Version = Version;
    // A reference, as for the parts below, so the assignments fill F itself.
    TMethodsRecords& R = F.Records;
    // T follows from the default here: false reads a bool, -1.0 a double. Counts and texts name T
    // outright, since 0 would make it int and "" a character pointer.
    R.Given = Get(Records, "given", false);
    R.Read = Get<uint64_t>(Records, "read", 0);
    // The default of -1 keeps a missing setting apart from an interval of 0 minutes.
    R.IndependenceMinutes = Get(Records, "independence", -1.0);
    // Only the exact text "last" sets this; an absent or different value gives false.
    R.FromLastRecord = Get<std::string>(Records, "independence_from", "") == "last";
    R.DroppedDependent = Get<uint64_t>(Records, "dropped_dependent", 0);
    R.SunTime = Get<std::string>(Records, "sun_time", "");
    R.DroppedPolar = Get<uint64_t>(Records, "dropped_polar", 0);
    R.TimeZone = Get<std::string>(Records, "tz", "");
    R.SiteTimeZone = Get<std::string>(Records, "site_tz", "");
    R.GroupLabel = Get<std::string>(Records, "group", "");
    R.Groups = Get<uint64_t>(Records, "groups", 0);

    TMethodsNullModel& N = F.NullModel;
    N.Given = Get(NullModel, "given", false);
    N.Randomizations = Get<uint64_t>(NullModel, "n", 0);
    N.Model = Get<std::string>(NullModel, "null", "classic");
    // Passes through a double, so seeds are exact up to 2^53.
    N.Seed = Get<uint64_t>(NullModel, "seed", 0);
    N.Intervals = Get<uint64_t>(NullModel, "intervals", 0);
    N.MinRecords = Get<uint64_t>(NullModel, "min_records", 0);
    N.Tests = Get<uint64_t>(NullModel, "tests", 1);

    TMethodsKernel& K = F.Kernel;
    K.Given = Get(Kernel, "given", false);
    K.Estimator = Get<std::string>(Kernel, "estimator", "");
    K.Exact = Get(Kernel, "exact", false);
    K.Adjust = Get(Kernel, "adjust", 1.0);
    K.BandwidthGiven = Get(Kernel, "bw_given", false);
    // Defaults differ by part: 10 records here and for the difference test, 0 for the null model
    // and the activity level.
    K.MinRecords = Get<uint64_t>(Kernel, "min_records", 10);
    K.Pairs = Get<uint64_t>(Kernel, "pairs", 0);
    K.Bootstrap = Get<uint64_t>(Kernel, "bootstrap", 0);
    // The one switch that is on when R does not give it.
    K.Smooth = Get(Kernel, "smooth", true);
    K.Interval = Get<std::string>(Kernel, "ci", "basic0");
    K.Conf = Get(Kernel, "conf", 0.95);
    K.Logit = Get(Kernel, "logit", false);
    K.Seed = Get<uint64_t>(Kernel, "seed", 0);

    TMethodsDifference& D = F.Difference;
    D.Given = Get(Difference, "given", false);
    D.Permutations = Get<uint64_t>(Difference, "permutations", 0);
    D.MinRecords = Get<uint64_t>(Difference, "min_records", 10);
    D.Pairs = Get<uint64_t>(Difference, "pairs", 0);
    D.Seed = Get<uint64_t>(Difference, "seed", 0);
    D.Delta = Get(Difference, "delta", false);
    D.Wald = Get(Difference, "wald", false);

    TMethodsActivityLevel& A = F.ActivityLevel;
    A.Given = Get(Level, "given", false);
    A.Species = Get<uint64_t>(Level, "species", 0);
    A.Bootstrap = Get<uint64_t>(Level, "bootstrap", 0);
    A.Resample = Get<std::string>(Level, "resample", "data");
    A.Conf = Get(Level, "conf", 0.95);
    A.Seed = Get<uint64_t>(Level, "seed", 0);
    A.MinRecords = Get<uint64_t>(Level, "min_records", 0);
    // UTF-8 (U², für), marked so in any locale.
    return Rcpp::String(MethodsText(F), CE_UTF8);
}
