// The time layer: dates and times as records carry them, time zones from the
// system's zone files, sunrise, sunset and sun time against the R packages and
// published tables, and independent events per station.
#include "base/Errors.h"
#include "input/InputTable.h"
#include "time/DateTime.h"
#include "time/RecordTimes.h"
#include "time/SunTime.h"
#include "time/TimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace {

// Length of the day handed to RecordsToSunTime, so that its times come out in radians like the
// reference columns; the polar test passes 1 instead and reads fractions of a day.
constexpr double TwoPi = 2 * std::numbers::pi;

// The stream is a temporary that dies at the end of its statement, so the text is flushed and the
// file closed before the path is handed on to a reader. A second call with the same name replaces
// the content, which the loop over error tables relies on.
std::string WriteTemp(const std::string& Name, const std::string& Text)
{
    const std::string Path = (std::filesystem::temp_directory_path() / ("quarvel-time-" + Name)).string();
    std::ofstream(Path) << Text;
    return Path;
}

TEST(DateTime, FormsAndOrders)
{
    const double Day = 86400;
    // Seconds are counted from 1970-01-01 00:00 on the clock as written, with no zone applied.
    // 05:45 adds 5 * 3600 + 45 * 60 = 20700, and a time one hour before the epoch comes out as
    // -3600.
    const double March28 = static_cast<double>(DaysFromCivil(2021, 3, 28)) * Day;
    const struct {
        const char* Text;
        TDateOrder Order;
        double Seconds;  // NaN: not read
    } Cases[] = {
        {"2021-03-28 05:45", TDateOrder::Auto, March28 + 20700},
        {"2021-03-28T05:45:30", TDateOrder::Auto, March28 + 20730},
        {"2021/03/28 05:45", TDateOrder::Auto, March28 + 20700},
        {"2021-3-28 5:45", TDateOrder::Auto, March28 + 20700},
        {"28.03.2021 05:45", TDateOrder::Dmy, March28 + 20700},
        {"03/28/2021 05:45", TDateOrder::Mdy, March28 + 20700},
        {"28.03.2021 05:45", TDateOrder::Auto, NAN},  // the order must be named
        {"03/28/2021 05:45", TDateOrder::Dmy, NAN},   // month 28
        {"2021-02-29 10:00", TDateOrder::Auto, NAN},
        {"2020-02-29 10:00", TDateOrder::Auto, static_cast<double>(DaysFromCivil(2020, 2, 29)) * Day + 36000},
        {"2021-03/28 05:45", TDateOrder::Auto, NAN},  // two separators
        {"2021-03-28", TDateOrder::Auto, NAN},        // no time of day
        {"2021-03-28  05:45", TDateOrder::Auto, NAN},
        {"2021-03-28 25:00", TDateOrder::Auto, NAN},
        {"1969-12-31 23:00", TDateOrder::Auto, -3600},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        const std::optional<TDateTime> Read = DateTimeOf(Case.Text, Case.Order);
        // NaN is unequal even to itself, so the rows that must be refused can only be told apart
        // with isnan, not with a comparison.
        if (std::isnan(Case.Seconds)) {
            EXPECT_FALSE(Read.has_value());
        } else {
            // An ASSERT rather than an EXPECT, because the next lines dereference the optional.
            ASSERT_TRUE(Read.has_value());
            EXPECT_EQ(Read->Seconds, Case.Seconds);
            EXPECT_FALSE(Read->HasOffset);
        }
    }
    // A suffix in the text is reported beside the clock reading: +07:00 gives 7 * 3600 = 25200
    // seconds, positive to the east.
    const std::optional<TDateTime> Offset = DateTimeOf("2021-03-28T05:45:00+07:00", TDateOrder::Auto);
    ASSERT_TRUE(Offset.has_value());
    EXPECT_TRUE(Offset->HasOffset);
    EXPECT_EQ(Offset->OffsetSeconds, 25200);
    EXPECT_EQ(DateTimeText(March28 + 20730), "2021-03-28 05:45:30");
    // 28 cannot be a month, so its position alone settles the order: first place means day first,
    // second place means month first. The flag is true where the text carries a time of day and
    // false for the bare date; a text with no date gives no order.
    EXPECT_EQ(OrderThatReads("28.03.2021 05:45", true), TDateOrder::Dmy);
    EXPECT_EQ(OrderThatReads("03/28/2021", false), TDateOrder::Mdy);
    EXPECT_FALSE(OrderThatReads("05:45", true).has_value());
    // Round trip through both conversions at the edges: 0000-03-01, the day before the epoch, the
    // epoch itself, 2021-03-28 and 9999-12-31. The negative numbers would expose a division that
    // rounds toward zero instead of down.
    for (int64_t Days : {-719468LL, -1LL, 0LL, 18714LL, 2932896LL}) {
        const TCivilDate Date = CivilFromDays(Days);
        EXPECT_EQ(DaysFromCivil(Date.Year, Date.Month, Date.Day), Days);
    }
}

