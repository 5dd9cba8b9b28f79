/*
 * Reads the command line into a TCommand, or into an exit code when the program should stop at
 * once. CLI11 fills some fields of the command directly and leaves others as text in a
 * TCommandText; after the parse, CheckCombinations settles which options go together and
 * ReadNumbers converts the texts. The difference tests, the activity level and the kernel overlap
 * then check their own options, in that order. Errors from all these steps end in two handlers in
 * ReadCommand, which print one line and return 2, while --help and --version return 0.
 */
#include "cli/Command.h"

#include "cli/DifferenceTests.h"
#include "cli/ActivityLevel.h"
#include "cli/KernelOverlap.h"

#include "base/Errors.h"
#include "base/Formats.h"
#include "base/Numbers.h"
#include "engine/Shuffle.h"
#include "plot/PlotModule.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace {

// The count as a script may write it: 1e5, 1e+05 and 2.5e3 are whole numbers
// too. Returns the digits of such a number, any other text as it is.
std::string CountText(const std::string& Text)
{
    // Text without an exponent is left to StrToInt, so plain counts never pass through a floating
    // value.
    if (Text.find_first_of("eE") == std::string::npos) return Text;
    try {
        // "2.5e3" becomes "2500", while "2.5e0" is not whole and comes back unchanged for StrToInt
        // to judge. Text that ParseValue refuses is also returned as it was, so the error is
        // raised in one place, ReadCount.
        const TExt Value = ParseValue(Text.data(), Text.data() + Text.size());
        // Far beyond any valid count, but still exact as a long long.
        if (Value == ExtTrunc(Value) && ExtAbs(Value) < TExt(1e15))
            return std::to_string(static_cast<long long>(Value));
    } catch (const EQuarvelError&) {
    }
    return Text;
}

// Text without the blanks around it: a count may come from a padded field.
std::string Trimmed(const std::string& Text)
{
    // Only blanks and tabs count; text made of nothing else gives an empty string, which the
    // callers refuse as a number.
    const size_t First = Text.find_first_not_of(" \t");
    if (First == std::string::npos) return "";
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// The count of the command line, or the run's error for it.
int32_t ReadCount(const std::string& Iterations)
{
    // The trimmed text is what gets parsed, but the untrimmed Iterations is kept for the error
    // message.
    const std::string Text = Trimmed(Iterations);
    int32_t N = 0;
    try {
        N = StrToInt(CountText(Text));
    } catch (const EQuarvelError&) {
        // A whole number too large for a count, in either form.
        const std::string Digits = CountText(Text);
        // StrToInt has already failed, so text of digits alone can only be too large: "1e10"
        // becomes "10000000000" and gets this message instead of one about its form.
        if (Digits.find_first_not_of("0123456789") == std::string::npos && !Digits.empty())
            throw EQuarvelError("The number of iterations must be at most 2147483647");
        // This call is made for its exception, which replaces the current one; the throw below is
        // reached only if it accepts the text.
        StrToInt(Iterations);  // the message names the text as it was given
        throw;
    }
    if (N < 1) throw EQuarvelError("The number of iterations must be at least 1");
    return N;
}

// A whole number option read as a decimal, as -n: CLI11 would read "010" as
// octal 8 and refuse "09". The validator keeps CLI11's help text.
template <class T>
CLI::Validator DecimalRange(T Lo, T Hi)
{
    // CLI11 takes an empty string from a validator as acceptance and anything else as the error.
    // The lambda receives the text by reference, so it can also rewrite the value that CLI11
    // stores.
    CLI::Validator Check(
        [Lo, Hi](std::string& Text) -> std::string {
            const std::string Digits = Trimmed(Text);
            unsigned long long Value = 0;
            // from_chars reads base 10, accepts no sign for an unsigned type, and reports overflow
            // as an error instead of wrapping. Comparing End with the end of the text refuses
            // trailing characters, as in "12x".
            const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
            if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size() || Value < Lo ||
                Value > Hi)
                return "'" + Text + "' is not a whole number from " + std::to_string(Lo) + " to " + std::to_string(Hi);
            // The stored text becomes plain digits, "010" turning into "10", so that ReadNumbers
            // can call stoul on it without further checks.
            Text = std::to_string(Value);
            return "";
        },
        "UINT in [" + std::to_string(Lo) + " - " + std::to_string(Hi) + "]");
    return Check;
}

