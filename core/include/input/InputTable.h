// Input matrices as spreadsheets, R and Python save them: delimited tables with
// an optional header row and an optional column of species names, besides the
// program's own matrix format. Kept apart from the standard-library core because
// it needs libcsv.
#pragma once

#include "input/InputMatrix.h"
#include "input/Records.h"
#include "time/DateTime.h"

#include <string>
#include <vector>

enum class TInputFormat { Auto, Matrix, Csv, Tsv };

// "csv", "tsv" or "matrix"; anything else raises EQuarvelError.
TInputFormat InputFormatNamed(const std::string& Name);

// Auto: a table for names ending in .csv or .tsv (any case), otherwise the
// program's own matrix format.
TInputFormat InputFormatOf(const std::string& FileName, TInputFormat Asked);

// Reads FileName in Format (Auto as InputFormatOf). An error in the content is
// an EInputError naming the file and, where it has them, line, column and text;
// one in reading the file, an EFileError.
// A header whose labels read as intervals of the day (0 ... 23, 1 ... 24,
// "00:00" ..., R's X0 ...) must cover the day, each interval once, in order;
// IntervalsAsIs takes the columns as the day's intervals as they are.
TInputMatrix ReadInputMatrix(const std::string& FileName, TInputFormat Format = TInputFormat::Auto,
                             bool IntervalsAsIs = false);

// A delimited table already in memory (Format Csv or Tsv); File names it in errors.
TInputMatrix ParseTableText(const std::string& Text, TInputFormat Format, const std::string& File,
                            bool IntervalsAsIs = false);

// The same check of a matrix's column names (a data frame's, R's X prefix and
// check.names' "." for ":" understood), What naming the matrix in errors, the
// columns counted from 1. True when the names label intervals.
bool CheckIntervalNames(const std::vector<std::string>& Names, const std::string& What);

// The columns of a table of records, by their header's names; Group empty when
// the records are one group.
struct TRecordColumns {
    std::string Species;
    std::string Time;       // times of day in the unit; or, with Date, the time of each date
    std::string Group;
    std::string DateTime;   // a date and a time in one column, in place of Time
    std::string Date;       // the date of each record, with Time
    std::string Station;    // the station (camera site), for independent events
    std::string Latitude;   // the site of each record, for sunrise and sunset
    std::string Longitude;
};

// The columns of plain records: species, time of day and, optionally, group.
inline TRecordColumns RecordColumns(std::string Species, std::string Time, std::string Group = "")
{
    TRecordColumns Columns;
    Columns.Species = std::move(Species);
    Columns.Time = std::move(Time);
    Columns.Group = std::move(Group);
    return Columns;
}

// How the records' dates and times are read. Without a zone they are the
// site's clock as the cameras wrote it.
struct TRecordTimeOptions {
    TDateOrder Order = TDateOrder::Auto;
    std::string TimeZone;      // the times are UTC: each is shown on this zone's clock
    std::string SiteTimeZone;  // the times are this zone's clock already (for sunrise and sunset)
};

// A table of records (csv or tsv, Format Auto by the name's ending) with a
// header line naming its columns: each record's species, its time in Unit (a
// clock time in seconds) and its group, the groups as GroupRecords makes them.
// A field that is empty, not a time of the unit, or a name with a control
// character is an EInputError naming its line and column.
// With a date-time column (or a date column and a time column) the records also
// carry Clock, Lines and Fields, and Offsets once a zone is named; a date or
// time no order reads is an EInputError naming the order that would
// (TInputFix::DateOrder), a clock time read as a number names the unit
// (ClockUnit), a date and time in the time column names the column
// (DateTimeColumn).
TRecords ReadRecordsTable(const std::string& FileName, TInputFormat Format, const TRecordColumns& Columns,
                          TTimeUnit Unit, const TRecordTimeOptions& Times = {});
// The same of a table's text in memory (Format Csv or Tsv), FileName naming it in messages.
TRecords ParseRecordsText(const std::string& Text, TInputFormat Format, const std::string& FileName,
                          const TRecordColumns& Columns, TTimeUnit Unit, const TRecordTimeOptions& Times = {});
