/*
 * Turns the kind of fix attached to an input error into advice that names a command-line option.
 * CliErrorText hands CliFixWords to HostErrorText as a callback, which joins the advice to the
 * error's own text. The column cases give a bare option name, while the others give a phrase or a
 * whole clause.
 */
#include "cli/FixWords.h"

std::string CliFixWords(TInputFix Fix, const std::string& Value)
{
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // here when TInputFix grows. None breaks out to the empty string at the end.
    switch (Fix) {
    case TInputFix::None:
        break;
    case TInputFix::FormatCsv:
        return "the file looks like a table as R's write.table saves one (names in quotes): read it with --format csv";
    case TInputFix::DropEmpty:
        return "--drop-empty leaves such species out";
    case TInputFix::RescaleOrAsIs:
        return "add --rescale to analyse each row's shares, or --as-is to use the values as they are";
    case TInputFix::Rescale:
        return "--rescale scales each row to sum to 100";
    case TInputFix::Records:
        return "read it as records with --records FILE --species-column NAME --time-column NAME, and "
               "--group-column NAME for its sites or seasons";
    case TInputFix::SpeciesColumn:
        return "--species-column";
    case TInputFix::TimeColumn:
        return "--time-column";
    case TInputFix::GroupColumn:
        return "--group-column";
    case TInputFix::DateTimeColumn:
        return "--datetime-column";
    case TInputFix::DateColumn:
        return "--date-column";
    case TInputFix::StationColumn:
        return "--station-column";
    case TInputFix::LatitudeColumn:
        return "--latitude-column";
    case TInputFix::LongitudeColumn:
        return "--longitude-column";
    case TInputFix::UnitHours:
        return "did you mean --unit hours? (every time lies in [0, 24])";
    case TInputFix::ClockUnit:
        return "the times are clock times: read them with --unit clock";
    case TInputFix::DateTimeInTimeColumn:
        // Value is used here and for DateOrder alone, and is appended as it stands: "seen_at"
        // gives "read it with --datetime-column seen_at".
        return "the column holds dates and times: read it with --datetime-column " + Value;
    case TInputFix::DateOrder:
        return "--datetime-format " + Value + " reads it";
    case TInputFix::IntervalsAsIs:
        return "or, if the columns are the day's intervals as they are, add --intervals-as-is";
    case TInputFix::SiteTimeZone:
        return "name the zone of the site's clock with --site-time-zone (times as the cameras wrote them) or "
               "--time-zone (times stored in UTC)";
    }
    return {};
}

std::string CliErrorText(const std::exception& Error) { return HostErrorText(Error, CliFixWords); }
