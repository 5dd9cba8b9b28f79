/*
 * Registers, checks and carries out the run that tests pairs of species of a records table for a
 * difference in their times. Parsing fills TDifferenceCommand with raw text, the check turns that
 * into numbers, and the run reads the numbers, so the three steps have to come in that order. The
 * run opens its output first, builds the whole table as one string, and commits it as its last
 * act, after the methods file and the printed summary.
 */
#include "cli/DifferenceTests.h"

#include "cli/Groups.h"
#include "cli/TableText.h"
#include "cli/Methods.h"
#include "cli/RecordOptions.h"

#include "base/Formats.h"
#include "base/OutputFile.h"
#include "circular/DifferenceTests.h"
#include "input/InputTable.h"
#include "input/Records.h"

#include <charconv>
#include <cmath>
#include <sstream>

void AddDifferenceTestOptions(CLI::App& App, TDifferenceCommand& Command)
{
    App.add_option("--difference-tests", Command.File,
                   "Test every pair of species of each group of --records for a difference in their\n"
                   "times (Watson's U², Mardia-Watson-Wheeler, a randomization test of the kernel\n"
                   "overlap) and write one row per pair to this\n"
                   "table (comma-separated for .csv, else tab-separated) instead of the overlap run;\n"
                   "--min-records defaults to 10 here");
    // Bound to text, not to the number: Command.Permutations keeps its default until
    // CheckDifferenceTestOptions has parsed this string.
    App.add_option("--permutations", Command.PermutationsText,
                   "Permutations of the species labels of each pair for the tests' P-values (0: the\n"
                   "asymptotic ones only)")
        ->capture_default_str()
        ->type_name("UINT");
}

void CheckDifferenceTestOptions(const CLI::App& App, TDifferenceCommand& Command, const TRecordOptions& Records)
{
    if (Command.File.empty()) {
        // The text holds "9999" even when the option is absent, so only the count tells whether it
        // was typed.
        if (App.count("--permutations") > 0)
            throw CLI::ValidationError("--permutations", "only with --difference-tests");
        return;
    }
    if (Records.File.empty()) throw CLI::ValidationError("--difference-tests", "needs --records");
    const std::string& Text = Command.PermutationsText;
    uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // Parsing into an unsigned type refuses "-1", the End comparison refuses trailing characters
    // as in "100x", and a number too large for 64 bits sets Error. What remains is capped at
    // 1000000000, and 0 is let through for a run without permutations.
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || Value > 1000000000ull)
        throw CLI::ValidationError("--permutations", "'" + Text + "' is not a whole number from 0 to 1000000000");
    Command.Permutations = Value;
    // Records.MinRecords is 1 when the option is absent, so it is copied only when typed;
    // otherwise the default of 10 in TDifferenceCommand would be lost. Because of the check before
    // it, the copied value is at least 2.
    if (App.count("--min-records") > 0) {
        if (Records.MinRecords < 2)
            throw CLI::ValidationError("--min-records", "the tests need at least 2 records of each species");
        Command.MinRecords = Records.MinRecords;
    }
}

