// Sunrise and sunset by the equations of NOAA's solar calculator (after Meeus,
// Astronomical Algorithms, 1991), and sun time by double anchoring: a clock
// time of day re-expressed relative to the day's sunrise and sunset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TSunDay { Normal, PolarDay, PolarNight };

// A date's sunrise and sunset at a place, in minutes after 00:00 UTC of the
// date (before 0 or past 1440 where the event falls on another UTC day).
// Polar day or night: no sunrise or sunset, the two NaN.
struct TSunriseSunset {
    TSunDay Day = TSunDay::Normal;
    double SunriseUtc = 0;
    double SunsetUtc = 0;
};

// Latitude north and longitude east in degrees; latitudes beyond +-89.8 are
// taken as +-89.8. The date is the civil date on the site's clock.
TSunriseSunset SunriseSunset(int64_t Year, unsigned Month, unsigned Day, double Latitude, double Longitude);

enum class TSunAnchoring {
    Equinoctial,  // sunrise at pi/2, sunset at 3 pi/2
    Average,      // sunrise and sunset at their circular means over the records
};

// One record for sun time: its clock time of day in radians [0, 2 pi], and the
// day's sunrise and sunset on the same clock, in radians (as day fractions x 2 pi,
// not wrapped). Sunrise and sunset NaN in polar day or night.
struct TSunRecord {
    double Clock = 0;
    double Sunrise = 0;
    double Sunset = 0;
    TSunDay Day = TSunDay::Normal;
};

struct TSunTimes {
    std::vector<double> Times;      // radians in [0, 2 pi); NaN for a record in polar day or night
    std::vector<TSunDay> Days;      // of each record
    size_t PolarDays = 0, PolarNights = 0;
    double MeanSunrise = 0, MeanSunset = 0;  // the anchors of Average (radians); NaN when no record has them
};

// Every record's sun time. Equinoctial: a day time t (sunrise < t < sunset)
// maps to pi/2 + pi (t - sunrise) / (sunset - sunrise), any other to
// 3 pi/2 + pi ((t - sunset) mod 2 pi) / (2 pi - day length). Average: the
// same relative position within day or night, placed between the records'
// mean sunrise and mean sunset (circular means of the records with both).
TSunTimes SunTimes(const std::vector<TSunRecord>& Records, TSunAnchoring Anchoring);
