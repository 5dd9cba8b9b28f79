// quarvel-cli --difference-tests: the tests of difference between the times of
// every pair of species of a table of records, as one table.
#pragma once

#include "cli/Command.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>

// --difference-tests and --permutations.
void AddDifferenceTestOptions(CLI::App& App, TDifferenceCommand& Command);

// After parsing: refuses --difference-tests without --records and --permutations
// without --difference-tests (CLI::ValidationError), and takes --min-records
// when given (10 otherwise: a test of fewer records per species says little).
void CheckDifferenceTestOptions(const CLI::App& App, TDifferenceCommand& Command, const TRecordOptions& Records);

// Reads the records, runs the tests, writes the table (comma-separated for a
// name ending in .csv, else tab-separated) and a summary through Print; the
// table replaces its file only once Print has succeeded.
void RunDifferenceTestsCommand(const TDifferenceCommand& Command, const TInputOptions& Input,
                               const TRecordOptions& Records, uint32_t Seed, unsigned Threads,
                               const std::function<void(const std::string&)>& Print);
