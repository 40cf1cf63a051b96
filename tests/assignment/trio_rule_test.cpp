#include "assignment/trio_rule.hpp"

#include <gtest/gtest.h>

namespace parentmatch {
namespace {

constexpr std::int32_t missing = missingAllele;

struct TrioCase {
    const char* name;
    LocusGenotype offspring, dam, sire;
    std::int32_t tolerance;
    bool compared, compatible;
    std::int32_t deviation;
};

void PrintTo(const TrioCase& c, std::ostream* out) { *out << c.name; }

class TrioLocusRule : public ::testing::TestWithParam<TrioCase> {};

TEST_P(TrioLocusRule, MatchesTheHandCount) {
    const TrioCase& c = GetParam();
    const TrioLocus locus = compareTrioLocus(c.offspring, c.dam, c.sire, c.tolerance);
    EXPECT_EQ(c.compared, locus.compared);
    EXPECT_EQ(c.compatible, locus.compatible);
    EXPECT_EQ(c.deviation, locus.deviation);
    // The rule does not care which parent is called the dam.
    const TrioLocus swapped = compareTrioLocus(c.offspring, c.sire, c.dam, c.tolerance);
    EXPECT_EQ(locus.compatible, swapped.compatible);
    EXPECT_EQ(locus.deviation, swapped.deviation);
}

INSTANTIATE_TEST_SUITE_P(
    Trios, TrioLocusRule,
    ::testing::Values(
        TrioCase{"ExactStraight", {100, 104}, {100, 110}, {104, 120}, 0, true, true, 0},
        TrioCase{"ExactCrossed", {104, 100}, {100, 110}, {104, 120}, 0, true, true, 0},
        TrioCase{"OneBpOffAtZero", {101, 104}, {100, 110}, {104, 120}, 0, true, false, 0},
        TrioCase{"OneBpOffWithin", {101, 104}, {100, 110}, {104, 120}, 1, true, true, 1},
        TrioCase{"BothOffSummed", {102, 106}, {100, 110}, {104, 120}, 2, true, true, 4},
        // 103 from the dam (1) and 108 from the sire (0), not 108 from the
        // dam (2) and 103 from the sire (1).
        TrioCase{"SmallestWayTaken", {103, 108}, {104, 110}, {102, 108}, 2, true, true, 1},
        TrioCase{"BothFromOneParentOnly", {100, 110}, {100, 110}, {130, 140}, 2, true, false, 0},
        TrioCase{"HomozygousOffspring", {100, 100}, {100, 120}, {99, 130}, 1, true, true, 1},
        TrioCase{"HomozygousParents", {100, 104}, {100, 100}, {104, 104}, 0, true, true, 0},
        TrioCase{"HomozygousOffspringOneParentLacks",
                 {100, 100},
                 {100, 100},
                 {120, 130},
                 2,
                 true,
                 false,
                 0},
        TrioCase{
            "OffspringMissing", {missing, missing}, {100, 110}, {104, 120}, 2, false, false, 0},
        TrioCase{"DamMissing", {100, 104}, {missing, missing}, {104, 120}, 2, false, false, 0},
        TrioCase{"SireMissing", {100, 104}, {100, 110}, {missing, missing}, 2, false, false, 0},
        TrioCase{"NegativeToleranceExplainsNothing",
                 {100, 104},
                 {100, 110},
                 {104, 120},
                 -1,
                 true,
                 false,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParentCase {
    const char* name;
    LocusGenotype offspring, parent;
    std::int32_t tolerance;
    bool compared, mismatch;
    std::int32_t deviation;
};

void PrintTo(const ParentCase& c, std::ostream* out) { *out << c.name; }

class ParentLocusRule : public ::testing::TestWithParam<ParentCase> {};

TEST_P(ParentLocusRule, MatchesTheHandCount) {
    const ParentCase& c = GetParam();
    const ParentLocus locus = compareParentLocus(c.offspring, c.parent, c.tolerance);
    EXPECT_EQ(c.compared, locus.compared);
    EXPECT_EQ(c.mismatch, locus.mismatch);
    EXPECT_EQ(c.deviation, locus.deviation);
}

INSTANTIATE_TEST_SUITE_P(
    Parents, ParentLocusRule,
    ::testing::Values(
        ParentCase{"SharesAnAllele", {100, 104}, {104, 130}, 0, true, false, 0},
        ParentCase{"SharesWithinTolerance", {100, 104}, {106, 130}, 2, true, false, 2},
        ParentCase{"ClosestAlleleCounts", {100, 104}, {101, 105}, 2, true, false, 1},
        ParentCase{"NothingWithin", {100, 104}, {107, 130}, 2, true, true, 0},
        ParentCase{"ParentMissing", {100, 104}, {missing, missing}, 2, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrioLocusRule, PairMismatchesNeverFewerThanEitherParents) {
    // Every trio over a small allele range: a locus where one parent alone
    // mismatches is a pair mismatch too, the bound the search prunes with.
    for (std::int32_t tolerance = 0; tolerance <= 2; ++tolerance) {
        for (std::int32_t o1 = 1; o1 <= 5; ++o1)
            for (std::int32_t o2 = o1; o2 <= 5; ++o2)
                for (std::int32_t d = 1; d <= 25; ++d)
                    for (std::int32_t s = 1; s <= 25; ++s) {
                        const LocusGenotype offspring{o1 * 3, o2 * 3};
                        const LocusGenotype dam{(d % 5 + 1) * 3, (d / 5 + 1) * 3};
                        const LocusGenotype sire{(s % 5 + 1) * 3 - 1, (s / 5 + 1) * 3};
                        const TrioLocus trio = compareTrioLocus(offspring, dam, sire, tolerance);
                        if (compareParentLocus(offspring, dam, tolerance).mismatch ||
                            compareParentLocus(offspring, sire, tolerance).mismatch) {
                            EXPECT_FALSE(trio.compatible);
                        }
                    }
    }
}

}  // namespace
}  // namespace parentmatch
