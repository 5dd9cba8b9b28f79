/*
 * Tests each pair of species within a group for a difference between their times of day.
 * RunDifferenceTests checks the records, sorts them by group and species, and builds one result
 * row and one work item per pair with the observed statistics. Worker threads then relabel the
 * pooled records at random and count how often a statistic is at least as extreme as the observed
 * one; the counts become P-values, which are adjusted last, group by group. Rows and work items
 * share their index. A permutation depends only on the seed, the pair's names and its number, so
 * results do not depend on the thread count.
 */
#include "circular/DifferenceTests.h"

#include "base/Errors.h"
#include "circular/TwoSampleTests.h"
#include "engine/Tally.h"
#include "kernel/KernelBootstrap.h"
#include "stats/NullStats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

// Stands for a P-value or statistic that could not be had; Adjust keeps such rows out of the
// family.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// SplitMix64's output function: a bijection of 64-bit words that mixes every bit.
uint64_t Mix(uint64_t X)
{
    X = (X ^ (X >> 30)) * 0xbf58476d1ce4e5b9ull;
    X = (X ^ (X >> 27)) * 0x94d049bb133111ebull;
    return X ^ (X >> 31);
}

// SplitMix64 (Steele, Lea and Flood 2014): a Weyl sequence through Mix.
struct TSplitMix {
    uint64_t State;
    uint64_t Next() { return Mix(State += 0x9e3779b97f4a7c15ull); }
    // Uniform in 0 .. Range - 1 (Range < 2^32), without bias: Lemire's
    // multiply-and-reject on the top 32 bits of each output.
    uint32_t Below(uint32_t Range)
    {
        // This is 2^32 mod Range, by unsigned wrap-around. For Range = 6 it is 4, so products
        // whose low word is 0 to 3 are drawn again, which leaves each result equally many accepted
        // words. Range must not be 0.
        const uint32_t Threshold = static_cast<uint32_t>(-Range) % Range;
        for (;;) {
            const uint64_t Product = (Next() >> 32) * uint64_t{Range};
            if (static_cast<uint32_t>(Product) >= Threshold) return static_cast<uint32_t>(Product >> 32);
        }
    }
};

uint64_t Fnv1a(const std::string& Text, uint64_t Hash)
{
    // Reading the bytes as unsigned gives the same key whether or not the platform's char is
    // signed.
    for (const unsigned char C : Text) Hash = (Hash ^ C) * 0x100000001b3ull;
    // The length closes the name, so that ("ab", "c") and ("a", "bc") differ.
    return (Hash ^ Text.size()) * 0x100000001b3ull;
}

// One pair's samples and what its permutations need.
struct TPairWork {
    std::vector<double> Angles;  // A's then B's, radians
    size_t NA = 0;
    TPooledOrder Pooled;
    // Made from the names, so a pair keeps its permutations when other species or groups join the
    // records.
    uint64_t Key = 0;
    // The observed values, against which each permutation is compared.
    double U2 = 0.0, W = 0.0, Delta = NaN;
    std::unique_ptr<TLabelledStatistic> DeltaOf;  // null: no Δ test of this pair
};

// Permutations at least as extreme as the observed labelling: at or above it for U2 and W, at or
// below it for Delta. DeltaLeftOut counts those whose Delta was NaN.
struct TCounts {
    uint64_t U2 = 0, W = 0, Delta = 0, DeltaLeftOut = 0;
};

// Lets a plain function of two samples serve as a statistic of labellings. Value splits the pooled
// angles afresh on each call and keeps their order, so the identity labelling hands over the
// original samples. It holds its own copy of the angles and writes no member, since several
// workers may call it on the same object.
class TSplitStatistic : public TLabelledStatistic {
public:
    TSplitStatistic(const TPairStatistic& Statistic_, const std::vector<double>& Pooled_)
        : Statistic(Statistic_), Pooled(Pooled_) {}
    double Value(const std::vector<char>& InA) const override
    {
        std::vector<double> A, B;
        for (size_t i = 0; i < Pooled.size(); ++i) (InA[i] != 0 ? A : B).push_back(Pooled[i]);
        return Statistic(A, B);
    }

private:
    TPairStatistic Statistic;
    std::vector<double> Pooled;
};

