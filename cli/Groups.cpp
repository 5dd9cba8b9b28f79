#include "cli/Groups.h"

#include "input/Records.h"

#include <iostream>

void Note(const TInputOptions& Options, const std::string& Line)
{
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
        const bool Kept = (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z') || (Ch >= '0' && Ch <= '9') ||
                          Ch == '.' || Ch == '_' || Ch == '-';
        if (!Kept) Ch = '_';
    }
    if (Part.empty() || Part == "." || Part == "..") Part = "group" + Part;
    return Part;
}

TGroup MatrixGroup(const TInputOptions& Options, std::vector<std::string>& Names)
{
    TInputMatrix In = ReadInputMatrix(Options.File, Options.Format, Options.IntervalsAsIs);
    Note(Options, "Read " + MatrixSizeText(In) + " from " + Options.File);
    const bool NamesFileFits = !Names.empty() && Names.size() == In.M.size();
    const bool NamesFileWrong = !Names.empty() && !NamesFileFits;
    if (NamesFileFits) In.Names = Names;
    if (Options.DropEmpty)
        for (const std::string& Species : DropEmptySpecies(In)) Note(Options, "left out " + Species + ": no activity");
    CheckMatrix(In);
    // Rows that are not percentages are refused unless it is said how to take them.
    if (!Options.Rescale && !Options.AsIs) CheckRowSums(In);
    for (const std::string& Warning : InputWarnings(In, true)) Note(Options, "warning: " + Warning);
    if (Options.Rescale) RescaleRows(In);
    CheckMagnitudes(In);
    if (!NamesFileWrong) Names = In.Names;

    TGroup Group;
    Group.Subject = BaseName(Options.File);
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
    const TRecords Records = ReadRecordsTable(Options.File, Input.Format, Options.Columns, Unit);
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
            Note(Input, Where + "fewer than " + std::to_string(SparseRecords) +
                            " records, a profile mostly of chance: " + SpeciesList(Activity.Sparse) +
                            "; --min-records " + std::to_string(SparseRecords) + " leaves them out");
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

TAnalysisResult RunGroup(const TGroup& Group, uint32_t Seed, TReport& Report, TRunOutputs& Files, size_t First,
                         const std::function<void()>& Started,
                         const std::function<void(int32_t Done, int32_t Total)>& Progress)
{
    TRunHooks Hooks;
    if (Started) Hooks.Started = [&](const TNicheIndex&) { Started(); };
    Hooks.Sink = Report.Sink();
    Hooks.Progress = Progress;
    TRandomSource Source{Seed};
    TAnalysisResult Run = RunAnalysis(Group.Analysis, Source, Hooks);
    Run.Facts.Program = "quarvel-cli";
    Run.Facts.Version = QUARVEL_VERSION;
    Run.Facts.Input = Group.Input;
    Run.Facts.Output = Group.ResultsFile;

    ExportResults(Run.Randomized, Files[First]);
    Report.AddExactTests(Group.Analysis);
    Report.WriteOutputs(Run, Files, First + 1);
    return Run;
}
