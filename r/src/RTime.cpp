// The R package's glue to the core's time layer: dates read as quarvel-cli
// reads them, sunrise, sunset and sun time, independent events.
#include "base/Errors.h"
#include "host/RErrors.h"
#include "input/Records.h"
#include "time/DateTime.h"
#include "time/RecordTimes.h"
#include "time/SunTime.h"

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

template <class TAction>
auto TimeAsRError(TAction Action)
{
    try {
        return Action();
    } catch (const EQuarvelError& Error) {
        throw Rcpp::exception(RErrorText(Error).c_str(), false);
    }
}

}  // namespace

// Seconds since 1970-01-01 of the clock as written, of dates and times
// (DateAndTime) or dates in the order named ("ymd", "dmy", "mdy"); NA where
// the text is not one. Orders: for each NA, the order that would read it ("" if none).
// [[Rcpp::export(.parse_dates)]]
Rcpp::List ParseDatesForR(Rcpp::CharacterVector Text, std::string Order, bool DateAndTime)
{
    return TimeAsRError([&] {
        const TDateOrder Named = DateOrderNamed(Order);
        Rcpp::NumericVector Seconds(Text.size());
        Rcpp::CharacterVector Other(Text.size());
        for (R_xlen_t r = 0; r < Text.size(); ++r) {
            Seconds[r] = NA_REAL;
            Other[r] = "";
            if (Rcpp::CharacterVector::is_na(Text[r])) continue;
            const std::string Value(Text[r]);
            if (DateAndTime) {
                if (const std::optional<TDateTime> When = DateTimeOf(Value, Named))
                    Seconds[r] = When->Seconds - (When->HasOffset ? When->OffsetSeconds : 0);
            } else if (const std::optional<int64_t> Days = DateDays(Value, Named)) {
                Seconds[r] = static_cast<double>(*Days) * 86400.0;
            }
            if (R_IsNA(Seconds[r]))
                if (const std::optional<TDateOrder> Reads = OrderThatReads(Value, DateAndTime))
                    Other[r] = DateOrderName(*Reads);
        }
        return Rcpp::List::create(Rcpp::Named("seconds") = Seconds, Rcpp::Named("order") = Other);
    });
}

// Sun times (radians) of clock times (radians) on days since 1970-01-01 of
// the site's clock, Offsets its seconds east of UTC, at each record's place.
// [[Rcpp::export(.sun_times)]]
Rcpp::List SunTimesForR(std::vector<double> Clock, std::vector<double> Days, std::vector<double> Offsets,
                        std::vector<double> Latitude, std::vector<double> Longitude, std::string Anchoring)
{
    constexpr double TwoPi = 2 * std::numbers::pi;
    std::vector<TSunRecord> Records(Clock.size());
    Rcpp::NumericVector Rise(Clock.size()), Set(Clock.size());
    for (size_t r = 0; r < Clock.size(); ++r) {
        const TCivilDate Date = CivilFromDays(static_cast<int64_t>(Days[r]));
        const TSunriseSunset Sun = SunriseSunset(Date.Year, Date.Month, Date.Day, Latitude[r], Longitude[r]);
        Records[r].Clock = Clock[r];
        Records[r].Sunrise = (Sun.SunriseUtc + Offsets[r] / 60.0) / 1440 * TwoPi;
        Records[r].Sunset = (Sun.SunsetUtc + Offsets[r] / 60.0) / 1440 * TwoPi;
        Records[r].Day = Sun.Day;
        Rise[r] = std::isnan(Records[r].Sunrise) ? NA_REAL : Records[r].Sunrise;
        Set[r] = std::isnan(Records[r].Sunset) ? NA_REAL : Records[r].Sunset;
    }
    const TSunTimes Times =
        SunTimes(Records, Anchoring == "average" ? TSunAnchoring::Average : TSunAnchoring::Equinoctial);
    Rcpp::NumericVector Out(Clock.size());
    Rcpp::CharacterVector Polar(Clock.size());
    for (size_t r = 0; r < Clock.size(); ++r) {
        Out[r] = std::isnan(Times.Times[r]) ? NA_REAL : Times.Times[r];
        Polar[r] = Times.Days[r] == TSunDay::PolarDay ? "polar day" : Times.Days[r] == TSunDay::PolarNight ? "polar night" : "";
    }
    return Rcpp::List::create(Rcpp::Named("time") = Out, Rcpp::Named("polar") = Polar, Rcpp::Named("sunrise") = Rise,
                              Rcpp::Named("sunset") = Set);
}

// Which records are independent events (see KeepIndependentRecords): Groups
// 0-based (empty: one group), Instants in seconds.
// [[Rcpp::export(.independent_records)]]
Rcpp::LogicalVector IndependentRecordsForR(std::vector<std::string> Species, std::vector<std::string> Stations,
                                           std::vector<int> Groups, std::vector<double> Instants, double Minutes,
                                           bool FromLast)
{
    return TimeAsRError([&] {
        TRecords Records;
        Records.Species = std::move(Species);
        Records.Stations = std::move(Stations);
        for (const int Group : Groups) Records.Groups.push_back(static_cast<size_t>(Group));
        size_t GroupCount = 0;
        for (const size_t Group : Records.Groups) GroupCount = std::max(GroupCount, Group + 1);
        Records.GroupNames.assign(GroupCount, "");
        Records.Clock = std::move(Instants);
        Records.Times.assign(Records.Species.size(), 0);
        const size_t Count = Records.Species.size();
        for (size_t r = 0; r < Count; ++r) Records.Lines.push_back(r);
        KeepIndependentRecords(Records,
                               {Minutes, FromLast ? TIndependenceFrom::LastRecord : TIndependenceFrom::IndependentRecord});
        Rcpp::LogicalVector Keep(static_cast<R_xlen_t>(Count), false);
        for (const size_t r : Records.Lines) Keep[static_cast<R_xlen_t>(r)] = true;
        return Keep;
    });
}
