/*
 * Thins and converts a set of records in place, and writes it out as comma-separated text. One
 * function drops records of a species at a station that follow an earlier one too soon; another
 * replaces clock times by times placed relative to sunrise and sunset. Both mark in Keep, by
 * position in the input, which records stay, and call KeepRecords once after their loops, because
 * removing records earlier would shift the indices still in use. Each returns counts per group and
 * species, sorted by group and then species.
 */
#include "time/RecordTimes.h"

#include "base/Errors.h"
#include "base/OutputFile.h"
#include "time/DateTime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <functional>
#include <tuple>

std::vector<TSpeciesEvents> KeepIndependentRecords(TRecords& Records, const TIndependence& Independence)
{
    const size_t Count = Records.Species.size();
    if (Records.Clock.size() != Count || Records.Stations.size() != Count)
        throw EQuarvelError("Independent events need each record's date, time and station");
    // Instants where the zone is known, so that a clock set back an hour keeps the order.
    const auto Instant = [&Records](size_t r) {
        return Records.Offsets.empty() ? Records.Clock[r] : Records.Clock[r] - Records.Offsets[r];
    };
    const auto GroupOf = [&Records](size_t r) { return Records.Groups.empty() ? size_t{0} : Records.Groups[r]; };
    std::vector<size_t> Order(Count);
    std::iota(Order.begin(), Order.end(), size_t{0});
    const auto Key = [&](size_t r) { return std::make_tuple(GroupOf(r), std::cref(Records.Stations[r]), std::cref(Records.Species[r])); };
    // Puts the records of one group, station and species side by side in time order, as the loop
    // below compares neighbours. Being stable, the sort leaves equal instants in input order, so
    // the earlier row is the one that can be kept.
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
        const auto KeyA = Key(A), KeyB = Key(B);
        return KeyA < KeyB || (KeyA == KeyB && Instant(A) < Instant(B));
    });
    const double Seconds = Independence.Minutes * 60;
    std::vector<bool> Keep(Count, false);
    std::map<std::pair<size_t, std::string>, TSpeciesEvents> Events;
    double Reference = 0;
    for (size_t k = 0; k < Count; ++k) {
        const size_t r = Order[k];
        const bool First = k == 0 || Key(Order[k - 1]) != Key(r);
        if (First) {
            Keep[r] = true;
            Reference = Instant(r);
        } else {
            const double Since = Instant(r) - Reference;
            // The test for more than 0 drops a second record at the same instant even when the
            // interval is 0 minutes.
            Keep[r] = Since > 0 && Since >= Seconds;
            // With 30 minutes and records at 0, 20 and 40, counting from the last kept record
            // keeps 0 and 40. Counting from the last record moves the reference to 20, so 40 is
            // only 20 minutes later and is dropped too.
            if (Keep[r] || Independence.From == TIndependenceFrom::LastRecord) Reference = Instant(r);
        }
        // The station is not part of this key, so a species' counts add up over its stations.
        TSpeciesEvents& Species = Events[{GroupOf(r), Records.Species[r]}];
        Species.Group = GroupOf(r);
        Species.Species = Records.Species[r];
        ++(Keep[r] ? Species.Kept : Species.Dropped);
    }
    KeepRecords(Records, Keep);
    std::vector<TSpeciesEvents> Result;
    for (auto& Entry : Events) Result.push_back(std::move(Entry.second));
    return Result;
}

namespace {

std::string CsvField(const std::string& Field)
{
    // Only a field with a comma, quote or line break needs quotes; inside them a quote is doubled,
    // so 5" becomes "5""".
    if (Field.find_first_of(",\"\r\n") == std::string::npos) return Field;
    std::string Quoted = "\"";
    for (const char Ch : Field) Quoted += Ch == '"' ? std::string("\"\"") : std::string(1, Ch);
    return Quoted + "\"";
}

void AppendLine(std::string& Text, const std::vector<std::string>& Fields)
{
    for (size_t k = 0; k < Fields.size(); ++k) {
        if (k > 0) Text += ',';
        Text += CsvField(Fields[k]);
    }
    Text += '\n';
}

}  // namespace