void RunDifferenceTestsCommand(const TDifferenceCommand& Command, const TInputOptions& Input,
                               const TRecordOptions& Records, uint32_t Seed, unsigned Threads,
                               const std::function<void(const std::string&)>& Print,
                               const std::vector<TLevelEstimate>& Levels)
{
    const TTimeUnit Unit = TimeUnitNamed(Records.Unit);
    // The table is opened before the work, so that an output that cannot be written fails at once.
    TOutputFile Table(Command.File, "difference tests file");
    // Handed to the reading step here and needed again at the end, when MethodsOfRecords describes
    // how the records were prepared.
    TPreparedRecords Prepared;
    TRecords Read = ReadPreparedRecords(Input, Records, &Prepared);
    const bool Grouped = !Records.Columns.Group.empty();
    TDifferenceOptions Options;
    Options.Period = TimeUnitPeriod(Unit);
    Options.MinRecords = Command.MinRecords;
    Options.Permutations = Command.Permutations;
    Options.Seed = Seed;
    Options.Threads = Threads;
    Options.Delta = KernelOverlapStatistic();
    Options.Levels = Levels;
    const TDifferenceTests Tests = RunDifferenceTests(Read, Options);

    Note(Input, "Read " + std::to_string(Read.Species.size()) + " records" +
                    (Grouped ? " in " + std::to_string(Read.GroupNames.size()) + " groups" : std::string()) +
                    " from " + Records.File);
    // LeftOut and GroupNames share the index g. A group's note lists species with their record
    // counts, as in "left out (fewer than 10 records): fox (3), hare (7)".
    for (size_t g = 0; g < Tests.LeftOut.size(); ++g) {
        if (Tests.LeftOut[g].empty()) continue;
        std::string List;
        for (const TSpeciesRecords& S : Tests.LeftOut[g])
            List += (List.empty() ? "" : ", ") + S.Species + " (" + std::to_string(S.Records) + ")";
        Note(Input, (Grouped ? "group " + Tests.GroupNames[g] + ": " : std::string()) + "left out (fewer than " +
                        std::to_string(Command.MinRecords) + " records): " + List);
    }

    const char Delimiter = TableDelimiter(Command.File);
    const std::vector<TDifferenceColumn> Columns = DifferenceColumns(Grouped);
    std::string Text;
    // The header and the rows walk the same Columns list, so a column added there appears in both
    // at the same place.
    for (size_t c = 0; c < Columns.size(); ++c) Text += (c > 0 ? std::string(1, Delimiter) : "") + Columns[c].Name;
    Text += '\n';
    for (const TDifferenceRow& Row : Tests.Rows) {
        for (size_t c = 0; c < Columns.size(); ++c) {
            if (c > 0) Text += Delimiter;
            const TDifferenceColumn& Column = Columns[c];
            if (Column.Kind == TDifferenceColumn::TKind::Text) {
                Text += TableField(Column.Text(Row), Delimiter);
            } else {
                const double Value = Column.Value(Row);
                // NaN stands for a value that is not there and has to be caught first, since
                // converting it to an integer is undefined. Counts travel as doubles and are cast
                // back so that 12 is written as a plain integer; other numbers go through
                // FormatRoundTrip.
                Text += std::isnan(Value) ? std::string("NA")
                        : Column.Kind == TDifferenceColumn::TKind::Count
                            ? std::to_string(static_cast<uint64_t>(Value))
                            : FormatRoundTrip(Value);
            }
        }
        Text += '\n';
    }
    Table.Write(Text);
    Table.Finish();
    // These notes wait until the table has been written and finished; rows with no permutation
    // left out stay silent.
    for (const TDifferenceRow& Row : Tests.Rows)
        if (Row.DeltaLeftOut > 0)
            Note(Input, (Grouped ? "group " + Row.Group + ": " : std::string()) + Row.SpeciesA + " - " + Row.SpeciesB +
                            ": " + std::to_string(Row.DeltaLeftOut) +
                            " permutations without an estimable bandwidth left out of delta_p");
    if (!Records.Times.MethodsFile.empty()) {
        TMethodsFacts Facts;
        Facts.Records = MethodsOfRecords(Records, Prepared, Tests.GroupNames.size());
        Facts.Difference.Given = true;
        Facts.Difference.Permutations = Command.Permutations;
        Facts.Difference.MinRecords = Command.MinRecords;
        Facts.Difference.Pairs = Tests.Rows.size();
        Facts.Difference.Seed = Seed;
        Facts.Difference.Delta = true;
        Facts.Difference.Wald = false;
        WriteMethods(Records.Times.MethodsFile, Facts);
    }

    std::ostringstream Summary;
    Summary << "Tests of difference of " << Tests.Rows.size() << " pair" << (Tests.Rows.size() == 1 ? "" : "s");
    if (Grouped) Summary << " in " << Tests.GroupNames.size() << " groups";
    Summary << " (species with at least " << Command.MinRecords << " records), ";
    // With 0 permutations the seed has no bearing on the result, so the summary leaves it out.
    if (Command.Permutations > 0)
        Summary << Command.Permutations << " permutations from seed " << Seed;
    else
        Summary << "asymptotic P-values only";
    Summary << ": " << Command.File << '\n';
    Print(Summary.str());
    // An exception from WriteMethods or Print skips this call, so nothing that can fail may be
    // moved after it.
    Table.Commit();
}
