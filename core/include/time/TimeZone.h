// IANA time zones ("Asia/Jakarta", "Europe/Berlin") read from the system's
// zone files, for records stored in UTC and for the clock of a site's
// sunrise and sunset. The only part of the time layer that reads files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A zone's offsets from UTC: the transitions of its file, then the rule of the
// file's footer (a POSIX TZ string) for the instants after the last one.
class TTimeZone {
public:
    // The zone named, from $TZDIR or /usr/share/zoneinfo; "UTC" always exists.
    // An unknown name or an unreadable file raises EQuarvelError naming it.
    static TTimeZone Named(const std::string& Name);
    // A zone from the bytes of a zone file (TZif versions 1 to 3); a file that is
    // not one raises EQuarvelError naming Name.
    static TTimeZone FromData(const std::string& Name, const std::string& Data);

    const std::string& Name() const { return ZoneName; }
    // The offset east of UTC in seconds at a UTC instant (seconds since 1970).
    int32_t OffsetAt(int64_t UtcSeconds) const;
    // The clock of the zone at a UTC instant: UtcSeconds + OffsetAt.
    double LocalFromUtc(double UtcSeconds) const;
    // The offset in force when the zone's clock shows LocalSeconds; in a clock's
    // gap or repeated hour, the offset before the change.
    int32_t OffsetAtLocal(double LocalSeconds) const;

    struct TRule;  // the footer's rule
private:
    std::string ZoneName;
    std::vector<int64_t> Transitions;      // UTC instants, ascending
    std::vector<int32_t> OffsetAfter;      // the offset from each transition on
    int32_t OffsetBefore = 0;              // before the first transition
    std::shared_ptr<const TRule> Footer;   // null: the last offset holds for ever
};

// A POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3") as a zone of its own; one that
// cannot be read raises EQuarvelError. For the footers of zone files and tests.
TTimeZone TimeZoneOfRule(const std::string& Rule);
