// The numbers of a null-model test as fields with their names: the one list
// from which the JSON report, the pair file and the R package's lists are made,
// so that a number is added, named and typed in one place.
#pragma once

#include "stats/NullStats.h"
#include "stats/PairTests.h"

#include <cstdint>
#include <optional>
#include <type_traits>

// A field's value: a count, a real, or a real that may be missing (NA, null).
struct TFieldValue {
    enum class TKind { Count, Real, OptionalReal } Kind;
    double Value = 0.0;  // counts are exact in a double
    bool Present = true;
};

// One field of a test of type T: its key in JSON and R (snake case), its
// column in the pair file (after the index name: "Pianka" + "PLower"), and its
// value.
template <class T>
struct TStatsField {
    const char* Key;
    const char* Column;
    TFieldValue (*Get)(const T&);
};

namespace StatsFieldValue {
inline TFieldValue Count(uint32_t V) { return {TFieldValue::TKind::Count, static_cast<double>(V)}; }
inline TFieldValue Real(double V) { return {TFieldValue::TKind::Real, V}; }
inline TFieldValue Optional(const std::optional<double>& V)
{
    return {TFieldValue::TKind::OptionalReal, V.value_or(0.0), V.has_value()};
}
}  // namespace StatsFieldValue

// The groups of fields; each output takes the groups it shows, in its order.
// How many randomizations fell below, on and above the observed value.
inline constexpr TStatsField<TPosResCount> CountFields[] = {
    {"less", "Less", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Less); }},
    {"equal", "Equal", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Equal); }},
    {"higher", "Higher", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Higher); }},
};
// The same counts compared exactly, as the summary's (CountFields has the tie
// rule's).
inline constexpr TStatsField<TPosResCount> CountExactlyFields[] = {
    {"less_exactly", "LessExactly", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Less); }},
    {"equal_exactly", "EqualExactly", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Equal); }},
    {"higher_exactly", "HigherExactly", [](const TPosResCount& C) { return StatsFieldValue::Count(C.Higher); }},
};
// Location, spread, effect size and the P-values papers report.
inline constexpr TStatsField<TNullTest> TestFields[] = {
    {"mean", "Mean", [](const TNullTest& S) { return StatsFieldValue::Real(S.Mean); }},
    {"sd", "SD", [](const TNullTest& S) { return StatsFieldValue::Optional(S.Sd); }},
    {"ses", "SES", [](const TNullTest& S) { return StatsFieldValue::Optional(S.Ses); }},
    {"p_lower", "PLower", [](const TNullTest& S) { return StatsFieldValue::Real(S.PLower); }},
    {"p_upper", "PUpper", [](const TNullTest& S) { return StatsFieldValue::Real(S.PUpper); }},
    {"p_two_sided", "PTwoSided", [](const TNullTest& S) { return StatsFieldValue::Real(S.PTwoSided); }},
};
// The fractions of the randomizations in each tail, the observed value included.
inline constexpr TStatsField<TNullTest> TailFields[] = {
    {"p_less_or_equal", "PLessOrEqual", [](const TNullTest& S) { return StatsFieldValue::Real(S.PLessOrEqual); }},
    {"p_equal_or_higher", "PEqualOrHigher",
     [](const TNullTest& S) { return StatsFieldValue::Real(S.PEqualOrHigher); }},
};
// The quantiles of the null distribution of a mean index.
inline constexpr TStatsField<TNullStats> QuantileFields[] = {
    {"quantile_2_5", "Quantile2.5", [](const TNullStats& S) { return StatsFieldValue::Real(S.Quantile025); }},
    {"quantile_5", "Quantile5", [](const TNullStats& S) { return StatsFieldValue::Real(S.Quantile05); }},
    {"median", "Median", [](const TNullStats& S) { return StatsFieldValue::Real(S.Median); }},
    {"quantile_95", "Quantile95", [](const TNullStats& S) { return StatsFieldValue::Real(S.Quantile95); }},
    {"quantile_97_5", "Quantile97.5", [](const TNullStats& S) { return StatsFieldValue::Real(S.Quantile975); }},
};
// A pair's two-sided P adjusted over all pairs.
inline constexpr TStatsField<TPairIndexStats> AdjustedFields[] = {
    {"p_two_sided_holm", "PTwoSidedHolm",
     [](const TPairIndexStats& S) { return StatsFieldValue::Real(S.PTwoSidedHolm); }},
    {"p_two_sided_bh", "PTwoSidedBH", [](const TPairIndexStats& S) { return StatsFieldValue::Real(S.PTwoSidedBH); }},
};

// The exact test from the null model's whole distribution: mean, spread, effect
// size and P-values (none for the mean indices of too many species), the
// smallest two-sided P the null model lets any observed value have.
inline constexpr TStatsField<TExactTest> ExactFields[] = {
    {"exact_mean", "ExactMean", [](const TExactTest& S) { return StatsFieldValue::Real(S.Mean); }},
    {"exact_sd", "ExactSD", [](const TExactTest& S) { return StatsFieldValue::Real(S.Sd); }},
    {"exact_ses", "ExactSES", [](const TExactTest& S) { return StatsFieldValue::Optional(S.Ses); }},
    {"exact_p_less_or_equal", "ExactPLessOrEqual",
     [](const TExactTest& S) { return StatsFieldValue::Optional(S.PLessOrEqual); }},
    {"exact_p_equal_or_higher", "ExactPEqualOrHigher",
     [](const TExactTest& S) { return StatsFieldValue::Optional(S.PEqualOrHigher); }},
    {"exact_p_two_sided", "ExactPTwoSided", [](const TExactTest& S) { return StatsFieldValue::Optional(S.PTwoSided); }},
    {"exact_p_two_sided_min", "ExactPTwoSidedMin",
     [](const TExactTest& S) { return StatsFieldValue::Optional(S.PTwoSidedMin); }},
};
// A pair's exact two-sided P adjusted over all pairs.
inline constexpr TStatsField<TPairIndexStats> ExactAdjustedFields[] = {
    {"exact_p_two_sided_holm", "ExactPTwoSidedHolm",
     [](const TPairIndexStats& S) { return StatsFieldValue::Real(S.ExactPTwoSidedHolm); }},
    {"exact_p_two_sided_bh", "ExactPTwoSidedBH",
     [](const TPairIndexStats& S) { return StatsFieldValue::Real(S.ExactPTwoSidedBH); }},
};

// Calls Visit(Field.Key, Field.Column, value) for each field of Fields on Test.
template <class TBase, size_t Size, class TVisit>
void ForEachField(const TStatsField<TBase> (&Fields)[Size], const std::type_identity_t<TBase>& Test, TVisit&& Visit)
{
    for (const TStatsField<TBase>& Field : Fields) Visit(Field.Key, Field.Column, Field.Get(Test));
}

// The fields of one mean index in a row of the table of groups (quarvel-cli's
// table file, R's as.data.frame() of several tests), after the index's observed
// value: the counts by the tie rule and compared exactly side by side, the
// test, the tails, the quantiles and the exact test (which the hosts of the
// table always compute).
template <class TVisit>
void ForEachGroupField(const TNullStats& S, TVisit&& Visit)
{
    ForEachField(CountFields, S.Count, Visit);
    ForEachField(CountExactlyFields, S.CountExactly, Visit);
    ForEachField(TestFields, S, Visit);
    ForEachField(TailFields, S, Visit);
    ForEachField(QuantileFields, S, Visit);
    ForEachField(ExactFields, S.Exact.value_or(TExactTest{}), Visit);
}