// Builds the pair's bootstrap object once and asks it for the overlap of each relabelling. The
// estimator is chosen from the two sample sizes, which relabelling does not change, so the
// observed and permuted values come from the same one.
class TOverlapStatistic : public TLabelledStatistic {
public:
    TOverlapStatistic(const std::vector<double>& Pooled, size_t NA, const TOverlapOptions& Options)
        : Pair(Pooled, NA, RecommendedEstimator(NA, Pooled.size() - NA), Options) {}
    double Value(const std::vector<char>& InA) const override { return Pair.Relabelled(InA); }

private:
    TPairBootstrap Pair;
};

// P-values adjusted over the rows of one group that have one (R's p.adjust
// leaves NA out of the family the same way).
void Adjust(std::vector<TDifferenceRow>& Rows, size_t First, size_t End, TAdjustedP TDifferenceRow::*Column)
{
    std::vector<double> P;
    // Remembers which row each entry of P came from, because rows without a P-value are skipped
    // and the positions shift.
    std::vector<size_t> At;
    for (size_t r = First; r < End; ++r)
        if (!std::isnan((Rows[r].*Column).P)) {
            P.push_back((Rows[r].*Column).P);
            At.push_back(r);
        }
    const std::vector<double> Holm = HolmAdjusted(P), BH = BenjaminiHochbergAdjusted(P);
    // Clears the whole range first, so that rows left out of the family end with NaN adjustments.
    for (size_t r = First; r < End; ++r) (Rows[r].*Column).Holm = (Rows[r].*Column).BH = NaN;
    for (size_t k = 0; k < At.size(); ++k) {
        (Rows[At[k]].*Column).Holm = Holm[k];
        (Rows[At[k]].*Column).BH = BH[k];
    }
}

}  // namespace

TLabelledStatisticMaker SplitStatistic(TPairStatistic Statistic)
{
    // Captures the statistic by value, as the maker outlives this call. The count of A is not
    // needed: the labelling carries it.
    return [Statistic](const std::vector<double>& Pooled, size_t) {
        return std::unique_ptr<TLabelledStatistic>(new TSplitStatistic(Statistic, Pooled));
    };
}

TLabelledStatisticMaker KernelOverlapStatistic(const TOverlapOptions& Options)
{
    // Checked when the maker is built, before any pair is worked on. The negated comparison also
    // refuses a NaN adjustment.
    if (Options.KMax < 1 || Options.KMax > 6 || !(Options.Adjust > 0.0))
        throw EQuarvelError("the overlap's bandwidth needs 1 to 6 moments and a positive adjustment");
    return [Options](const std::vector<double>& Pooled, size_t NA) {
        return std::unique_ptr<TLabelledStatistic>(new TOverlapStatistic(Pooled, NA, Options));
    };
}

uint64_t PairKey(const std::string& Group, const std::string& A, const std::string& B)
{
    // Each hash starts from the one before, so the order of the names matters: swapping A and B
    // gives another key. RunDifferenceTests passes the species in byte order, whatever the order
    // of the records.
    return Fnv1a(B, Fnv1a(A, Fnv1a(Group, 0xcbf29ce484222325ull)));
}

uint64_t PermutationSeed(uint64_t Seed, uint64_t Key, uint64_t Permutation)
{
    // Mix is a bijection, so different permutation numbers under the same seed and key cannot end
    // in the same seed.
    return Mix(Mix(Mix(Seed) ^ Key) + Permutation);
}

// Draws which NA of the N records are labelled A, by the first NA steps of a Fisher-Yates shuffle.
// With N = 3, NA = 1 and a draw of 1, Index becomes 1, 0, 2 and InA 0, 1, 0. NA must not exceed N.
// The vectors are passed in only to reuse their memory.
void DrawPermutation(uint64_t Seed, size_t N, size_t NA, std::vector<size_t>& Index, std::vector<char>& InA)
{
    TSplitMix Random{Seed};
    Index.resize(N);
    // Index starts from the identity on each call; carrying over the last shuffle would make the
    // result depend on which permutations this thread ran before.
    for (size_t i = 0; i < N; ++i) Index[i] = i;
    InA.assign(N, 0);
    for (size_t i = 0; i < NA; ++i) {
        // Picks among the places not yet fixed, i to N - 1, so no record is chosen twice.
        const size_t j = i + Random.Below(static_cast<uint32_t>(N - i));
        std::swap(Index[i], Index[j]);
        InA[Index[i]] = 1;
    }
}

