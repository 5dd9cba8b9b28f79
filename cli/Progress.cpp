#include "cli/Progress.h"

#include <cstdio>

TProgressLine::TProgressLine(std::ostream& Out, TMode Mode) : Out(Out), Mode(Mode) {}

void TProgressLine::Update(int64_t Done, int64_t Total)
{
    // The clock is read every 64 randomizations, and on the calls that repeat
    // a count, which come only every tenth of a second: a run's cost stays
    // the same.
    const bool Repeat = Done == LastDone;
    LastDone = Done;
    if (Mode == TMode::Never || (Done % 64 != 0 && Done != Total && !Repeat)) return;
    const TClock::time_point Now = TClock::now();
    if (!Started) {
        Started = true;
        Start = LastShown = Now;
    }
    const double Elapsed = std::chrono::duration<double>(Now - Start).count();
    if (Done == Total || Elapsed <= 0.0) return;
    // Before the first randomization is in (tables being filled, a large
    // matrix) there is no rate to tell; after half a second the line says so.
    const double Rate = static_cast<double>(Done) / Elapsed;
    const double Left = Done > 0 ? static_cast<double>(Total - Done) / Rate : 0.0;
    if (Done == 0 && Elapsed < 0.5) return;
    // Auto: a run whose first half second says it will take over a second.
    if (Mode == TMode::Auto && Width == 0 && (Elapsed < 0.5 || (Done > 0 && Elapsed + Left < 1.0))) return;
    if (Width > 0 && Now - LastShown < std::chrono::milliseconds(200)) return;
    LastShown = Now;

    char Line[160];
    const long Seconds = static_cast<long>(Left + 0.5);
    if (Done == 0)
        std::snprintf(Line, sizeof Line, "0 / %lld randomizations", static_cast<long long>(Total));
    else
        std::snprintf(Line, sizeof Line, "%lld / %lld randomizations, %.0f/s, %ld:%02ld left",
                      static_cast<long long>(Done), static_cast<long long>(Total), Rate, Seconds / 60,
                      Seconds % 60);
    std::string Text = Line;
    const size_t Shown = Text.size();
    if (Text.size() < Width) Text.append(Width - Text.size(), ' ');
    Width = Shown;
    Out << '\r' << Text << std::flush;
}

void TProgressLine::Clear()
{
    if (Width == 0) return;
    Out << '\r' << std::string(Width, ' ') << '\r' << std::flush;
    Width = 0;
}
