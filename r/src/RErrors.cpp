/*
 * Words the core's errors for R users. RErrorText hands RFixWords to HostErrorText, so the shared
 * error text can name a remedy by R's own arguments and column names. It then heads the result
 * with the caller's name for the input when the error carries no file name.
 */
#include "host/RErrors.h"

std::string RFixWords(TInputFix Fix, const std::string& Value)
{
    switch (Fix) {
    // None leaves the switch and gets the empty string below, as would a value that has no case
    // here.
    case TInputFix::None:
        break;
    case TInputFix::FormatCsv:
        return "the file looks like a table as R's write.table saves one (names in quotes): read it with "
               "format = \"csv\"";
    case TInputFix::DropEmpty:
        return "drop_empty = TRUE leaves such species out";
    case TInputFix::RescaleOrAsIs:
        return "rescale = TRUE analyses each row's shares, rescale = FALSE uses the values as they are";
    case TInputFix::Rescale:
        return "rescale = TRUE scales each row to sum to 100";
    case TInputFix::Records:
        return "make the matrix from the records with activity_matrix(species, time)";
    case TInputFix::SpeciesColumn:
        return "'species'";
    case TInputFix::TimeColumn:
        return "'time'";
    case TInputFix::GroupColumn:
        return "'group'";
    case TInputFix::DateTimeColumn:
        return "'datetime'";
    case TInputFix::DateColumn:
        return "'date'";
    case TInputFix::StationColumn:
        return "'station'";
    case TInputFix::LatitudeColumn:
        return "'latitude'";
    case TInputFix::LongitudeColumn:
        return "'longitude'";
    case TInputFix::UnitHours:
        return "did you mean unit = \"hours\"? (every time lies in [0, 24])";
    case TInputFix::ClockUnit:
        return "the times are clock times: read them with unit = \"clock\"";
    case TInputFix::DateTimeInTimeColumn:
        // Value is the format to suggest, set between the quotes the user would type; only this
        // case and DateOrder use it.
        return "the column holds dates and times: read it with datetime = \"" + Value + "\"";
    case TInputFix::DateOrder:
        return "datetime_format = \"" + Value + "\" reads it";
    case TInputFix::IntervalsAsIs:
        return "or, if the columns are the day's intervals as they are, intervals_as_is = TRUE";
    case TInputFix::SiteTimeZone:
        return "name the zone of the site's clock with site_tz (times as the cameras wrote them) or tz "
               "(times stored in UTC)";
    }
    return {};
}

std::string RErrorText(const std::exception& Error, const std::string& Name)
{
    // The pointer form of the cast gives null for other exceptions instead of throwing, so their
    // text stays without a heading.
    const auto* Input = dynamic_cast<const EInputError*>(&Error);
    const std::string Text = HostErrorText(Error, RFixWords);
    // With Name "x" and no file the result is "x: " and the text; with a file set, Name is left
    // out.
    return Input && Input->File.empty() && !Name.empty() ? Name + ": " + Text : Text;
}
