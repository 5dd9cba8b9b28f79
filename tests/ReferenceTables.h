// The reference tables made with the R packages (tests/data/*/), and the
// Kerinci records they were made from, as the kernel suites read them.
#pragma once

#include "input/InputTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Each row of a table with a header line, by column name.
inline std::vector<std::map<std::string, std::string>> ReadReferenceTable(const std::string& File, char Delimiter)
{
    std::ifstream In(File);
    EXPECT_TRUE(In) << File;
    std::string Line;
    std::getline(In, Line);
    std::vector<std::string> Head;
    std::stringstream H(Line);
    for (std::string F; std::getline(H, F, Delimiter);) Head.push_back(F);
    std::vector<std::map<std::string, std::string>> Rows;
    while (std::getline(In, Line)) {
        std::stringstream L(Line);
        std::map<std::string, std::string> Row;
        size_t I = 0;
        for (std::string F; std::getline(L, F, Delimiter); ++I) Row[Head.at(I)] = F;
        Rows.push_back(Row);
    }
    return Rows;
}

// The Kerinci records (File), by zone or pooled.
inline TRecords KerinciRecords(const std::string& File, bool Zones)
{
    return ReadRecordsTable(File, TInputFormat::Auto, RecordColumns("Sps", "Time", Zones ? "Zone" : ""),
                            TTimeUnit::DayFraction);
}
