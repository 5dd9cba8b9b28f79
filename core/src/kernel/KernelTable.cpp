// Every pair of every group of a table of records.
#include "base/Errors.h"
#include "kernel/KernelBootstrap.h"
#include "kernel/KernelGroups.h"
#include "kernel/KernelOverlap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

// Turns timed records into overlap estimates for the pairs of species within a group, or into
// density curves. GroupTimes first converts the times to angles and gathers them by group and
// species, then SetBandwidths fills in Bw, which the later steps read, so both tables start with
// these two in that order. OverlapTable then works by pair number: Rows, Pairs, Boots and Values
// share the index P, and a parallel task writes to the slots of its own index, so no lock is
// needed.
std::string SpeciesWhose(const std::string& Group, const std::string& Species) {
    return "species \"" + Species + "\"" + (Group.empty() ? "" : " of group \"" + Group + "\"");
}

// The records as radians by group and species, species with fewer than
// MinRecords left out (and listed), every time checked.
std::vector<TGroupTimes> GroupTimes(const TRecords& Records, double Period, uint64_t MinRecords,
                                    std::vector<TLeftOutSpecies>* LeftOut) {
    if (Records.Species.size() != Records.Times.size() ||
        (!Records.Groups.empty() && Records.Groups.size() != Records.Times.size()))
        throw EQuarvelError("The records' species, times and groups differ in number");
    // An index equal to the number of times means that none is outside the day. The message counts
    // records from 1, hence the + 1.
    const size_t Bad = FirstTimeOutsideDay(Records.Times, Period);
    if (Bad < Records.Times.size())
        throw EQuarvelError("Record " + std::to_string(Bad + 1) + " (" + SpeciesWhose("", Records.Species[Bad]) +
                            ") has a time outside the day or none");
    const size_t NGroups = Records.Groups.empty() ? 1 : std::max<size_t>(Records.GroupNames.size(), 1);
    std::vector<std::vector<std::pair<std::string, double>>> ByGroup(NGroups);
    for (size_t I = 0; I < Records.Times.size(); ++I) {
        const size_t G = Records.Groups.empty() ? 0 : Records.Groups[I];
        // The time becomes a fraction of the period, then an angle: with a period of 24, time 6
        // gives pi / 2. at() throws for a group number beyond the names.
        ByGroup.at(G).emplace_back(Records.Species[I], Records.Times[I] / Period * 2 * std::numbers::pi);
    }
    std::vector<TGroupTimes> Out;
    for (size_t G = 0; G < NGroups; ++G) {
        TGroupTimes Group;
        Group.Name = Records.Groups.empty() ? "" : Records.GroupNames[G];
        // Brings equal names together for the scan below and fixes which species of a pair is A.
        // Being stable, it leaves a species' times in record order.
        std::stable_sort(ByGroup[G].begin(), ByGroup[G].end(),
                         [](const auto& X, const auto& Y) { return X.first < Y.first; });
        for (size_t I = 0; I < ByGroup[G].size();) {
            size_t J = I;
            TSpeciesTimes S;
            S.Name = ByGroup[G][I].first;
            // Takes the run of one species; J stops at the next name, where the outer loop goes
            // on.
            while (J < ByGroup[G].size() && ByGroup[G][J].first == S.Name)
                S.Times.push_back(ByGroup[G][J++].second);
            I = J;
            // Tested before the check for two records, so that error arises only when MinRecords
            // is 0 or 1.
            if (S.Times.size() < MinRecords) {
                if (LeftOut)
                    LeftOut->push_back({Group.Name, S.Name, S.Times.size()});
                continue;
            }
            if (S.Times.size() < 2)
                throw EQuarvelError("The " + SpeciesWhose(Group.Name, S.Name) + " has " +
                                    std::to_string(S.Times.size()) +
                                    " record: a kernel density needs at least two; leave it out by the minimum "
                                    "number of records");
            Group.Species.push_back(std::move(S));
        }
        // A group whose species were all left out is still added; it yields no pairs and no
        // curves.
        Out.push_back(std::move(Group));
    }
    return Out;
}

