// Tests of difference between the activity times of every pair of species of
// every group of a table of records: Watson's U² and the Mardia-Watson-Wheeler
// W, each with a permutation P and its asymptotic one; a permutation test of
// the overlap Δ when an estimator of it is given; the Wald test of two
// activity levels when estimates are given; and Holm and Benjamini-Hochberg
// adjusted P-values of each column over the pairs of a group. quarvel-cli and
// R both run this call.
#pragma once

#include "input/Records.h"
#include "kernel/KernelOverlap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A statistic of two samples of angles (radians in [0, 2 pi)). Called from
// several threads at once.
using TPairStatistic = std::function<double(const std::vector<double>& A, const std::vector<double>& B)>;

// A statistic of a pair's records under a labelling, prepared once from the
// pooled records (A's angles, then B's): InA[i] != 0 counts record i as A's,
// as many as A has. Called from several threads at once; NaN where the
// labelling gives it no value.
class TLabelledStatistic {
public:
    virtual ~TLabelledStatistic() = default;
    virtual double Value(const std::vector<char>& InA) const = 0;
};
using TLabelledStatisticMaker =
    std::function<std::unique_ptr<TLabelledStatistic>(const std::vector<double>& Pooled, size_t NA)>;

// A statistic of the two samples, split afresh at every labelling.
TLabelledStatisticMaker SplitStatistic(TPairStatistic Statistic);
// The kernel overlap as the kernel layer's table gives it: both bandwidths
// estimated from each labelling's samples by the plug-in rule, the estimator
// the recommended one for the pair's sizes (Dhat4 from 50 records of the
// smaller sample, else Dhat1), which a relabelling keeps.
TLabelledStatisticMaker KernelOverlapStatistic(const TOverlapOptions& Options = {});

// An activity level of a species of a group and its standard error; Group is
// empty for records without groups.
struct TLevelEstimate {
    std::string Group;
    std::string Species;
    double Level = 0.0;
    double SE = 0.0;
};

struct TDifferenceOptions {
    double Period = 1.0;          // the records' day in their unit
    uint64_t MinRecords = 10;     // species with fewer records in a group are left out
    uint64_t Permutations = 9999; // 0: the asymptotic P-values only
    uint64_t Seed = 0;
    unsigned Threads = 1;
    // The overlap of two samples (KernelOverlapStatistic); empty: no Δ test.
    // Its permutation P counts relabellings with an overlap at most the
    // observed one: little overlap is the evidence of a difference.
    // Relabellings without a value (a bandwidth that cannot be estimated) are
    // left out of the P-value's count and denominator.
    TLabelledStatisticMaker Delta;
    std::vector<TLevelEstimate> Levels;  // for the Wald test; pairs lacking either species get NaN
};

// A P-value and its adjustments over the group's pairs that have one.
struct TAdjustedP {
    double P = 0.0;
    double Holm = 0.0;
    double BH = 0.0;
};

// One pair; species A before B in byte order of the names. NaN where a
// statistic was not computed.
struct TDifferenceRow {
    std::string Group;
    std::string SpeciesA;
    std::string SpeciesB;
    uint64_t NA = 0;
    uint64_t NB = 0;
    double WatsonU2 = 0.0;
    TAdjustedP WatsonP;            // permutations
    TAdjustedP WatsonPAsymptotic;  // WatsonU2UpperTail
    double MwwW = 0.0;
    TAdjustedP MwwP;               // permutations
    TAdjustedP MwwPAsymptotic;     // chi-square, 2 df
    double Delta = 0.0;
    TAdjustedP DeltaP;
    uint64_t DeltaLeftOut = 0;     // permutations without a Δ
    TAdjustedP WaldP;
    size_t Ties = 0;               // records of the pair in blocks of equal times
};

struct TDifferenceTests {
    std::vector<TDifferenceRow> Rows;  // groups in order, pairs (0,1), (0,2), ..., (1,2), ... of each
    std::vector<std::string> GroupNames;
    // Per group (GroupNames order; one entry without groups): species left
    // out for having fewer than MinRecords records.
    std::vector<std::vector<TSpeciesRecords>> LeftOut;
    uint64_t Permutations = 0;
    uint64_t Seed = 0;
};

// Times of Records are in [0, Period]. Raises EQuarvelError for options it
// cannot run (MinRecords < 2, Threads 0).
TDifferenceTests RunDifferenceTests(const TRecords& Records, const TDifferenceOptions& Options);

// The table's columns in order, each with its value in a row: Group (when the
// records have groups), species_a, species_b, n_a, n_b, then the numbers.
struct TDifferenceColumn {
    const char* Name;
    enum class TKind { Text, Count, Real } Kind;
    std::function<std::string(const TDifferenceRow&)> Text;
    std::function<double(const TDifferenceRow&)> Value;
};
std::vector<TDifferenceColumn> DifferenceColumns(bool Groups);

// The permutation of a pair: its generator is seeded from the run's seed,
// the pair's key (its group and species names) and the permutation's number
// alone, so every P is the same on any number of threads and does not depend
// on the other species of the table.
uint64_t PairKey(const std::string& Group, const std::string& A, const std::string& B);
uint64_t PermutationSeed(uint64_t Seed, uint64_t Key, uint64_t Permutation);
// The labels of permutation Permutation: NA of the N pooled records drawn for
// A by a partial Fisher-Yates shuffle from that generator. Index is scratch.
void DrawPermutation(uint64_t Seed, size_t N, size_t NA, std::vector<size_t>& Index, std::vector<char>& InA);