CLI::Validator PictureFileName()
{
    // The check looks at the name alone, so a wrong ending is refused while parsing, before any
    // computation starts.
    return CLI::Validator(
        [](std::string& Name) {
            return IsPlotFileName(Name) ? std::string() : "the picture file must end in .svg, .png or .pdf";
        },
        "FILE.svg|FILE.png|FILE.pdf");
}

// CLI::Range lets NaN through, as no comparison with it is true.
CLI::Validator NotANumberRefused()
{
    return CLI::Validator(
        [](std::string& Text) {
            // Text that does not convert passes here, because the CLI::Range check on the same
            // option already refuses it. The bounds in the message repeat those of that Range and
            // must change with them.
            double Value = 0;
            return CLI::detail::lexical_cast(Text, Value) && std::isnan(Value)
                       ? "Value " + Text + " is not a number; give one from 0 to 0.1"
                       : std::string();
        },
        "");
}

// Every usage error as one line of this program: what was wrong, and where to
// look for the options.
std::string UsageErrorText(const CLI::App*, const CLI::Error& Error)
{
    return "quarvel-cli: " + std::string(Error.what()) + "; quarvel-cli --help lists the options.\n";
}

// An option given more than once is a mistake, not a choice of the last one
// (INPUT takes as many files as given).
void RefuseRepeatedOptions(const CLI::App& App)
{
    // This can only work because the parser's default policy is TakeLast: CLI11 then accepts the
    // repetition and count() still tells how often the option was given. Options that expect more
    // than one value are left alone.
    for (const CLI::Option* Option : App.get_options())
        if (Option->get_expected_max() == 1 && Option->count() > 1)
            throw CLI::ParseError(Option->get_name() + " is given " + std::to_string(Option->count()) +
                                      " times; give it once",
                                  CLI::ExitCodes::ArgumentMismatch);
}

// The arguments for CLI11, last first as it takes them. "--iterations=" is an
// empty count, as "-n ''" is, not a missing one: the count's own check names it.
std::vector<std::string> ArgumentsOf(int argc, char** argv)
{
    // Collected in the order given and reversed at the end; argv[0], the program's name, is
    // skipped.
    std::vector<std::string> Arguments;
    bool Options = true;
    for (int k = 1; k < argc; ++k) {
        std::string Argument = argv[k];
        // After "--" the remaining arguments are positional, so a later "--iterations=" is the
        // name of an input and must not be split in two.
        if (Argument == "--") Options = false;
        if (Options && Argument == "--iterations=") {
            Arguments.push_back("--iterations");
            Arguments.push_back("");
        } else {
            Arguments.push_back(std::move(Argument));
        }
    }
    std::reverse(Arguments.begin(), Arguments.end());
    return Arguments;
}

// "K/M" with 1 <= K <= M <= MaxShards.
constexpr unsigned MaxShards = 1000000;

