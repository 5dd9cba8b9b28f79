// The R package's host of the tests of difference between two species' times
// (activity_tests()): the core's call, its table as columns.
#include "base/Errors.h"
#include "circular/DifferenceTests.h"
#include "engine/Randomizations.h"
#include "input/Records.h"

#include "host/RRecords.h"

#include <Rcpp.h>

#include <cmath>
#include <new>

// Records as .bin_records takes them (Times as parts of Period, Groups the
// 0-based index into GroupNames or empty); levels for the Wald test as
// parallel vectors (group "" without groups). Threads 0: every core. One list:
// the table's columns by name and the species left out of each group.
// [[Rcpp::export(.difference_tests)]]
Rcpp::List DifferenceTestsForR(std::vector<std::string> Species, std::vector<double> Times, double Period,
                               std::vector<int> Groups, std::vector<std::string> GroupNames, double MinRecords,
                               double Permutations, double Seed, int Threads, std::vector<std::string> LevelGroup,
                               std::vector<std::string> LevelSpecies, std::vector<double> Level,
                               std::vector<double> SE)
{
    try {
        // The moved vectors are spent after this line, but Records stays alive because its groups
        // decide further down which columns the table has.
        TRecords Records = RecordsOf(std::move(Species), std::move(Times), Groups, std::move(GroupNames));
        TDifferenceOptions Options;
        Options.Period = Period;
        Options.MinRecords = static_cast<uint64_t>(MinRecords);
        Options.Permutations = static_cast<uint64_t>(Permutations);
        Options.Seed = static_cast<uint64_t>(Seed);
        // The resolved count is kept in Options, since it is also returned to R: a call with
        // Threads 0 learns the number that was requested of the core.
        Options.Threads = Threads > 0 ? static_cast<unsigned>(Threads) : DefaultThreadCount();
        Options.Delta = KernelOverlapStatistic();
        // Level sets the number of entries, so the other three vectors must be at least as long.
        // An empty Level adds none.
        for (size_t k = 0; k < Level.size(); ++k)
            Options.Levels.push_back({LevelGroup[k], LevelSpecies[k], Level[k], SE[k]});
        const TDifferenceTests Tests = RunDifferenceTests(Records, Options);

        Rcpp::List Columns;
        // The core's column list decides the names, the order and the kind of each column, so this
        // loop only has to know how each kind is stored in R. The argument says whether the
        // records have groups.
        for (const TDifferenceColumn& Column : DifferenceColumns(!Records.Groups.empty())) {
            const size_t N = Tests.Rows.size();
            if (Column.Kind == TDifferenceColumn::TKind::Text) {
                Rcpp::CharacterVector Values(N);
                for (size_t r = 0; r < N; ++r) Values[static_cast<R_xlen_t>(r)] = Column.Text(Tests.Rows[r]);
                // Assigning to a name the list does not have yet appends an element, so the
                // columns keep the core's order. A repeated name would replace the earlier column.
                Columns[Column.Name] = Values;
            } else if (Column.Kind == TDifferenceColumn::TKind::Count) {
                Rcpp::IntegerVector Values(N);
                // Column.Value serves counts and measurements alike; a count is narrowed to R's
                // 32-bit integer here and must fit it.
                for (size_t r = 0; r < N; ++r) Values[static_cast<R_xlen_t>(r)] = static_cast<int>(Column.Value(Tests.Rows[r]));
                Columns[Column.Name] = Values;
            } else {
                Rcpp::NumericVector Values(N);
                for (size_t r = 0; r < N; ++r) {
                    const double V = Column.Value(Tests.Rows[r]);
                    // R tells NaN from NA, so a statistic that could not be computed is stored as
                    // NA explicitly.
                    Values[static_cast<R_xlen_t>(r)] = std::isnan(V) ? NA_REAL : V;
                }
                Columns[Column.Name] = Values;
            }
        }
        // One element per entry of Tests.LeftOut, at the same position. An entry with no species
        // still gets its element, with two zero-length vectors, so later positions do not shift.
        Rcpp::List LeftOut(Tests.LeftOut.size());
        for (size_t g = 0; g < Tests.LeftOut.size(); ++g) {
            std::vector<std::string> Names;
            std::vector<double> Counts;
            for (const TSpeciesRecords& S : Tests.LeftOut[g]) {
                Names.push_back(S.Species);
                // Record counts go out as doubles, which are exact up to 2^53, where an R integer
                // ends at 2^31 - 1.
                Counts.push_back(static_cast<double>(S.Records));
            }
            LeftOut[static_cast<R_xlen_t>(g)] =
                Rcpp::List::create(Rcpp::Named("species") = Names, Rcpp::Named("records") = Counts);
        }
        return Rcpp::List::create(Rcpp::Named("columns") = Columns, Rcpp::Named("left_out") = LeftOut,
                                  Rcpp::Named("threads") = static_cast<int>(Options.Threads));
    } catch (const EQuarvelError& Error) {
        // The message is copied into an R error, and false leaves the C++ call out of it.
        throw Rcpp::exception(Error.what(), false);
    } catch (const std::bad_alloc& Error) {
        throw Rcpp::exception(HostErrorText(Error).c_str(), false);
    }
}
