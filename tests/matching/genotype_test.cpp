#include "matching/genotype.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "driver/fatal_error.hpp"
#include "input/genotype_table.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

using Loci = std::vector<Locus>;

class GenotypeTest : public ::testing::Test {
  protected:
    void SetUp() override { setMissingValueCode(-99); }
    void TearDown() override { setMissingValueCode(0); }
};

TEST(LocusTest, SortOrdersThePairAndMarksIt) {
    Locus locus = makeLocus(180, 172);
    EXPECT_FALSE(locus.sorted);
    locus.sort();
    EXPECT_EQ(172, locus.first);
    EXPECT_EQ(180, locus.second);
    EXPECT_TRUE(locus.sorted);

    Locus kept = makeLocus(180, 172);
    kept.sortIf(false);
    EXPECT_EQ(makeLocus(180, 172), kept);

    Locus swapped = makeLocus(180, 172);
    swapped.sortIf(true);
    EXPECT_EQ(172, swapped.first);
    EXPECT_TRUE(swapped.sorted);
}

TEST(LocusTest, AddingSumsEachHalfAndSaturates) {
    Locus a = makeLocus(2, 10);
    a.sorted = true;
    EXPECT_EQ(makeLocus(5, 17), addLoci(a, makeLocus(3, 7)));
    EXPECT_EQ(makeLocus(int32Max, int32Max),
              addLoci(makeLocus(int32Max - 1, 1), makeLocus(2, int32Max)));
}

TEST(AlleleSpreadTest, SumsAbsoluteDifferencesOfStoredValues) {
    EXPECT_EQ(0, alleleSpreadOf({makeLocus(150, 150)}));
    EXPECT_EQ(249, alleleSpreadOf({makeLocus(-99, 150)}));
    EXPECT_EQ(0, alleleSpreadOf({makeLocus(-99, -99)}));
    EXPECT_EQ(8 + 249 + 4,
              alleleSpreadOf({makeLocus(180, 172), makeLocus(150, -99), makeLocus(200, 204)}));
    EXPECT_EQ(int32Max, alleleSpreadOf({makeLocus(int32Max, unusableValue)}));
    EXPECT_EQ(int32Max, alleleSpreadOf({makeLocus(int32Max, 1), makeLocus(int32Max, 1)}));
}

TEST(RecordFromRowTest, ReadsLociInColumnOrderAndTheIdentifierAfterThem) {
    GenotypeTable parents =
        parseGenotypeTable("180 172 150 -99 200 204 1500 77\n", "parents.PAR", -99, "#");
    parents.setLocusCount(3);
    const Individual parent = individualFromRow(parents, 0);
    const Loci expected{makeLocus(180, 172), makeLocus(150, -99), makeLocus(200, 204)};
    EXPECT_EQ(expected, parent.genotype.loci);
    EXPECT_EQ(1500, parent.id);
    EXPECT_EQ(8 + 249 + 4, parent.alleleSpread);
    EXPECT_EQ(Locus{}, parent.genotype.radius);
    EXPECT_FALSE(parent.missingData || parent.included || parent.semiIncluded || parent.inFamily ||
                 parent.totalMatch);

    GenotypeTable sons = parseGenotypeTable("180 172 150 -99 200 204\n", "sons.PRO", -99, "#");
    sons.setLocusCount(3);
    const SonRecord son = sonFromRow(sons, 0);
    EXPECT_EQ(expected, son.genotype.loci);
    EXPECT_EQ(8 + 249 + 4, son.alleleSpread);
    EXPECT_TRUE(son.mothersIncluded.empty() && son.mothersSemiIncluded.empty() &&
                son.fathersIncluded.empty() && son.fathersSemiIncluded.empty());
}

TEST(CandidateListTest, SelectsByTheFirstTwoCharactersOfTheLabel) {
    SonRecord son;
    son.mothersIncluded.push_back(makeIndividual({}, 1));
    son.mothersSemiIncluded.push_back(makeIndividual({}, 2));
    son.fathersIncluded.push_back(makeIndividual({}, 3));
    son.fathersSemiIncluded.push_back(makeIndividual({}, 4));
    const struct {
        const char* label;
        std::int32_t id;  // 0: no list
    } cases[] = {{"MIncluded", 1}, {"MSemiIncluded", 2},
                 {"PIncluded", 3}, {"PSemiIncluded", 4},
                 {"MI", 1},        {"PSx", 4},
                 {"M", 0},         {"mi", 0},
                 {"", 0},          {"SI", 0}};
    for (const auto& c : cases) {
        const auto& list = candidateList(son, c.label);
        if (c.id == 0) {
            EXPECT_TRUE(list.empty()) << c.label;
        } else {
            ASSERT_EQ(1u, list.size()) << c.label;
            EXPECT_EQ(c.id, list.front().id) << c.label;
        }
    }
}

