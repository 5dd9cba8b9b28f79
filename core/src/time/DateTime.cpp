/*
 * Reads dates and clock times from text into numbers and writes such numbers back as text. A date
 * is taken piece by piece from the front of a string view that shrinks as it is read, and becomes
 * a count of days since 1970-01-01. DateDays accepts nothing after the date, while DateTimeOf goes
 * on to a clock time and an optional UTC offset. The resulting seconds stay on the written clock
 * with the offset kept beside them, so a caller must subtract it to get UTC. A date that cannot be
 * read gives an empty result, not an exception.
 */
#include "time/DateTime.h"

#include "base/Errors.h"
#include "input/Records.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// Takes 1 to MaxDigits digits (exactly Exact when given) from the front of Text.
std::optional<unsigned> TakeNumber(std::string_view& Text, size_t MinDigits, size_t MaxDigits)
{
    size_t Count = 0;
    unsigned Value = 0;
    while (Count < Text.size() && Count < MaxDigits && IsDigit(Text[Count])) {
        Value = Value * 10 + static_cast<unsigned>(Text[Count] - '0');
        ++Count;
    }
    // A longer run of digits is refused, not split: with a limit of 2, "123" fails instead of
    // giving 12. Text is shortened only on success.
    if (Count < MinDigits || (Count < Text.size() && IsDigit(Text[Count]))) return std::nullopt;
    Text.remove_prefix(Count);
    return Value;
}

bool TakeSeparator(std::string_view& Text, std::string_view Allowed, char& Seen)
{
    // Seen is 0 until the first separator is taken; passing the same variable again makes the
    // second one match it.
    if (Text.empty() || Allowed.find(Text[0]) == std::string_view::npos) return false;
    if (Seen != 0 && Text[0] != Seen) return false;  // "2021-03/04" mixes two
    Seen = Text[0];
    Text.remove_prefix(1);
    return true;
}

unsigned DaysInMonth(int64_t Year, unsigned Month)
{
    static constexpr std::array<unsigned, 12> Days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when 400 divides them: February has 28 days in 1900 and 29
    // in 2000.
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : Days[Month - 1];
}

// The date at the front of Text; Text keeps what follows it.
std::optional<int64_t> TakeDate(std::string_view& Text, TDateOrder Order)
{
    std::optional<unsigned> Year, Month, Day;
    char Seen = 0;
    if (Order == TDateOrder::Auto) {
        Year = TakeNumber(Text, 4, 4);
        if (!Year || !TakeSeparator(Text, "-/", Seen)) return std::nullopt;
        Month = TakeNumber(Text, 1, 2);
        if (!Month || !TakeSeparator(Text, "-/", Seen)) return std::nullopt;
        Day = TakeNumber(Text, 1, 2);
    } else {
        std::optional<unsigned> First = TakeNumber(Text, 1, 2);
        if (!First || !TakeSeparator(Text, "./-", Seen)) return std::nullopt;
        std::optional<unsigned> Second = TakeNumber(Text, 1, 2);
        if (!Second || !TakeSeparator(Text, "./-", Seen)) return std::nullopt;
        Year = TakeNumber(Text, 4, 4);
        // "03/04/2021" is 3 April in the order Dmy and 4 March in Mdy.
        Day = Order == TDateOrder::Dmy ? First : Second;
        Month = Order == TDateOrder::Dmy ? Second : First;
    }
    // The month must be checked before DaysInMonth, which uses it as an index into its table.
    if (!Year || !Month || !Day || *Month < 1 || *Month > 12 || *Day < 1 || *Day > DaysInMonth(*Year, *Month))
        return std::nullopt;
    return DaysFromCivil(*Year, *Month, *Day);
}

}  // namespace

TDateOrder DateOrderNamed(const std::string& Name)
{
    // Both names give the same value, and DateOrderName turns it back into "ymd", so "auto" does
    // not survive a round trip.
    if (Name == "auto" || Name == "ymd") return TDateOrder::Auto;
    if (Name == "dmy") return TDateOrder::Dmy;
    if (Name == "mdy") return TDateOrder::Mdy;
    throw EQuarvelError("Unknown date order \"" + Name + "\"; the orders are ymd, dmy and mdy");
}

std::string DateOrderName(TDateOrder Order)
{
    switch (Order) {
    case TDateOrder::Auto:
        break;
    case TDateOrder::Dmy:
        return "dmy";
    case TDateOrder::Mdy:
        return "mdy";
    }
    return "ymd";
}

