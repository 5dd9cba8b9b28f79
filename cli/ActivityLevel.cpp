/*
 * Turns --activity-level into a run of its own: it registers the options, decides whether the
 * command asks for the level, and then computes and writes the table. ActivityLevelAsked runs
 * after parsing and settles conflicts between options; RunActivityLevel relies on that and reads
 * the number texts of the kernel options itself. Settings, time unit and output file are dealt
 * with before the records are read, so a bad value fails early. The table is built as one text and
 * committed at the end, and the same rows go back to the caller as levels with standard errors.
 */
#include "cli/ActivityLevel.h"

#include "cli/Groups.h"
#include "cli/TableText.h"

#include "base/Formats.h"
#include "base/OutputFile.h"
#include "input/InputTable.h"
#include "kernel/ActivityLevel.h"

#include <cmath>

void AddActivityLevelOptions(CLI::App& App, TLevelCommand& L) {
    App.add_option("--activity-level", L.File,
                   "Write each species' activity level (1 / (2 pi max f) of its kernel density, exact\n"
                   "and on the 513-point grid) of each group of --records to this table (csv or tsv\n"
                   "by its ending); with --bootstrap B its SE and interval (--conf), with\n"
                   "--difference-tests their Wald test");
    // The names accepted here are passed unchanged to LevelSampleNamed in RunActivityLevel, so the
    // list and that function must agree. The same holds for --level-interval with
    // LevelIntervalNamed and --level-bandwidth with LevelBandwidthNamed.
    App.add_option("--level-sample", L.Sample,
                   "The level's bootstrap draws the records again (data) or from the fitted curve\n"
                   "(model)")
        ->capture_default_str()
        ->check(CLI::IsMember({"data", "model"}));
    App.add_option("--level-interval", L.Interval,
                   "The level's bootstrap interval: perc, basic, basic0 (perc less the bias) or bc\n"
                   "(bias-corrected percentiles)")
        ->capture_default_str()
        ->check(CLI::IsMember({"perc", "basic", "basic0", "bc"}));
    App.add_option("--level-bandwidth", L.Bandwidth,
                   "The level's bandwidth rule: minimised (each moment's concentration by Brent's\n"
                   "minimiser on [0, 100], as usual for the level) or exact (the exact roots)")
        ->capture_default_str()
        ->check(CLI::IsMember({"minimised", "exact"}));
}

bool ActivityLevelAsked(const CLI::App& App, const TLevelCommand& L, TKernelCommand& Kernel,
                        const TRecordOptions& Records) {
    if (L.File.empty()) {
        // The test is on the count, not the value: these options have defaults, so their texts do
        // not tell whether the user gave them.
        for (const char* Name : {"--level-sample", "--level-interval", "--level-bandwidth"})
            if (App.count(Name) > 0)
                throw CLI::ValidationError(Name, "only with --activity-level");
        return false;
    }
    if (Records.File.empty())
        throw CLI::ValidationError("--activity-level", "needs --records, a table of records");
    for (const char* Name : {"--iterations", "--output", "--table", "--plot-activity", "--null", "--shard",
                             "--intervals", "--table-memory", "--stats", "--pairs", "--names", "--plot", "--json",
                             "--tie-tolerance"}) {
        // get_option_no_throw returns null for a name the parser does not know, so the list may
        // name an option that this App lacks.
        const CLI::Option* O = App.get_option_no_throw(Name);
        if (O && O->count() > 0)
            throw CLI::ValidationError(Name, "belongs to the null-model test, which --activity-level replaces");
    }
    // The level's bootstrap: the kernel overlap no longer refuses them alone.
    std::erase_if(Kernel.Options, [](const CLI::Option* O) {
        // Only the entries in Kernel.Options go; the parsed texts stay in Kernel, where
        // RunActivityLevel reads them. KernelAsked must therefore come after this call.
        return O->get_name() == "--bootstrap" || O->get_name() == "--conf";
    });
    return true;
}

