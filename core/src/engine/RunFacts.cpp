/*
 * Records a run's settings, start time and duration, and formats them as text lines for a report.
 * Begin must run before End, as End measures from the steady clock reading that Begin stores.
 * Neither of them sets the program, input, size or iteration fields that the text lines also read.
 */
#include "engine/RunFacts.h"

#include "base/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string Iso8601Utc(std::chrono::system_clock::time_point Time)
{
    using namespace std::chrono;
    // Rounds down rather than towards zero, so Seconds - Day stays within 0 ... 86399 even before
    // 1970: half a second before the epoch gives 23:59:59 of the previous day.
    const auto Seconds = floor<seconds>(Time);
    const auto Day = floor<days>(Seconds);
    const year_month_day Date(Day);
    const hh_mm_ss Clock(Seconds - Day);
    char Text[40];
    std::snprintf(Text, sizeof Text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(Date.year()),
                  static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                  static_cast<int>(Clock.hours().count()), static_cast<int>(Clock.minutes().count()),
                  static_cast<int>(Clock.seconds().count()));
    return Text;
}

void TRunFacts::Begin(uint32_t SeedBefore, TNullModel Model, unsigned ThreadCount)
{
    // Elapsed time comes from the steady clock, which adjustments of the system time cannot move;
    // the system clock only supplies the printed date.
    Started = std::chrono::steady_clock::now();
    StartTime = Iso8601Utc(std::chrono::system_clock::now());
    Seed = SeedBefore;
    NullModel = Model;
    Threads = std::max(1u, ThreadCount);  // 0 runs as 1
}

void TRunFacts::End()
{
    ElapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
}

std::vector<std::string> RunFactsTextLines(const TRunFacts& Facts, const std::string& DecimalSeparator)
{
    // Rounds to whole milliseconds: 1.23456 becomes 1235 / 1000 = 1.235.
    const std::string Elapsed = FormatGeneral(std::round(Facts.ElapsedSeconds * 1000) / 1000, DecimalSeparator);
    return {"",
            "Program: " + Facts.Program + " " + Facts.Version,
            "Input file: " + Facts.Input + " (" + std::to_string(Facts.Species) + " species x " +
                std::to_string(Facts.Intervals) + " intervals)",
            "Null model: " + NullModelName(Facts.NullModel) + ", seed " + std::to_string(Facts.Seed) + ", N = " +
                std::to_string(Facts.Iterations) + ", " + std::to_string(Facts.Threads) +
                (Facts.Threads == 1 ? " thread" : " threads"),
            "Started: " + Facts.StartTime + ", elapsed seconds: " + Elapsed};
}
