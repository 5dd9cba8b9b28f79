/*
 * Adds the kernel-overlap options to the command line, decides whether they ask for work, and
 * turns a table of records into an overlap table, a density table or both. AddKernelOptions binds
 * the options to a TKernelCommand; after parsing, KernelAsked settles whether RunKernelOverlap
 * applies and refuses options that contradict it. The run gathers the option texts into one
 * TOverlapTableOptions, reads the records once, and hands both to the core for each table asked.
 * Numbers arrive as text and are checked here, so that a bad one becomes a usage error naming its
 * option.
 */
#include "cli/KernelOverlap.h"

#include "cli/Groups.h"
#include "cli/TableText.h"
#include "cli/Methods.h"

#include "base/OutputFile.h"
#include "kernel/KernelOverlap.h"

#include <charconv>
#include <cmath>

namespace {





// The whole text must read as one number: "0.5x" stops at Used = 3 of 4 characters and is refused.
// Testing !(V > 0) instead of V <= 0 also refuses NaN, and isfinite refuses "inf".
double PositiveNumber(const std::string& Text, const std::string& Option) {
    size_t Used = 0;
    double V = 0;
    try {
        V = std::stod(Text, &Used);
    } catch (const std::exception&) {
        // Text that stod cannot read, or that overflows, leaves V at 0. That is what refuses empty
        // text, for which Used equals Text.size().
        Used = 0;
    }
    if (Used != Text.size() || !(V > 0) || !std::isfinite(V))
        throw CLI::ValidationError(Option, "a positive number, not \"" + Text + "\"");
    return V;
}

}  // namespace

// CLI11 writes the parsed values straight into K's fields, so K must stay in place until parsing
// is over. The option pointers kept in K belong to App and are valid only while it lives.
void AddKernelOptions(CLI::App& App, TKernelCommand& K, CLI::Option* MinRecords) {
    K.MinRecords = MinRecords;
    // KernelAsked walks this list to find options typed without an output, so a new option that
    // means nothing without one belongs here. The assignment replaces the whole list, which is why
    // --density is appended after it.
    K.Options = {
        App.add_option("--bootstrap", K.BootstrapText,
                       "Bootstrap replicates of each pair's estimate for --kernel-overlap (0: none)")
            ->capture_default_str()
            ->type_name("UINT"),
        App.add_option("--ci", K.Ci, "The bootstrap interval: norm, norm0, basic, basic0 or perc")
            ->capture_default_str()
            ->check(CLI::IsMember({"norm", "norm0", "basic", "basic0", "perc"})),
        App.add_option("--conf", K.ConfText, "The interval's confidence level")->capture_default_str(),
        App.add_flag("--logit", K.Logit, "The interval on the logit scale"),
        App.add_flag("--plain-bootstrap", K.Plain,
                     "Draw the records again in place of the smoothed bootstrap's draws from each curve"),
        App.add_option("--estimator", K.Estimator,
                       "The estimate and its bootstrap: dhat1, dhat4 or dhat5 (default: dhat4 when the\n"
                       "smaller sample has at least 50 records, else dhat1)")
            ->check(CLI::IsMember({"dhat1", "dhat4", "dhat5"})),
        App.add_flag("--exact", K.Exact,
                     "Grid-free estimates: dhat1 the integral of the smaller curve, dhat4 and dhat5 at\n"
                     "the records whatever their number"),
        App.add_option("--bw", K.BwText, "The kernels' concentration for every species, in place of the estimate"),
        App.add_option("--adjust", K.AdjustText, "Divide every kernel's concentration by this (more: smoother)")
            ->capture_default_str()};
    K.Options.push_back(App.add_option("--density", K.DensityFile,
                                       "Write each species' kernel density over 0...24 hours (per hour) to this\n"
                                       "table (csv or tsv by its ending), with --records"));
    App.add_option("--kernel-overlap", K.TableFile,
                   "Write the kernel overlap of every pair of species of each group (Dhat1, Dhat4,\n"
                   "Dhat5, bandwidths, bootstrap interval) to this table (csv or tsv by its ending)\n"
                   "in place of the null-model test, with --records");
}

// Reads both the bound values and the options' counts, so it must be called after parsing.
bool KernelAsked(const CLI::App& App, const TKernelCommand& K, const TRecordOptions& Records) {
    const bool Asked = !K.TableFile.empty() || !K.DensityFile.empty();
    if (!Asked) {
        // The count tells a typed option from one left at its default, so an option typed with its
        // default value is refused too.
        for (const CLI::Option* O : K.Options)
            if (O->count() > 0)
                throw CLI::ValidationError(O->get_name(), "only with --kernel-overlap or --density");
        return false;
    }
    // With both outputs asked, the messages below name --kernel-overlap.
    const std::string Own = K.TableFile.empty() ? "--density" : "--kernel-overlap";
    if (Records.File.empty())
        throw CLI::ValidationError(Own, "needs --records, a table of records");
    for (const char* Name : {"--iterations", "--output", "--table", "--plot-activity", "--null", "--shard",
                             "--intervals", "--table-memory", "--stats", "--pairs", "--names", "--plot", "--json",
                             "--tie-tolerance"}) {
        // A name that App does not have gives null and is passed over. --min-records is not in the
        // list because KernelSettings uses it.
        const CLI::Option* O = App.get_option_no_throw(Name);
        if (O && O->count() > 0)
            throw CLI::ValidationError(Name, "belongs to the null-model test, which " + Own + " replaces");
    }
    return true;
}