std::vector<TLevelEstimate> RunActivityLevel(const TLevelCommand& L, const TKernelCommand& K,
                                             const TInputOptions& Input, const TRecordOptions& Records,
                                             unsigned Threads, uint64_t Seed) {
    TActivityLevelOptions O;
    O.MinRecords = K.MinRecords && K.MinRecords->count() > 0 ? Records.MinRecords : SparseRecords;
    // Digits only, and at most nine of them, keep stoul from throwing and the value at or below
    // 999999999. A sign, a blank or a form such as 1e3 is refused here; 0 passes.
    if (K.BootstrapText.empty() || K.BootstrapText.find_first_not_of("0123456789") != std::string::npos ||
        K.BootstrapText.size() > 9)
        throw CLI::ValidationError("--bootstrap", "a number of replicates, not \"" + K.BootstrapText + "\"");
    O.Replicates = std::stoul(K.BootstrapText);
    size_t Used = 0;
    try {
        // stod stops at the first character it cannot use: "0.95x" gives 0.95 with Used 4, and the
        // length 5 then refuses it.
        O.Conf = std::stod(K.ConfText, &Used);
    } catch (const std::exception&) {
        Used = 0;
    }
    // Written as a negated range so that NaN, which stod reads from "nan", is refused too: both
    // comparisons with it are false. The ends 0 and 1 are refused as well.
    if (Used != K.ConfText.size() || !(O.Conf > 0 && O.Conf < 1))
        throw CLI::ValidationError("--conf", "a level between 0 and 1, not \"" + K.ConfText + "\"");
    O.Sample = LevelSampleNamed(L.Sample);
    O.Interval = LevelIntervalNamed(L.Interval);
    O.Rule = LevelBandwidthNamed(L.Bandwidth);
    O.Seed = Seed;
    O.Threads = Threads;

    const TTimeUnit Unit = TimeUnitNamed(Records.Unit);
    // Opened before the work, so that an output that cannot be written fails at once.
    TOutputFile Out(L.File, "activity level table");
    const TRecords R = ReadPreparedRecords(Input, Records);
    // Declared outside the try block because the rows are used after it; the handler only adds the
    // option that chose the rule to the message.
    TActivityLevelTable T;
    try {
        T = ActivityLevelTable(R, TimeUnitPeriod(Unit), O);
    } catch (const EBandwidthError& E) {
        throw EQuarvelError(std::string(E.what()) + " (--level-bandwidth minimised)");
    }
    for (const TLeftOutSpecies& S : T.LeftOut)
        Note(Input, (T.Grouped ? "group " + S.Group + ": " : std::string()) + "left out of the activity level " +
                        "(fewer than " + std::to_string(O.MinRecords) + " records): " + S.Species + " (" +
                        std::to_string(S.Records) + ")");
    const char D = TableDelimiter(L.File);
    std::vector<std::string> Head;
    if (T.Grouped)
        Head.push_back("group");
    for (const char* H : {"species", "n", "bw", "level", "level_grid"})
        Head.push_back(H);
    // The header and the cells of each row must grow under the same conditions and in the same
    // order: five columns, one more in front with groups, four more behind with a bootstrap, so
    // ten with both.
    if (T.Bootstrapped)
        for (const char* H : {"se", "lower", "upper", "ci_excludes_estimate"})
            Head.push_back(H);
    std::string Text = TableLine(Head, D);
    size_t Excluding = 0;
    std::vector<TLevelEstimate> Levels;
    for (const TActivityLevelRow& Row : T.Rows) {
        std::vector<std::string> F;
        if (T.Grouped)
            F.push_back(Row.Group);
        F.insert(F.end(), {Row.Species, std::to_string(Row.N), TableNumber(Row.Fit.Bw), TableNumber(Row.Fit.Level),
                           TableNumber(Row.Fit.LevelGrid)});
        if (T.Bootstrapped) {
            // A lower bound of NaN means there is no interval to judge, so the last cell is NA
            // instead of a FALSE that would claim the estimate lies inside.
            F.insert(F.end(), {TableNumber(Row.Boot.Se), TableNumber(Row.Boot.Lower), TableNumber(Row.Boot.Upper),
                               std::isnan(Row.Boot.Lower) ? "NA" : Row.Boot.Excludes ? "TRUE" : "FALSE"});
            Excluding += Row.Boot.Excludes ? 1 : 0;
        }
        Text += TableLine(F, D);
        // Without a bootstrap the standard error is NaN, not 0, which would read as a level known
        // exactly.
        Levels.push_back({Row.Group, Row.Species, Row.Fit.Level, T.Bootstrapped ? Row.Boot.Se : std::nan("")});
    }
    if (Excluding > 0)
        Note(Input, "activity level: the " + std::string(LevelIntervalName(O.Interval)) + " interval of " +
                        std::to_string(Excluding) + " species excludes its estimate (small samples: see " +
                        "--level-interval basic0 or --level-sample model)");
    // Nothing is written until every row has been formatted. Commit comes last, so an exception on
    // the way here leaves it uncalled.
    Out.Write(Text);
    Out.Finish();
    Out.Commit();
    return Levels;
}
