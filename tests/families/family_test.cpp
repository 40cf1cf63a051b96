#include "families/family.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

using Loci = std::vector<Locus>;

class FamilyTest : public ::testing::Test {
  protected:
    void SetUp() override { setMissingValueCode(-99); }
    void TearDown() override { setMissingValueCode(0); }
};

SonRecord sonWith(Loci loci, std::int32_t radius, std::int32_t id = 1) {
    SonRecord son = makeSonRecord(std::move(loci));
    son.genotype.radius = makeLocus(radius, radius);
    son.id = id;
    return son;
}

// A candidate whose alleleSpread is `spread`: one locus (100, 100 + spread).
Individual withSpread(std::int32_t id, std::int32_t spread) {
    return makeIndividual({makeLocus(100, 100 + spread)}, id);
}

std::vector<std::int32_t> ids(const std::vector<Individual>& list) {
    std::vector<std::int32_t> result;
    for (const Individual& individual : list) result.push_back(individual.id);
    return result;
}

TEST_F(FamilyTest, AlleleDiffIsTheDistanceOrZeroForAMissingAllele) {
    const struct {
        std::int32_t x, y, expected;
    } cases[] = {
        {10, 13, 3},
        {13, 10, 3},
        {7, 7, 0},
        {-99, 150, 0},
        {150, -99, 0},
        {-99, -99, 0},
        {unusableValue, 100, 100100},
        {int32Max, unusableValue, int32Max},
        {unusableValue, int32Max, int32Max},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, alleleDiff(c.x, c.y)) << c.x << "," << c.y;
    setMissingValueCode(0);
    EXPECT_EQ(249, alleleDiff(-99, 150));
}

struct TrioCase {
    const char* name;
    Locus radius;
    Loci son, mother, father;
    bool compatible;
};

void PrintTo(const TrioCase& c, std::ostream* out) { *out << c.name; }

class TrioTest : public FamilyTest, public ::testing::WithParamInterface<TrioCase> {};

TEST_P(TrioTest, EachSonAlleleComesFromADifferentParent) {
    const TrioCase& c = GetParam();
    SonRecord son = makeSonRecord(c.son);
    son.genotype.radius = c.radius;
    EXPECT_EQ(c.compatible, isTrioCompatible(son, makeIndividual(c.mother, 1001),
                                             makeIndividual(c.father, 2001)));
}

Locus both(std::int32_t r) { return makeLocus(r, r); }

