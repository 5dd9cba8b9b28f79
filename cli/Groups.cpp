/*
 * Turns a command's matrix files or records table into groups, gives each its output files and run
 * settings, and runs them one at a time on request. ReadGroups goes through MatrixGroup or
 * RecordGroups, which check the data and report on it through Note. PlaceGroups then has to fill
 * in iterations, options and results file before RunGroup uses them. CheckObserved needs only the
 * matrices, so it can reveal a bad group before any run.
 */
#include "cli/Groups.h"

#include "engine/NicheIndex.h"
#include "input/Records.h"
#include "stats/ReportFiles.h"

#include <algorithm>
#include <iostream>

void Note(const TInputOptions& Options, const std::string& Line)
{
    // Lines that begin with "Read " go out without the program's name, so rewording such a message
    // changes how it is printed.
    if (!Options.Quiet) std::cerr << (Line.starts_with("Read ") ? "" : "quarvel-cli: ") << Line << '\n';
}

std::string BaseName(const std::string& File)
{
    const size_t Slash = File.find_last_of('/');
    return Slash == std::string::npos ? File : File.substr(Slash + 1);
}

std::string FileNamePart(const std::string& Name)
{
    std::string Part = Name;
    for (char& Ch : Part) {
        // The ranges are spelled out, so the locale plays no part. Each byte is judged alone:
        // "zone 1" becomes "zone_1", and a letter of two bytes in UTF-8 becomes two underscores.
        const bool Kept = (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') ||
                          Ch == '.' || Ch == '_' || Ch == '-';
        if (!Kept) Ch = '_';
    }
    // An empty part would name nothing, and "." and ".." would name folders; they become "group",
    // "group." and "group..".
    if (Part.empty() || Part == "." || Part == "..") Part = "group" + Part;
    return Part;
}

TGroup MatrixGroup(const TInputOptions& Options, std::vector<std::string>& Names)
{
    TInputMatrix In = ReadInputMatrix(Options.File, Options.Format, Options.IntervalsAsIs);
    Note(Options, "Read " + MatrixSizeText(In) + " from " + Options.File);
    if (const std::string Intervals = UnlabelledIntervalsNote(In); !Intervals.empty())
        Note(Options, "note: " + Intervals);
    // The list is measured against the rows as read, before --drop-empty removes any, so a names
    // file has to cover the empty species too.
    const bool NamesFileFits = !Names.empty() && Names.size() == In.M.size();
    const bool NamesFileWrong = !Names.empty() && !NamesFileFits;
    if (NamesFileFits) In.Names = Names;
    if (Options.DropEmpty)
        for (const std::string& Species : DropEmptySpecies(In)) Note(Options, "left out " + Species + ": no activity");
    CheckMatrix(In);
    // Rows that are not percentages are refused unless it is said how to take them.
    if (!Options.Rescale && !Options.AsIs) CheckRowSums(In);
    for (const std::string& Warning : InputWarnings(In)) Note(Options, "warning: " + Warning);
    if (Options.Rescale) RescaleRows(In);
    // Comes after the rescaling, so that it judges the values the run will use.
    CheckMagnitudes(In);
    // A list of the wrong length stays in Names and travels on in Group.Names, which leaves the
    // mismatch visible to later steps.
    if (!NamesFileWrong) Names = In.Names;

    TGroup Group;
    Group.Subject = BaseName(Options.File);
    // "site.01.csv" gives "site.01", and a name without a dot is kept whole. A file called ".csv"
    // would give an empty name, hence the fallback to Subject.
    Group.Name = Group.Subject.substr(0, Group.Subject.find_last_of('.'));
    if (Group.Name.empty()) Group.Name = Group.Subject;
    Group.Label = Group.Name;
    Group.Input = Options.File;
    Group.Analysis.Matrix = std::move(In.M);
    Group.Names = Names;
    return Group;
}

namespace {

std::string SpeciesList(const std::vector<TSpeciesRecords>& Species)
{
    std::string Text;
    for (const TSpeciesRecords& S : Species)
        Text += (Text.empty() ? "" : ", ") + S.Species + " (" + std::to_string(S.Records) + ")";
    return Text;
}

}  // namespace

std::vector<TGroup> RecordGroups(const TInputOptions& Input, const TRecordOptions& Options)
{
    const TTimeUnit Unit = TimeUnitNamed(Options.Unit);
    TRecords Records = ReadRecordsTable(Options.File, Input.Format, Options.Columns, Unit, Options.Times.Times);
    // Has to run before BinRecords, which bins the records as this step leaves them.
    PrepareRecords(Records, TimeUnitPeriod(Unit), Options.Times, [&Input](const std::string& Line) { Note(Input, Line); });
    const bool Grouped = !Options.Columns.Group.empty();
    std::vector<TActivityGroup> Binned =
        BinRecords(Records, {Options.Intervals, TimeUnitPeriod(Unit), Options.MinRecords});
    Note(Input, "Read " + std::to_string(Records.Species.size()) + " records" +
                    (Grouped ? " in " + std::to_string(Binned.size()) + " groups" : std::string()) + " from " +
                    Options.File);

    std::vector<TGroup> Groups;
    for (TActivityGroup& Activity : Binned) {
        const std::string Where = Grouped ? "group " + Activity.Name + ": " : "";
        if (!Activity.LeftOut.empty())
            Note(Input, Where + "left out (fewer than " + std::to_string(Options.MinRecords) +
                            " records): " + SpeciesList(Activity.LeftOut));
        if (!Activity.Sparse.empty())
            Note(Input, Where + "warning: fewer than " + std::to_string(SparseRecords) +
                            " records: " + SpeciesList(Activity.Sparse) + "; a profile of n records fills at most n of the " +
                            std::to_string(Options.Intervals) + " intervals, and its overlaps are mostly chance; " +
                            "--min-records " + std::to_string(SparseRecords) + " leaves them out");
        // Binned.size() counts the groups before any is left out, so two groups of one species
        // each are both skipped and end in the error after the loop. A lone group goes on to
        // CheckMatrix instead.
        if (Binned.size() > 1 && Activity.Species.size() < 2) {
            Note(Input, Where + "left out: " + std::to_string(Activity.Species.size()) +
                            " species with at least " + std::to_string(Options.MinRecords) +
                            " records; the overlap needs 2");
            continue;
        }
        TInputMatrix In;
        In.File = Options.File;
        In.M = std::move(Activity.Percent);
        In.Names = Activity.Species;
        // A binned row is made from many records, so it has no line of its own in the file and
        // gets 0.
        In.Lines.assign(In.M.size(), 0);
        CheckMatrix(In);
        CheckMagnitudes(In);

        TGroup Group;
        Group.Subject = BaseName(Options.File) + (Grouped ? ", " + Options.Columns.Group + " " + Activity.Name : "");
        Group.Name = Grouped ? Activity.Name : BaseName(Options.File).substr(0, BaseName(Options.File).find_last_of('.'));
        Group.Label = Grouped ? Options.Columns.Group + " " + Activity.Name : Group.Name;
        Group.Input = Options.File;
        Group.Analysis.Matrix = std::move(In.M);
        Group.Names = std::move(In.Names);
        Groups.push_back(std::move(Group));
    }
    if (Groups.empty())
        throw EQuarvelError("No group of \"" + Options.File + "\" has two species with at least " +
                            std::to_string(Options.MinRecords) + " records");
    return Groups;
}

std::vector<TGroup> ReadGroups(const TCommand& C, std::vector<TRunFile>& Inputs)
{
    // The names come before the matrix they label.
    std::vector<std::string> NamesFile;
    if (!C.Report.NamesFile.empty()) NamesFile = ReadSpeciesNames(C.Report.NamesFile);
    // Every group's input and its errors first, in order; a job array's
    // process reads only its own matrices.
    std::vector<TGroup> Groups;
    if (C.Records.File.empty()) {
        // Shard K of M takes every Mth file starting from the Kth: with K = 2, M = 3 and 7 files,
        // that is the second and the fifth. K and M must be at least 1, as M = 0 would never
        // advance; 1 and 1 take every file.
        for (size_t g = C.ShardK - 1; g < C.InputFiles.size(); g += C.ShardM) {
            TInputOptions Input = C.Input;
            Input.File = C.InputFiles[g];
            // A fresh copy for each file, because MatrixGroup overwrites it. With a shared list,
            // the first matrix's species would pass for a names file when the second is read.
            std::vector<std::string> Names = NamesFile;
            Groups.push_back(MatrixGroup(Input, Names));
            Inputs.push_back({Input.File, "input file"});
        }
    } else {
        std::vector<TGroup> All = RecordGroups(C.Input, C.Records);
        // Each process reads and bins the whole table, then keeps its share. The index runs over
        // the groups that remain after the sparse ones were dropped, so every process has to use
        // the same record options for the shares to fit together.
        for (size_t g = C.ShardK - 1; g < All.size(); g += C.ShardM) Groups.push_back(std::move(All[g]));
        Inputs.push_back({C.Records.File, "input file"});
    }
    if (!C.Report.NamesFile.empty()) Inputs.push_back({C.Report.NamesFile, "names file"});
    return Groups;
}

void CheckObserved(const std::vector<TGroup>& Groups)
{
    for (const TGroup& Group : Groups) {
        try {
            // The result is thrown away; the call is made for the exception it raises on a matrix
            // without valid indices.
            CalcNicheIndex(Group.Analysis.Matrix);
        } catch (const EQuarvelError& Error) {
            throw EQuarvelError("Group \"" + Group.Name + "\" (" + Group.Subject + "): " + Error.what());
        }
    }
}

namespace {

// PATH with "-Part" before its ending: "null.svg" and "zone 1" give "null-zone_1.svg".
std::string WithPart(const std::string& Path, const std::string& Part)
{
    const size_t Dot = Path.find_last_of('.');
    const size_t Slash = Path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "out.d/null" becomes "out.d/null-zone_1"
    // and not a changed folder name.
    const size_t At = Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) ? Path.size() : Dot;
    return Path.substr(0, At) + "-" + Part + Path.substr(At);
}

}  // namespace

