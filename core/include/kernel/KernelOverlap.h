// The coefficient of overlapping of two species' activity curves: von Mises
// kernel densities of their times on the circle, the estimators Dhat1, Dhat4
// and Dhat5 (Ridout & Linkie 2009), their bootstrap and its intervals, and the
// table of every pair of every group. Times are radians in [0, 2 pi]; a
// "bandwidth" is a von Mises concentration (larger: a narrower kernel), as in
// the ecologists' usage. By default every number is the one the estimators'
// usual definition gives, grid and interpolation included; the grid-free
// values are an option.
#pragma once

#include "base/Errors.h"
#include "input/Records.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The plug-in bandwidth of Ridout & Linkie (2009) from the first KMax
// trigonometric moments, each moment's concentration the exact root of
// I_k(kappa)/I_0(kappa) = rho_k on [1e-4, 345]; NaN when no k has a root there
// (activity too concentrated). At least two times; KMax from 1 to 6.
double KernelBandwidth(const std::vector<double>& Times, int KMax = 3);

// The von Mises kernel density of Times (concentration Kappa) at Points.
std::vector<double> KernelDensity(const std::vector<double>& Times, double Kappa,
                                  const std::vector<double>& Points);

enum class TOverlapEstimator { Dhat1, Dhat4, Dhat5 };
// "dhat1", "dhat4", "dhat5"; anything else raises EQuarvelError.
TOverlapEstimator OverlapEstimatorNamed(const std::string& Name);
const char* OverlapEstimatorName(TOverlapEstimator Estimator);
// Dhat4 when the smaller sample has at least 50 records, else Dhat1.
TOverlapEstimator RecommendedEstimator(size_t NA, size_t NB);

struct TOverlapOptions {
    // Each estimator's kernel is the bandwidth divided by Adjust x its own
    // factor (0.8 for Dhat1, 1 for Dhat4, 4 for Dhat5).
    double Adjust = 1.0;
    // Grid-free: Dhat1 the integral of the smaller curve, Dhat4 and Dhat5
    // always at the observations. Otherwise Dhat1 on the 128-point grid and
    // Dhat4, Dhat5 interpolated from it above 140 records in the pair.
    bool Exact = false;
    int KMax = 3;
};

struct TOverlapEstimates {
    double Dhat1 = 0, Dhat4 = 0, Dhat5 = 0;
};

// The three estimates for the bandwidths BwA, BwB (unadjusted).
TOverlapEstimates OverlapEstimates(const std::vector<double>& A, const std::vector<double>& B, double BwA,
                                   double BwB, const TOverlapOptions& Options = {});
double OverlapEstimate(const TOverlapEstimates& Estimates, TOverlapEstimator Estimator);

struct TBootstrapOptions {
    size_t Replicates = 0;
    // Smoothed: each species drawn from its kernel density (at its own
    // bandwidth) on the 511 points 2 pi j / 511; plain: its records drawn again.
    bool Smooth = true;
    // Bandwidths estimated again in every replicate; false: the given ones kept.
    bool Reestimate = true;
    uint64_t Seed = 1;
    unsigned Threads = 1;
};

struct TBootstrapValues {
    std::vector<double> Values;  // one per replicate, NaN where a bandwidth failed
    size_t Failed = 0;
};

// Replicate r draws from its own generator, made from Seed, Key and r alone,
// so the values do not depend on the thread count or on other pairs.
TBootstrapValues BootstrapOverlap(const std::vector<double>& A, const std::vector<double>& B, double BwA,
                                  double BwB, TOverlapEstimator Estimator, const TOverlapOptions& Options,
                                  const TBootstrapOptions& Boot, uint64_t Key = 0);

enum class TIntervalType { Norm, Norm0, Basic, Basic0, Perc };
// "norm", "norm0", "basic", "basic0", "perc"; anything else raises EQuarvelError.
TIntervalType IntervalTypeNamed(const std::string& Name);
const char* IntervalTypeName(TIntervalType Type);

struct TBootstrapSummary {
    size_t N = 0;  // finite values used
    double Mean = 0, Se = 0, Bias = 0, Lower = 0, Upper = 0;
};

// The interval of T0 from the finite Values at level Conf; on the logit scale
// when Logit (values not finite there left out). Lower and Upper are NaN when
// too few values reach the percentiles.
TBootstrapSummary BootstrapInterval(double T0, const std::vector<double>& Values, TIntervalType Type,
                                    double Conf, bool Logit = false);

// The standard normal quantile (Wichura's AS 241).
double NormalQuantile(double P);

struct TOverlapTableOptions {
    uint64_t MinRecords = 10;  // species with fewer are left out
    bool EstimatorGiven = false;
    TOverlapEstimator Estimator = TOverlapEstimator::Dhat1;  // when given
    TOverlapOptions Estimation;
    TBootstrapOptions Boot;
    TIntervalType Interval = TIntervalType::Basic0;
    double Conf = 0.95;
    bool Logit = false;
    // Bandwidths given by the user: one for every species (NaN: estimate), or
    // by species name (before the one for all).
    double Bandwidth = 0.0 / 0.0;
    std::map<std::string, double> SpeciesBandwidths;
};

struct TOverlapRow {
    std::string Group;  // empty: one group
    std::string SpeciesA, SpeciesB;
    size_t NA = 0, NB = 0;
    double BwA = 0, BwB = 0;
    TOverlapEstimates Estimates;
    TOverlapEstimator Recommended = TOverlapEstimator::Dhat1;
    TOverlapEstimator Estimator = TOverlapEstimator::Dhat1;
    double Estimate = 0;
    size_t BootFailed = 0;
    TBootstrapSummary Boot;  // when bootstrapped
};

struct TLeftOutSpecies {
    std::string Group, Species;
    size_t Records = 0;
};

struct TOverlapTable {
    bool Grouped = false;
    bool Bootstrapped = false;
    std::vector<TOverlapRow> Rows;  // by group, then species in byte order, A before B
    std::vector<TLeftOutSpecies> LeftOut;
};

// A species whose bandwidth cannot be estimated: hosts name their own way of
// giving one.
class EBandwidthError : public EQuarvelError {
public:
    EBandwidthError(const std::string& Message, const std::string& Group_, const std::string& Species_)
        : EQuarvelError(Message), Group(Group_), Species(Species_) {}
    std::string Group, Species;
};

// Every pair of every group of Records (times in the unit of Period), the
// pairs' estimates and bootstraps spread over Options.Boot.Threads threads.
// A species with fewer than two records is an EQuarvelError naming it; one
// whose bandwidth cannot be estimated, an EBandwidthError.
TOverlapTable OverlapTable(const TRecords& Records, double Period, const TOverlapTableOptions& Options);

struct TDensityRow {
    std::string Group, Species;
    double Hours = 0;    // 0 ... 24
    double Density = 0;  // per hour
};

// Each kept species' curve (bandwidth / Adjust) at Points equally spaced times
// from 0 to 24 hours, species of a group in byte order.
std::vector<TDensityRow> KernelDensityTable(const TRecords& Records, double Period,
                                            const TOverlapTableOptions& Options, size_t Points = 257);
