/*
 * Finds a zone's offset from UTC at an instant, from compiled zone files or from a POSIX rule
 * string. FromData fills a table of transitions with the offset after each one, and ParseRule
 * turns the file's footer into a yearly rule that takes over from the last transition on. Named
 * reads a file by zone name, while TimeZoneOfRule wraps a bare rule in an empty file image, so
 * both pass through FromData. OffsetAt then looks up a UTC instant, and OffsetAtLocal works back
 * from a local clock time by trying candidate offsets. Offsets are in seconds, positive east of
 * UTC.
 */
#include "time/TimeZone.h"

#include "base/Errors.h"
#include "base/Files.h"
#include "time/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

// std::chrono's zone database is not in every standard library the program is
// built with; the zone files themselves are (RFC 8536).
struct TTimeZone::TRule {
    int32_t StdOffset = 0;  // east of UTC
    int32_t DstOffset = 0;
    bool HasDst = false;
    // A change of clock: the day of the year (Kind J: 1-365 without Feb 29;
    // Kind N: 0-365; Kind M: month, week 1-5, weekday 0-6), then the time of
    // day on the clock then in force, in seconds (may be negative or past 24 h).
    struct TChange {
        char Kind = 'M';
        int Day = 0, Month = 0, Week = 0, Weekday = 0;
        int32_t Time = 7200;
    } Start, End;

    // The UTC instant of a change in Year, on a clock Offset east of UTC.
    int64_t ChangeUtc(const TChange& Change, int64_t Year, int32_t Offset) const
    {
        int64_t Days = 0;
        // Day 60 is 1 March in any year, so in a leap year days from 60 on move one further to
        // step over 29 February.
        if (Change.Kind == 'J') {
            Days = DaysFromCivil(Year, 1, 1) + Change.Day - 1;
            const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
            if (Leap && Change.Day >= 60) ++Days;
        } else if (Change.Kind == 'N') {
            // This kind counts from 0 and includes 29 February: day 59 is that date in a leap year
            // and 1 March otherwise.
            Days = DaysFromCivil(Year, 1, 1) + Change.Day;
        } else {
            const int64_t First = DaysFromCivil(Year, static_cast<unsigned>(Change.Month), 1);
            const int64_t FirstWeekday = ((First % 7) + 11) % 7;  // 1970-01-01 was a Thursday (4)
            // The first such weekday of the month, then whole weeks. For M3.2.0 in 2021, 1 March
            // is a Monday (1), so the first Sunday is 6 days on, 7 March, and the second is 14
            // March.
            Days = First + (Change.Weekday - FirstWeekday + 7) % 7 + 7 * (Change.Week - 1);
            // Week 5 means the last such weekday, which may be the fourth. M3.5.0 in 2021 first
            // lands on 4 April and steps back a week to 28 March.
            if (Change.Week == 5) {
                const unsigned NextMonth = Change.Month == 12 ? 1 : static_cast<unsigned>(Change.Month) + 1;
                const int64_t Next = DaysFromCivil(Change.Month == 12 ? Year + 1 : Year, NextMonth, 1);
                while (Days >= Next) Days -= 7;
            }
        }
        // A change at 02:00 on a clock at -18000 falls at 7200 + 18000 = 25200 seconds, or 07:00
        // UTC.
        return Days * 86400 + Change.Time - Offset;
    }

    int32_t OffsetAt(int64_t Utc) const
    {
        if (!HasDst) return StdOffset;
        // The year is taken on the standard clock, not in UTC, since the two differ around New
        // Year; the -86399 makes the division round down before 1970.
        const int64_t Year = CivilFromDays((Utc + StdOffset >= 0 ? Utc + StdOffset : Utc + StdOffset - 86399) / 86400).Year;
        // The change into daylight time happens on standard time, the one out on daylight time.
        const int64_t On = ChangeUtc(Start, Year, StdOffset);
        const int64_t Off = ChangeUtc(End, Year, DstOffset);
        // Where daylight time starts later in the year than it ends, as in the southern
        // hemisphere, it spans New Year and covers both ends of the year. The instant of a change
        // already has the new offset.
        const bool Dst = On < Off ? (Utc >= On && Utc < Off) : (Utc < Off || Utc >= On);
        return Dst ? DstOffset : StdOffset;
    }
};

