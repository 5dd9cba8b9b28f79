// The R package's kernel overlap: kernel_overlap() and kernel_density().
#include "base/Errors.h"
#include "engine/Randomizations.h"
#include "input/InputMatrix.h"
#include "kernel/KernelOverlap.h"
#include "host/RRecords.h"

#include <Rcpp.h>

#include <cmath>
#include <new>

namespace {

// Runs Action and hands back its value, turning the core's errors and a failed allocation into R
// errors. Both exports put their whole body inside it, so option parsing, the calculation and the
// building of the lists are all covered. Other exceptions pass through unchanged.
template <class TAction>
auto KernelRError(TAction Action)
{
    try {
        return Action();
    } catch (const EBandwidthError& Error) {
        // The core's text is finished here with R's argument name, giving "... with bw =". The
        // false keeps the R call out of the error. This handler stands before the general one,
        // which would otherwise take the error first if its type derives from EQuarvelError.
        throw Rcpp::exception(ErrorDisplayText(std::string(Error.what()) + " with bw =").c_str(), false);
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(ErrorDisplayText(Error.what()).c_str(), false);
    } catch (const std::bad_alloc& Error) {
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    }
}

// Settings shared by both exports, so the table and the density curves read bandwidths and the
// record limit alike. BwNames and BwValues are parallel: BwValues needs at least as many elements,
// as the loop runs over the names only.
TOverlapTableOptions OptionsOf(double MinRecords, double Bw, std::vector<std::string> BwNames,
                               std::vector<double> BwValues, double Adjust, bool Exact)
{
    TOverlapTableOptions O;
    // Counts come from R as doubles; the cast drops a fraction, so 10.7 becomes 10. A negative or
    // NaN value has no defined result and must not get this far.
    O.MinRecords = static_cast<uint64_t>(MinRecords);
    O.Bandwidth = Bw;
    // A species named twice keeps its last bandwidth.
    for (size_t i = 0; i < BwNames.size(); ++i) O.SpeciesBandwidths[BwNames[i]] = BwValues[i];
    O.Estimation.Adjust = Adjust;
    O.Estimation.Exact = Exact;
    return O;
}

// R tells NA from NaN, so a number the core could not give is handed over as R's own missing
// value.
double Na(double X) { return std::isnan(X) ? NA_REAL : X; }

}  // namespace

