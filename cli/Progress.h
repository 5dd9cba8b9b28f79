// The progress line of a long run on standard error: done, total, rate and time
// left, updated in place and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

class TProgressLine {
public:
    // Shown: Always from the start, Never, or Auto once a run on a terminal
    // turns out to take more than about a second.
    enum class TMode { Auto, Always, Never };

    TProgressLine(std::ostream& Out, TMode Mode);

    // After randomization Done of Total (of a run, or of every run of a
    // batch), or again with the same Done while the next one takes long.
    void Update(int64_t Done, int64_t Total);
    // Removes the line, if one was shown.
    void Clear();

private:
    using TClock = std::chrono::steady_clock;

    std::ostream& Out;
    TMode Mode;
    bool Started = false;
    TClock::time_point Start, LastShown;
    size_t Width = 0;  // of the line on screen
    int32_t LastDone = -1;
};