namespace {

[[noreturn]] void BadRule(const std::string& Rule)
{
    throw EQuarvelError("The time-zone rule \"" + Rule + "\" cannot be read");
}

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// [+-]hh[:mm[:ss]] in seconds.
std::optional<int32_t> TakeDuration(std::string_view& Text)
{
    int Sign = 1;
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) {
        Sign = Text[0] == '-' ? -1 : 1;
        Text.remove_prefix(1);
    }
    int32_t Total = 0;
    // Up to three digits per part leave room for change times beyond a day, such as 167 hours. A
    // fourth digit stays in Text for the caller to refuse.
    for (int Part = 0; Part < 3; ++Part) {
        if (Part > 0) {
            if (Text.empty() || Text[0] != ':') break;
            Text.remove_prefix(1);
        }
        int32_t Value = 0;
        size_t Digits = 0;
        while (Digits < Text.size() && IsDigit(Text[Digits]) && Digits < 3) Value = Value * 10 + (Text[Digits++] - '0');
        if (Digits == 0) return std::nullopt;
        Text.remove_prefix(Digits);
        Total += Value * (Part == 0 ? 3600 : Part == 1 ? 60 : 1);
    }
    // The sign applies to the whole sum: "-3:30" is -(10800 + 1800) = -12600.
    return Sign * Total;
}

bool TakeName(std::string_view& Text)
{
    // The bracketed form allows names with digits and signs, as in "<+07>-7". The name itself is
    // dropped, as only offsets are kept.
    if (!Text.empty() && Text[0] == '<') {
        const size_t Close = Text.find('>');
        if (Close == std::string_view::npos) return false;
        Text.remove_prefix(Close + 1);
        return true;
    }
    size_t Length = 0;
    while (Length < Text.size() && ((Text[Length] >= 'A' && Text[Length] <= 'Z') || (Text[Length] >= 'a' && Text[Length] <= 'z')))
        ++Length;
    // A bare name needs at least three letters and ends at the first other character, where the
    // offset begins.
    if (Length < 3) return false;
    Text.remove_prefix(Length);
    return true;
}

std::optional<int> TakeInt(std::string_view& Text)
{
    size_t Digits = 0;
    int Value = 0;
    while (Digits < Text.size() && IsDigit(Text[Digits]) && Digits < 4) Value = Value * 10 + (Text[Digits++] - '0');
    if (Digits == 0) return std::nullopt;
    Text.remove_prefix(Digits);
    return Value;
}

bool TakeChange(std::string_view& Text, TTimeZone::TRule::TChange& Change)
{
    if (Text.empty() || Text[0] != ',') return false;
    Text.remove_prefix(1);
    if (!Text.empty() && Text[0] == 'M') {
        Text.remove_prefix(1);
        Change.Kind = 'M';
        const std::optional<int> Month = TakeInt(Text);
        if (!Month || Text.empty() || Text[0] != '.') return false;
        Text.remove_prefix(1);
        const std::optional<int> Week = TakeInt(Text);
        if (!Week || Text.empty() || Text[0] != '.') return false;
        Text.remove_prefix(1);
        const std::optional<int> Weekday = TakeInt(Text);
        // The weekday has no lower check because TakeInt reads digits without a sign and cannot
        // give a negative number.
        if (!Weekday || *Month < 1 || *Month > 12 || *Week < 1 || *Week > 5 || *Weekday > 6) return false;
        Change.Month = *Month, Change.Week = *Week, Change.Weekday = *Weekday;
    } else {
        Change.Kind = 'N';
        if (!Text.empty() && Text[0] == 'J') {
            Change.Kind = 'J';
            Text.remove_prefix(1);
        }
        const std::optional<int> Day = TakeInt(Text);
        if (!Day || *Day > 365 || (Change.Kind == 'J' && *Day < 1)) return false;
        Change.Day = *Day;
    }
    // Without a "/time" part the change is at 02:00.
    Change.Time = 7200;
    if (!Text.empty() && Text[0] == '/') {
        Text.remove_prefix(1);
        const std::optional<int32_t> Time = TakeDuration(Text);
        if (!Time) return false;
        Change.Time = *Time;
    }
    return true;
}

TTimeZone::TRule ParseRule(const std::string& Rule)
{
    std::string_view Text = Rule;
    TTimeZone::TRule Parsed;
    if (!TakeName(Text)) BadRule(Rule);
    const std::optional<int32_t> Std = TakeDuration(Text);
    if (!Std) BadRule(Rule);
    Parsed.StdOffset = -*Std;  // POSIX counts west of UTC
    if (Text.empty()) return Parsed;
    if (!TakeName(Text)) BadRule(Rule);
    Parsed.HasDst = true;
    // Daylight time is an hour ahead unless the rule gives its own offset: "EST5EDT" yields -18000
    // and -14400.
    Parsed.DstOffset = Parsed.StdOffset + 3600;
    if (!Text.empty() && Text[0] != ',') {
        const std::optional<int32_t> Dst = TakeDuration(Text);
        if (!Dst) BadRule(Rule);
        Parsed.DstOffset = -*Dst;
    }
    // Without a rule, the United States' rule since 2007 (POSIX leaves it to the system).
    if (Text.empty()) Text = ",M3.2.0,M11.1.0";
    // The change into daylight time comes first, then the one out of it; leftover text makes the
    // rule invalid.
    if (!TakeChange(Text, Parsed.Start) || !TakeChange(Text, Parsed.End) || !Text.empty()) BadRule(Rule);
    return Parsed;
}

