#include "time/SunTime.h"

#include "time/DateTime.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double Rad(double Degrees) { return Pi * Degrees / 180; }
double Deg(double Radians) { return 180 * Radians / Pi; }

// The terms of the NOAA calculator, in Julian centuries since J2000.0, each in
// the order of operations of the published equations.
double MeanLongitude(double T)
{
    const double L0 = 280.46646 + T * (36000.76983 + 0.0003032 * T);
    return (!std::isfinite(L0) || L0 > 360 || L0 < 0) ? L0 - 360 * std::floor(L0 / 360) : L0;
}
double MeanAnomaly(double T) { return 357.52911 + T * (35999.05029 - 1.537e-4 * T); }
double Eccentricity(double T) { return 0.016708634 - T * (4.2037e-5 + 1.267e-7 * T); }
double EquationOfCentre(double T)
{
    const double M = Rad(MeanAnomaly(T));
    return std::sin(M) * (1.914602 - T * (4.817e-3 + 1.4e-5 * T)) + std::sin(M * 2) * (1.9993e-2 - 1.01e-4 * T) +
           std::sin(M * 3) * 2.89e-4;
}
double ApparentLongitude(double T)
{
    const double Omega = 125.04 - 1934.136 * T;
    return MeanLongitude(T) + EquationOfCentre(T) - 0.00569 - 0.00478 * std::sin(Rad(Omega));
}
double CorrectedObliquity(double T)
{
    const double Seconds = 21.448 - T * (46.815 + T * (5.9e-4 - T * 0.001813));
    const double Mean = 23 + (26 + (Seconds / 60)) / 60;
    return Mean + 0.00256 * std::cos(Rad(125.04 - 1934.136 * T));
}
double Declination(double T)
{
    return Deg(std::asin(std::sin(Rad(CorrectedObliquity(T))) * std::sin(Rad(ApparentLongitude(T)))));
}
// Minutes of time.
double EquationOfTime(double T)
{
    const double Epsilon = CorrectedObliquity(T);
    const double L0 = MeanLongitude(T);
    const double E = Eccentricity(T);
    const double M = MeanAnomaly(T);
    const double Y = std::pow(std::tan(Rad(Epsilon) / 2), 2);
    const double SinM = std::sin(Rad(M));
    const double Time = Y * std::sin(2 * Rad(L0)) - 2 * E * SinM + 4 * E * Y * SinM * std::cos(2 * Rad(L0)) -
                        0.5 * Y * Y * std::sin(4 * Rad(L0)) - 1.25 * E * E * std::sin(2 * Rad(M));
    return Deg(Time) * 4;
}

// The cosine of the hour angle at which the sun's centre is 90.833 degrees
// from the zenith (refraction and the sun's radius); beyond +-1 it never is.
double HourAngleCosine(double Latitude, double DeclinationDegrees)
{
    const double Phi = Rad(Latitude), Delta = Rad(DeclinationDegrees);
    return std::cos(Rad(90.833)) / (std::cos(Phi) * std::cos(Delta)) - std::tan(Phi) * std::tan(Delta);
}

// Minutes after 00:00 UTC of the Julian day's date; West the longitude west.
// Polar tells which of the two when the sun does not cross the horizon.
double EventUtc(double JulianDay, double West, double Latitude, bool Rise, TSunDay& Polar)
{
    const auto Once = [&](double T) {
        const double Cosine = HourAngleCosine(Latitude, Declination(T));
        if (std::fabs(Cosine) >= 1) {
            Polar = Cosine <= -1 ? TSunDay::PolarDay : TSunDay::PolarNight;
            return NaN;
        }
        const double Angle = Rise ? std::acos(Cosine) : -std::acos(Cosine);
        return 720 + 4 * (West - Deg(Angle)) - EquationOfTime(T);
    };
    const double T = (JulianDay - 2451545) / 36525;
    const double First = Once(T);
    if (std::isnan(First)) return NaN;
    // Once more at the instant of the first estimate.
    return Once(((T * 36525 + 2451545) + First / 1440 - 2451545) / 36525);
}