// Offsets recorded from the system's own conversion: TZ=ZONE date -d @SECONDS +%z.
TEST(TimeZone, OffsetsAsTheSystemGivesThem)
{
    // Rows one second apart sit on either side of a change, so the new offset must hold from the
    // very second of the change. The rows of 2045 and 2050 lie past the transitions that zone
    // files usually list, and so depend on the rule in the file's footer. Santiago has its summer
    // offset around New Year, and Lord Howe shifts by 1800 seconds, not 3600.
    const struct {
        const char* Zone;
        int64_t Utc;
        int32_t Offset;
    } Cases[] = {
        {"Asia/Jakarta", -618105600, 27000},  // 1950-06-01 00:00:00 UTC = 1950-06-01 07:30:00
        {"Asia/Jakarta", 1616893199, 25200},  // 2021-03-28 00:59:59 UTC = 2021-03-28 07:59:59
        {"Asia/Jakarta", 2525860800, 25200},  // 2050-01-15 12:00:00 UTC = 2050-01-15 19:00:00
        {"Europe/Berlin", 1616893199, 3600},  // 2021-03-28 00:59:59 UTC = 2021-03-28 01:59:59
        {"Europe/Berlin", 1616893200, 7200},  // 2021-03-28 01:00:00 UTC = 2021-03-28 03:00:00
        {"Europe/Berlin", 1635641999, 7200},  // 2021-10-31 00:59:59 UTC = 2021-10-31 02:59:59
        {"Europe/Berlin", 1635642000, 3600},  // 2021-10-31 01:00:00 UTC = 2021-10-31 02:00:00
        {"Europe/Berlin", 2374102800, 7200},  // 2045-03-26 01:00:00 UTC = 2045-03-26 03:00:00
        {"Europe/Berlin", 2382523200, 7200},  // 2045-07-01 12:00:00 UTC = 2045-07-01 14:00:00
        {"Europe/Berlin", 2525860800, 3600},  // 2050-01-15 12:00:00 UTC = 2050-01-15 13:00:00
        {"America/Santiago", 1662868799, -14400},  // 2022-09-11 03:59:59 UTC = 2022-09-10 23:59:59
        {"America/Santiago", 1662868800, -10800},  // 2022-09-11 04:00:00 UTC = 2022-09-11 01:00:00
        {"America/Santiago", 1648911599, -10800},  // 2022-04-02 14:59:59 UTC = 2022-04-02 11:59:59
        {"America/Santiago", 2382523200, -14400},  // 2045-07-01 12:00:00 UTC = 2045-07-01 08:00:00
        {"America/Santiago", 2525860800, -10800},  // 2050-01-15 12:00:00 UTC = 2050-01-15 09:00:00
        {"Australia/Lord_Howe", 1648911599, 39600},  // 2022-04-02 14:59:59 UTC = 2022-04-03 01:59:59
        {"Australia/Lord_Howe", 1648911600, 37800},  // 2022-04-02 15:00:00 UTC = 2022-04-03 01:30:00
        {"Australia/Lord_Howe", 1633188599, 37800},  // 2021-10-02 15:29:59 UTC = 2021-10-03 01:59:59
        {"Australia/Lord_Howe", 1633188600, 39600},  // 2021-10-02 15:30:00 UTC = 2021-10-03 02:30:00
        {"Australia/Lord_Howe", 2382523200, 37800},  // 2045-07-01 12:00:00 UTC = 2045-07-01 22:30:00
        {"Australia/Lord_Howe", 2525860800, 39600},  // 2050-01-15 12:00:00 UTC = 2050-01-15 23:00:00
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Zone) + " " + std::to_string(Case.Utc));
        // OffsetAt takes an instant in UTC, which has exactly one offset. OffsetAtLocal, used
        // below, takes a clock reading, which may occur twice or not at all.
        EXPECT_EQ(TTimeZone::Named(Case.Zone).OffsetAt(Case.Utc), Case.Offset);
    }
    // Lord Howe's clock: 01:45 is shown twice on 2022-04-03, the half hour
    // before the change is taken; 02:15 on 2021-10-03 is never shown.
    const TTimeZone LordHowe = TTimeZone::Named("Australia/Lord_Howe");
    // 6300 seconds is 01:45. Read at +11:00 it is 14:45 UTC, before the change at 15:00 UTC; read
    // at +10:30 it is 15:15 UTC, after it. The earlier instant wins, hence 39600.
    EXPECT_EQ(LordHowe.OffsetAtLocal(static_cast<double>(DaysFromCivil(2022, 4, 3)) * 86400 + 6300), 39600);
    // Noon is hours past the change, so only the new offset fits the reading; the October line
    // checks the same in the other direction.
    EXPECT_EQ(LordHowe.OffsetAtLocal(static_cast<double>(DaysFromCivil(2022, 4, 3)) * 86400 + 12 * 3600), 37800);
    EXPECT_EQ(LordHowe.OffsetAtLocal(static_cast<double>(DaysFromCivil(2021, 10, 3)) * 86400 + 12 * 3600), 39600);
}

