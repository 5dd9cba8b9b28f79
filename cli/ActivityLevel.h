// quarvel-cli --activity-level: the table of each species' activity level
// (the kernel density's maximum, exact and on the usual grid) and its
// bootstrap interval, from a table of records.
#pragma once

#include "cli/Command.h"
#include "circular/DifferenceTests.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <vector>

void AddActivityLevelOptions(CLI::App& App, TLevelCommand& Level);

// True when the command asks for --activity-level; refuses its options
// without it, and it without --records or with the null model's options (as
// CLI11 usage errors). Called before KernelAsked: --bootstrap and --conf then
// serve the level too.
bool ActivityLevelAsked(const CLI::App& App, const TLevelCommand& Level, TKernelCommand& Kernel,
                        const TRecordOptions& Records);

// Reads the records, writes the table; returns the levels and their SEs for
// the Wald test of --difference-tests. Errors are exceptions.
std::vector<TLevelEstimate> RunActivityLevel(const TLevelCommand& Level, const TKernelCommand& Kernel,
                                             const TInputOptions& Input, const TRecordOptions& Records,
                                             unsigned Threads, uint64_t Seed);