int64_t BigEndian(const std::string& Data, size_t At, size_t Bytes)
{
    uint64_t Value = 0;
    for (size_t k = 0; k < Bytes; ++k) Value = (Value << 8) | static_cast<unsigned char>(Data[At + k]);
    // Four-byte values pass through int32_t to keep their sign, so FF FF FF FF gives -1 and not
    // 4294967295. The caller must make sure that the bytes are there.
    if (Bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(Value));
    return static_cast<int64_t>(Value);
}

}  // namespace

TTimeZone TimeZoneOfRule(const std::string& Rule)
{
    // Two 44-byte headers with zero counts (5 + 15 + 24 bytes) and then the rule as footer, so
    // that FromData needs no second path for bare rules. The rule also becomes the zone's name.
    return TTimeZone::FromData(Rule, std::string("TZif2") + std::string(15, '\0') + std::string(24, '\0') +
                                         "TZif2" + std::string(15, '\0') + std::string(24, '\0') + "\n" + Rule + "\n");
}

TTimeZone TTimeZone::FromData(const std::string& Name, const std::string& Data)
{
    const auto Bad = [&Name]() {
        return EQuarvelError("The time zone \"" + Name + "\" is not a zone file the program can read");
    };
    constexpr size_t HeaderBytes = 44;
    const auto Counts = [&](size_t At, int64_t (&Count)[6]) {
        if (Data.size() < At + HeaderBytes || Data.compare(At, 4, "TZif") != 0) throw Bad();
        // The six counts are four bytes each and start at byte 20 of the header, in the order
        // named below.
        for (size_t k = 0; k < 6; ++k) Count[k] = BigEndian(Data, At + 20 + 4 * k, 4);
        // The upper limit keeps the block sizes computed from these counts far from overflow.
        for (const int64_t C : Count)
            if (C < 0 || C > (int64_t{1} << 24)) throw Bad();
    };
    // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    int64_t Count[6];
    Counts(0, Count);
    // Reading byte 4 is valid here because Counts has already checked the header's length.
    const char Version = Data[4];
    // The sum of the block's tables: times with their type index, 6-byte types, name characters,
    // leap seconds and two sets of flags. Times take 4 bytes in the first block and 8 in the
    // second, which also widens the leap-second entries.
    const auto BlockBytes = [](const int64_t (&C)[6], size_t TimeBytes) {
        return static_cast<size_t>(C[3]) * (TimeBytes + 1) + static_cast<size_t>(C[4]) * 6 + static_cast<size_t>(C[5]) +
               static_cast<size_t>(C[2]) * (TimeBytes + 4) + static_cast<size_t>(C[1]) + static_cast<size_t>(C[0]);
    };
    size_t At = HeaderBytes;
    size_t TimeBytes = 4;
    if (Version >= '2') {
        // The version 1 block is for old readers; the 64-bit block after it is complete.
        At += BlockBytes(Count, 4);
        Counts(At, Count);
        At += HeaderBytes;
        TimeBytes = 8;
    }
    // This check must come before the reads below, as BigEndian does not test its range.
    if (Data.size() < At + BlockBytes(Count, TimeBytes)) throw Bad();
    const auto TimeCount = static_cast<size_t>(Count[3]);
    const auto TypeCount = static_cast<size_t>(Count[4]);
    // A later version may have no types, provided that its footer holds a rule; that is checked at
    // the end.
    if (TypeCount == 0 && Version < '2') throw Bad();

    TTimeZone Zone;
    Zone.ZoneName = Name;
    const size_t Indices = At + TimeCount * TimeBytes;
    const size_t Types = Indices + TimeCount;
    const auto TypeOffset = [&](size_t Type) {
        if (Type >= TypeCount) throw Bad();
        // A type starts with its offset in four bytes; the daylight flag and name index in the
        // other two are not used.
        return static_cast<int32_t>(BigEndian(Data, Types + 6 * Type, 4));
    };
    for (size_t k = 0; k < TimeCount; ++k) {
        Zone.Transitions.push_back(BigEndian(Data, At + k * TimeBytes, TimeBytes));
        Zone.OffsetAfter.push_back(TypeOffset(static_cast<unsigned char>(Data[Indices + k])));
        // Times must strictly increase, because OffsetAt searches them by bisection.
        if (k > 0 && Zone.Transitions[k] <= Zone.Transitions[k - 1]) throw Bad();
    }
    // Instants before the first transition use the first type.
    if (TypeCount > 0) Zone.OffsetBefore = TypeOffset(0);

    if (Version >= '2') {
        const size_t Footer = At + BlockBytes(Count, TimeBytes);
        if (Footer >= Data.size() || Data[Footer] != '\n') throw Bad();
        const size_t FooterEnd = Data.find('\n', Footer + 1);
        if (FooterEnd == std::string::npos) throw Bad();
        const std::string Rule = Data.substr(Footer + 1, FooterEnd - Footer - 1);
        // An empty footer is allowed where there are types: after the last transition its offset
        // simply stays in force. With neither types nor a rule there would be no offset to give.
        if (!Rule.empty()) Zone.Footer = std::make_shared<const TRule>(ParseRule(Rule));
        else if (TypeCount == 0) throw Bad();
    }
    return Zone;
}