TEST(TimeZone, RulesFilesAndNames)
{
    // A footer alone: Berlin's rule, the changes of 2030 (31 March, 27 October).
    const TTimeZone Rule = TimeZoneOfRule("CET-1CEST,M3.5.0,M10.5.0/3");
    // Midnight UTC of the last Sunday in March, which is what M3.5.0 selects. With no time given
    // the change comes at 02:00 standard time, and at UTC+1 that is 01:00 UTC, 3600 seconds into
    // the day.
    const int64_t March31 = DaysFromCivil(2030, 3, 31) * 86400;
    EXPECT_EQ(Rule.OffsetAt(March31 + 3599), 3600);
    EXPECT_EQ(Rule.OffsetAt(March31 + 3600), 7200);
    // The sign in such a rule is reversed: it says what to add to local time to reach UTC, so
    // -5:45 lies east and gives 5 * 3600 + 45 * 60 = 20700. The angle brackets allow digits and a
    // sign in the name.
    EXPECT_EQ(TimeZoneOfRule("<+0545>-5:45").OffsetAt(0), 20700);
    // The rule names a summer time but no dates, so default dates have to be filled in; July falls
    // within summer time, one hour ahead of EST.
    EXPECT_EQ(TimeZoneOfRule("EST5EDT").OffsetAt(DaysFromCivil(2030, 7, 1) * 86400), -4 * 3600);
    // A version 1 file of one transition, built by hand: +1 h before 1000 s, +2 h after.
    std::string V1 = std::string("TZif") + std::string(16, '\0');
    // Appends a 32-bit value with its highest byte first, the byte order of zone files whatever
    // the machine's own order is.
    const auto Put = [&V1](uint32_t Value) {
        for (int Shift = 24; Shift >= 0; Shift -= 8) V1 += static_cast<char>((Value >> Shift) & 0xFF);
    };
    // The six counts of the header in their fixed order: UT indicators, standard indicators, leap
    // seconds, transitions, types, and bytes of abbreviations. The data written below must match
    // them: one transition, two types, four bytes.
    for (const uint32_t Count : {0u, 0u, 0u, 1u, 2u, 4u}) Put(Count);
    Put(1000);
    // Index of the type that applies from the transition on. Type 0 is left for the time before
    // it.
    V1 += '\1';
    // A type is six bytes: the offset, the summer time flag and the index of its abbreviation. The
    // zeros are added as characters, since adding the literal "\0" as a string would append
    // nothing.
    Put(3600), V1 += '\0', V1 += '\0';
    Put(7200), V1 += '\1', V1 += '\0';
    // The length is given because construction from the bare literal would stop at the first zero
    // byte and leave the block shorter than the four bytes announced.
    V1 += std::string("AB\0\0", 4);
    const TTimeZone Hand = TTimeZone::FromData("hand", V1);
    EXPECT_EQ(Hand.OffsetAt(999), 3600);
    EXPECT_EQ(Hand.OffsetAt(1000), 7200);
    // An instant far beyond 32 bits: version 1 has no footer rule, so the last transition's offset
    // goes on holding.
    EXPECT_EQ(Hand.OffsetAt(int64_t{1} << 40), 7200);
    // The header takes 44 bytes, the transition and its index 5 more, so a cut at 50 leaves one
    // byte of the first type. The counts then promise more than the data holds, which must end in
    // an error.
    EXPECT_THROW(TTimeZone::FromData("short", V1.substr(0, 50)), EQuarvelError);
    // A name must stand for a zone below the zone directory. Paths leading elsewhere, unknown
    // zones and a stray trailing space are all refused instead of being replaced by some default.
    for (const char* Bad : {"../etc/passwd", "/etc/localtime", "Asia/Nowhere", "", "Europe/Berlin "})
        EXPECT_THROW(TTimeZone::Named(Bad), EQuarvelError) << Bad;
    EXPECT_EQ(TTimeZone::Named("UTC").OffsetAt(1700000000), 0);
    // Month 13 is well formed as text but out of range.
    EXPECT_THROW(TimeZoneOfRule("CET-1CEST,M13.5.0,M10.5.0"), EQuarvelError);
}