// Returns an empty string when the text is valid, else the message for the user. K and M may
// already have been overwritten when a message comes back, so they count only on success.
std::string ParseShard(const std::string& Text, unsigned& K, unsigned& M)
{
    // The first slash divides the text. In "1/2/3" the second part is "2/3", which is not all
    // digits, and the whole is refused.
    const size_t Slash = Text.find('/');
    const auto Number = [](const std::string& Part, unsigned& Value) {
        if (Part.empty() || Part.find_first_not_of("0123456789") != std::string::npos) return false;
        // Leading zeros do not count towards the length: "0000000012" has two significant digits
        // and gives 12. MaxShards has seven digits, so eight or more are surely beyond it and
        // become 1000001 without a call to stoul, which could throw on a very long text.
        const size_t Digits = Part.find_first_not_of('0');
        // Beyond MaxShards is beyond MaxShards, however many digits.
        Value = Digits == std::string::npos ? 0
                : Part.size() - Digits > 7   ? MaxShards + 1
                                             : static_cast<unsigned>(std::stoul(Part));
        return true;
    };
    if (Slash == std::string::npos || !Number(Text.substr(0, Slash), K) || !Number(Text.substr(Slash + 1), M))
        return "K/M names the process K of M by two whole numbers, not \"" + Text + "\"";
    // M is checked first, so K is compared only with an M in range; "0/4" and "5/4" then fail the
    // next test.
    if (M > MaxShards)
        return "M is at most " + std::to_string(MaxShards) + " processes, not " + Text.substr(Slash + 1);
    if (K < 1 || K > M)
        return "K/M names the process K of M, from 1 to M, not \"" + Text + "\"";
    return {};
}

// The options as given, before they are checked and read into the command.
struct TCommandText {
    // The strings that start with a value are the defaults that --help shows, and they are read
    // like text the user typed. They do not pass through the validators, so they must be plain
    // valid digits or names.
    std::string Iterations = "10000";
    std::string Seed = "0";
    // An empty text here, as for TableMiB, Format and Shard, means the option was not given.
    std::string Threads;
    std::string TableMiB;
    std::string Format;
    std::string NullModel = "classic";
    std::string Intervals = "24";
    std::string MinRecords = "1";
    std::string Shard;
    bool ShowProgress = false, HideProgress = false;
    // These pointers belong to the CLI::App and are valid only while it lives. They are kept for
    // count(), which tells a given option from its default.
    CLI::Option* Output = nullptr;
    std::vector<CLI::Option*> RecordOptions;  // meaningless without --records
};

// The order of the options is that of --help.
void AddRunOptions(CLI::App& App, TCommand& C, TCommandText& T)
{
    // TakeAll overrides the parser's TakeLast, which would keep only the last file. The
    // default_str is for the help text alone; CheckCombinations puts in the name itself.
    App.add_option("INPUT", C.InputFiles,
                   "Input matrix or table (species x time); several: one group each, run side by side")
        ->default_str("InputData.txt")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    T.Output = App.add_option("-o,--output", C.Output,
                              "Results file, one line per randomization; with several groups, the folder of\n"
                              "their results files (GROUP.txt)")
                   ->capture_default_str();
    // The count has no validator: ReadCount reads it later, because it also accepts exponents and
    // has its own messages.
    App.add_option("-n,--iterations", T.Iterations, "Number of randomizations")->capture_default_str();
    App.add_option("--seed", T.Seed, "Seed of the random generator before the first draw")
        ->capture_default_str()
        ->type_name("UINT")
        ->check(DecimalRange(0ull, 4294967295ull));
    App.add_option("--threads", T.Threads,
                   "Threads computing the randomizations (default: all cores; the results do not depend on it)")
        ->type_name("UINT")
        ->check(DecimalRange(1ull, 256ull));
    // Both this and --threads show no default value, since leaving them out keeps what the command
    // already holds.
    App.add_option("--table-memory", T.TableMiB,
                   "MiB the tables of pair terms may take (0: none; default: 1 GiB or an eighth of the\n"
                   "memory, whichever is smaller); a run takes what its randomizations fill; the\n"
                   "results do not depend on it")
        ->type_name("UINT")
        ->check(DecimalRange(0ull, 1ull << 20));
}