// The civil-calendar day counts of H. Hinnant's "chrono-compatible low-level
// date algorithms": eras of 400 years, March first, so that a leap day ends its year.
int64_t DaysFromCivil(int64_t Year, unsigned Month, unsigned Day)
{
    // January and February count as the last months of the year before.
    Year -= Month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down; YearOfEra
    // then stays within 0 to 399.
    const int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
    const auto YearOfEra = static_cast<unsigned>(Year - Era * 400);
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for April (m =
    // 1), 61 for May (m = 2).
    const unsigned DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
    const unsigned DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // For 1970-01-01 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 = 0.
    return Era * 146097 + static_cast<int64_t>(DayOfEra) - 719468;
}

TCivilDate CivilFromDays(int64_t Days)
{
    Days += 719468;
    const int64_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const auto DayOfEra = static_cast<unsigned>(Days - Era * 146097);
    // Taking out the leap days first lets 365 divide evenly into years. On the era's last day,
    // 146096, this is (146096 - 100 + 4 - 1) / 365 = 399, where the bare division would give 400.
    const unsigned YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const unsigned DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const unsigned MonthIndex = (5 * DayOfYear + 2) / 153;
    TCivilDate Date;
    Date.Day = DayOfYear - (153 * MonthIndex + 2) / 5 + 1;
    Date.Month = MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9;
    Date.Year = static_cast<int64_t>(YearOfEra) + Era * 400 + (Date.Month <= 2 ? 1 : 0);
    return Date;
}

std::optional<int64_t> DateDays(std::string_view Text, TDateOrder Order)
{
    const std::optional<int64_t> Days = TakeDate(Text, Order);
    if (!Days || !Text.empty()) return std::nullopt;
    return Days;
}

std::optional<TDateTime> DateTimeOf(std::string_view Text, TDateOrder Order)
{
    const std::optional<int64_t> Days = TakeDate(Text, Order);
    if (!Days || Text.empty() || (Text[0] != ' ' && Text[0] != 'T')) return std::nullopt;
    Text.remove_prefix(1);
    TDateTime Result;
    // The offset, if any, is what follows the clock time's last digit.
    size_t End = 0;
    while (End < Text.size() && (IsDigit(Text[End]) || Text[End] == ':' || Text[End] == '.')) ++End;
    std::string_view Offset = Text.substr(End);
    const double Clock = ClockSeconds(Text.substr(0, End));
    if (std::isnan(Clock)) return std::nullopt;
    if (!Offset.empty()) {
        Result.HasOffset = true;
        if (Offset != "Z") {
            // After a sign come two hour digits, then optional minutes with or without a colon:
            // "+07", "+0730" and "+07:30" are read. "-03:30" gives -12600 seconds, as the sign
            // covers hours and minutes alike.
            if (Offset[0] != '+' && Offset[0] != '-') return std::nullopt;
            const int Sign = Offset[0] == '-' ? -1 : 1;
            Offset.remove_prefix(1);
            const std::optional<unsigned> Hours = TakeNumber(Offset, 2, 2);
            if (!Hours) return std::nullopt;
            if (!Offset.empty() && Offset[0] == ':') Offset.remove_prefix(1);
            std::optional<unsigned> Minutes = Offset.empty() ? std::optional<unsigned>(0) : TakeNumber(Offset, 2, 2);
            if (!Minutes || !Offset.empty() || *Hours > 23 || *Minutes > 59) return std::nullopt;
            Result.OffsetSeconds = Sign * static_cast<int32_t>(*Hours * 3600 + *Minutes * 60);
        }
    }
    Result.Seconds = static_cast<double>(*Days) * 86400.0 + Clock;
    return Result;
}

std::optional<TDateOrder> OrderThatReads(std::string_view Text, bool DateAndTime)
{
    // The first order that fits wins, so the ambiguous "03/04/2021" counts as Dmy; "03/25/2021"
    // reaches Mdy because there is no month 25.
    for (const TDateOrder Order : {TDateOrder::Auto, TDateOrder::Dmy, TDateOrder::Mdy}) {
        const bool Reads = DateAndTime ? DateTimeOf(Text, Order).has_value() : DateDays(Text, Order).has_value();
        if (Reads) return Order;
    }
    return std::nullopt;
}

std::string DateTimeText(double Seconds)
{
    const auto Whole = static_cast<int64_t>(std::floor(Seconds));
    // Rounds down for times before 1970 too: -1 second is day -1 with 86399 seconds in the day, or
    // 1969-12-31 23:59:59.
    const int64_t Days = (Whole >= 0 ? Whole : Whole - 86399) / 86400;
    const int64_t InDay = Whole - Days * 86400;
    const TCivilDate Date = CivilFromDays(Days);
    char Text[64];
    std::snprintf(Text, sizeof Text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(Date.Year),
                  Date.Month, Date.Day, static_cast<long long>(InDay / 3600), static_cast<long long>(InDay / 60 % 60),
                  static_cast<long long>(InDay % 60));
    return Text;
}