TDifferenceTests RunDifferenceTests(const TRecords& Records, const TDifferenceOptions& Options)
{
    if (Options.MinRecords < 2) throw EQuarvelError("a test of difference needs at least 2 records of each species");
    if (Options.Threads == 0) throw EQuarvelError("the tests need at least one thread");
    if (!(Options.Period > 0.0)) throw EQuarvelError("the length of the day must be positive");
    if (Records.Times.size() != Records.Species.size() ||
        (!Records.Groups.empty() && Records.Groups.size() != Records.Species.size()))
        throw EQuarvelError("the records' columns differ in length");
    // Keeps the pooled size of a pair within the 32-bit range that DrawPermutation passes to
    // Below.
    if (Records.Species.size() >= (size_t{1} << 31)) throw EQuarvelError("too many records for a permutation test");
    const size_t Size = Records.Species.size();
    const size_t Groups = Records.Groups.empty() ? 1 : Records.GroupNames.size();
    // Checked before the group numbers are used as indices into BySpecies.
    for (const size_t G : Records.Groups)
        if (G >= Groups) throw EQuarvelError("a record's group is not among the group names");
    const size_t TimeAt = FirstTimeOutsideDay(Records.Times, Options.Period);
    if (TimeAt < Size)
        throw EQuarvelError("record " + std::to_string(TimeAt + 1) + " has a time outside the day");

    TDifferenceTests Result;
    Result.Permutations = Options.Permutations;
    Result.Seed = Options.Seed;
    Result.GroupNames = Records.Groups.empty() ? std::vector<std::string>{} : Records.GroupNames;
    Result.LeftOut.resize(Groups);

    // Each group's species in byte order, with their angles in record order.
    const double ToRadians = 2.0 * std::numbers::pi / Options.Period;
    std::vector<std::map<std::string, std::vector<double>>> BySpecies(Groups);
    for (size_t r = 0; r < Size; ++r)
        BySpecies[Records.Groups.empty() ? 0 : Records.Groups[r]][Records.Species[r]].push_back(Records.Times[r] *
                                                                                              ToRadians);
    // Points into Options.Levels, which must stay in place during the run. If a group and species
    // occur twice, the later entry counts.
    std::map<std::pair<std::string, std::string>, const TLevelEstimate*> Levels;
    for (const TLevelEstimate& L : Options.Levels) Levels[{L.Group, L.Species}] = &L;

    std::vector<TPairWork> Work;
    // One past each group's last row. A group with fewer than two kept species repeats the
    // previous end and so forms an empty family.
    std::vector<size_t> GroupEnd;
    for (size_t g = 0; g < Groups; ++g) {
        const std::string GroupName = Records.Groups.empty() ? std::string() : Records.GroupNames[g];
        // Pointers to map entries, which stay valid because BySpecies is no longer changed.
        std::vector<const std::pair<const std::string, std::vector<double>>*> Kept;
        for (const auto& Species : BySpecies[g]) {
            if (Species.second.size() >= Options.MinRecords)
                Kept.push_back(&Species);
            else
                Result.LeftOut[g].push_back({Species.first, Species.second.size()});
        }
        // Each unordered pair once, with A the earlier name in byte order: 4 kept species give 6
        // rows.
        for (size_t i = 0; i < Kept.size(); ++i)
            for (size_t j = i + 1; j < Kept.size(); ++j) {
                const std::vector<double>&A = Kept[i]->second, &B = Kept[j]->second;
                TDifferenceRow Row;
                Row.Group = GroupName;
                Row.SpeciesA = Kept[i]->first;
                Row.SpeciesB = Kept[j]->first;
                Row.NA = A.size();
                Row.NB = B.size();
                TPairWork Pair;
                Pair.Angles = A;
                Pair.Angles.insert(Pair.Angles.end(), B.begin(), B.end());
                Pair.NA = A.size();
                Pair.Pooled = PoolOrder(A, B);
                Pair.Key = PairKey(GroupName, Row.SpeciesA, Row.SpeciesB);
                Row.Ties = Pair.Pooled.Ties;
                // The identity labelling: A's records come first in Angles, so the first NA marks
                // are set.
                std::vector<char> InA(Pair.Angles.size(), 0);
                std::fill(InA.begin(), InA.begin() + static_cast<std::ptrdiff_t>(A.size()), char{1});
                std::vector<double> Scratch;
                Pair.U2 = Row.WatsonU2 = WatsonU2(Pair.Pooled, InA, Pair.NA, Scratch);
                Pair.W = Row.MwwW = WheelerWatsonW(Pair.Pooled, InA, Pair.NA);
                Row.WatsonPAsymptotic.P = WatsonU2UpperTail(Row.WatsonU2);
                Row.MwwPAsymptotic.P = ChiSquareUpperTail(Row.MwwW, 2.0);
                Row.Delta = Row.DeltaP.P = NaN;
                if (Options.Delta) {
                    // The observed value by the permutations' own arithmetic, so
                    // that the identity labelling ties it exactly.
                    Pair.DeltaOf = Options.Delta(Pair.Angles, Pair.NA);
                    Pair.Delta = Row.Delta = Pair.DeltaOf->Value(InA);
                    // With no observed value there is nothing to compare with. Dropping the
                    // statistic makes the workers skip it and leaves DeltaP at NaN.
                    if (std::isnan(Pair.Delta)) Pair.DeltaOf.reset();
                }
                Row.WatsonP.P = Row.MwwP.P = NaN;
                Row.WaldP.P = NaN;
                const auto La = Levels.find({GroupName, Row.SpeciesA}), Lb = Levels.find({GroupName, Row.SpeciesB});
                // Without a level for both species the Wald P-value stays NaN.
                if (La != Levels.end() && Lb != Levels.end())
                    Row.WaldP.P = WaldTest(La->second->Level, La->second->SE, Lb->second->Level, Lb->second->SE).P;
                // Rows and Work grow together, because the counts of Work[r] are later written to
                // Result.Rows[r].
                Result.Rows.push_back(std::move(Row));
                Work.push_back(std::move(Pair));
            }
        GroupEnd.push_back(Result.Rows.size());
    }

    // The permutations in chunks, each chunk's tallies its own, summed in
    // chunk order: the same counts on any number of threads.
    const uint64_t B = Options.Permutations;
    if (B > 0 && !Work.empty()) {
        constexpr uint64_t ChunkSize = 512;
        // Rounded up: 1000 permutations make 2 chunks, of 512 and 488.
        const uint64_t ChunksPerPair = (B + ChunkSize - 1) / ChunkSize;
        const uint64_t Chunks = ChunksPerPair * Work.size();
        // Each chunk writes its own entry alone, so the workers need no lock for the counts.
        std::vector<TCounts> Counts(Chunks);
        std::atomic<uint64_t> NextChunk{0};
        std::exception_ptr Failure;
        std::mutex FailureLock;
        const auto Worker = [&] {
            std::vector<size_t> Index;
            std::vector<char> InA;
            std::vector<double> Scratch;
            try {
                // The atomic increment hands each chunk to one thread only; a thread that is done
                // early simply takes the next.
                for (uint64_t c = NextChunk++; c < Chunks; c = NextChunk++) {
                    // The chunks of a pair lie together. With B = 1000, chunk 5 is pair 2,
                    // permutations 512 to 999.
                    const TPairWork& Pair = Work[c / ChunksPerPair];
                    const uint64_t First = (c % ChunksPerPair) * ChunkSize, End = std::min(B, First + ChunkSize);
                    const size_t N = Pair.Angles.size();
                    const double BoundU2 = TieBound(Pair.U2, DefaultTieTolerance);
                    const double BoundW = TieBound(Pair.W, DefaultTieTolerance);
                    // NaN where the pair has no Delta test, but then it is not used.
                    const double BoundDelta = TieBound(Pair.Delta, DefaultTieTolerance);
                    // Counted locally and stored once at the end, so that threads do not keep
                    // writing to neighbouring entries.
                    TCounts Tally;
                    for (uint64_t p = First; p < End; ++p) {
                        DrawPermutation(PermutationSeed(Options.Seed, Pair.Key, p), N, Pair.NA, Index, InA);
                        const double U2 = WatsonU2(Pair.Pooled, InA, Pair.NA, Scratch);
                        const double W = WheelerWatsonW(Pair.Pooled, InA, Pair.NA);
                        // Each comparison adds 0 or 1. IsTie also counts values that differ from
                        // the observed one by no more than rounding, which a bare comparison could
                        // miss.
                        Tally.U2 += U2 > Pair.U2 || IsTie(U2, Pair.U2, BoundU2);
                        Tally.W += W > Pair.W || IsTie(W, Pair.W, BoundW);
                        if (Pair.DeltaOf) {
                            // Delta is counted on its low side, unlike U2 and W. A NaN is neither
                            // extreme nor not, so it is tallied apart.
                            const double D = Pair.DeltaOf->Value(InA);
                            if (std::isnan(D))
                                ++Tally.DeltaLeftOut;
                            else
                                Tally.Delta += D < Pair.Delta || IsTie(D, Pair.Delta, BoundDelta);
                        }
                    }
                    Counts[c] = Tally;
                }
            } catch (...) {
                // An exception that left a thread's function would end the program. The first one
                // is kept for the calling thread to rethrow.
                const std::lock_guard<std::mutex> Hold(FailureLock);
                if (!Failure) Failure = std::current_exception();
                // Leaves no chunk to take, so the other workers stop after the one they are in.
                NextChunk = Chunks;
            }
        };
        const unsigned Threads = static_cast<unsigned>(std::min<uint64_t>(Options.Threads, Chunks));
        std::vector<std::thread> Pool;
        // Starts at 1 because the calling thread runs Worker too; with one thread none is created.
        for (unsigned t = 1; t < Threads; ++t) Pool.emplace_back(Worker);
        Worker();
        // The workers use this block's locals by reference, so they must be joined before Counts
        // and Failure are read or go out of scope.
        for (std::thread& T : Pool) T.join();
        if (Failure) std::rethrow_exception(Failure);

        // The observed labelling counts as one of the permutations, in numerator and denominator.
        // With B = 999 and 49 extreme ones, P is 50 / 1000 = 0.05, and P cannot be 0.
        const double Denominator = static_cast<double>(B) + 1.0;
        for (size_t r = 0; r < Work.size(); ++r) {
            TCounts Sum;
            for (uint64_t c = r * ChunksPerPair; c < (r + 1) * ChunksPerPair; ++c) {
                Sum.U2 += Counts[c].U2;
                Sum.W += Counts[c].W;
                Sum.Delta += Counts[c].Delta;
                Sum.DeltaLeftOut += Counts[c].DeltaLeftOut;
            }
            Result.Rows[r].WatsonP.P = (static_cast<double>(Sum.U2) + 1.0) / Denominator;
            Result.Rows[r].MwwP.P = (static_cast<double>(Sum.W) + 1.0) / Denominator;
            if (Work[r].DeltaOf) {
                Result.Rows[r].DeltaLeftOut = Sum.DeltaLeftOut;
                // Permutations without a Delta leave the denominator as well: B = 999, 100 left
                // out and 44 extreme give 45 / 900 = 0.05.
                Result.Rows[r].DeltaP.P = (static_cast<double>(Sum.Delta) + 1.0) /
                                          (Denominator - static_cast<double>(Sum.DeltaLeftOut));
            }
        }
    }

    size_t First = 0;
    // Each group is a family of its own, and each kind of P-value is adjusted separately within
    // it.
    for (const size_t End : GroupEnd) {
        for (TAdjustedP TDifferenceRow::*Column :
             {&TDifferenceRow::WatsonP, &TDifferenceRow::WatsonPAsymptotic, &TDifferenceRow::MwwP,
              &TDifferenceRow::MwwPAsymptotic, &TDifferenceRow::DeltaP, &TDifferenceRow::WaldP})
            Adjust(Result.Rows, First, End, Column);
        First = End;
    }
    return Result;
}