// [[Rcpp::export(.kernel_overlap)]]
Rcpp::List KernelOverlapForR(std::vector<std::string> Species, std::vector<double> Times, double Period,
                             std::vector<int> Groups, std::vector<std::string> GroupNames, double MinRecords,
                             std::string Estimator, double Bootstrap, bool Smooth, std::string Ci, double Conf,
                             bool Logit, bool Exact, double Bw, std::vector<std::string> BwNames,
                             std::vector<double> BwValues, double Adjust, double Seed, int Threads)
{
    // The lambda runs before this function returns, so capturing the arguments by reference is
    // sound.
    return KernelRError([&] {
        TOverlapTableOptions O = OptionsOf(MinRecords, Bw, BwNames, BwValues, Adjust, Exact);
        // An empty name leaves the options' own defaults in place; the estimator used for each row
        // comes back in Est.
        if (!Estimator.empty()) {
            O.EstimatorGiven = true;
            O.Estimator = OverlapEstimatorNamed(Estimator);
        }
        O.Boot.Replicates = static_cast<size_t>(Bootstrap);
        O.Boot.Smooth = Smooth;
        // A double holds whole numbers exactly up to 2^53, so larger seeds could not arrive
        // unchanged.
        O.Boot.Seed = static_cast<uint64_t>(Seed);
        // Zero or a negative number asks for the default thread count; 4 means four threads.
        O.Boot.Threads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        O.Interval = IntervalTypeNamed(Ci);
        O.Conf = Conf;
        O.Logit = Logit;
        // The whole table is calculated before the result vectors are made, so an error here
        // leaves no half-filled result.
        const TOverlapTable T = OverlapTable(RecordsOf(Species, Times, Groups, GroupNames), Period, O);
        const size_t N = T.Rows.size();
        // One vector per column, all of length N and filled by the same index. With no rows they
        // are empty columns, not NULL.
        Rcpp::CharacterVector Group(N), A(N), B(N), Est(N);
        Rcpp::IntegerVector NA(N), NB(N), BootN(N), Failed(N);
        Rcpp::NumericVector BwA(N), BwB(N), D1(N), D4(N), D5(N), Estimate(N), Mean(N), Se(N), Bias(N), Lower(N),
            Upper(N);
        for (size_t i = 0; i < N; ++i) {
            const TOverlapRow& R = T.Rows[i];
            Group[i] = R.Group;
            A[i] = R.SpeciesA;
            B[i] = R.SpeciesB;
            NA[i] = static_cast<int>(R.NA);
            NB[i] = static_cast<int>(R.NB);
            BwA[i] = R.BwA;
            BwB[i] = R.BwB;
            D1[i] = Na(R.Estimates.Dhat1);
            D4[i] = Na(R.Estimates.Dhat4);
            D5[i] = Na(R.Estimates.Dhat5);
            // The estimator is given per row by name, so R needs no knowledge of the core's
            // enumeration.
            Est[i] = OverlapEstimatorName(R.Estimator);
            Estimate[i] = Na(R.Estimate);
            BootN[i] = static_cast<int>(R.Boot.N);
            Failed[i] = static_cast<int>(R.BootFailed);
            Mean[i] = Na(R.Boot.Mean);
            Se[i] = Na(R.Boot.Se);
            Bias[i] = Na(R.Boot.Bias);
            Lower[i] = Na(R.Boot.Lower);
            Upper[i] = Na(R.Boot.Upper);
        }
        // These grow with the species left out, and are unrelated in length to the N pairs above.
        // When none is left out, R still gets three columns of length zero.
        Rcpp::CharacterVector LeftGroup, LeftSpecies;
        Rcpp::IntegerVector LeftRecords;
        for (const TLeftOutSpecies& L : T.LeftOut) {
            LeftGroup.push_back(L.Group);
            LeftSpecies.push_back(L.Species);
            LeftRecords.push_back(static_cast<int>(L.Records));
        }
        // Rows and Boot describe the same pairs in the same order: element i of either comes from
        // T.Rows[i]. Reordering one without the other would attach intervals to the wrong pair.
        Rcpp::List Rows = Rcpp::List::create(
            Rcpp::Named("group") = Group, Rcpp::Named("species_a") = A, Rcpp::Named("species_b") = B,
            Rcpp::Named("n_a") = NA, Rcpp::Named("n_b") = NB, Rcpp::Named("bw_a") = BwA, Rcpp::Named("bw_b") = BwB,
            Rcpp::Named("dhat1") = D1, Rcpp::Named("dhat4") = D4, Rcpp::Named("dhat5") = D5,
            Rcpp::Named("estimator") = Est, Rcpp::Named("estimate") = Estimate);
        Rcpp::List Boot = Rcpp::List::create(Rcpp::Named("boot_n") = BootN, Rcpp::Named("boot_mean") = Mean,
                                             Rcpp::Named("se") = Se, Rcpp::Named("bias") = Bias,
                                             Rcpp::Named("lower") = Lower, Rcpp::Named("upper") = Upper,
                                             Rcpp::Named("boot_failed") = Failed);
        Rcpp::List Left = Rcpp::List::create(Rcpp::Named("group") = LeftGroup, Rcpp::Named("species") = LeftSpecies,
                                             Rcpp::Named("records") = LeftRecords);
        return Rcpp::List::create(Rcpp::Named("rows") = Rows, Rcpp::Named("boot") = Boot,
                                  Rcpp::Named("left_out") = Left);
    });
}

// [[Rcpp::export(.kernel_density)]]
Rcpp::List KernelDensityForR(std::vector<std::string> Species, std::vector<double> Times, double Period,
                             std::vector<int> Groups, std::vector<std::string> GroupNames, double MinRecords,
                             double Bw, std::vector<std::string> BwNames, std::vector<double> BwValues, double Adjust,
                             int Points)
{
    return KernelRError([&] {
        // Exact is fixed to false, as this export takes no such argument.
        const TOverlapTableOptions O = OptionsOf(MinRecords, Bw, BwNames, BwValues, Adjust, false);
        // The result is in long form: each row is one point of a curve and repeats its group and
        // species.
        const std::vector<TDensityRow> D =
            KernelDensityTable(RecordsOf(Species, Times, Groups, GroupNames), Period, O, static_cast<size_t>(Points));
        Rcpp::CharacterVector Group(D.size()), Sp(D.size());
        Rcpp::NumericVector Hours(D.size()), Density(D.size());
        for (size_t i = 0; i < D.size(); ++i) {
            Group[i] = D[i].Group;
            Sp[i] = D[i].Species;
            Hours[i] = D[i].Hours;
            Density[i] = D[i].Density;
        }
        // The column called time holds the rows' Hours, whatever Period the input times were in.
        return Rcpp::List::create(Rcpp::Named("group") = Group, Rcpp::Named("species") = Sp,
                                  Rcpp::Named("time") = Hours, Rcpp::Named("density") = Density);
    });
}