INSTANTIATE_TEST_SUITE_P(Trios, TrioTest,
                         ::testing::Values(TrioCase{"SecondFromMotherFirstFromFather",
                                                    both(0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(20, 30)},
                                                    {makeLocus(10, 40)},
                                                    true},
                                           TrioCase{"OneAlleleUnexplained",
                                                    both(0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 30)},
                                                    {makeLocus(10, 40)},
                                                    false},
                                           TrioCase{"HomozygousSonFromBoth",
                                                    both(0),
                                                    {makeLocus(10, 10)},
                                                    {makeLocus(10, 30)},
                                                    {makeLocus(40, 10)},
                                                    true},
                                           TrioCase{"BothAllelesFromOneParentOnly",
                                                    both(0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(30, 40)},
                                                    false},
                                           TrioCase{"DifferencesOfExactlyTheRadius",
                                                    both(2),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(12, 50)},
                                                    {makeLocus(18, 60)},
                                                    true},
                                           TrioCase{"OneBeyondTheRadius",
                                                    both(2),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(13, 50)},
                                                    {makeLocus(18, 60)},
                                                    false},
                                           TrioCase{"FirstAlleleUsesFirstRadiusHalf",
                                                    makeLocus(0, 2),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 50)},
                                                    {makeLocus(22, 60)},
                                                    true},
                                           TrioCase{"SecondAlleleUsesSecondRadiusHalf",
                                                    makeLocus(2, 0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 50)},
                                                    {makeLocus(22, 60)},
                                                    false},
                                           TrioCase{"MissingSonAlleleFitsAll",
                                                    both(0),
                                                    {makeLocus(-99, 20)},
                                                    {makeLocus(1, 2)},
                                                    {makeLocus(20, 3)},
                                                    true},
                                           TrioCase{"SonMissingAtTheLocus",
                                                    both(0),
                                                    {makeLocus(-99, -99)},
                                                    {makeLocus(1, 2)},
                                                    {makeLocus(3, 4)},
                                                    true},
                                           TrioCase{"MissingParentAlleleFitsAll",
                                                    both(0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(-99, 2)},
                                                    {makeLocus(20, 3)},
                                                    true},
                                           TrioCase{"MissingOnlyInOneParentIsNotEnough",
                                                    both(0),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(-99, 2)},
                                                    {makeLocus(5, 3)},
                                                    false},
                                           TrioCase{"EveryLocusMustPass",
                                                    both(0),
                                                    {makeLocus(10, 20), makeLocus(30, 40)},
                                                    {makeLocus(10, 50), makeLocus(30, 50)},
                                                    {makeLocus(20, 60), makeLocus(41, 60)},
                                                    false},
                                           TrioCase{"LociPassedOneByOne",
                                                    both(1),
                                                    {makeLocus(10, 20), makeLocus(30, 40)},
                                                    {makeLocus(10, 50), makeLocus(41, 50)},
                                                    {makeLocus(20, 60), makeLocus(29, 60)},
                                                    true},
                                           TrioCase{"NegativeRadiusFailsEvenExact",
                                                    both(-1),
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 20)},
                                                    {makeLocus(10, 20)},
                                                    false},
                                           TrioCase{"NegativeRadiusFailsMissing",
                                                    both(-1),
                                                    {makeLocus(-99, -99)},
                                                    {makeLocus(-99, -99)},
                                                    {makeLocus(-99, -99)},
                                                    false},
                                           TrioCase{"SaturatedDiffWithinTheLargestRadius",
                                                    both(int32Max),
                                                    {makeLocus(int32Max, int32Max)},
                                                    {makeLocus(unusableValue, 1)},
                                                    {makeLocus(unusableValue, 1)},
                                                    true},
                                           TrioCase{"SaturatedDiffBeyondARadiusBelowIt",
                                                    both(int32Max - 1),
                                                    {makeLocus(int32Max, int32Max)},
                                                    {makeLocus(unusableValue, unusableValue)},
                                                    {makeLocus(unusableValue, unusableValue)},
                                                    false},
                                           TrioCase{"NoLoci", both(0), {}, {}, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RankCandidatesTest, SortsIncludedAndSemiIncludedTogetherByAlleleSpread) {
    SonRecord son;
    son.mothersIncluded = {withSpread(1001, 6), withSpread(1002, 4), withSpread(1003, 4)};
    son.mothersSemiIncluded = {withSpread(1004, 4), withSpread(1005, 2), withSpread(1006, 4)};
    son.fathersIncluded = {withSpread(2001, 4), withSpread(2002, 0)};
    son.fathersSemiIncluded = {withSpread(2003, 9)};
    // Equal spreads keep included before semi-included, each in list order.
    EXPECT_EQ((std::vector<std::int32_t>{1005, 1002, 1003, 1004, 1006, 1001}),
              ids(rankCandidates(son, "M")));
    EXPECT_EQ((std::vector<std::int32_t>{2002, 2001, 2003}), ids(rankCandidates(son, "P")));
    for (const char* other : {"m", "MI", "", "F", "PI"}) {
        EXPECT_TRUE(rankCandidates(son, other).empty()) << other;
    }
    EXPECT_TRUE(rankCandidates(SonRecord{}, "M").empty());
}

TEST_F(FamilyTest, FamiliesFollowRankedMothersThenRankedFathers) {
    SonRecord son = sonWith({makeLocus(100, 100)}, 1000, 4);
    son.mothersIncluded = {withSpread(1006, 6)};
    son.mothersSemiIncluded = {withSpread(1002, 2)};
    son.fathersIncluded = {withSpread(2004, 4), withSpread(2009, 9)};
    son.fathersSemiIncluded = {withSpread(2000, 0)};
    std::vector<Family> families;
    assembleFamilies({son}, families);

    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {1002, 2000}, {1002, 2004}, {1002, 2009}, {1006, 2000}, {1006, 2004}, {1006, 2009}};
    ASSERT_EQ(expected.size(), families.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Family& family = families[i];
        EXPECT_EQ(expected[i].first, family.mother->id) << i;
        EXPECT_EQ(expected[i].second, family.father->id) << i;
        EXPECT_TRUE(family.mother->inFamily && family.father->inFamily) << i;
        EXPECT_FALSE(family.isParentUnassigned("madre")) << i;
        EXPECT_FALSE(family.isParentUnassigned("padre")) << i;
        // The son is stored as the search left him: his own lists stay unmarked.
        EXPECT_EQ(son, *family.son) << i;
    }
    // Only marking differs between a stored parent and the candidate it copies.
    Individual stored = *families[0].mother;
    stored.inFamily = false;
    EXPECT_EQ(son.mothersSemiIncluded[0], stored);
    // All families of a son share his one record.
    EXPECT_EQ(families.front().son.get(), families.back().son.get());
}

