// Records as R hands them over (group numbers from 0, as ints) in the core's type.
#pragma once

#include "input/Records.h"

#include <string>
#include <utility>
#include <vector>

inline TRecords RecordsOf(std::vector<std::string> Species, std::vector<double> Times, std::vector<int> Groups,
                          std::vector<std::string> GroupNames)
{
    TRecords Records;
    Records.Species = std::move(Species);
    Records.Times = std::move(Times);
    for (const int Group : Groups) Records.Groups.push_back(static_cast<size_t>(Group));
    Records.GroupNames = std::move(GroupNames);
    return Records;
}