void AddInputOptions(CLI::App& App, TCommand& C, TCommandText& T)
{
    App.add_option("--format", T.Format, "Read the input as a table (csv, tsv) or the matrix format (matrix)\n"
                                         "instead of by its name's ending (.csv, .tsv, anything else)")
        ->check(CLI::IsMember({"csv", "tsv", "matrix"}));
    // The pointer is kept so that --as-is can exclude it: scaling the values and using them as
    // they are contradict each other, and CLI11 refuses the pair.
    CLI::Option* Rescale =
        App.add_flag("--rescale", C.Input.Rescale, "Scale each species' values to sum to 100 before the analysis");
    App.add_flag("--as-is", C.Input.AsIs,
                 "Use the values as they are, as the window does, also when rows do not sum to 100")
        ->excludes(Rescale);
    App.add_flag("--drop-empty", C.Input.DropEmpty, "Leave out species whose values are all zero");
    App.add_flag("--intervals-as-is", C.Input.IntervalsAsIs,
                 "Take the columns as the day's intervals as they are, also when the header's labels\n"
                 "do not cover the day");
    App.add_flag("--quiet", C.Input.Quiet, "No notes or warnings about the input on standard error");
    CLI::Option* Progress =
        App.add_flag("--progress", T.ShowProgress, "Show a progress line on standard error (default: on a terminal, for runs over a second)");
    App.add_flag("--no-progress", T.HideProgress, "Show no progress line")->excludes(Progress);
    App.add_option("--null", T.NullModel,
                   "Null model: classic (mirror, shift 0...C with C as 0), uniform (mirror, shift\n"
                   "0...C-1) or rotate (shift 0...C-1, never mirror)")
        ->capture_default_str()
        ->check(CLI::IsMember({"classic", "uniform", "rotate"}));
}