struct DistanceCase {
    const char* name;
    Loci son;
    Loci parent;
    GenotypeDistance expected;
};

void PrintTo(const DistanceCase& c, std::ostream* out) { *out << c.name; }

class GenotypeDistanceTest : public GenotypeTest,
                             public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(GenotypeDistanceTest, SumsSmallerAndLargerDistances) {
    const DistanceCase& c = GetParam();
    const Loci son = c.son;
    const Loci parent = c.parent;
    const GenotypeDistance d = genotypeDistance(son, parent);
    EXPECT_EQ(c.expected, d);  // also compares the flags: all false
    EXPECT_EQ(c.son, son);
    EXPECT_EQ(c.parent, parent);
    // Summing abandoned past a limit never changes a sum that stays within it.
    EXPECT_EQ(c.expected, genotypeDistanceUpTo(son, parent, int32Max));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenotypeDistanceTest,
    ::testing::Values(
        DistanceCase{
            "OneAlleleShared", {makeLocus(100, 104)}, {makeLocus(104, 110)}, makeLocus(0, 4)},
        DistanceCase{
            "SonAllelesReversed", {makeLocus(104, 100)}, {makeLocus(104, 110)}, makeLocus(0, 4)},
        DistanceCase{
            "ParentAllelesReversed", {makeLocus(100, 104)}, {makeLocus(110, 104)}, makeLocus(0, 4)},
        DistanceCase{"Identical",
                     {makeLocus(100, 104), makeLocus(200, 210)},
                     {makeLocus(100, 104), makeLocus(200, 210)},
                     makeLocus(0, 0)},
        DistanceCase{
            "HomozygousSon", {makeLocus(100, 100)}, {makeLocus(100, 120)}, makeLocus(0, 0)},
        DistanceCase{
            "HomozygousParent", {makeLocus(100, 120)}, {makeLocus(100, 100)}, makeLocus(0, 20)},
        DistanceCase{
            "NeitherShared", {makeLocus(100, 130)}, {makeLocus(103, 120)}, makeLocus(3, 10)},
        DistanceCase{
            "SonMissingAllele", {makeLocus(100, -99)}, {makeLocus(300, 400)}, makeLocus(0, 0)},
        DistanceCase{
            "ParentMissingAllele", {makeLocus(100, 104)}, {makeLocus(400, -99)}, makeLocus(0, 0)},
        DistanceCase{"MissingLocusSkippedOthersCount",
                     {makeLocus(-99, -99), makeLocus(100, 104)},
                     {makeLocus(150, 160), makeLocus(104, 110)},
                     makeLocus(0, 4)},
        DistanceCase{"TwoLociAdd",
                     {makeLocus(100, 104), makeLocus(200, 210)},
                     {makeLocus(104, 110), makeLocus(202, 204)},
                     makeLocus(2, 10)},
        DistanceCase{"UnusableValueIsAPlainNumber",
                     {makeLocus(unusableValue, 150)},
                     {makeLocus(150, 160)},
                     makeLocus(0, 100150)},
        DistanceCase{"LocusDistanceSaturates",
                     {makeLocus(int32Max, unusableValue)},
                     {makeLocus(unusableValue - 1, unusableValue - 1)},
                     makeLocus(1, int32Max)},
        DistanceCase{
            "SumSaturates",
            {makeLocus(int32Max, int32Max), makeLocus(int32Max, int32Max)},
            {makeLocus(unusableValue, unusableValue), makeLocus(unusableValue, unusableValue)},
            makeLocus(int32Max, int32Max)},
        DistanceCase{"NoLoci", {}, {}, makeLocus(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GenotypeTest, MissingValueCodeIsReadOnEveryCall) {
    setMissingValueCode(0);
    EXPECT_EQ(makeLocus(0, 199), genotypeDistance({makeLocus(100, -99)}, {makeLocus(100, 104)}));
    setMissingValueCode(-99);
    EXPECT_EQ(makeLocus(0, 0), genotypeDistance({makeLocus(100, -99)}, {makeLocus(100, 104)}));
}

TEST_F(GenotypeTest, LocusCountMismatchIsAFatalErrorForTheErrorLog) {
    const Loci son{makeLocus(1, 2), makeLocus(3, 4), makeLocus(5, 6)};
    const Loci parent{makeLocus(1, 2), makeLocus(3, 4)};
    for (const auto& measure :
         {+[](const Loci&s, const Loci&p) { return genotypeDistance(s, p); },
          +[](const Loci&s, const Loci&p) { return genotypeDistanceUpTo(s, p, int32Max); }}) {
        try {
            measure(son, parent);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ("Wrong space dimension\n\n", error.text());
            EXPECT_EQ(FatalDestination::ErrorLog, error.destination());
            EXPECT_EQ(1, error.status());
            EXPECT_TRUE(error.diagnostic().empty());
        }
    }
    const Genotype sonGenotype{son, makeLocus(4, 4)};
    EXPECT_THROW(sonGenotype.isIncluded(parent), FatalError);
}

TEST_F(GenotypeTest, SummingStopsOnlyOnceNoTestCanPass) {
    const Loci son{makeLocus(100, 200), makeLocus(100, 200), makeLocus(100, 200)};
    const Loci parent{makeLocus(103, 205), makeLocus(103, 205), makeLocus(103, 205)};
    EXPECT_EQ(makeLocus(9, 15), genotypeDistance(son, parent));
    // Past the limit the partial sum is enough: its first already exceeds it.
    const GenotypeDistance partial = genotypeDistanceUpTo(son, parent, 4);
    EXPECT_GT(partial.first, 4);
    EXPECT_LE(partial.second, 15);
    EXPECT_EQ(makeLocus(9, 15), genotypeDistanceUpTo(son, parent, 9));
}

// Distances are made exact with one locus: son (100, 200) against parent
// (100 + a, 200 + b) measures (a, b) for 0 <= a <= b < 50.
Loci parentAt(std::int32_t a, std::int32_t b) { return {makeLocus(100 + a, 200 + b)}; }

struct InclusionCase {
    std::int32_t radius;
    std::int32_t first;
    std::int32_t second;
    bool included;
    bool semiIncluded;
    bool totalMatch;
};

TEST_F(GenotypeTest, InclusionTestsFollowTheDistanceAndRadius) {
    const InclusionCase cases[] = {
        {0, 0, 0, true, true, true},     {0, 0, 2, false, true, true},
        {0, 1, 1, false, false, false},  {4, 0, 4, true, true, true},
        {4, 0, 5, false, true, true},    {4, 3, 9, false, true, false},
        {4, 4, 4, false, true, false},   {4, 5, 5, false, false, false},
        {-1, 0, 0, false, false, true},  {-3, 0, 2, false, false, true},
        {-1, 1, 1, false, false, false},
    };
    for (const InclusionCase& c : cases) {
        const Genotype son{{makeLocus(100, 200)}, makeLocus(c.radius, c.radius)};
        const Loci parent = parentAt(c.first, c.second);
        ASSERT_EQ(makeLocus(c.first, c.second), genotypeDistance(son.loci, parent));
        bool totalMatch = !c.totalMatch;
        EXPECT_EQ(c.included, son.isIncluded(parent))
            << "R " << c.radius << " at (" << c.first << ", " << c.second << ")";
        EXPECT_EQ(c.semiIncluded, son.isSemiIncluded(parent, totalMatch))
            << "R " << c.radius << " at (" << c.first << ", " << c.second << ")";
        EXPECT_EQ(c.totalMatch, totalMatch)
            << "R " << c.radius << " at (" << c.first << ", " << c.second << ")";
    }
}

TEST(InclusionRuleTest, EachSumIsBoundedByItsOwnRadiusHalf) {
    const struct {
        Locus distance;
        Locus radius;
        bool included;
        bool semiIncluded;
    } cases[] = {
        {makeLocus(0, 3), makeLocus(5, 1), false, true},
        {makeLocus(0, 3), makeLocus(1, 5), true, true},
        {makeLocus(2, 0), makeLocus(2, -1), true, true},
        {makeLocus(2, 0), makeLocus(1, -1), false, false},
        {makeLocus(3, 9), makeLocus(2, 9), false, true},
        {makeLocus(3, 9), makeLocus(2, 8), false, false},
        {makeLocus(0, int32Max), makeLocus(int32Max, int32Max), true, true},
        {makeLocus(int32Max, int32Max), makeLocus(int32Max, int32Max), false, true},
        {makeLocus(0, 0), makeLocus(int32Min, int32Min), false, false},
    };
    for (const auto& c : cases) {
        bool totalMatch = false;
        EXPECT_EQ(c.included, includedAt(c.distance, c.radius))
            << c.distance.first << "," << c.distance.second;
        EXPECT_EQ(c.semiIncluded, semiIncludedAt(c.distance, c.radius, totalMatch))
            << c.distance.first << "," << c.distance.second;
        EXPECT_EQ(c.distance.first == 0 || c.distance.second == 0, totalMatch);
    }
}

TEST_F(GenotypeTest, ParentMissingAtEveryLocusIsIncludedForAnyRadiusFromZero) {
    const Loci parent{makeLocus(-99, 150), makeLocus(160, -99)};
    for (const std::int32_t radius : {0, 2, int32Max}) {
        const Genotype son{{makeLocus(100, 104), makeLocus(300, 320)}, makeLocus(radius, radius)};
        EXPECT_TRUE(son.isIncluded(parent)) << radius;
    }
}

}  // namespace
}  // namespace parentmatch