TEST_F(FamilyTest, OnlyCompatiblePairsBecomeFamilies) {
    // Son 10/20 at radius 0: mother 1001 gives 10 and father 2001 gives 20;
    // mother 1002 gives 20 and fits with father 2002 (10) only.
    SonRecord son = sonWith({makeLocus(10, 20)}, 0, 3);
    son.mothersIncluded = {makeIndividual({makeLocus(10, 30)}, 1001)};
    son.mothersSemiIncluded = {makeIndividual({makeLocus(20, 50)}, 1002)};
    son.fathersIncluded = {makeIndividual({makeLocus(20, 20)}, 2001)};
    son.fathersSemiIncluded = {makeIndividual({makeLocus(10, 90)}, 2002)};
    std::vector<Family> families;
    assembleFamilies({son}, families);
    ASSERT_EQ(2u, families.size());
    EXPECT_EQ(1001, families[0].mother->id);
    EXPECT_EQ(2001, families[0].father->id);
    EXPECT_EQ(1002, families[1].mother->id);
    EXPECT_EQ(2002, families[1].father->id);
}

TEST_F(FamilyTest, SonsWithoutAPairGiveNoFamilyAndEarlierFamiliesStay) {
    const Individual mother = makeIndividual({makeLocus(10, 20)}, 1001);
    const Individual father = makeIndividual({makeLocus(10, 20)}, 2001);
    SonRecord mothersOnly = sonWith({makeLocus(10, 20)}, 2, 1);
    mothersOnly.mothersIncluded = {mother};
    SonRecord fathersOnly = sonWith({makeLocus(10, 20)}, 2, 2);
    fathersOnly.fathersSemiIncluded = {father};
    const SonRecord none = sonWith({makeLocus(10, 20)}, 2, 3);
    SonRecord negative = sonWith({makeLocus(10, 20)}, -1, 4);
    negative.mothersIncluded = {mother};
    negative.fathersIncluded = {father};
    SonRecord paired = sonWith({makeLocus(10, 20)}, 2, 5);
    paired.mothersSemiIncluded = {mother};
    paired.fathersSemiIncluded = {father};

    std::vector<Family> families(1);
    assembleFamilies({mothersOnly, fathersOnly, none, negative, paired}, families);
    ASSERT_EQ(2u, families.size());
    EXPECT_FALSE(families[0].son);  // left as it was
    EXPECT_EQ(5, families[1].son->id);

    families.clear();
    assembleFamilies({}, families);
    EXPECT_TRUE(families.empty());
}

TEST_F(FamilyTest, MissingAllelesPairUpWithAnything) {
    SonRecord son = sonWith({makeLocus(-99, 20), makeLocus(30, 40)}, 0, 1);
    son.mothersIncluded = {makeIndividual({makeLocus(1, 2), makeLocus(-99, 7)}, 1001)};
    son.fathersIncluded = {makeIndividual({makeLocus(20, 3), makeLocus(40, 8)}, 2001)};
    std::vector<Family> families;
    assembleFamilies({son}, families);
    EXPECT_EQ(1u, families.size());
}

TEST(FamilyRolesTest, OnlyTheExactRoleWordsSelectAParent) {
    Family family;
    EXPECT_TRUE(family.isParentUnassigned("madre"));
    EXPECT_TRUE(family.isParentUnassigned("padre"));

    Individual mother = makeIndividual({}, 1001);
    Individual father = makeIndividual({}, 2001);
    for (const char* other : {"Madre", "PADRE", "mother", "", "madre "}) {
        family.setParent(std::make_shared<const Individual>(mother), other);
        EXPECT_FALSE(family.mother) << other;
        EXPECT_FALSE(family.father) << other;
        EXPECT_FALSE(family.isParentUnassigned(other)) << other;
    }
    family.setParent(std::make_shared<const Individual>(mother), "madre");
    family.setParent(std::make_shared<const Individual>(father), "padre");
    EXPECT_EQ(1001, family.mother->id);
    EXPECT_EQ(2001, family.father->id);
    // Set but not marked as placed.
    EXPECT_TRUE(family.isParentUnassigned("madre"));
    EXPECT_TRUE(family.isParentUnassigned("padre"));

    mother.inFamily = true;
    family.setParent(std::make_shared<const Individual>(mother), "madre");
    EXPECT_FALSE(family.isParentUnassigned("madre"));
    EXPECT_TRUE(family.isParentUnassigned("padre"));
}

}  // namespace
}  // namespace parentmatch