// Published sunrise and sunset, local clock, to the minute. Utqiagvik (Barrow,
// 71.2906 N, 156.7886 W, AKST = UTC-9), inside the polar circle: 2013-01-23
// rise 12:56, set 14:24 (U.S. Naval Observatory, as reported by Alaska Dispatch,
// "The sun returns to Barrow, Alaska", Jan. 2013); 2017-11-18 set 13:38 (the
// last sunset before polar night, weather.com, B. Donegan, 2 Aug. 2017).
// London (51.5074 N, 0.1278 W, GMT): 2007-12-22 set 15:53.
TEST(SunTime, SunriseAndSunsetWithinAMinuteOfPublishedTables)
{
    const struct {
        int64_t Year;
        unsigned Month, Day;
        double Latitude, Longitude, Zone;
        double Rise, Set;  // minutes after midnight on the clock; NaN: not published
    } Cases[] = {
        {2013, 1, 23, 71.2906, -156.7886, -9, 12 * 60 + 56, 14 * 60 + 24},
        {2017, 11, 18, 71.2906, -156.7886, -9, NAN, 13 * 60 + 38},
        {2007, 12, 22, 51.5074, -0.1278, 0, NAN, 15 * 60 + 53},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Year) + "-" + std::to_string(Case.Month) + "-" + std::to_string(Case.Day));
        // Rise and set come back in minutes after midnight UTC, so the zone in hours is added as
        // 60 * Zone. For Barrow in 2013, 12:56 on the clock is minute 776, which is minute 1316 in
        // UTC.
        const TSunriseSunset Sun = SunriseSunset(Case.Year, Case.Month, Case.Day, Case.Latitude, Case.Longitude);
        ASSERT_EQ(Sun.Day, TSunDay::Normal);
        // EXPECT_NEAR fails on NaN, so a sunrise that was not published has to be skipped.
        if (!std::isnan(Case.Rise)) {
            EXPECT_NEAR(Sun.SunriseUtc + 60 * Case.Zone, Case.Rise, 1.0);
        }
        EXPECT_NEAR(Sun.SunsetUtc + 60 * Case.Zone, Case.Set, 1.0);
    }
    // Where the sun stays up or down all day there is no rise or set, and the kind of day is the
    // result. South of the equator the seasons swap, so December is the bright month there.
    EXPECT_EQ(SunriseSunset(2021, 6, 21, 71.29, -156.79).Day, TSunDay::PolarDay);
    EXPECT_EQ(SunriseSunset(2021, 12, 21, 71.29, -156.79).Day, TSunDay::PolarNight);
    EXPECT_EQ(SunriseSunset(2021, 12, 21, -75, 0).Day, TSunDay::PolarDay);
    EXPECT_EQ(SunriseSunset(2021, 6, 21, 90, 0).Day, TSunDay::PolarDay);  // taken as 89.8
}

