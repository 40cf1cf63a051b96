#include "matching/genotype.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "input/genotype_table.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t missing = -99;

using Row = std::vector<std::int32_t>;

TEST(AlleleSpreadTest, SumsAbsoluteDifferencesOfStoredValues) {
    EXPECT_EQ(0, alleleSpread(Row{}));
    EXPECT_EQ(4 + 10, alleleSpread(Row{100, 104, 210, 200}));
    EXPECT_EQ(199, alleleSpread(Row{-99, 100}));  // the missing code counts as read
    EXPECT_EQ(int32Max, alleleSpread(Row{int32Max, unusableValue, 1, 2}));
}

struct DistanceCase {
    const char* name;
    Row son;
    Row parent;
    GenotypeDistance expected;
};

void PrintTo(const DistanceCase& c, std::ostream* out) { *out << c.name; }

class GenotypeDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(GenotypeDistanceTest, SumsSmallerAndLargerDistances) {
    const DistanceCase& c = GetParam();
    EXPECT_EQ(c.expected, genotypeDistance(c.son, c.parent, missing));
    // Summing abandoned past a limit never changes a sum that stays within it.
    EXPECT_EQ(c.expected, genotypeDistance(c.son, c.parent, missing, int32Max));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenotypeDistanceTest,
    ::testing::Values(
        DistanceCase{"OneAlleleShared", {100, 104}, {104, 110}, {0, 4}},
        DistanceCase{"SonAllelesReversed", {104, 100}, {104, 110}, {0, 4}},
        DistanceCase{"ParentAllelesReversed", {100, 104}, {110, 104}, {0, 4}},
        DistanceCase{"Identical", {100, 104, 200, 210}, {100, 104, 200, 210}, {0, 0}},
        DistanceCase{"HomozygousSon", {100, 100}, {100, 120}, {0, 0}},
        DistanceCase{"HomozygousParent", {100, 120}, {100, 100}, {0, 20}},
        DistanceCase{"NeitherShared", {100, 130}, {103, 120}, {3, 10}},
        DistanceCase{"SonMissingAllele", {100, -99}, {300, 400}, {0, 0}},
        DistanceCase{"ParentMissingAllele", {100, 104}, {400, -99}, {0, 0}},
        DistanceCase{
            "MissingLocusSkippedOthersCount", {-99, -99, 100, 104}, {150, 160, 104, 110}, {0, 4}},
        DistanceCase{"TwoLociAdd", {100, 104, 200, 210}, {104, 110, 202, 204}, {2, 10}},
        DistanceCase{"UnusableValueIsAPlainNumber", {unusableValue, 150}, {150, 160}, {0, 100150}},
        DistanceCase{"LocusDistanceSaturates",
                     {int32Max, unusableValue},
                     {unusableValue - 1, unusableValue - 1},
                     {1, int32Max}},
        DistanceCase{"SumSaturates",
                     {int32Max, int32Max, int32Max, int32Max},
                     {unusableValue, unusableValue, unusableValue, unusableValue},
                     {int32Max, int32Max}},
        DistanceCase{"NoLoci", {}, {}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenotypeDistanceTest, SummingStopsOnlyOnceNoTestCanPass) {
    const Row son{100, 200, 100, 200, 100, 200};
    const Row parent{103, 205, 103, 205, 103, 205};
    EXPECT_EQ((GenotypeDistance{9, 15}), genotypeDistance(son, parent, missing));
    // Past the limit the partial sum is enough: its smaller sum already exceeds it.
    const GenotypeDistance partial = genotypeDistance(son, parent, missing, 4);
    EXPECT_GT(partial.smaller, 4);
    EXPECT_LE(partial.larger, 15);
    EXPECT_EQ((GenotypeDistance{9, 15}), genotypeDistance(son, parent, missing, 9));
}

TEST(MatchKindTest, FollowsTheDistanceAndRadius) {
    const std::optional<MatchKind> none;
    const struct {
        std::int32_t radius;
        GenotypeDistance distance;
        std::optional<MatchKind> kind;
    } cases[] = {
        {0, {0, 0}, MatchKind::Included},
        {0, {0, 2}, MatchKind::TotalMatch},
        {0, {1, 1}, none},
        {4, {0, 4}, MatchKind::Included},
        {4, {0, 5}, MatchKind::TotalMatch},
        {4, {3, 9}, MatchKind::PartialMatch},
        {4, {4, 4}, MatchKind::PartialMatch},
        {4, {5, 5}, none},
        {-1, {0, 0}, none},
        {-3, {0, 2}, none},
        {int32Max, {0, int32Max}, MatchKind::Included},
        {int32Max, {int32Max, int32Max}, MatchKind::PartialMatch},
        {int32Min, {0, 0}, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, matchKindAt(c.distance, c.radius))
            << "R " << c.radius << " at (" << c.distance.smaller << ", " << c.distance.larger
            << ")";
    }
}

TEST(MatchKindTest, ParentMissingAtEveryLocusIsIncludedForAnyRadiusFromZero) {
    const Row parent{-99, 150, 160, -99};
    for (const std::int32_t radius : {0, 2, int32Max}) {
        EXPECT_EQ(MatchKind::Included,
                  matchKindAt(genotypeDistance(Row{100, 104, 300, 320}, parent, missing), radius))
            << radius;
    }
}

}  // namespace
}  // namespace parentmatch
