// The records as each group's species' times in radians, shared by the
// kernel overlap's table and the activity levels'.
#pragma once

#include "input/Records.h"
#include "kernel/KernelOverlap.h"

#include <cstdint>
#include <string>
#include <vector>

struct TSpeciesTimes {
    std::string Name;
    std::vector<double> Times;  // radians
    double Bw = 0;
};

struct TGroupTimes {
    std::string Name;
    std::vector<TSpeciesTimes> Species;  // byte order of the names
};

// Species with fewer than MinRecords records left out (and listed when
// LeftOut is given), every time checked; a kept species with fewer than two
// records is an EQuarvelError naming it.
std::vector<TGroupTimes> GroupTimes(const TRecords& Records, double Period, uint64_t MinRecords,
                                    std::vector<TLeftOutSpecies>* LeftOut);

// "species "x" of group "g"", for messages.
std::string SpeciesWhose(const std::string& Group, const std::string& Species);
