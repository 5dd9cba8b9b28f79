// The program's errors: what a user sees, and where in which file it happened.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// Every failure of the program is one of these; what() is the text the user sees.
class EQuarvelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's text for running out of memory, wherever an allocation fails.
inline constexpr char OutOfMemoryMessage[] = "Out of memory";

// What a user can do about an input error beyond editing the file. The core
// says which fix applies; each host words it in its own terms (quarvel-cli as
// an option, R as an argument), and the window, which has neither, shows the
// message alone.
enum class TInputFix {
    None,
    FormatCsv,      // a matrix file that is a table: read it as one
    DropEmpty,      // leave out species without activity
    RescaleOrAsIs,  // rows that are not percentages: rescale them, or take them as they are
    Rescale,        // values too small or too large for the overlap: rescale the rows
    Records,        // a table of records, not a matrix: read it as records
    SpeciesColumn,  // a column of records not in the header: the one named for the species,
    TimeColumn,     // for the times,
    GroupColumn,    // for the groups
    UnitHours,      // times of day that fit hours: read them in hours
    DateTimeColumn, // for the dates and times,
    DateColumn,     // for the dates,
    StationColumn,  // for the stations,
    LatitudeColumn, // for the latitudes,
    LongitudeColumn, // for the longitudes
    ClockUnit,      // times of day written as HH:MM read as numbers
    DateTimeInTimeColumn, // a date and a time in the column of times of day; FixValue: the column
    DateOrder,      // a date another order reads; FixValue: that order's name ("dmy")
    SiteTimeZone,   // sunrise and sunset need the zone of the site's clock
    IntervalsAsIs,  // a header's intervals that do not cover the day: take the columns as they are
};

// A host's words for a fix, naming its own option or argument and what it
// does ("... scales each row to sum to 100"), with Value, what the fix needs
// besides its kind (a column, an order's name); empty for None.
using TFixWords = std::string (*)(TInputFix Fix, const std::string& Value);

// An error in an input file. what() is the program's own message, all the window
// shows; the position and the fix are for hosts that can say more (quarvel-cli, R).
class EInputError : public EQuarvelError {
public:
    explicit EInputError(const std::string& Message, size_t Line = 0, size_t Column = 0);
    EInputError(const std::string& Message, size_t Line, size_t Column, const std::string& Text);

    std::string File;      // set by the reader that opened the file
    size_t Line = 0;       // from 1; 0 when the error has no line
    size_t Column = 0;     // the value or field, from 1; 0 when none
    bool HasText = false;  // Text is the offending value or field
    std::string Text;
    TInputFix Fix = TInputFix::None;
    std::string FixValue;  // what the fix needs besides its kind, in the core's own names
    // Where in the message a host's words for the fix go: after it, as
    // "; words", by default; within it, as " (words)", when set below its size.
    size_t FixAt = std::string::npos;

    // '"site01.csv", line 4, column 7 ("NA"): Invalid numeric input', with
    // whatever parts are known: no file for a matrix given in memory, which
    // its host names. FixWords, when not empty, are the host's words for Fix,
    // placed at FixAt.
    std::string Located(const std::string& FixWords = "") const;
};

// A failed operation on a named file. what() is the message alone, as the
// window shows it; a host with room for more says which file it was.
class EFileError : public EQuarvelError {
public:
    // Role names the file's part in the run, in lower case: "results file".
    EFileError(const std::string& Role, const std::string& FileName, const std::string& Message,
               const std::string& Detail = "");
    std::string Role;
    std::string FileName;
    // What a host with room says in place of the message: the cause and what
    // to do about it, when the message alone leaves either open. Empty: what().
    std::string Detail;
    // 'Results file "x.txt": Disk full'.
    std::string WithFileName() const;
};

// The message of a failed file operation, chosen by its errno. `Path` is only
// used to tell a missing file from a missing folder. An errno without a message
// of the program's own gets the system's English description ("File too large").
std::string InOutErrorMessage(int ErrNo, const std::string& Path);
// The cause and the remedy a host adds for ErrNo, or "" where the message says
// enough (see EFileError::Detail).
std::string InOutErrorDetail(int ErrNo, const std::string& Path);
// Raises EFileError with the message and the detail of ErrNo.
[[noreturn]] void RaiseInOutError(int ErrNo, const std::string& Path, const std::string& Role);

// Raises the error of the first fault among FE_INVALID, FE_DIVBYZERO and
// FE_OVERFLOW in `Flags` (a set of <cfenv> flags); returns when none is set.
void RaiseFloatFault(int Flags);

// The text an error box shows: the message, with a full stop appended when its
// last character sorts above ".".
std::string ErrorDisplayText(const std::string& Message);

// The text a host with room for more than the window shows (quarvel-cli, R):
// the file and the position where there are some, an input error's fix in the
// host's words (FixWords, when given), OutOfMemoryMessage for a failed
// allocation, with the full stop of ErrorDisplayText.
std::string HostErrorText(const std::exception& Error, TFixWords FixWords = nullptr);
