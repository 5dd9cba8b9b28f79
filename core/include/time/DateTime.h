// Dates and times of day as camera traps and spreadsheets write them, read into
// a count of seconds on the civil calendar (proleptic Gregorian, no leap
// seconds): the clock as written, or a UTC instant where a zone says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The order of a date's parts. Auto reads the forms that cannot be mistaken:
// year first, "YYYY-MM-DD" (ISO 8601) or "YYYY/MM/DD". Dmy and Mdy must be
// named, since "03/04/2021" is either.
enum class TDateOrder { Auto, Dmy, Mdy };

// "auto", "ymd" (the same as auto), "dmy" or "mdy"; anything else raises EQuarvelError.
TDateOrder DateOrderNamed(const std::string& Name);
// "ymd", "dmy" or "mdy": the name a host shows for an order.
std::string DateOrderName(TDateOrder Order);

// Days since 1970-01-01 of a civil date; the month 1-12, the day 1-31.
int64_t DaysFromCivil(int64_t Year, unsigned Month, unsigned Day);
struct TCivilDate {
    int64_t Year = 1970;
    unsigned Month = 1;
    unsigned Day = 1;
};
TCivilDate CivilFromDays(int64_t Days);

// A date read from text: days since 1970-01-01, or nothing when the text is
// not a valid date in the order ("2021-02-30" is not).
//   Auto: YYYY-MM-DD, YYYY/MM/DD;  Dmy: DD.MM.YYYY, DD/MM/YYYY, DD-MM-YYYY;
//   Mdy: MM/DD/YYYY, MM-DD-YYYY, MM.DD.YYYY. Day and month may have one digit.
std::optional<int64_t> DateDays(std::string_view Text, TDateOrder Order);

// A date and a time of day in one text: the date as DateDays reads it, then a
// space or "T" (ISO 8601), then HH:MM or HH:MM:SS[.f]; after it, optionally,
// "Z" or a UTC offset +HH:MM / -HH:MM / +HHMM.
struct TDateTime {
    double Seconds = 0;            // since 1970-01-01 00:00 of the clock as written
    bool HasOffset = false;        // "Z" or an offset followed the time
    int32_t OffsetSeconds = 0;     // east of UTC
};
std::optional<TDateTime> DateTimeOf(std::string_view Text, TDateOrder Order);

// The order that would read Text (as a date-time when DateAndTime, as a date
// otherwise), Auto first; nothing when none would.
std::optional<TDateOrder> OrderThatReads(std::string_view Text, bool DateAndTime);

// "2021-03-28 01:59:59" of a count of seconds (the fraction of a second dropped).
std::string DateTimeText(double Seconds);