namespace {

// The options of the command as the core's settings; numbers that cannot be
// read are usage errors naming their option.
TOverlapTableOptions KernelSettings(const TKernelCommand& K, const TRecordOptions& Records, unsigned Threads,
                                    uint64_t Seed) {
    TOverlapTableOptions O;
    // Without --min-records the limit is SparseRecords, whatever Records.MinRecords holds.
    O.MinRecords = K.MinRecordsGiven ? Records.MinRecords : SparseRecords;
    if (!K.Estimator.empty()) {
        O.EstimatorGiven = true;
        O.Estimator = OverlapEstimatorNamed(K.Estimator);
    }
    // Digits only, and at most nine of them: the largest, 999999999, fits even a 32-bit unsigned
    // long, so stoul below cannot throw. The digit test also refuses "-1", which stoul would wrap
    // to a huge number.
    if (K.BootstrapText.empty() || K.BootstrapText.find_first_not_of("0123456789") != std::string::npos ||
        K.BootstrapText.size() > 9)
        throw CLI::ValidationError("--bootstrap", "a number of replicates, not \"" + K.BootstrapText + "\"");
    O.Boot.Replicates = std::stoul(K.BootstrapText);
    O.Boot.Smooth = !K.Plain;
    O.Boot.Seed = Seed;
    O.Boot.Threads = Threads;
    O.Interval = IntervalTypeNamed(K.Ci);
    O.Conf = PositiveNumber(K.ConfText, "--conf");
    // PositiveNumber has settled the lower end; this refuses 1 and above, so a level of 95 percent
    // must be given as 0.95.
    if (!(O.Conf < 1))
        throw CLI::ValidationError("--conf", "a level between 0 and 1, not \"" + K.ConfText + "\"");
    O.Logit = K.Logit;
    O.Estimation.Exact = K.Exact;
    O.Estimation.Adjust = PositiveNumber(K.AdjustText, "--adjust");
    // Left untouched without --bw: KernelMethods takes a NaN bandwidth as not given, and
    // PositiveNumber never returns NaN.
    if (!K.BwText.empty())
        O.Bandwidth = PositiveNumber(K.BwText, "--bw");
    return O;
}

// A bandwidth that cannot be estimated, with quarvel-cli's way of giving one.
template <class TCompute>
auto WithBandwidthFix(TCompute&& Compute) {
    // Only EBandwidthError is reworded; any other exception passes through unchanged.
    try {
        return Compute();
    } catch (const EBandwidthError& E) {
        throw EQuarvelError(std::string(E.what()) + " with --bw");
    }
}

// The header and the rows are built separately and must keep the same column order under the same
// two conditions: eleven columns, one more in front when grouped and seven more at the end when
// bootstrapped, so 19 with both. T.Bootstrapped decides for the whole table, which gives every
// line the same number of fields.
std::string OverlapTableText(const TOverlapTable& T, bool Grouped, char D) {
    std::vector<std::string> Head;
    if (Grouped)
        Head.push_back("group");
    for (const char* H : {"species_a", "species_b", "n_a", "n_b", "bw_a", "bw_b", "dhat1", "dhat4", "dhat5",
                          "estimator", "estimate"})
        Head.push_back(H);
    if (T.Bootstrapped)
        for (const char* H : {"boot_n", "boot_mean", "se", "bias", "lower", "upper", "boot_failed"})
            Head.push_back(H);
    std::string Text = TableLine(Head, D);
    for (const TOverlapRow& Row : T.Rows) {
        std::vector<std::string> F;
        if (Grouped)
            F.push_back(Row.Group);
        F.insert(F.end(), {Row.SpeciesA, Row.SpeciesB, std::to_string(Row.NA), std::to_string(Row.NB),
                           TableNumber(Row.BwA), TableNumber(Row.BwB), TableNumber(Row.Estimates.Dhat1),
                           TableNumber(Row.Estimates.Dhat4), TableNumber(Row.Estimates.Dhat5),
                           OverlapEstimatorName(Row.Estimator), TableNumber(Row.Estimate)});
        if (T.Bootstrapped)
            F.insert(F.end(), {std::to_string(Row.Boot.N), TableNumber(Row.Boot.Mean), TableNumber(Row.Boot.Se),
                               TableNumber(Row.Boot.Bias), TableNumber(Row.Boot.Lower), TableNumber(Row.Boot.Upper),
                               std::to_string(Row.BootFailed)});
        Text += TableLine(F, D);
    }
    return Text;
}

// A curve runs down the table, one line for each time, so the header needs no times and has three
// columns, or four when grouped.
std::string DensityTableText(const std::vector<TDensityRow>& Rows, bool Grouped, char D) {
    std::string Text = TableLine(Grouped ? std::vector<std::string>{"group", "species", "time", "density"}
                                    : std::vector<std::string>{"species", "time", "density"},
                            D);
    for (const TDensityRow& Row : Rows) {
        std::vector<std::string> F;
        if (Grouped)
            F.push_back(Row.Group);
        F.insert(F.end(), {Row.Species, TableNumber(Row.Hours), TableNumber(Row.Density)});
        Text += TableLine(F, D);
    }
    return Text;
}

// What --methods says of the kernel overlap.
TMethodsKernel KernelMethods(const TOverlapTableOptions& O, const TOverlapTable& T) {
    TMethodsKernel M;
    M.Given = true;
    // Empty when no estimator was named, as the choice then depends on each pair's sample sizes.
    M.Estimator = O.EstimatorGiven ? OverlapEstimatorName(O.Estimator) : "";
    M.Exact = O.Estimation.Exact;
    M.Adjust = O.Estimation.Adjust;
    M.BandwidthGiven = !std::isnan(O.Bandwidth);
    M.MinRecords = O.MinRecords;
    M.Pairs = T.Rows.size();
    M.Bootstrap = O.Boot.Replicates;
    M.Smooth = O.Boot.Smooth;
    M.Interval = IntervalTypeName(O.Interval);
    M.Conf = O.Conf;
    M.Logit = O.Logit;
    M.Seed = O.Boot.Seed;
    return M;
}

}  // namespace