double Wrap(double X) { return X - TwoPi * std::floor(X / TwoPi); }

// The circular mean of the finite angles, in [0, 2 pi); NaN when there are none.
double CircularMean(const std::vector<double>& Angles)
{
    double C = 0, S = 0;
    size_t N = 0;
    for (const double A : Angles)
        if (std::isfinite(A)) C += std::cos(A), S += std::sin(A), ++N;
    if (N == 0) return NaN;
    return Wrap(std::atan2(S / static_cast<double>(N), C / static_cast<double>(N)));
}

}  // namespace

TSunriseSunset SunriseSunset(int64_t Year, unsigned Month, unsigned Day, double Latitude, double Longitude)
{
    const double Lat = std::fmin(89.8, std::fmax(-89.8, Latitude));
    // The Julian day at 00:00 UT of the date.
    const double JulianDay = static_cast<double>(DaysFromCivil(Year, Month, Day)) + 2440587.5;
    TSunriseSunset Result;
    TSunDay Polar = TSunDay::Normal;
    Result.SunriseUtc = EventUtc(JulianDay, -Longitude, Lat, true, Polar);
    Result.SunsetUtc = EventUtc(JulianDay, -Longitude, Lat, false, Polar);
    if (std::isnan(Result.SunriseUtc) || std::isnan(Result.SunsetUtc)) {
        Result.Day = Polar;
        Result.SunriseUtc = Result.SunsetUtc = NaN;
    }
    return Result;
}

TSunTimes SunTimes(const std::vector<TSunRecord>& Records, TSunAnchoring Anchoring)
{
    TSunTimes Result;
    Result.Times.assign(Records.size(), NaN);
    Result.Days.resize(Records.size());
    std::vector<double> Rises, Sets;
    for (const TSunRecord& R : Records) {
        const bool Known = R.Day == TSunDay::Normal && std::isfinite(R.Sunrise) && std::isfinite(R.Sunset);
        Rises.push_back(Known ? Wrap(R.Sunrise) : NaN);
        Sets.push_back(Known ? Wrap(R.Sunset) : NaN);
    }
    Result.MeanSunrise = CircularMean(Rises);
    Result.MeanSunset = CircularMean(Sets);
    for (size_t r = 0; r < Records.size(); ++r) {
        const TSunRecord& R = Records[r];
        Result.Days[r] = std::isnan(Rises[r]) && R.Day == TSunDay::Normal ? TSunDay::PolarNight : R.Day;
        if (std::isnan(Rises[r])) {
            ++(Result.Days[r] == TSunDay::PolarDay ? Result.PolarDays : Result.PolarNights);
            continue;
        }
        if (Anchoring == TSunAnchoring::Equinoctial) {
            // As overlap's sunTime: a time at sunrise or sunset counts as night.
            const bool Daytime = R.Clock > R.Sunrise && R.Clock < R.Sunset;
            const double Start = Daytime ? R.Sunrise : R.Sunset;
            const double DayLength = R.Sunset - R.Sunrise;
            const double Span = Daytime ? DayLength : TwoPi - DayLength;
            const double Base = Daytime ? Pi / 2 : 3 * Pi / 2;
            const double Since = std::fmod(R.Clock - Start + TwoPi, TwoPi);
            Result.Times[r] = Wrap(Base + Since / Span * Pi);
        } else {
            // As activity's transtime: the anchors around the time, by its
            // distance from each (night when it is nearer the sunset behind it).
            const double Rise = Rises[r], Set = Sets[r];
            const bool Night = Wrap(R.Clock - Rise) > Wrap(R.Clock - Set);
            const double From = Night ? Set : Rise, To = Night ? Rise : Set;
            const double Position = Wrap(R.Clock - From) / Wrap(To - From);
            const double Length = Night ? Wrap(Result.MeanSunrise - Result.MeanSunset)
                                        : Wrap(Result.MeanSunset - Result.MeanSunrise);
            const double Base = Night ? Result.MeanSunset : Result.MeanSunrise;
            Result.Times[r] = Wrap(Base + Length * Position);
        }
    }
    return Result;
}