// Describes the result table column by column, in output order. A text column fills the first
// getter and leaves the second empty; count and real columns do the reverse, so the kind tells
// which one may be called.
std::vector<TDifferenceColumn> DifferenceColumns(bool Groups)
{
    using K = TDifferenceColumn::TKind;
    std::vector<TDifferenceColumn> Columns;
    if (Groups) Columns.push_back({"group", K::Text, [](const TDifferenceRow& R) { return R.Group; }, {}});
    Columns.push_back({"species_a", K::Text, [](const TDifferenceRow& R) { return R.SpeciesA; }, {}});
    Columns.push_back({"species_b", K::Text, [](const TDifferenceRow& R) { return R.SpeciesB; }, {}});
    Columns.push_back({"n_a", K::Count, {}, [](const TDifferenceRow& R) { return static_cast<double>(R.NA); }});
    Columns.push_back({"n_b", K::Count, {}, [](const TDifferenceRow& R) { return static_cast<double>(R.NB); }});
    // The getter copies Field because it is called after this function has returned; Columns is
    // used only during the call.
    const auto Real = [&](const char* Name, double TDifferenceRow::*Field) {
        Columns.push_back({Name, K::Real, {}, [Field](const TDifferenceRow& R) { return R.*Field; }});
    };
    const auto P = [&](const char* Name, TAdjustedP TDifferenceRow::*Field) {
        Columns.push_back({Name, K::Real, {}, [Field](const TDifferenceRow& R) { return (R.*Field).P; }});
    };
    Real("watson_u2", &TDifferenceRow::WatsonU2);
    P("watson_p", &TDifferenceRow::WatsonP);
    P("watson_p_asymptotic", &TDifferenceRow::WatsonPAsymptotic);
    Real("mww_w", &TDifferenceRow::MwwW);
    P("mww_p", &TDifferenceRow::MwwP);
    P("mww_p_asymptotic", &TDifferenceRow::MwwPAsymptotic);
    Real("delta", &TDifferenceRow::Delta);
    P("delta_p", &TDifferenceRow::DeltaP);
    P("wald_p", &TDifferenceRow::WaldP);
    // The adjustments after the P-values, in the same order.
    const std::pair<const char*, TAdjustedP TDifferenceRow::*> Adjusted[] = {
        {"watson_p", &TDifferenceRow::WatsonP}, {"watson_p_asymptotic", &TDifferenceRow::WatsonPAsymptotic},
        {"mww_p", &TDifferenceRow::MwwP},       {"mww_p_asymptotic", &TDifferenceRow::MwwPAsymptotic},
        {"delta_p", &TDifferenceRow::DeltaP},   {"wald_p", &TDifferenceRow::WaldP}};
    // Static, so that the c_str pointers given to the columns stay valid after the return. The
    // names do not depend on Groups, so building them once is enough.
    static const std::vector<std::string> Names = [&] {
        std::vector<std::string> N;
        for (const auto& A : Adjusted) {
            N.push_back(std::string(A.first) + "_holm");
            N.push_back(std::string(A.first) + "_bh");
        }
        return N;
    }();
    for (size_t k = 0; k < std::size(Adjusted); ++k) {
        const auto Field = Adjusted[k].second;
        // Names holds two entries per P-value: k = 1 takes entries 2 and 3, the Holm and BH names
        // of watson_p_asymptotic.
        Columns.push_back({Names[2 * k].c_str(), K::Real, {}, [Field](const TDifferenceRow& R) { return (R.*Field).Holm; }});
        Columns.push_back({Names[2 * k + 1].c_str(), K::Real, {}, [Field](const TDifferenceRow& R) { return (R.*Field).BH; }});
    }
    return Columns;
}
