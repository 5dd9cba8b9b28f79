// quarvel-cli --methods: the run's methods paragraph, from the settings the
// run used and what it found, written as R's methods_text() writes it.
#pragma once

#include "cli/Command.h"
#include "cli/RecordOptions.h"
#include "stats/MethodsText.h"

#include <string>

// The records' part: what was read and dropped, and the time base.
TMethodsRecords MethodsOfRecords(const TRecordOptions& Records, const TPreparedRecords& Prepared, size_t Groups);

// Writes MethodsText(Facts) (this program's version added) to File, replaced whole.
void WriteMethods(const std::string& File, TMethodsFacts Facts);

// The null-model run of --records: the records read and prepared again
// (silently) for their counts, then the paragraph.
void WriteNullModelMethods(const TCommand& C, size_t Tests);
