// The R package's activity levels: activity_level().
#include "base/Errors.h"
#include "engine/Randomizations.h"
#include "kernel/ActivityLevel.h"

#include "host/RRecords.h"

#include <Rcpp.h>

#include <cmath>
#include <new>

namespace {

// Turns R's vectors into records and options, computes the activity-level table from them and
// returns it as a nested list of columns. Row i of the columns in rows and boot, and of boot_n and
// boot_failed, describes the same table row, while left_out has a length of its own. NaOf turns a
// NaN from the core into R's NA, so that a value that was not computed reads as missing. The
// errors caught at the end are raised again as R errors with a text fit for display.
double NaOf(double X) { return std::isnan(X) ? NA_REAL : X; }

}  // namespace

// [[Rcpp::export(.activity_level)]]
Rcpp::List ActivityLevelForR(std::vector<std::string> Species, std::vector<double> Times, double Period,
                             std::vector<int> Groups, std::vector<std::string> GroupNames, double MinRecords,
                             double Bootstrap, std::string Sample, std::string Interval, double Conf,
                             std::string Bandwidth, double Adj, double Seed, int Threads)
{
    try {
        // Species, Times and GroupNames are moved from here and must not be read afterwards; the
        // table's rows carry their own names.
        TRecords Records = RecordsOf(std::move(Species), std::move(Times), Groups, std::move(GroupNames));
        TActivityLevelOptions O;
        // Counts and the seed arrive as doubles, which hold whole numbers beyond R's 32-bit
        // integers. The casts drop a fraction, and they are defined only for values that are not
        // negative and fit the target type.
        O.MinRecords = static_cast<uint64_t>(MinRecords);
        O.Replicates = static_cast<size_t>(Bootstrap);
        O.Sample = LevelSampleNamed(Sample);
        O.Interval = LevelIntervalNamed(Interval);
        O.Conf = Conf;
        O.Rule = LevelBandwidthNamed(Bandwidth);
        O.Adj = Adj;
        O.Seed = static_cast<uint64_t>(Seed);
        // Zero or a negative number of threads selects the default count.
        O.Threads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        const TActivityLevelTable T = ActivityLevelTable(Records, Period, O);
        const size_t N = T.Rows.size();
        Rcpp::CharacterVector Group(N), Name(N);
        Rcpp::IntegerVector Count(N), BootN(N), Failed(N);
        Rcpp::NumericVector Bw(N), Level(N), LevelGrid(N), Se(N), Lower(N), Upper(N);
        Rcpp::LogicalVector Excludes(N);
        for (size_t i = 0; i < N; ++i) {
            const TActivityLevelRow& R = T.Rows[i];
            Group[i] = R.Group;
            Name[i] = R.Species;
            Count[i] = static_cast<int>(R.N);
            Bw[i] = NaOf(R.Fit.Bw);
            Level[i] = NaOf(R.Fit.Level);
            LevelGrid[i] = NaOf(R.Fit.LevelGrid);
            Se[i] = NaOf(R.Boot.Se);
            Lower[i] = NaOf(R.Boot.Lower);
            Upper[i] = NaOf(R.Boot.Upper);
            // Without an interval there is nothing to compare the estimate with, so the answer is
            // NA, not FALSE. The vector stores ints, which is how it can hold this third value.
            Excludes[i] = std::isnan(R.Boot.Lower) ? NA_LOGICAL : int(R.Boot.Excludes);
            BootN[i] = static_cast<int>(R.Boot.N);
            Failed[i] = static_cast<int>(R.BootFailed);
        }
        // These columns start empty and grow together, one entry in each per species left out, so
        // they stay equally long; with none left out R gets zero-length vectors.
        Rcpp::CharacterVector LeftGroup, LeftSpecies;
        Rcpp::IntegerVector LeftRecords;
        for (const TLeftOutSpecies& L : T.LeftOut) {
            LeftGroup.push_back(L.Group);
            LeftSpecies.push_back(L.Species);
            LeftRecords.push_back(static_cast<int>(L.Records));
        }
        return Rcpp::List::create(
            Rcpp::Named("rows") = Rcpp::List::create(Rcpp::Named("group") = Group, Rcpp::Named("species") = Name,
                                                     Rcpp::Named("n") = Count, Rcpp::Named("bw") = Bw,
                                                     Rcpp::Named("level") = Level,
                                                     Rcpp::Named("level_grid") = LevelGrid),
            Rcpp::Named("boot") = Rcpp::List::create(Rcpp::Named("se") = Se, Rcpp::Named("lower") = Lower,
                                                     Rcpp::Named("upper") = Upper,
                                                     Rcpp::Named("ci_excludes_estimate") = Excludes),
            Rcpp::Named("boot_n") = BootN, Rcpp::Named("boot_failed") = Failed,
            Rcpp::Named("left_out") = Rcpp::List::create(Rcpp::Named("group") = LeftGroup,
                                                         Rcpp::Named("species") = LeftSpecies,
                                                         Rcpp::Named("records") = LeftRecords));
    } catch (const EBandwidthError& Error) {
        // Handlers are tried in order, so this one must stay ahead of the general one below for
        // its hint about the bandwidth argument to be added. The false keeps the C++ call out of
        // R's error message.
        throw Rcpp::exception(ErrorDisplayText(std::string(Error.what()) + " (bandwidth = \"minimised\")").c_str(),
                              false);
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(ErrorDisplayText(Error.what()).c_str(), false);
    } catch (const std::bad_alloc& Error) {
        // Running out of memory is also reported as an R error, with a text made for the host.
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    }
}
