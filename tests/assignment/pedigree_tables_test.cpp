#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace parentmatch {
namespace {

// Two parents and `offspring` offspring named o0, o1, ...; the genotypes are
// never read by the writers.
Dataset namedDataset(std::size_t offspring) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < offspring; ++i)
        names.push_back(std::string("o").append(std::to_string(i)));
    return makeDataset({"L1"}, makeGenotypeMatrix(1, {100, 102, 104, 106}), {"damA", "sireB"},
                       {Sex::Female, Sex::Male},
                       makeGenotypeMatrix(1, std::vector<std::int32_t>(2 * offspring, 100)),
                       std::move(names));
}

PairScore pair(double score, std::int32_t mismatches = 0, std::int32_t deviation = 0) {
    return {0, 1, score, mismatches, deviation, 12};
}

std::string pedigreeOf(const Dataset& data, const Assignment& assignment) {
    std::ostringstream out;
    writePedigreeTable(out, data, assignment);
    return out.str();
}

std::string pairsOf(const Dataset& data, const Assignment& assignment) {
    std::ostringstream out;
    writePairsTable(out, data, assignment);
    return out.str();
}

constexpr const char* pedigreeHeader =
    "offspring\tdam\tsire\tstatus\tscore\tdelta\tmismatches\tdeviation\tloci_compared"
    "\tsecond_dam\tsecond_sire\tsecond_score\tsecond_mismatches\tsecond_deviation\n";
constexpr const char* pairsHeader =
    "offspring\trank\tdam\tsire\tscore\tbehind_best\tmismatches\tdeviation\tloci_compared\n";

TEST(PedigreeTables, SpellEveryKindOfRow) {
    const Dataset data = namedDataset(4);
    Assignment assignment;
    OffspringAssignment assigned;
    assigned.status = AssignmentStatus::Assigned;
    assigned.best = pair(12.3456, 1, 3);
    assigned.second = PairScore{1, noParent, -0.0004, 2, 0, 11};
    assigned.delta = 12.346;
    assigned.rankedPairs = {*assigned.best, pair(-2.5)};
    OffspringAssignment sireOnly;
    sireOnly.status = AssignmentStatus::SireOnly;
    sireOnly.best = PairScore{noParent, 1, std::numeric_limits<double>::infinity(), 0, 0, 9};
    OffspringAssignment ambiguous;
    ambiguous.status = AssignmentStatus::Ambiguous;
    ambiguous.best = pair(-0.0001);
    ambiguous.rankedPairs = {*ambiguous.best};
    assignment.offspring = {assigned, sireOnly, ambiguous, OffspringAssignment{}};
    EXPECT_EQ(std::string(pedigreeHeader) +
                  "o0\tdamA\tsireB\tassigned\t12.346\t12.346\t1\t3\t12\tsireB\tNA\t0.000\t2\t0\n"
                  "o1\tNA\tsireB\tsire-only\tinf\tNA\t0\t0\t9\tNA\tNA\tNA\tNA\tNA\n"
                  "o2\tNA\tNA\tambiguous\t0.000\tNA\t0\t0\t12\tNA\tNA\tNA\tNA\tNA\n"
                  "o3\tNA\tNA\tunassigned\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\n",
              pedigreeOf(data, assignment));
    EXPECT_EQ(std::string(pairsHeader) +
                  "o0\t1\tdamA\tsireB\t12.346\t0.000\t1\t3\t12\n"
                  "o0\t2\tdamA\tsireB\t-2.500\t14.846\t0\t0\t12\n"
                  "o2\t1\tdamA\tsireB\t0.000\t0.000\t0\t0\t12\n",
              pairsOf(data, assignment));
}

TEST(PedigreeTables, ALongTableLosesAndRepeatsNoRow) {
    // Well beyond the block the rows are gathered in.
    constexpr std::size_t offspring = 40000;
    const Dataset data = namedDataset(offspring);
    Assignment assignment;
    OffspringAssignment a;
    a.status = AssignmentStatus::Assigned;
    a.best = pair(10.5);
    a.rankedPairs = {*a.best, pair(3.25, 2), pair(1)};
    assignment.offspring.assign(offspring, a);
    std::istringstream pedigree(pedigreeOf(data, assignment));
    std::istringstream pairs(pairsOf(data, assignment));
    std::string line;
    std::getline(pedigree, line);
    std::getline(pairs, line);
    for (std::size_t i = 0; i < offspring; ++i) {
        const std::string name = std::string("o").append(std::to_string(i));
        ASSERT_TRUE(std::getline(pedigree, line));
        ASSERT_EQ(name + "\tdamA\tsireB\tassigned\t10.500\tNA\t0\t0\t12\tNA\tNA\tNA\tNA\tNA", line);
        for (const char* rest : {"\t1\tdamA\tsireB\t10.500\t0.000\t0\t0\t12",
                                 "\t2\tdamA\tsireB\t3.250\t7.250\t2\t0\t12",
                                 "\t3\tdamA\tsireB\t1.000\t9.500\t0\t0\t12"}) {
            ASSERT_TRUE(std::getline(pairs, line));
            ASSERT_EQ(name + rest, line);
        }
    }
    EXPECT_FALSE(std::getline(pedigree, line));
    EXPECT_FALSE(std::getline(pairs, line));
}

TEST(PedigreeTables, RefuseAnAssignmentThatDoesNotFitTheDataSet) {
    const Dataset data = namedDataset(2);
    OffspringAssignment a;
    a.status = AssignmentStatus::Assigned;
    a.best = pair(10.5);
    a.second = pair(3.25);
    a.rankedPairs = {*a.best, *a.second};
    const auto refused = [&](auto change) {
        Assignment assignment;
        assignment.offspring.assign(2, a);
        change(assignment.offspring);
        EXPECT_THROW(pedigreeOf(data, assignment), Error);
        EXPECT_THROW(pairsOf(data, assignment), Error);
    };
    refused([](std::vector<OffspringAssignment>& o) { o.pop_back(); });
    refused([&](std::vector<OffspringAssignment>& o) { o.push_back(a); });
    // The data set has two parents, 0 and 1.
    refused([](std::vector<OffspringAssignment>& o) {
        o[1].best->sire = o[1].rankedPairs[0].sire = 2;
    });
    refused([](std::vector<OffspringAssignment>& o) {
        o[0].second->dam = o[0].rankedPairs[1].dam = 5;
    });
}

}  // namespace
}  // namespace parentmatch
