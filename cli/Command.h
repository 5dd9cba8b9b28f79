// A quarvel-cli command line read into typed values: what to read, how to run,
// what to report and where to write it.
#pragma once

#include "cli/Progress.h"
#include "cli/RecordOptions.h"
#include "engine/Randomizations.h"
#include "input/InputTable.h"
#include "stats/NullStats.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// How a matrix file is read.
struct TInputOptions {
    std::string File = "InputData.txt";
    TInputFormat Format = TInputFormat::Auto;
    bool Quiet = false;
    bool Rescale = false;
    bool AsIs = false;
    bool DropEmpty = false;
    bool IntervalsAsIs = false;
};

// --records and the options that say how to read and bin them.
struct TRecordOptions {
    std::string File;
    TRecordColumns Columns;
    size_t Intervals = 24;
    std::string Unit = "dayfraction";
    uint64_t MinRecords = 1;
    TRecordTimeSettings Times;  // dates, zones, independent events, sun time
};

// --kernel-overlap and --density: the kernel-density overlap of every pair of
// the records' species, and each species' curve.
struct TKernelCommand {
    std::string TableFile;    // --kernel-overlap
    std::string DensityFile;  // --density
    std::string BootstrapText = "0";
    std::string Ci = "basic0";
    std::string ConfText = "0.95";
    std::string Estimator;  // empty: the recommended one
    std::string BwText;
    std::string AdjustText = "1";
    bool Exact = false;
    bool Plain = false;
    bool Logit = false;
    // While the options are read: --min-records, and every option of its own,
    // meaningless without a kernel output; after, only whether --min-records was given.
    CLI::Option* MinRecords = nullptr;
    std::vector<CLI::Option*> Options;
    bool MinRecordsGiven = false;
};

// --difference-tests: the tests of difference of every pair of the records' species.
struct TDifferenceCommand {
    std::string File;                 // the table written; empty: not asked for
    std::string PermutationsText = "9999";
    uint64_t Permutations = 9999;
    uint64_t MinRecords = 10;         // --min-records when given
};

// The report beyond the summary: statistics, the pair test, the picture, JSON.
struct TReportOptions {
    bool Stats = false;
    bool Json = false;
    std::string PairsFile;
    std::string NamesFile;
    std::string PlotFile;
    std::string Title;  // of the picture; empty for the default, which names the input
    double TieTolerance = DefaultTieTolerance;
    bool Table = false;  // a table of groups is written, with the exact tests
};

// Everything a command line asks for.
struct TCommand {
    TInputOptions Input;
    std::vector<std::string> InputFiles;
    TRecordOptions Records;
    TDifferenceCommand Differences;
    TKernelCommand Kernel;
    bool KernelRun = false;
    std::string Output = "OutPutData.txt";  // a batch's default is the folder OutPutData
    int32_t N = 0;
    uint32_t Seed = 0;
    TRunOptions RunOptions;
    TReportOptions Report;
    std::string TableFile;
    std::string ActivityFile;
    unsigned ShardK = 1, ShardM = 1;
    // The layout of a batch: a folder of results files, tables with a group
    // column, one JSON object a line. A lone input or group has the other.
    bool Several = false;
    TProgressLine::TMode Progress = TProgressLine::TMode::Never;
    std::string DecimalSeparator;  // of the summary and --stats, from the locale
};

// The command of the arguments, or the exit status of a command line that ends
// here: 0 after --help or --version, 2 after a usage error (its message on
// standard error), 1 when standard output could not take the help.
std::variant<TCommand, int> ReadCommand(int argc, char** argv);
