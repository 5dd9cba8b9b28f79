/*
 * Gathers the facts of a run on records and writes them as a methods paragraph. MethodsOfRecords
 * fills the part shared by the kernel and null-model runs, and WriteMethods stamps the version and
 * writes the file.
 */
#include "cli/Methods.h"

#include "base/OutputFile.h"
#include "engine/Shuffle.h"
#include "input/InputTable.h"

#include <set>

TMethodsRecords MethodsOfRecords(const TRecordOptions& Records, const TPreparedRecords& Prepared, size_t Groups)
{
    TMethodsRecords M;
    M.Given = true;
    M.Read = Prepared.Read;
    M.IndependenceMinutes = Records.Times.IndependenceMinutes;
    M.FromLastRecord = Records.Times.IndependenceFrom == "last";
    M.DroppedDependent = Prepared.DroppedDependent;
    M.SunTime = Records.Times.SunTime;
    M.DroppedPolar = Prepared.DroppedPolar;
    M.TimeZone = Records.Times.Times.TimeZone;
    M.SiteTimeZone = Records.Times.Times.SiteTimeZone;
    M.GroupLabel = Records.Columns.Group;
    // Groups counts only with a group column; without one the value passed is dropped for 0.
    M.Groups = Records.Columns.Group.empty() ? 0 : Groups;
    return M;
}

// Facts is taken by value, so setting the version leaves the caller's facts alone.
void WriteMethods(const std::string& File, TMethodsFacts Facts)
{
    Facts.Version = QUARVEL_VERSION;
    TOutputFile Out(File, "methods file");
    Out.Write(MethodsText(Facts));
    Out.Finish();
    Out.Commit();
}

void WriteNullModelMethods(const TCommand& C, size_t Tests)
{
    const TTimeUnit Unit = TimeUnitNamed(C.Records.Unit);
    TRecords Records = ReadRecordsTable(C.Records.File, C.Input.Format, C.Records.Columns, Unit, C.Records.Times.Times);
    TRecordTimeSettings Quiet = C.Records.Times;
    // Clearing KeptFile in a copy, with a callback that discards messages, keeps this second
    // preparation from repeating the first one's output.
    Quiet.KeptFile.clear();
    const TPreparedRecords Prepared = PrepareRecords(Records, TimeUnitPeriod(Unit), Quiet, [](const std::string&) {});
    // Counts the distinct groups that records belong to after preparation: {0, 0, 2} gives 2.
    std::set<size_t> Groups(Records.Groups.begin(), Records.Groups.end());
    TMethodsFacts Facts;
    Facts.Records = MethodsOfRecords(C.Records, Prepared, Groups.size());
    Facts.NullModel.Given = true;
    Facts.NullModel.Randomizations = static_cast<uint64_t>(C.N);
    Facts.NullModel.Model = NullModelName(C.RunOptions.Model);
    Facts.NullModel.Seed = C.Seed;
    Facts.NullModel.Intervals = C.Records.Intervals;
    Facts.NullModel.MinRecords = C.Records.MinRecords;
    Facts.NullModel.Tests = Tests;
    WriteMethods(C.Records.Times.MethodsFile, Facts);
}