void AddReportOptions(CLI::App& App, TCommand& C)
{
    // These options write straight into the report's fields. Only --table and --plot-activity go
    // to the command itself.
    TReportOptions& Options = C.Report;
    App.add_flag("--stats", Options.Stats,
                 "After the summary: how the run was made, and the mean, standard deviation,\n"
                 "standardized effect size, P-values and quantiles of the randomizations");
    App.add_option("--pairs", Options.PairsFile, "Write the test of every species pair to this tab-separated file");
    App.add_option("--names", Options.NamesFile,
                   "Species names, one a line in row order, for the JSON, the picture and --pairs");
    App.add_option("--plot", Options.PlotFile, "Draw the null distributions into this .svg, .png or .pdf file")
        ->check(PictureFileName());
    App.add_option("--title", Options.Title,
                   "Title of the --plot picture (default: the input file's name, the matrix's shape and\n"
                   "the null model); with several groups, the group's name follows it");
    App.add_flag("--json", Options.Json, "Print one JSON object instead of the text (with several groups: one a line)");
    // The two checks complement each other: Range refuses text that is no number and values
    // outside 0 to 0.1, and the second refuses NaN. They see the text before it is converted for
    // TieTolerance.
    App.add_option("--tie-tolerance", Options.TieTolerance,
                   "Relative distance from the observed value within which a value ties it in the\n"
                   "report's P-values and tails (the summary's counts stay exact)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.1))
        ->check(NotANumberRefused());
    App.add_option("--table", C.TableFile,
                   "Write one row per group (observed values, statistics) to this table: comma-separated\n"
                   "for a name ending in .csv, else tab-separated");
    App.add_option("--plot-activity", C.ActivityFile,
                   "Draw the species' activity over the 24 hours into this .svg, .png or .pdf file\n"
                   "(one panel per group)")
        ->check(PictureFileName());
}

void AddRecordOptions(CLI::App& App, TCommand& C, TCommandText& T)
{
    App.add_option("--records", C.Records.File,
                   "Read a table of records (one line per record, a header naming the columns)\n"
                   "instead of a matrix, and bin them as R's activity_matrix() does");
    // A braced list is evaluated from left to right, so the options are registered in the order
    // written, which --help follows. --min-records must stay last, as back() below hands it to the
    // kernel options.
    T.RecordOptions = {
        App.add_option("--species-column", C.Records.Columns.Species, "The records' column of species"),
        App.add_option("--time-column", C.Records.Columns.Time, "The records' column of times of day, in --unit"),
        App.add_option("--group-column", C.Records.Columns.Group,
                       "The records' column of groups (site, zone, season): one matrix and test each"),
        App.add_option("--intervals", T.Intervals, "Intervals of the day the records are binned into")
            ->capture_default_str()
            ->type_name("UINT")
            ->check(DecimalRange(1ull, 100000ull)),
        App.add_option("--unit", C.Records.Unit,
                       "The times' unit: dayfraction (0...1), hours (0...24), radians (0...2 pi) or clock\n"
                       "(HH:MM or HH:MM:SS)")
            ->capture_default_str()
            ->check(CLI::IsMember({"dayfraction", "hours", "radians", "clock"})),
        App.add_option("--min-records", T.MinRecords, "Leave out species with fewer records (in each group)")
            ->capture_default_str()
            ->type_name("UINT")
            ->check(DecimalRange(1ull, 2147483647ull))};
    AddKernelOptions(App, C.Kernel, T.RecordOptions.back());  // --min-records
    AddActivityLevelOptions(App, C.Level);
    // Called after back() has been taken, since it receives the list by reference and may change
    // what stands at its end.
    AddRecordTimeOptions(App, C.Records.Columns, C.Records.Times, T.RecordOptions);
    App.add_option("--shard", T.Shard,
                   "Run only the groups K, K+M, K+2M, ... (from 1) of the M processes of a job array;\n"
                   "only process 1 writes the headers of --table and --pairs")
        ->type_name("K/M");
}

// The options that go together, or not, once CLI11 has read them.
void CheckCombinations(TCommand& C, const TCommandText& T)
{
    // Set first, because the check for --records below compares C.Input.Format with the matrix
    // format.
    if (!T.Format.empty()) C.Input.Format = InputFormatNamed(T.Format);
    if (!C.Records.File.empty()) {
        // InputFiles is still exactly what the user gave here; the default name is added further
        // down, and adding it earlier would make every run with --records fail.
        if (!C.InputFiles.empty())
            throw CLI::ValidationError("INPUT", "not with --records, which reads a table of records instead");
        CheckRecordTimeOptions(C.Records.Columns, C.Records.Times);
        if (C.Input.Format == TInputFormat::Matrix)
            throw CLI::ValidationError("--format", "a table of records is csv or tsv");
        if (C.Input.Rescale || C.Input.AsIs || C.Input.DropEmpty || C.Input.IntervalsAsIs)
            throw CLI::ValidationError("--records", "the records' matrices are percentages with activity in "
                                                    "every row: --rescale, --as-is, --drop-empty and "
                                                    "--intervals-as-is do not apply");
    } else {
        // Counts are tested instead of texts because --intervals, --unit and --min-records have
        // defaults and would seem to be given in every run.
        for (const CLI::Option* Option : T.RecordOptions)
            if (Option->count() > 0) throw CLI::ValidationError(Option->get_name(), "only with --records");
    }
    // This also happens with --records, where the list then holds one name; the size test for
    // several groups is therefore not affected.
    if (C.InputFiles.empty()) C.InputFiles.push_back("InputData.txt");
    const bool Sharded = !T.Shard.empty();
    if (Sharded) {
        const std::string Error = ParseShard(T.Shard, C.ShardK, C.ShardM);
        if (!Error.empty()) throw CLI::ValidationError("--shard", Error);
    }
    C.Report.Table = !C.TableFile.empty();
    // A group column or a shard makes the run one of several groups even if only one group turns
    // up, so the form of the output does not depend on the data.
    C.Several = Sharded || C.InputFiles.size() > 1 || !C.Records.Columns.Group.empty();
    if (C.Several && !C.Report.NamesFile.empty())
        throw CLI::ValidationError("--names", "labels one matrix; with several groups the names come from each "
                                              "table's column of names or from the records");
    // With several groups the output is a folder, so the default file name is replaced by a
    // folder's name. A name given with -o is kept, even one equal to the default.
    if (C.Several && T.Output->count() == 0) C.Output = "OutPutData";
}

// The numbers of the options, each checked by its validator but the count.
void ReadNumbers(TCommand& C, const TCommandText& T)
{
    // Can throw EQuarvelError, which the second handler of ReadCommand prints.
    C.N = ReadCount(T.Iterations);
    C.Seed = static_cast<uint32_t>(std::stoul(T.Seed));
    // The shift by 20 turns MiB into bytes: 256 becomes 268435456. A given 0 stays 0 and means no
    // tables, which is different from leaving the option out.
    if (!T.TableMiB.empty()) C.RunOptions.TableMemory = static_cast<size_t>(std::stoul(T.TableMiB)) << 20;
    if (!T.Threads.empty()) C.RunOptions.Threads = static_cast<unsigned>(std::stoul(T.Threads));
    C.RunOptions.Model = NullModelByName(T.NullModel);
    C.Records.Intervals = std::stoul(T.Intervals);
    C.Records.MinRecords = std::stoull(T.MinRecords);
    // The flags decide before the terminal does, and CLI11 has refused the two together. File
    // descriptor 2 is standard error, where the line appears; when that is redirected and no flag
    // is given, no line is shown.
    C.Progress = T.ShowProgress             ? TProgressLine::TMode::Always
                 : T.HideProgress           ? TProgressLine::TMode::Never
                 : Platform::IsTerminal(2) ? TProgressLine::TMode::Auto
                                            : TProgressLine::TMode::Never;
}

}  // namespace