TTimeZone TTimeZone::Named(const std::string& Name)
{
    // A name is a path below the zone folder: no way out of it, nothing but the
    // characters of the database's names.
    const bool Plain = !Name.empty() && Name[0] != '/' && Name.find("..") == std::string::npos &&
                       std::all_of(Name.begin(), Name.end(), [](char Ch) {
                           return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || IsDigit(Ch) || Ch == '/' ||
                                  Ch == '_' || Ch == '-' || Ch == '+';
                       });
    if (!Plain) throw EQuarvelError("Unknown time zone \"" + Name + "\"; a zone is named as \"Asia/Jakarta\" or \"UTC\"");
    // UTC works without any zone file; its name is set again below, as the rule "UTC0" would
    // otherwise stand as the name.
    if (Name == "UTC") {
        TTimeZone Zone = TimeZoneOfRule("UTC0");
        Zone.ZoneName = Name;
        return Zone;
    }
    const char* Folder = std::getenv("TZDIR");
    const std::string Path = std::string(Folder && *Folder ? Folder : "/usr/share/zoneinfo") + "/" + Name;
    std::string Data;
    // Only reading is inside the try, so a file that exists but cannot be parsed keeps the error
    // from FromData.
    try {
        Data = ReadWholeFile(Path, "time-zone file");
    } catch (const EQuarvelError&) {
        throw EQuarvelError("Unknown time zone \"" + Name + "\": there is no zone file " + Path);
    }
    return FromData(Name, Data);
}

int32_t TTimeZone::OffsetAt(int64_t UtcSeconds) const
{
    // With no transitions the rule covers all time, or the single offset does if there is no rule.
    // Before the first transition the rule is not used, even if there is one.
    if (Transitions.empty() || UtcSeconds < Transitions.front())
        return Transitions.empty() && Footer ? Footer->OffsetAt(UtcSeconds) : OffsetBefore;
    if (UtcSeconds >= Transitions.back() && Footer) return Footer->OffsetAt(UtcSeconds);
    // Finds the first transition after the instant; the one before it is in force. An instant
    // equal to a transition gets the new offset, and the index cannot fall below 0, as earlier
    // instants have returned above.
    const auto After = std::upper_bound(Transitions.begin(), Transitions.end(), UtcSeconds);
    return OffsetAfter[static_cast<size_t>(After - Transitions.begin()) - 1];
}

double TTimeZone::LocalFromUtc(double UtcSeconds) const
{
    // Rounding down, not toward zero, keeps fractions before 1970 in the right second.
    return UtcSeconds + OffsetAt(static_cast<int64_t>(std::floor(UtcSeconds)));
}

int32_t TTimeZone::OffsetAtLocal(double LocalSeconds) const
{
    // Half a day earlier no change of clock is near; that offset holds in a
    // repeated hour and in a gap, the other one where only it fits.
    const auto Local = static_cast<int64_t>(std::floor(LocalSeconds));
    // The local time is used here as if it were UTC, which is close enough to find a first
    // candidate.
    const int32_t Before = OffsetAt(Local - 86400 / 2);
    // An offset fits if the UTC instant it leads to has that same offset. In New York on
    // 2021-11-07, 01:30 occurs twice; -14400 leads to 05:30 UTC, before the change at 06:00, so
    // the first occurrence is chosen.
    if (OffsetAt(Local - Before) == Before) return Before;
    const int32_t After = OffsetAt(Local - Before);
    // On 2021-03-14 there, 02:30 is skipped: -18000 leads to 07:30 UTC, where -14400 holds, and
    // -14400 leads to 06:30 UTC, where -18000 holds. Neither fits, so the earlier offset is
    // returned. At 03:30 the second one fits.
    return OffsetAt(Local - After) == After ? After : Before;
}
