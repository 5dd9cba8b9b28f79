#include "base/Pulse.h"

#include <cfenv>

TPulse::TPulse(std::function<void()> Action, TClock::duration Interval)
    : Action(std::move(Action)), Interval(Interval), Last(TClock::now())
{
}

void TPulse::Check()
{
    Pending = 0;
    if (Interval.count() > 0) {
        const TClock::time_point Now = TClock::now();
        if (Now - Last < Interval) return;
        Last = Now;
    }
    // The computation around reads its fault flags later: the action's own
    // arithmetic must not show in them.
    std::fexcept_t Flags;
    std::fegetexceptflag(&Flags, FE_ALL_EXCEPT);
    Action();
    std::fesetexceptflag(&Flags, FE_ALL_EXCEPT);
}