// Splits at each comma without regard to quotes, which suits the plain reference table only.
// Spaces before a field are dropped, those after it stay, and a comma at the very end adds no
// empty field.
std::vector<std::string> SplitCsv(const std::string& Line)
{
    std::vector<std::string> Fields;
    std::stringstream In(Line);
    for (std::string Field; std::getline(In, Field, ',');) {
        Field.erase(0, Field.find_first_not_of(' '));
        Fields.push_back(Field);
    }
    return Fields;
}

// tests/data/sun-time/sun_times.csv: overlap::sunTime and activity::transtime
// (average, with suntools anchors) on records of three places (make_reference.R).
TEST(SunTime, AgreesWithOverlapAndActivity)
{
    std::ifstream In(QUARVEL_SUN_TIME "/sun_times.csv");
    std::string Line;
    // Skips the header, and also stops the test here if the file could not be opened.
    ASSERT_TRUE(std::getline(In, Line));
    TRecords Records;
    std::vector<double> Rise, Set, Equinoctial, Average;
    std::map<std::string, size_t> Places;
    while (std::getline(In, Line)) {
        const std::vector<std::string> F = SplitCsv(Line);
        ASSERT_EQ(F.size(), 11u);
        // A place seen for the first time gets the next free number; emplace leaves a known place
        // alone and returns the number it already has.
        const size_t Place = Places.emplace(F[0], Places.size()).first->second;
        // The number equals the count of names only for a new place, so names and numbers stay in
        // step.
        if (Place == Records.GroupNames.size()) Records.GroupNames.push_back(F[0]);
        const std::optional<TDateTime> When = DateTimeOf(F[4] + " " + F[5], TDateOrder::Auto);
        ASSERT_TRUE(When.has_value());
        Records.Species.push_back("s");
        // A placeholder to keep the columns equally long; the conversion works from Clock and
        // Offsets and writes the sun time here.
        Records.Times.push_back(0);
        Records.Groups.push_back(Place);
        Records.Clock.push_back(When->Seconds);
        // The table gives local clock times, so the offset is looked up by clock reading, not by
        // instant.
        Records.Offsets.push_back(TTimeZone::Named(F[3]).OffsetAtLocal(When->Seconds));
        Records.Latitudes.push_back(std::stod(F[1]));
        Records.Longitudes.push_back(std::stod(F[2]));
        Rise.push_back(std::stod(F[7]));
        Set.push_back(std::stod(F[8]));
        Equinoctial.push_back(std::stod(F[9]));
        Average.push_back(std::stod(F[10]));
    }
    // The comparisons below keep only the largest deviation, starting from 0, so a table cut short
    // would pass them unnoticed without this count.
    ASSERT_EQ(Records.Species.size(), 48u);
    double Worst = 0, WorstEvent = 0;
    for (size_t r = 0; r < Records.Species.size(); ++r) {
        // Rounding down matters before 1970: -3600 seconds is day -1, while a plain cast would
        // make it day 0.
        const TCivilDate Date = CivilFromDays(static_cast<int64_t>(std::floor(Records.Clock[r] / 86400)));
        const TSunriseSunset Sun =
            SunriseSunset(Date.Year, Date.Month, Date.Day, Records.Latitudes[r], Records.Longitudes[r]);
        // The offset turns minutes in UTC into minutes on the local clock, and 1440 minutes make
        // the day fraction that the reference holds.
        WorstEvent = std::max({WorstEvent, std::fabs((Sun.SunriseUtc + Records.Offsets[r] / 60.0) / 1440 - Rise[r]),
                               std::fabs((Sun.SunsetUtc + Records.Offsets[r] / 60.0) / 1440 - Set[r])});
    }
    EXPECT_LT(WorstEvent, 1e-12);  // day fractions
    for (const TSunAnchoring Anchoring : {TSunAnchoring::Equinoctial, TSunAnchoring::Average}) {
        // The conversion changes the records in place, so each anchoring starts from an untouched
        // copy.
        TRecords Copy = Records;
        // NaN for the site's coordinates leaves the latitude and longitude of each record to be
        // used. An empty result means no record was left out, so the indices of Times still match
        // those of Expected.
        EXPECT_TRUE(RecordsToSunTime(Copy, Anchoring, TwoPi, NAN, NAN).empty());
        const std::vector<double>& Expected = Anchoring == TSunAnchoring::Equinoctial ? Equinoctial : Average;
        for (size_t r = 0; r < Expected.size(); ++r) Worst = std::max(Worst, std::fabs(Copy.Times[r] - Expected[r]));
    }
    EXPECT_LT(Worst, 1e-9);  // radians
}

