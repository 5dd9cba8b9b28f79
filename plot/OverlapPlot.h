// The pictures of kernel-density activity curves and their overlap: one pair,
// every pair of a group in a grid, or every species' curve in one panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A species' activity curve, in hours of the day.
struct TOverlapSpecies {
    std::string Name;
    // Density per hour (its integral over the day is 1) at evenly spaced
    // times: the first at 0 h, the last at 24 h, so at least two points.
    std::vector<double> Density;
    // A band around the curve on the same times (a bootstrap's pointwise
    // interval), or both empty.
    std::vector<double> Lower, Upper;
    std::vector<double> Records;  // the times of its records, hours in [0, 24]
};

// The estimated overlap of two species of the group.
struct TOverlapPair {
    std::string SpeciesA, SpeciesB;  // names of the group's species
    std::string Estimator;           // "dhat1", "dhat4", "dhat5" (shown as Δ1 ...), or another name shown as it is
    double Estimate = 0;
    // The confidence interval, when there is one: its bounds, level and kind
    // ("basic0", "perc" ...).
    std::optional<double> Lower, Upper;
    double Conf = 0.95;
    std::string Interval;
};

struct TOverlapGroup {
    std::string Name;  // empty for records without groups
    std::vector<TOverlapSpecies> Species;
    std::vector<TOverlapPair> Pairs;
};

enum class EOverlapPicture {
    Pair,    // the group's first pair: both curves, the overlap shaded, the records' rugs, Δ and its interval
    Pairs,   // every pair of the group, a small panel each
    Curves,  // every species' curve in one panel, with its band where it has one
};

// The picture's bytes as SVG, PNG or PDF by the ending of FileName: the pair's
// and the curves' pictures are 480 units square (PNG 960 pixels at 300 dots an
// inch; PDF 7 inches), the grid 240 units a panel at the same scale. Errors
// raise EQuarvelError. Built into the picture module.
std::string OverlapPlotBytes(const std::string& FileName, const std::string& Title, EOverlapPicture Kind,
                             const TOverlapGroup& Group);

// "Δ4" for "dhat4"; another name as it is.
std::string OverlapEstimatorLabel(const std::string& Estimator);
