/*
 * Takes the options for dated records from the command line to the records themselves.
 * AddRecordTimeOptions binds each option to a field of Columns or Settings, which the parser
 * fills; CheckRecordTimeOptions then rejects combinations that do not work together and turns the
 * name of the date order into its value. PrepareRecords runs once the records are read and changes
 * them in place, first dropping dependent records and then going over to sun time. Fields that
 * were not given keep marker values (empty text, -1 or NaN), and the later steps test for these.
 */
#include "cli/RecordOptions.h"

#include <CLI/CLI.hpp>

#include <cmath>

// The parser keeps references to the bound fields and writes to them when it parses, so Columns
// and Settings must outlive the parse and stay where they are.
void AddRecordTimeOptions(CLI::App& App, TRecordColumns& Columns, TRecordTimeSettings& Settings,
                          std::vector<CLI::Option*>& Options)
{
    Options.push_back(App.add_option("--datetime-column", Columns.DateTime,
                                     "The records' column of dates and times (2021-03-28 05:45[:30], or T between),\n"
                                     "in place of --time-column"));
    Options.push_back(App.add_option("--date-column", Columns.Date,
                                     "The records' column of dates, with --time-column for their times of day"));
    // capture_default_str copies the field's value into the help at this moment, so a different
    // default has to be in Settings before this call.
    Options.push_back(App.add_option("--datetime-format", Settings.DateOrder,
                                     "The order of the dates: ymd (2021-03-28, 2021/03/28), dmy (28.03.2021,\n"
                                     "28/03/2021) or mdy (03/28/2021)")
                          ->capture_default_str()
                          ->check(CLI::IsMember({"auto", "ymd", "dmy", "mdy"})));
    Options.push_back(App.add_option("--time-zone", Settings.Times.TimeZone,
                                     "The dates and times are UTC: show each on this zone's clock (IANA name,\n"
                                     "Asia/Jakarta). Without it they are the site's clock, as cameras record"));
    Options.push_back(App.add_option("--site-time-zone", Settings.Times.SiteTimeZone,
                                     "The zone of the site's clock the times are written in, for sunrise and sunset"));
    Options.push_back(App.add_option("--station-column", Columns.Station,
                                     "The records' column of stations (camera sites), for --independence"));
    // The range refuses negative minutes, which leaves the default of -1 free to mean that the
    // option was not given. A given 0 is a real setting and turns the filter on.
    Options.push_back(App.add_option("--independence", Settings.IndependenceMinutes,
                                     "Drop a record of a species at a station within MINUTES of the one before")
                          ->type_name("MINUTES")
                          ->check(CLI::Range(0.0, 1e7)));
    Options.push_back(App.add_option("--independence-from", Settings.IndependenceFrom,
                                     "Count --independence from the last independent record or the last record")
                          ->capture_default_str()
                          ->check(CLI::IsMember({"independent", "last"})));
    Options.push_back(App.add_option("--kept-records", Settings.KeptFile,
                                     "Write the records kept by --independence to this csv file"));
    Options.push_back(App.add_option("--sun-time", Settings.SunTime,
                                     "Analyse sun time: equinoctial (sunrise at 06:00, sunset at 18:00) or average\n"
                                     "(at the group's mean sunrise and sunset)")
                          ->check(CLI::IsMember({"equinoctial", "average"})));
    Options.push_back(App.add_option("--latitude", Settings.Latitude, "The site's latitude, degrees north")
                          ->check(CLI::Range(-90.0, 90.0)));
    Options.push_back(App.add_option("--longitude", Settings.Longitude, "The site's longitude, degrees east")
                          ->check(CLI::Range(-180.0, 180.0)));
    Options.push_back(App.add_option("--latitude-column", Columns.Latitude, "The records' column of latitudes"));
    Options.push_back(App.add_option("--longitude-column", Columns.Longitude, "The records' column of longitudes"));
    Options.push_back(App.add_option("--methods", Settings.MethodsFile,
                                     "Write a methods paragraph of the run (the records kept, the time base, the\n"
                                     "estimators, bootstraps, tests and corrections used) and its references to\n"
                                     "this file"));
}