TEST(SunTime, PolarRecordsLeftOutAndReported)
{
    TRecords Records;
    Records.Species = {"fox", "fox", "hare"};
    Records.Times = {0, 0, 0};
    Records.Lines = {2, 3, 4};
    // Noon at midsummer, at the equinox and at midwinter: at 71.29 N the first has no sunset, the
    // last no sunrise, and only the middle one can be converted.
    for (const auto& [Y, M, D] : {std::tuple{2021, 6u, 21u}, std::tuple{2021, 3u, 20u}, std::tuple{2021, 12u, 21u}})
        Records.Clock.push_back(static_cast<double>(DaysFromCivil(Y, M, D)) * 86400 + 43200);
    Records.Offsets = {-8 * 3600, -8 * 3600, -9 * 3600};
    TRecords Copy = Records;
    // These records have no coordinates of their own, so the site's are passed. With a day of
    // length 1, sunrise is anchored at 0.25 and sunset at 0.75.
    const std::vector<TPolarRecords> Polar = RecordsToSunTime(Copy, TSunAnchoring::Equinoctial, 1, 71.29, -156.79);
    // One entry per species with records left out, each counting polar days and polar nights apart
    // and naming the first line of the table concerned.
    ASSERT_EQ(Polar.size(), 2u);
    EXPECT_EQ(Polar[0].Species, "fox");
    EXPECT_EQ(Polar[0].PolarDays, 1u);
    EXPECT_EQ(Polar[0].FirstLine, 2u);
    EXPECT_EQ(Polar[1].Species, "hare");
    EXPECT_EQ(Polar[1].PolarNights, 1u);
    ASSERT_EQ(Copy.Species.size(), 1u);
    EXPECT_GT(Copy.Times[0], 0.25);  // noon after sunrise, before sunset: between 6:00 and 18:00 of sun time
    EXPECT_LT(Copy.Times[0], 0.75);
    // Without the clock's zone the sunrise cannot be placed on it.
    Records.Offsets.clear();
    try {
        RecordsToSunTime(Records, TSunAnchoring::Equinoctial, 1, 71.29, -156.79);
        // Reached only if nothing was thrown; without it a conversion that went through would pass
        // the test.
        FAIL();
    } catch (const EInputError& Error) {
        EXPECT_EQ(Error.Fix, TInputFix::SiteTimeZone);
    }
}

