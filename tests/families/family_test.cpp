#include "families/family.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <vector>

#include "input/genotype_table.hpp"
#include "support/reference_model.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

using Row = std::vector<std::int32_t>;

// Tables from rows of values as stored; parents rows end with their identifier.
AnalysisInput inputFromRows(const std::vector<Row>& parents, const std::vector<Row>& sons) {
    GenotypeTable parentTable("parents.PAR", "#");
    for (std::size_t i = 0; i < parents.size(); ++i)
        parentTable.appendRow(parents[i], false, i + 1);
    GenotypeTable sonTable("sons.PRO", "#");
    for (std::size_t i = 0; i < sons.size(); ++i) sonTable.appendRow(sons[i], false, i + 1);
    return legacyAnalysisInput(checkTables(std::move(parentTable), std::move(sonTable)),
                               RunParameters{});
}

RunParameters withRadius(std::int32_t radius) {
    RunParameters parameters;
    parameters.radius = radius;
    return parameters;
}

// Son 0 with the given parents (table rows) as included candidates.
SonRecord sonWith(std::uint32_t son, std::vector<std::uint32_t> mothers,
                  std::vector<std::uint32_t> fathers) {
    SonRecord record;
    record.son = son;
    for (const std::uint32_t m : mothers) record.mothersIncluded.push_back({m});
    for (const std::uint32_t f : fathers) record.fathersIncluded.push_back({f});
    return record;
}

struct TrioCase {
    const char* name;
    std::int32_t radius;
    Row son, mother, father;
    bool compatible;
};

void PrintTo(const TrioCase& c, std::ostream* out) { *out << c.name; }

class TrioTest : public ::testing::TestWithParam<TrioCase> {};

TEST_P(TrioTest, EachSonAlleleComesFromADifferentParent) {
    const TrioCase& c = GetParam();
    Row mother = c.mother;
    mother.push_back(1001);
    Row father = c.father;
    father.push_back(2001);
    const AnalysisInput input = inputFromRows({mother, father}, {c.son});
    const std::vector<SonRecord> sons = {sonWith(0, {0}, {1})};
    const std::vector<Family> families = assembleFamilies(input, sons, withRadius(c.radius));
    const std::vector<Family> expected =
        c.compatible ? std::vector<Family>{{0, 0, 1}} : std::vector<Family>{};
    EXPECT_EQ(expected, families);
    EXPECT_EQ(model::families(input, sons, c.radius, -99), families);
}