void PlaceGroups(const TCommand& C, const TBatchPlan& Plan, std::vector<TGroup>& Groups)
{
    std::vector<std::string> FileParts;
    for (TGroup& Group : Groups) {
        Group.Analysis.Iterations = C.N;
        Group.Analysis.Options = C.RunOptions;
        Group.Analysis.Options.Threads = Plan.ThreadsPerRun;
        // The groups at work share the tables' memory.
        Group.Analysis.Options.TableMemory = C.RunOptions.TableMemory / Plan.Workers;
        if (!C.Several) {
            Group.ResultsFile = C.Output;
            Group.PlotFile = C.Report.PlotFile;
            continue;
        }
        const std::string Part = FileNamePart(Group.Name);
        // Names that differ can still give the same file part: "zone 1" and "zone_1" both become
        // "zone_1", and the second results file would replace the first.
        if (std::find(FileParts.begin(), FileParts.end(), Part) != FileParts.end())
            throw EQuarvelError("Two groups would write the results file \"" + Part + ".txt\"; give the groups "
                                "names that differ in letters, digits, \".\", \"_\" or \"-\"");
        FileParts.push_back(Part);
        Group.ResultsFile = C.Output + "/" + Part + ".txt";
        if (!C.Report.PlotFile.empty()) Group.PlotFile = WithPart(C.Report.PlotFile, Part);
    }
}

TAnalysisResult RunGroup(const TGroup& Group, uint32_t Seed, TRandomizationSink* Sink,
                         const std::function<void()>& Started,
                         const std::function<void(int32_t Done, int32_t Total)>& Progress)
{
    TRunHooks Hooks;
    // Wrapped only when there is something to call, since calling an empty std::function throws.
    // The wrapper drops the indices, which Started does not take.
    if (Started) Hooks.Started = [&](const TNicheIndex&) { Started(); };
    Hooks.Sink = Sink;
    Hooks.Progress = Progress;
    // Each call seeds its own source, so a group's random numbers do not depend on which groups
    // ran before it.
    TRandomSource Source{Seed};
    TAnalysisResult Run = RunAnalysis(Group.Analysis, Source, Hooks);
    Run.Facts.Program = "quarvel-cli";
    Run.Facts.Version = QUARVEL_VERSION;
    Run.Facts.Input = Group.Input;
    Run.Facts.Output = Group.ResultsFile;
    return Run;
}
