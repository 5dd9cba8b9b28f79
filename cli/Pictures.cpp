/*
 * Turns the results of runs into the data of two plots and returns the drawn files' bytes: a
 * group's null distributions beside its observed statistics, and the activity rows of all groups
 * as percentages.
 */
#include "cli/Pictures.h"

#include "plot/PlotModule.h"

std::string NullPicture(const TGroup& Group, const TGroupRun& Run, const std::string& Title)
{
    TIndexValues Values = SplitIndexes(Run.Result.Randomized);
    const TRunStats& S = Run.Stats.Run.value();
    const TRunFacts& F = Run.Result.Facts;
    const std::string Shown = !Title.empty() ? Title
                                             : "Mean overlap in " + Group.Subject + " (" + std::to_string(F.Species) +
                                                   " species x " + std::to_string(F.Intervals) +
                                                   " intervals) against the " + NullModelName(F.NullModel) +
                                                   " null model";
    std::string Species;
    // The empty string marks the first name, so two names give "Species: A, B" and none leaves the
    // text empty.
    for (const std::string& Name : Group.Names) Species += (Species.empty() ? "Species: " : ", ") + Name;
    return DrawNullPlot(
        Group.PlotFile, Shown,
        {{"Pianka", "Mean Pianka index of a matrix", std::move(Values.Pianka), S.Pianka},
         {"Czekanowski", "Mean Czekanowski index of a matrix", std::move(Values.Czechanowski), S.Czechanowski}},
        Species);
}

std::string ActivityPicture(const std::string& File, const std::string& Title, const std::vector<TGroup>& Groups,
                            bool Several)
{
    std::vector<TActivityPanel> Panels;
    for (const TGroup& Group : Groups) {
        TActivityPanel Panel;
        // A lone group's panel has no title of its own; the picture's title serves.
        Panel.Title = Several ? Group.Label : std::string();
        for (size_t r = 0; r < Group.Analysis.Matrix.size(); ++r) {
            const TExtVector& Row = Group.Analysis.Matrix[r];
            TExt Sum = TExt(0);
            for (const TExt V : Row) Sum += V;
            std::vector<double> Shares;
            // A row {1, 3} becomes 25 and 75. A row that sums to zero becomes all zeros, which
            // avoids dividing by zero. The arithmetic stays in TExt and is converted to double
            // only at the end.
            for (const TExt V : Row) Shares.push_back(static_cast<double>(Sum != TExt(0) ? TExt(100) * V / Sum : TExt(0)));
            // Rows beyond the names are called by their number from 1: with two names, the third
            // row is "3".
            Panel.Species.push_back(r < Group.Names.size() ? Group.Names[r] : std::to_string(r + 1));
            Panel.Shares.push_back(std::move(Shares));
        }
        Panels.push_back(std::move(Panel));
    }
    return DrawActivityPlot(File, Title, Panels);
}

std::string ActivityTitle(const std::string& Subject) { return "Activity over the day in " + Subject; }