// A hand-checked table: camera A's deer at 10:00, 10:20, 10:40, 11:05, 12:00;
// camera B's deer at 10:10; A's boar at 10:05 and 10:05 again; 30 minutes apart.
// From the last independent record: 10:00 kept, 10:20 dropped (20 min), 10:40 kept
// (40 min from 10:00), 11:05 dropped (25 min from 10:40), 12:00 kept. From the last record: 10:20 (20), 10:40 (20), 11:05 (25)
// all dropped, 12:00 (55) kept.
TEST(Independence, HandCheckedTable)
{
    const std::string Table = "station,species,when,zone\n"
                              "A,deer,2021-05-01 10:00,1\n"
                              "A,deer,2021-05-01 10:20,1\n"
                              "B,deer,2021-05-01 10:10,1\n"
                              "A,deer,2021-05-01 10:40,1\n"
                              "A,boar,2021-05-01 10:05,1\n"
                              "A,deer,2021-05-01 11:05,1\n"
                              "A,boar,2021-05-01 10:05,1\n"
                              "A,deer,2021-05-01 12:00,1\n"
                              "A,deer,2021-05-01 12:00,2\n";
    const std::string File = WriteTemp("independence.csv", Table);
    TRecordColumns Columns;
    Columns.Species = "species";
    Columns.DateTime = "when";
    Columns.Station = "station";
    Columns.Group = "zone";
    const struct {
        TIndependenceFrom From;
        std::vector<size_t> KeptLines;
        uint64_t DeerDropped;
    } Cases[] = {
        {TIndependenceFrom::IndependentRecord, {2, 4, 5, 6, 9, 10}, 2},
        {TIndependenceFrom::LastRecord, {2, 4, 6, 9, 10}, 3},
    };
    for (const auto& Case : Cases) {
        // Read afresh for each case, because KeepIndependentRecords removes rows from the records
        // it is given.
        TRecords Records = ReadRecordsTable(File, TInputFormat::Auto, Columns, TTimeUnit::Clock);
        const std::vector<TSpeciesEvents> Events = KeepIndependentRecords(Records, {30, Case.From});
        std::vector<size_t> Lines = Records.Lines;
        // Sorted so that the check concerns which rows are kept, not the order they are held in.
        std::sort(Lines.begin(), Lines.end());
        EXPECT_EQ(Lines, Case.KeptLines);
        ASSERT_EQ(Events.size(), 3u);  // zone 1 boar, zone 1 deer, zone 2 deer
        EXPECT_EQ(Events[0].Species, "boar");
        EXPECT_EQ(Events[0].Dropped, 1u);  // the second at the same instant
        EXPECT_EQ(Events[1].Species, "deer");
        EXPECT_EQ(Events[1].Dropped, Case.DeerDropped);
        // Groups are numbered from 0 in this result, so zone 2 is group 1.
        EXPECT_EQ(Events[2].Group, 1u);
        EXPECT_EQ(Events[2].Dropped, 0u);
    }
    // The kept records as a table, read back.
    TRecords Records = ReadRecordsTable(File, TInputFormat::Auto, Columns, TTimeUnit::Clock);
    KeepIndependentRecords(Records, {30, TIndependenceFrom::LastRecord});
    // Written empty just to obtain a path, which the table then fills.
    const std::string Kept = WriteTemp("kept.csv", "");
    WriteRecordsTable(Records, Kept);
    std::ifstream Back(Kept);
    std::stringstream Text;
    Text << Back.rdbuf();
    EXPECT_EQ(Text.str(), "station,species,when,zone\nA,deer,2021-05-01 10:00,1\nB,deer,2021-05-01 10:10,1\n"
                          "A,boar,2021-05-01 10:05,1\nA,deer,2021-05-01 12:00,1\nA,deer,2021-05-01 12:00,2\n");
}

