/*
 * Opens every output of a run in one go and later fills the report files among them.
 * TRunFiles::Open lists the wanted files, opens them together through All, and then points its
 * public handles at them; a null handle means the file was not asked for. WriteReportFiles relies
 * on that to decide what to write, so it must come after Open. Finishing and committing are left
 * to the caller.
 */
#include "cli/Outputs.h"

#include "cli/Pictures.h"
#include "plot/PlotModule.h"
#include "stats/ReportFiles.h"

#include <utility>

// The object must have been constructed with at least as many groups as are passed here, and a
// lone run needs one. The parameter Groups hides the member, hence this->Groups for the handles.
void TRunFiles::Open(const TCommand& C, const std::vector<TGroup>& Groups, const std::vector<TRunFile>& Inputs)
{
    std::vector<TRunFile> Outputs;
    // Runs parallel to Outputs: Handles[i] is the member that will point to the file of
    // Outputs[i]. It holds addresses inside this->Groups, which must not be resized before the
    // last loop.
    std::vector<TOutputFile**> Handles;
    const auto Add = [&](const std::string& Name, const char* Role, TOutputFile*& Handle) {
        Outputs.push_back({Name, Role});
        Handles.push_back(&Handle);
    };
    const auto AddIfAsked = [&](const std::string& Name, const char* Role, TOutputFile*& Handle) {
        if (!Name.empty()) Add(Name, Role, Handle);
    };
    if (!C.Several) {
        Add(Groups.front().ResultsFile, "results file", this->Groups.front().Results);
        AddIfAsked(C.Report.PairsFile, "pairs file", Pairs);
        AddIfAsked(Groups.front().PlotFile, "picture file", this->Groups.front().Picture);
    }
    AddIfAsked(C.TableFile, "table file", Table);
    if (C.Several) AddIfAsked(C.Report.PairsFile, "pairs file", Pairs);
    AddIfAsked(C.ActivityFile, "activity picture file", Activity);
    // A batch of two groups with --table and --plot lists table, results 1, picture 1, results 2,
    // picture 2, so entry 3 goes to Groups[1].Results.
    for (size_t g = 0; C.Several && g < Groups.size(); ++g) {
        Add(Groups[g].ResultsFile, "results file", this->Groups[g].Results);
        AddIfAsked(Groups[g].PlotFile, "picture file", this->Groups[g].Picture);
    }
    All.Open(Inputs, Outputs);
    // The handles are set only after All.Open has returned; if it throws, they keep their earlier
    // values.
    for (size_t o = 0; o < Handles.size(); ++o) *Handles[o] = &All[o];
}

namespace {

// The table of groups: comma-separated for a name ending in .csv, else tab-separated.
char TableDelimiter(const std::string& File) { return PlotFileEndsWith(File, ".csv") ? ',' : '\t'; }

// Only the first process of a job array writes the tables' headers, so that
// the processes' tables concatenate.
void WriteGroupTable(TOutputFile& File, const TCommand& C, const std::vector<TGroup>& Groups,
                     const std::vector<TGroupRun>& Runs)
{
    const char Delimiter = TableDelimiter(C.TableFile);
    if (C.ShardK == 1) File.Write(GroupTableHeader(Delimiter));
    // Runs must be in the order of Groups, each with its statistics present.
    for (size_t g = 0; g < Groups.size(); ++g) {
        const TRunFacts& Facts = Runs[g].Result.Facts;
        File.Write(GroupTableLine({Groups[g].Name, Facts.Species, Facts.Intervals, Facts.Iterations, Facts.NullModel,
                                   Runs[g].Stats.Run.value()},
                                  Delimiter));
    }
}

// One run's pair table ends as its results file does, CR LF before each line;
// a batch's lines are LF-ended, so that the processes' tables concatenate.
void WritePairsFile(TOutputFile& File, const TCommand& C, const std::vector<TGroup>& Groups,
                    const std::vector<TGroupRun>& Runs)
{
    if (!C.Several) {
        // The line break goes before each pair, so none is added after the last, and a run without
        // pairs writes the header alone.
        File.Write(PairsFileHeader(false));
        for (const TPairStats& Pair : Runs.front().Stats.Pairs) {
            File.Write("\r\n");
            File.Write(PairsFileLine({nullptr, Pair, Groups.front().Names}));
        }
        return;
    }
    if (C.ShardK == 1) File.Write(PairsFileHeader(true) + '\n');
    for (size_t g = 0; g < Groups.size(); ++g)
        for (const TPairStats& Pair : Runs[g].Stats.Pairs)
            File.Write(PairsFileLine({&Groups[g].Name, Pair, Groups[g].Names}) + '\n');
}

// A batch's pictures are titled by the group, after --title; its activity
// picture by --title itself.
std::string PictureTitle(const TCommand& C, const TGroup& Group)
{
    // Title "Bats" and group "North" give "Bats: North" in a batch. An empty title stays empty,
    // and NullPicture then makes its own.
    return C.Several && !C.Report.Title.empty() ? C.Report.Title + ": " + Group.Name : C.Report.Title;
}

std::string ActivityPictureTitle(const TCommand& C, const std::vector<TGroup>& Groups)
{
    if (!C.Report.Title.empty()) return C.Report.Title;
    if (!C.Several) return ActivityTitle(Groups.front().Subject);
    return C.Records.File.empty() ? std::string("Activity over the day") : ActivityTitle(BaseName(C.Records.File));
}

}  // namespace

void WriteReportFiles(TRunFiles& Files, const TCommand& C, const std::vector<TGroup>& Groups,
                      const std::vector<TGroupRun>& Runs)
{
    // Files.Groups and Groups share the index g, as Open filled them.
    for (size_t g = 0; g < Groups.size(); ++g)
        if (TOutputFile* Picture = Files.Groups[g].Picture)
            Picture->Write(NullPicture(Groups[g], Runs[g], PictureTitle(C, Groups[g])));
    if (Files.Activity)
        Files.Activity->Write(ActivityPicture(C.ActivityFile, ActivityPictureTitle(C, Groups), Groups, C.Several));
    if (Files.Table) WriteGroupTable(*Files.Table, C, Groups, Runs);
    if (Files.Pairs) WritePairsFile(*Files.Pairs, C, Groups, Runs);
}