void WriteRecordsTable(const TRecords& Records, const std::string& File)
{
    TOutputFile Out(File, "kept-records file");
    std::string Text;
    AppendLine(Text, Records.Header);
    for (const std::vector<std::string>& Fields : Records.Fields) AppendLine(Text, Fields);
    Out.Write(Text);
    Out.Finish();
    Out.Commit();
}

std::vector<TPolarRecords> RecordsToSunTime(TRecords& Records, TSunAnchoring Anchoring, double Period,
                                            double Latitude, double Longitude)
{
    constexpr double TwoPi = 2 * std::numbers::pi;
    const size_t Count = Records.Species.size();
    if (Records.Clock.size() != Count) throw EQuarvelError("Sun time needs each record's date");
    if (Records.Offsets.size() != Count) {
        EInputError Error("Sunrise and sunset on the site's clock need the clock's time zone");
        Error.Fix = TInputFix::SiteTimeZone;
        throw Error;
    }
    // The records' own coordinates are used only when both columns are there; otherwise the site's
    // pair serves each record.
    const bool Columns = !Records.Latitudes.empty() && !Records.Longitudes.empty();
    if (!Columns && !(std::isfinite(Latitude) && std::isfinite(Longitude)))
        throw EQuarvelError("Sun time needs the site's latitude and longitude");

    const size_t Groups = Records.Groups.empty() ? 1 : Records.GroupNames.size();
    std::vector<std::vector<size_t>> Members(Groups);
    // Members keeps input order within a group, and position k in it links a record to its entry
    // in Sun and in Times.
    for (size_t r = 0; r < Count; ++r) Members[Records.Groups.empty() ? 0 : Records.Groups[r]].push_back(r);

    std::vector<bool> Keep(Count, true);
    std::map<std::pair<size_t, std::string>, TPolarRecords> Polar;
    for (size_t g = 0; g < Groups; ++g) {
        std::vector<TSunRecord> Sun;
        for (const size_t r : Members[g]) {
            // The date is the one on the record's own clock, and rounding down keeps the time of
            // day positive before 1970.
            const double Day = std::floor(Records.Clock[r] / 86400.0);
            const TCivilDate Date = CivilFromDays(static_cast<int64_t>(Day));
            const TSunriseSunset Event =
                SunriseSunset(Date.Year, Date.Month, Date.Day, Columns ? Records.Latitudes[r] : Latitude,
                              Columns ? Records.Longitudes[r] : Longitude);
            const double Offset = Records.Offsets[r] / 60.0;  // minutes
            TSunRecord Record;
            Record.Clock = (Records.Clock[r] - Day * 86400.0) / 86400.0 * TwoPi;
            // Minutes from 00:00 UTC may be negative east of Greenwich: sunrise at -60 with an
            // offset of 420 minutes is 360, or 06:00, which is pi / 2.
            Record.Sunrise = (Event.SunriseUtc + Offset) / 1440 * TwoPi;
            Record.Sunset = (Event.SunsetUtc + Offset) / 1440 * TwoPi;
            Record.Day = Event.Day;
            Sun.push_back(Record);
        }
        // Called once per group, since average anchoring uses the mean sunrise and sunset of the
        // records passed in.
        const TSunTimes Times = SunTimes(Sun, Anchoring);
        for (size_t k = 0; k < Members[g].size(); ++k) {
            const size_t r = Members[g][k];
            if (Times.Days[k] != TSunDay::Normal) {
                Keep[r] = false;
                TPolarRecords& Entry = Polar[{g, Records.Species[r]}];
                Entry.Group = g;
                Entry.Species = Records.Species[r];
                ++(Times.Days[k] == TSunDay::PolarDay ? Entry.PolarDays : Entry.PolarNights);
                // Zero means no line is noted yet, so the entry keeps the first dropped record's
                // line.
                if (Entry.FirstLine == 0 && !Records.Lines.empty()) Entry.FirstLine = Records.Lines[r];
                continue;
            }
            // An angle of pi becomes 12 when Period is 24.
            Records.Times[r] = Times.Times[k] / TwoPi * Period;
        }
    }
    KeepRecords(Records, Keep);
    std::vector<TPolarRecords> Result;
    for (auto& Entry : Polar) Result.push_back(std::move(Entry.second));
    return Result;
}