namespace {

// A species' own bandwidth goes before the common one, and NaN stands for not given and leads to
// the plug-in estimate.
void SetBandwidths(std::vector<TGroupTimes>& Groups, const TOverlapTableOptions& Options) {
    for (TGroupTimes& G : Groups)
        for (TSpeciesTimes& S : G.Species) {
            auto Given = Options.SpeciesBandwidths.find(S.Name);
            const double Bw = Given != Options.SpeciesBandwidths.end() ? Given->second : Options.Bandwidth;
            if (!std::isnan(Bw)) {
                // Written as !(Bw > 0) to refuse zero and negatives; infinity needs the second
                // test.
                if (!(Bw > 0) || !std::isfinite(Bw))
                    throw EQuarvelError("The bandwidth of the " + SpeciesWhose(G.Name, S.Name) +
                                        " must be a positive number");
                S.Bw = Bw;
                continue;
            }
            S.Bw = KernelBandwidth(S.Times, Options.Estimation.KMax);
            if (std::isnan(S.Bw)) {
                // No moment has a root: either every one is near 1 (all records at
                // about one time) or near 0 (records spread evenly round the clock).
                double C = 0, Sn = 0;
                for (double X : S.Times) {
                    C += std::cos(X);
                    Sn += std::sin(X);
                }
                // The length of the mean direction vector: records all at one angle give 1 (too
                // concentrated), two at opposite angles give 0 (too even).
                const bool Even = std::hypot(C, Sn) / double(S.Times.size()) < 0.5;
                throw EBandwidthError("The bandwidth of the " + SpeciesWhose(G.Name, S.Name) +
                                          " cannot be estimated: " +
                                          (Even ? "its activity is too even round the clock"
                                                : "its activity is too concentrated") +
                                          " for the plug-in rule; give its bandwidth (a von Mises concentration)",
                                      G.Name, S.Name);
            }
        }
}

bool BandwidthGiven(const TOverlapTableOptions& Options, const std::string& Species) {
    return !std::isnan(Options.Bandwidth) || Options.SpeciesBandwidths.count(Species) > 0;
}

}  // namespace