std::variant<TCommand, int> ReadCommand(int argc, char** argv)
{
    TCommand C;
    TCommandText T;
    // Set before the parse as the value that stands when --threads is left out.
    C.RunOptions.Threads = DefaultThreadCount();
    CLI::App App{"Null-model test of temporal niche overlap: mean pairwise Pianka and Czekanowski\n"
                 "overlap of a species x time matrix against randomizations that mirror and\n"
                 "rotate each species' activity profile in circular time.",
                 "quarvel-cli"};
    App.set_version_flag("--version", std::string("quarvel-cli ") + QUARVEL_VERSION);
    App.failure_message(UsageErrorText);
    // Must come before the options are added, as an option takes over the defaults in force at its
    // creation.
    App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddRunOptions(App, C, T);
    AddInputOptions(App, C, T);
    AddReportOptions(App, C);
    AddRecordOptions(App, C, T);
    AddDifferenceTestOptions(App, C.Differences);
    try {
        App.parse(ArgumentsOf(argc, argv));
        // Runs before the other checks, so a repeated option is reported as such and not through
        // the value that happened to come last. The validation errors thrown by the later steps
        // derive from CLI::ParseError and reach the same handler.
        RefuseRepeatedOptions(App);
        CheckCombinations(C, T);
        ReadNumbers(C, T);
        CheckDifferenceTestOptions(App, C.Differences, C.Records);
        // Must precede KernelAsked: it takes --bootstrap and --conf off the kernel's list when the
        // activity level uses them.
        C.LevelRun = ActivityLevelAsked(App, C.Level, C.Kernel, C.Records);
        C.KernelRun = KernelAsked(App, C.Kernel, C.Records);
        // The options go with the parser.
        C.Kernel.MinRecordsGiven = C.Kernel.MinRecords && C.Kernel.MinRecords->count() > 0;
        // App owns the option objects and is destroyed when this function returns, so the returned
        // command must not keep pointers to them. Whether --min-records was given has to be read
        // before this.
        C.Kernel.MinRecords = nullptr;
        C.Kernel.Options.clear();
    } catch (const CLI::ParseError& Error) {
        // --help and --version end here too, with 0; every usage error with 2.
        const int Code = App.exit(Error) == 0 ? 0 : 2;
        // App.exit has only put the help or version text into a buffer. Flushing here finds a
        // failed write, such as a full disk, and returns 1 instead of reporting success.
        if (std::fflush(stdout) != 0 || !std::cout.flush()) {
            std::cerr << "quarvel-cli: " << ErrorDisplayText("standard output: " + InOutErrorMessage(errno, ""))
                      << '\n';
            return 1;
        }
        return Code;
    } catch (const EQuarvelError& Error) {
        std::cerr << "quarvel-cli: " << ErrorDisplayText(Error.what()) << '\n';
        return 2;
    }
    return C;
}
