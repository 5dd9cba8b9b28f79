// The text of quarvel-cli's tables of pairs and species (--kernel-overlap,
// --density, --activity-level, --difference-tests): comma-separated for a
// name ending in .csv, else tab-separated; numbers as the shortest text that
// reads back as the same double, NA where there is none, as R writes them.
#pragma once

#include <string>
#include <vector>

char TableDelimiter(const std::string& File);
// A field, quoted in csv when it holds the delimiter, a quote or a line end.
std::string TableField(const std::string& Text, char Delimiter);
std::string TableLine(const std::vector<std::string>& Fields, char Delimiter);
std::string TableNumber(double Value);