void RunKernelOverlap(const TKernelCommand& K, const TInputOptions& Input, const TRecordOptions& Records,
                      unsigned Threads, uint64_t Seed) {
    // The settings come first so that a number that cannot be read is refused before the records
    // are read.
    const TOverlapTableOptions O = KernelSettings(K, Records, Threads, Seed);
    const double Period = TimeUnitPeriod(TimeUnitNamed(Records.Unit));
    TPreparedRecords Prepared;
    const TRecords R = ReadPreparedRecords(Input, Records, &Prepared);
    const bool Grouped = !Records.Columns.Group.empty();
    // Both outputs open before the work, so that one that cannot be written fails at once.
    std::unique_ptr<TOutputFile> TableOut, DensityOut;
    if (!K.TableFile.empty())
        TableOut = std::make_unique<TOutputFile>(K.TableFile, "kernel overlap table");
    if (!K.DensityFile.empty())
        DensityOut = std::make_unique<TOutputFile>(K.DensityFile, "density table");
    if (TableOut) {
        const TOverlapTable T = WithBandwidthFix([&] { return OverlapTable(R, Period, O); });
        // For example, with a limit of 10: "group North: left out (fewer than 10 records): Fox
        // (7)". Without a group column the part up to the first colon is dropped.
        for (const TLeftOutSpecies& L : T.LeftOut)
            Note(Input, (Grouped ? "group " + L.Group + ": " : std::string()) + "left out (fewer than " +
                            std::to_string(O.MinRecords) + " records): " + L.Species + " (" +
                            std::to_string(L.Records) + ")");
        TableOut->Write(OverlapTableText(T, Grouped, TableDelimiter(K.TableFile)));
        // The paragraph takes its number of pairs from T, so it is written while the overlap table
        // is at hand.
        if (!Records.Times.MethodsFile.empty()) {
            TMethodsFacts Facts;
            // Without a group column MethodsOfRecords records 0 groups whatever is passed; with
            // one, at least 1 is passed.
            Facts.Records = MethodsOfRecords(Records, Prepared, std::max<size_t>(R.GroupNames.size(), 1));
            Facts.Kernel = KernelMethods(O, T);
            WriteMethods(Records.Times.MethodsFile, Facts);
        }
    }
    if (DensityOut) {
        const std::vector<TDensityRow> Rows = WithBandwidthFix([&] { return KernelDensityTable(R, Period, O); });
        DensityOut->Write(DensityTableText(Rows, Grouped, TableDelimiter(K.DensityFile)));
    }
    // Both outputs are finished before either is committed, so an exception from the second Finish
    // leaves neither committed. An output not asked for is a null pointer here and is skipped.
    for (TOutputFile* F : {TableOut.get(), DensityOut.get()})
        if (F)
            F->Finish();
    for (TOutputFile* F : {TableOut.get(), DensityOut.get()})
        if (F)
            F->Commit();
}