// Dates and times in a table: the forms, the zones, and errors that name the fix.
TEST(RecordTimes, TablesWithDates)
{
    TRecordColumns Columns;
    Columns.Species = "species";
    Columns.DateTime = "when";
    // Stored in UTC, shown on Berlin's clock across its change of 2021-03-28.
    const std::string Utc = WriteTemp("utc.csv", "species,when\nfox,2021-03-28T00:30:00\nfox,2021-03-28 01:30\n");
    TRecords Records = ReadRecordsTable(Utc, TInputFormat::Auto, Columns, TTimeUnit::Hours, {TDateOrder::Auto, "Europe/Berlin", ""});
    ASSERT_EQ(Records.Times.size(), 2u);
    // 00:30 UTC is before the change and shows as 01:30, 1.5 hours; 01:30 UTC is after it and
    // shows as 03:30, 3.5 hours. One hour apart in fact, two on the clock.
    EXPECT_DOUBLE_EQ(Records.Times[0], 1.5);
    EXPECT_DOUBLE_EQ(Records.Times[1], 3.5);
    EXPECT_EQ(Records.Offsets, (std::vector<int32_t>{3600, 7200}));
    // A date column and a time column, day first.
    Columns.DateTime.clear();
    Columns.Date = "day";
    Columns.Time = "time";
    const std::string Split = WriteTemp("split.csv", "species,day,time\nfox,28.03.2021,06:15\n");
    // Here the zone goes in the last field: the column already holds local time, so the clock
    // stays as written and the zone supplies only the offset.
    Records = ReadRecordsTable(Split, TInputFormat::Auto, Columns, TTimeUnit::Clock, {TDateOrder::Dmy, "", "Asia/Jakarta"});
    // The Clock unit counts seconds after midnight: 6 * 3600 + 15 * 60 = 22500.
    EXPECT_EQ(Records.Times, std::vector<double>{22500});
    EXPECT_EQ(Records.Clock[0], static_cast<double>(DaysFromCivil(2021, 3, 28)) * 86400 + 22500);
    EXPECT_EQ(Records.Offsets, std::vector<int32_t>{25200});

    const struct {
        const char* Table;
        // Chooses whether the column is declared as date with time or as time alone; the same cell
        // calls for a different fix in each case.
        bool Dated;
        TTimeUnit Unit;
        TInputFix Fix;
        // What the fix needs to be carried out: the name of the column to declare differently, or
        // the order in which the date can be read.
        const char* FixValue;
        size_t Line;
    } Errors[] = {
        {"species,time\nfox,0.5\nfox,06:15\n", false, TTimeUnit::DayFraction, TInputFix::ClockUnit, "", 3},
        {"species,time\nfox,2021-03-28 06:15\n", false, TTimeUnit::DayFraction, TInputFix::DateTimeInTimeColumn, "time", 2},
        {"species,time\nfox,2021-03-28 06:15\n", false, TTimeUnit::Clock, TInputFix::DateTimeInTimeColumn, "time", 2},
        {"species,time\nfox,28.03.2021 06:15\n", true, TTimeUnit::Clock, TInputFix::DateOrder, "dmy", 2},
        {"species,time\nfox,03/28/2021 06:15\n", true, TTimeUnit::Clock, TInputFix::DateOrder, "mdy", 2},
        {"species,time\nfox,yesterday\n", true, TTimeUnit::Clock, TInputFix::None, "", 2},
    };
    for (const auto& Case : Errors) {
        SCOPED_TRACE(Case.Table);
        // Fresh columns for each case, so that a column set for one does not remain set for the
        // next.
        TRecordColumns C;
        C.Species = "species";
        (Case.Dated ? C.DateTime : C.Time) = "time";
        try {
            ReadRecordsTable(WriteTemp("error.csv", Case.Table), TInputFormat::Auto, C, Case.Unit);
            FAIL();
        } catch (const EInputError& Error) {
            EXPECT_EQ(Error.Fix, Case.Fix);
            EXPECT_EQ(Error.FixValue, Case.FixValue);
            EXPECT_EQ(Error.Line, Case.Line);
            EXPECT_TRUE(Error.HasText);
        }
    }
    // The error holds a fix as a value, and the callback puts it into the host's own words, here a
    // command line option. Both that wording and the line number must appear in the final text.
    const std::string Text = HostErrorText(
        [] {
            try {
                TRecordColumns C;
                C.Species = "species";
                C.Time = "time";
                ReadRecordsTable(WriteTemp("clock.csv", "species,time\nfox,06:15\n"), TInputFormat::Auto, C,
                                 TTimeUnit::DayFraction);
            } catch (const EInputError& Error) {
                return Error;
            }
            // Needed so that every path of the lambda returns an error; if the read does not
            // throw, this one lacks the expected line number and the checks below fail.
            return EInputError("none");
        }(),
        [](TInputFix Fix, const std::string&) { return Fix == TInputFix::ClockUnit ? std::string("--unit clock") : ""; });
    EXPECT_NE(Text.find("--unit clock"), std::string::npos) << Text;
    EXPECT_NE(Text.find("line 2"), std::string::npos) << Text;
}

}  // namespace
