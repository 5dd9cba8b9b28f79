/*
 * Turns the observed indices and the randomization counts into fixed lines of text, and joins
 * these with closing lines into one summary string.
 */
#include "stats/Summary.h"

#include "base/Formats.h"

// The decimal separator reaches just the two observed indices, since the counts are whole numbers.
std::vector<std::string> SummaryResultLines(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                                            const std::string& DecimalSeparator)
{
    const auto N = [](uint32_t Count) { return std::to_string(Count); };
    return {
        "Quarvel Null Model Finished!",
        "",
        "Observed Pianka Index: " + FormatGeneral(ObsIndex.Pianka, DecimalSeparator),
        "Observed Czechanowski Index: " + FormatGeneral(ObsIndex.Czechanowski, DecimalSeparator),
        "",
        "Pianka: Randomizations less than observed: " + N(ResCount.Pianka.Less),
        "Pianka: Randomizations equal to the observed: " + N(ResCount.Pianka.Equal),
        "Pianka: Randomizations higher than the observed: " + N(ResCount.Pianka.Higher),
        "",
        "Czechanowski: Randomizations less than observed: " + N(ResCount.Czechanowski.Less),
        "Czechanowski: Randomizations equal to the observed: " + N(ResCount.Czechanowski.Equal),
        "Czechanowski: Randomizations higher than the observed: " + N(ResCount.Czechanowski.Higher),
    };
}

std::string BuildSummary(const TNicheIndex& ObsIndex, const TResCount& ResCount,
                         const std::string& DecimalSeparator)
{
    std::vector<std::string> Lines = SummaryResultLines(ObsIndex, ResCount, DecimalSeparator);
    Lines.insert(Lines.end(), {"", ClipboardSummaryLine, ResultsFileSummaryLine});
    std::string Summary;
    for (const std::string& Line : Lines) {
        // A carriage return goes between lines but not after the last: 12 result lines and 3 added
        // ones give 15 lines and 14 returns. The loop must run by reference, since the address is
        // what tells the first line from the rest.
        if (&Line != &Lines[0]) Summary += '\r';
        Summary += Line;
    }
    return Summary;
}