// Runs after the parse, when it no longer matters in which order the options were given. The first
// broken rule is thrown under the name of the option it concerns; later rules rely on the earlier
// ones having passed.
void CheckRecordTimeOptions(const TRecordColumns& Columns, TRecordTimeSettings& Settings)
{
    using Error = CLI::ValidationError;
    // A date column does not replace the time: --species-column with only --date-column leaves
    // both Time and DateTime empty and fails here.
    if (Columns.Species.empty() || (Columns.Time.empty() && Columns.DateTime.empty()))
        throw Error("--records", "needs --species-column and --time-column (or --datetime-column)");
    if (!Columns.DateTime.empty() && (!Columns.Time.empty() || !Columns.Date.empty()))
        throw Error("--datetime-column", "not with --time-column or --date-column: a date and time in one column");
    // The checks above leave two ways to be dated: DateTime alone, or Date together with Time.
    const bool Dated = !Columns.DateTime.empty() || !Columns.Date.empty();
    if (!Settings.Times.TimeZone.empty() && !Settings.Times.SiteTimeZone.empty())
        throw Error("--time-zone", "not with --site-time-zone: the times are either UTC or the site's clock");
    // Times of day alone cannot be moved between zones, spaced across days or set against a day's
    // sunrise. The three options that need this are tested in turn, and the first one given is
    // named in the error.
    if (!Dated) {
        for (const auto& [Given, Name] : {std::pair{!Settings.Times.TimeZone.empty(), "--time-zone"},
                                          std::pair{Settings.IndependenceMinutes >= 0, "--independence"},
                                          std::pair{!Settings.SunTime.empty(), "--sun-time"}})
            if (Given) throw Error(Name, "needs the records' dates: --datetime-column, or --date-column with --time-column");
    }
    if (Settings.IndependenceMinutes >= 0 && Columns.Station.empty())
        throw Error("--independence", "needs --station-column");
    if (!Settings.KeptFile.empty() && Settings.IndependenceMinutes < 0)
        throw Error("--kept-records", "only with --independence");
    if (!Settings.SunTime.empty()) {
        // A site counts only when both of its coordinates come from the same source. With
        // --latitude alone, Columned and Fixed are both false and the test below fails; with both
        // sources complete they are both true, and it fails as well, since the site would be given
        // twice.
        const bool Columned = !Columns.Latitude.empty() && !Columns.Longitude.empty();
        const bool Fixed = !std::isnan(Settings.Latitude) && !std::isnan(Settings.Longitude);
        if (Columned == Fixed)
            throw Error("--sun-time", "needs the site: --latitude and --longitude, or --latitude-column and "
                                      "--longitude-column");
        if (Settings.Times.TimeZone.empty() && Settings.Times.SiteTimeZone.empty())
            throw Error("--sun-time", "needs the zone of the site's clock: --site-time-zone (times as the cameras "
                                      "wrote them) or --time-zone (times stored in UTC)");
    }
    // The option's own check has limited the name to the four accepted ones; this conversion is
    // why Settings is not const.
    Settings.Times.Order = DateOrderNamed(Settings.DateOrder);
}

TPreparedRecords PrepareRecords(TRecords& Records, double Period, const TRecordTimeSettings& Settings,
                                const std::function<void(const std::string&)>& Note)
{
    TPreparedRecords Prepared;
    // Counted before anything is dropped, as the independence step shortens Records itself; the
    // size read further down is already the number kept.
    Prepared.Read = Records.Species.size();
    // Without groups there are no group names to index, so the prefix of the notes is empty.
    const auto Where = [&](size_t Group) {
        return Records.Groups.empty() ? std::string() : "group " + Records.GroupNames[Group] + ": ";
    };
    if (Settings.IndependenceMinutes >= 0) {
        const TIndependenceFrom From =
            Settings.IndependenceFrom == "last" ? TIndependenceFrom::LastRecord : TIndependenceFrom::IndependentRecord;
        // The independence step comes before sun time, so the minutes between records are measured
        // on the times as read and not on shifted ones.
        const std::vector<TSpeciesEvents> Events = KeepIndependentRecords(Records, {Settings.IndependenceMinutes, From});
        uint64_t Dropped = 0;
        for (const TSpeciesEvents& E : Events) {
            // A species that lost nothing adds 0 and gets no note. With 40 kept and 10 dropped,
            // the note says 10 of 50.
            Dropped += E.Dropped;
            if (E.Dropped > 0)
                Note(Where(E.Group) + E.Species + ": " + std::to_string(E.Dropped) + " of " +
                     std::to_string(E.Kept + E.Dropped) + " records dropped, within " +
                     CLI::detail::to_string(Settings.IndependenceMinutes) + " minutes of the " +
                     (From == TIndependenceFrom::LastRecord ? "last record" : "last independent record") +
                     " at its station");
        }
        Prepared.DroppedDependent = Dropped;
        Note("independent events: " + std::to_string(Records.Species.size()) + " records kept, " +
             std::to_string(Dropped) + " dropped");
        // Written before the change to sun time, so the file holds the records as the independence
        // step left them, including those that polar days or nights remove below.
        if (!Settings.KeptFile.empty()) WriteRecordsTable(Records, Settings.KeptFile);
    }
    if (!Settings.SunTime.empty()) {
        const TSunAnchoring Anchoring =
            Settings.SunTime == "average" ? TSunAnchoring::Average : TSunAnchoring::Equinoctial;
        // Latitude and Longitude are still NaN here when only the records' columns give the site.
        const std::vector<TPolarRecords> Polar =
            RecordsToSunTime(Records, Anchoring, Period, Settings.Latitude, Settings.Longitude);
        for (const TPolarRecords& P : Polar) {
            // Summed over the species and groups: 3 records in polar day and 2 in polar night add
            // 5.
            Prepared.DroppedPolar += P.PolarDays + P.PolarNights;
            Note(Where(P.Group) + P.Species + ": left out of sun time, " + std::to_string(P.PolarDays) +
                 " records in polar day and " + std::to_string(P.PolarNights) + " in polar night (first on line " +
                 std::to_string(P.FirstLine) + ")");
        }
    }
    return Prepared;
}