TOverlapTable OverlapTable(const TRecords& Records, double Period, const TOverlapTableOptions& Options) {
    TOverlapTable Table;
    Table.Grouped = !Records.Groups.empty();
    std::vector<TGroupTimes> Groups = GroupTimes(Records, Period, Options.MinRecords, &Table.LeftOut);
    SetBandwidths(Groups, Options);
    struct TPairRef {
        const TSpeciesTimes* A;
        const TSpeciesTimes* B;
    };
    // Points into Groups, which must stay unchanged until the bootstraps are done.
    std::vector<TPairRef> Pairs;
    for (const TGroupTimes& G : Groups)
        for (size_t I = 0; I < G.Species.size(); ++I)
            for (size_t J = I + 1; J < G.Species.size(); ++J) {
                // J starts after I, so a pair appears once: species a, b, c give a-b, a-c and b-c.
                TOverlapRow Row;
                Row.Group = G.Name;
                Row.SpeciesA = G.Species[I].Name;
                Row.SpeciesB = G.Species[J].Name;
                Row.NA = G.Species[I].Times.size();
                Row.NB = G.Species[J].Times.size();
                Row.BwA = G.Species[I].Bw;
                Row.BwB = G.Species[J].Bw;
                Row.Recommended = RecommendedEstimator(Row.NA, Row.NB);
                Row.Estimator = Options.EstimatorGiven ? Options.Estimator : Row.Recommended;
                Table.Rows.push_back(Row);
                Pairs.push_back({&G.Species[I], &G.Species[J]});
            }
    const unsigned Threads = std::max(1u, Options.Boot.Threads);
    // Rows has its final size by now, so references to its elements stay valid while the tasks
    // run.
    ParallelTasks(Pairs.size(), Threads, [&](size_t P) {
        TOverlapRow& Row = Table.Rows[P];
        Row.Estimates = OverlapEstimates(Pairs[P].A->Times, Pairs[P].B->Times, Row.BwA, Row.BwB, Options.Estimation);
        Row.Estimate = OverlapEstimate(Row.Estimates, Row.Estimator);
    });
    const size_t Reps = Options.Boot.Replicates;
    if (Reps == 0 || Pairs.empty())
        return Table;
    Table.Bootstrapped = true;
    std::vector<std::unique_ptr<TPairBootstrap>> Boots(Pairs.size());
    // Sized beforehand, so that threads store replicates in separate elements without any
    // reallocation.
    std::vector<std::vector<double>> Values(Pairs.size(), std::vector<double>(Reps));
    ParallelTasks(Pairs.size(), Threads, [&](size_t P) {
        const TOverlapRow& Row = Table.Rows[P];
        TBootstrapOptions Boot = Options.Boot;
        // One given bandwidth is enough to keep both of the pair fixed in the replicates.
        Boot.Reestimate = !BandwidthGiven(Options, Row.SpeciesA) && !BandwidthGiven(Options, Row.SpeciesB);
        // Built from the names, not from P, so the key stays the same when other species join the
        // table. The zero characters keep "ab", "c" apart from "a", "bc".
        const uint64_t Key = TextKey(Row.Group + '\0' + Row.SpeciesA + '\0' + Row.SpeciesB);
        Boots[P] = std::make_unique<TPairBootstrap>(Pairs[P].A->Times, Pairs[P].B->Times, Row.BwA, Row.BwB,
                                                    Row.Estimator, Options.Estimation, Boot, Key);
    });
    // Blocks of replicates of every pair, so that a few large pairs share the
    // threads with many small ones.
    constexpr size_t Block = 64;
    // Rounded up: 1000 replicates make 16 blocks, the last with 40.
    const size_t PerPair = (Reps + Block - 1) / Block;
    ParallelTasks(Pairs.size() * PerPair, Threads, [&](size_t T) {
        // With 16 blocks per pair, task 35 is pair 2, block 3, and starts at replicate 192.
        const size_t P = T / PerPair, First = (T % PerPair) * Block;
        for (size_t R = First; R < std::min(Reps, First + Block); ++R)
            Values[P][R] = Boots[P]->Replicate(R);
    });
    for (size_t P = 0; P < Pairs.size(); ++P) {
        TOverlapRow& Row = Table.Rows[P];
        // A replicate without an estimate is NaN; it is counted here and still handed to
        // BootstrapInterval.
        for (double V : Values[P])
            Row.BootFailed += std::isnan(V) ? 1 : 0;
        Row.Boot = BootstrapInterval(Row.Estimate, Values[P], Options.Interval, Options.Conf, Options.Logit);
    }
    return Table;
}

std::vector<TDensityRow> KernelDensityTable(const TRecords& Records, double Period,
                                            const TOverlapTableOptions& Options, size_t Points) {
    // The grid divides by Points - 1, which must not be zero.
    if (Points < 2)
        throw EQuarvelError("The density needs at least two points");
    std::vector<TGroupTimes> Groups = GroupTimes(Records, Period, Options.MinRecords, nullptr);
    SetBandwidths(Groups, Options);
    std::vector<double> Hours(Points), Angles(Points);
    for (size_t I = 0; I < Points; ++I) {
        // Both ends are included, so 0 and 24 are the same moment. The scale is 24 hours whatever
        // Period is; 25 points give whole hours.
        Hours[I] = 24.0 * double(I) / double(Points - 1);
        Angles[I] = 2 * std::numbers::pi * double(I) / double(Points - 1);
    }
    std::vector<TDensityRow> Out;
    for (const TGroupTimes& G : Groups)
        for (const TSpeciesTimes& S : G.Species) {
            // Bw is a concentration, so dividing by a larger Adjust smooths more.
            const std::vector<double> D = KernelDensity(S.Times, S.Bw / Options.Estimation.Adjust, Angles);
            // From density per radian to density per hour, which keeps the area at 1: an even 1 /
            // (2 pi) becomes 1 / 24.
            for (size_t I = 0; I < Points; ++I)
                Out.push_back({G.Name, S.Name, Hours[I], D[I] * 2 * std::numbers::pi / 24});
        }
    return Out;
}