INSTANTIATE_TEST_SUITE_P(
    Trios, TrioTest,
    ::testing::Values(
        TrioCase{"SecondFromMotherFirstFromFather", 0, {10, 20}, {20, 30}, {10, 40}, true},
        TrioCase{"OneAlleleUnexplained", 0, {10, 20}, {10, 30}, {10, 40}, false},
        TrioCase{"HomozygousSonFromBoth", 0, {10, 10}, {10, 30}, {40, 10}, true},
        TrioCase{"BothAllelesFromOneParentOnly", 0, {10, 20}, {10, 20}, {30, 40}, false},
        TrioCase{"DifferencesOfExactlyTheRadius", 2, {10, 20}, {12, 50}, {18, 60}, true},
        TrioCase{"OneBeyondTheRadius", 2, {10, 20}, {13, 50}, {18, 60}, false},
        TrioCase{"MissingSonAlleleFitsAll", 0, {-99, 20}, {1, 2}, {20, 3}, true},
        TrioCase{"SonMissingAtTheLocus", 0, {-99, -99}, {1, 2}, {3, 4}, true},
        TrioCase{"MissingParentAlleleFitsAll", 0, {10, 20}, {-99, 2}, {20, 3}, true},
        TrioCase{"MissingOnlyInOneParentIsNotEnough", 0, {10, 20}, {-99, 2}, {5, 3}, false},
        TrioCase{
            "EveryLocusMustPass", 0, {10, 20, 30, 40}, {10, 50, 30, 50}, {20, 60, 41, 60}, false},
        TrioCase{
            "LociPassedOneByOne", 1, {10, 20, 30, 40}, {10, 50, 41, 50}, {20, 60, 29, 60}, true},
        TrioCase{"NegativeRadiusFailsEvenExact", -1, {10, 20}, {10, 20}, {10, 20}, false},
        TrioCase{"NegativeRadiusFailsMissing", -1, {-99, -99}, {-99, -99}, {-99, -99}, false},
        TrioCase{"SaturatedDiffWithinTheLargestRadius",
                 int32Max,
                 {int32Max, int32Max},
                 {unusableValue, 1},
                 {unusableValue, 1},
                 true},
        TrioCase{"SaturatedDiffBeyondARadiusBelowIt",
                 int32Max - 1,
                 {int32Max, int32Max},
                 {unusableValue, unusableValue},
                 {unusableValue, unusableValue},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RankCandidatesTest, SortsIncludedAndSemiIncludedTogetherByAlleleSpread) {
    // One locus (100, 100 + spread) per parent.
    const std::vector<std::int32_t> spreads = {6, 4, 4, 4, 2, 4};
    const std::vector<Candidate> included = {{0}, {1}, {2}};
    const std::vector<Candidate> semiIncluded = {{3}, {4}, {5}};
    // Equal spreads keep included before semi-included, each in list order.
    EXPECT_EQ((std::vector<std::uint32_t>{4, 1, 2, 3, 5, 0}),
              rankCandidates(included, semiIncluded, spreads));
    EXPECT_TRUE(rankCandidates({}, {}, spreads).empty());
}

TEST(FamilyTest, FamiliesFollowRankedMothersThenRankedFathers) {
    // Every pair fits at radius 1000; the spreads rank them.
    const AnalysisInput input = inputFromRows(
        {{100, 106, 1006}, {100, 102, 1002}, {100, 104, 2004}, {100, 109, 2009}, {100, 100, 2000}},
        {{100, 100}});
    SonRecord son;
    son.mothersIncluded = {{0}};
    son.mothersSemiIncluded = {{1}};
    son.fathersIncluded = {{2}, {3}};
    son.fathersSemiIncluded = {{4}};
    const std::vector<Family> families = assembleFamilies(input, {son}, withRadius(1000));
    EXPECT_EQ(
        (std::vector<Family>{{0, 1, 4}, {0, 1, 2}, {0, 1, 3}, {0, 0, 4}, {0, 0, 2}, {0, 0, 3}}),
        families);
}

TEST(FamilyTest, OnlyCompatiblePairsBecomeFamiliesAndSonsWithoutAPairGiveNone) {
    // Son 10/20 at radius 0: mother 1001 gives 10 and father 2001 gives 20;
    // mother 1002 gives 20 and fits with father 2002 (10) only.
    const AnalysisInput input =
        inputFromRows({{10, 30, 1001}, {20, 50, 1002}, {20, 20, 2001}, {10, 90, 2002}},
                      {{10, 20}, {10, 20}, {10, 20}, {10, 20}});
    const std::vector<SonRecord> sons = {sonWith(0, {0}, {}), sonWith(1, {}, {2}),
                                         sonWith(2, {}, {}), sonWith(3, {0, 1}, {2, 3})};
    EXPECT_EQ((std::vector<Family>{{3, 0, 2}, {3, 1, 3}}),
              assembleFamilies(input, sons, withRadius(0)));
    EXPECT_TRUE(assembleFamilies(input, {}, withRadius(0)).empty());
}

TEST(FamilyTest, ManyCandidatePairsAreCountedBeforeTheyAreStored) {
    // 300 x 300 candidate pairs pass the size where the pairs are counted
    // first; the families must be the same.
    std::vector<Row> parents;
    for (int p = 0; p < 600; ++p) {
        parents.push_back({10 + p % 7, 20 + p % 5, 30 + p % 3, 40, p < 300 ? 1 + p : 2000 + p});
    }
    const AnalysisInput input = inputFromRows(parents, {{10, 20, 30, 40}, {12, 22, 31, 41}});
    std::vector<std::uint32_t> mothers;
    std::vector<std::uint32_t> fathers;
    for (std::uint32_t p = 0; p < 300; ++p) mothers.push_back(p);
    for (std::uint32_t p = 300; p < 600; ++p) fathers.push_back(p);
    const std::vector<SonRecord> sons = {sonWith(0, mothers, fathers),
                                         sonWith(1, mothers, fathers)};
    for (const std::int32_t radius : {0, 1, 3}) {
        const std::vector<Family> families = assembleFamilies(input, sons, withRadius(radius));
        EXPECT_EQ(model::families(input, sons, radius, -99), families) << radius;
        EXPECT_FALSE(families.empty()) << radius;
    }
}

}  // namespace
}  // namespace parentmatch
