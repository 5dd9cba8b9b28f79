// quarvel-cli's kernel overlap: --kernel-overlap, the table of every pair's
// Dhat1, Dhat4, Dhat5 and bootstrap interval from a table of records, and
// --density, each species' curve.
#pragma once

#include "cli/Command.h"

#include <CLI/CLI.hpp>

#include <string>

// Adds the options; MinRecords is the records' --min-records.
void AddKernelOptions(CLI::App& App, TKernelCommand& Kernel, CLI::Option* MinRecords);

// True when the command asks for a kernel output; refuses, as CLI11 usage
// errors, its options without one, an output without --records, and the null
// model's options with one (they would be ignored).
bool KernelAsked(const CLI::App& App, const TKernelCommand& Kernel, const TRecordOptions& Records);

// Reads the records and writes the asked outputs; errors are exceptions.
void RunKernelOverlap(const TKernelCommand& Kernel, const TInputOptions& Input, const TRecordOptions& Records,
                      unsigned Threads, uint64_t Seed);
