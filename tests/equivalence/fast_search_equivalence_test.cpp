// The prepared, vectorised and parallel search must give exactly what the
// rules give when followed literally: the reference model measures every son
// against every parent over all loci and assembles families with plain loops;
// the program's records, families and report bytes (also as written straight
// from the records) must match it for one and for four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "matching/parent_panel.hpp"
#include "simulator.hpp"
#include "support/legacy_input.hpp"
#include "support/program_run.hpp"
#include "support/reference_model.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t missingCode = -99;

AnalysisInput inputOf(const std::string& parents, const std::string& sons) {
    return testing::legacyInputOf(parents, sons);
}

using testing::withRadius;

struct Reports {
    std::string parents;
    std::string families;
    std::string genotypes;
};

Reports writeReports(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                     const std::vector<Family>& families, std::int32_t radius) {
    std::ostringstream parentReport;
    std::ostringstream familyTable;
    std::ostringstream genotypes;
    writeParentReport(parentReport, input, sons, withRadius(radius));
    writeFamilyReport(familyTable, genotypes, input, families, withRadius(radius));
    return {parentReport.str(), familyTable.str(), genotypes.str()};
}

// Tables as text: the simulator's, optionally with extreme values mixed in
// and a son and a parent with no typed locus, and the parents rows reordered
// so that fathers come before mothers.
struct Scenario {
    const char* name;
    bench::SimulationSettings settings;
    bool extremes;
    bool shuffledParents;
    std::vector<std::int32_t> radii;
    // Added to every allele size: 30000 leaves 16 bits, 2000000 leaves 2^20.
    std::int32_t alleleOffset = 0;
    // The search is to choose the bit-sliced screen for both sexes at
    // every radius up to this one (-1: not asked).
    std::int32_t slicedUpTo = -1;
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// Replaces about one value in `every` by a value near the 32-bit limits, a
// bad negative value (stored with the next as -100000), or one too large to
// hold (stored as 2147483647); each row keeps its number of values.
std::string withExtremes(const std::string& text, std::uint64_t seed, int every) {
    static const char* const extremes[] = {"2147483647", "2147483646",  "2147483000", "1048577",
                                           "-5",         "99999999999", "1048576",    "3"};
    std::string result;
    std::uint64_t state = seed;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\t' || text[i] == '\n') {
            result += text[i++];
            continue;
        }
        const std::size_t end = text.find_first_of("\t\n", i);
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        if ((state >> 33) % static_cast<std::uint64_t>(every) == 0) {
            result += extremes[(state >> 40) % 8];
        } else {
            result.append(text, i, end - i);
        }
        i = end;
    }
    return result;
}

// Every allele value (not the missing code, not a parent's identifier) plus `offset`.
std::string shiftedAlleles(const std::string& text, std::int32_t offset, bool identifiers) {
    std::string result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream values(line);
        std::vector<long long> row;
        for (long long v = 0; values >> v;) row.push_back(v);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool identifier = identifiers && i + 1 == row.size();
            if (!identifier && row[i] != missingCode) row[i] += offset;
            if (i != 0) result += '\t';
            result += std::to_string(row[i]);
        }
        result += '\n';
    }
    return result;
}

std::string shuffledRows(const std::string& text, std::uint64_t seed) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    std::uint64_t state = seed;
    for (std::size_t i = rows.size(); i > 1; --i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        std::swap(rows[i - 1], rows[(state >> 33) % i]);
    }
    std::string result;
    for (const std::string& row : rows) result += row + '\n';
    return result;
}

struct TablesText {
    std::string parents;
    std::string sons;
};

TablesText scenarioTables(const Scenario& scenario) {
    const bench::SimulatedData data = bench::simulate(scenario.settings);
    TablesText tables{data.parents, data.sons};
    if (scenario.alleleOffset != 0) {
        tables.parents = shiftedAlleles(tables.parents, scenario.alleleOffset, true);
        tables.sons = shiftedAlleles(tables.sons, scenario.alleleOffset, false);
    }
    if (scenario.extremes) {
        tables.parents = withExtremes(tables.parents, scenario.settings.seed, 9);
        tables.sons = withExtremes(tables.sons, scenario.settings.seed + 1, 9);
        // A son and a parent without one typed locus match everyone.
        std::string untyped;
        for (int k = 0; k < scenario.settings.loci; ++k) untyped += "-99\t-99\t";
        tables.sons.insert(tables.sons.find('\n') + 1, untyped + '\n');
        tables.parents += untyped + "1999\n";
    }
    if (scenario.settings.loci > 64) {
        // A son whose only candidate pair fails at the last locus alone.
        std::string son;
        std::string parent;
        for (int k = 0; k + 1 < scenario.settings.loci; ++k) {
            son += "100\t200\t";
            parent += "-99\t-99\t";
        }
        tables.sons += son + "100\t200\n";
        tables.parents += parent + "100\t100\t1998\n" + parent + "100\t100\t9998\n";
    }
    if (scenario.shuffledParents) tables.parents = shuffledRows(tables.parents, 99);
    return tables;
}

bench::SimulationSettings simulated(std::uint64_t seed, int mothers, int fathers, int sons,
                                    int loci, double missing, double errors, int alleles = 0) {
    bench::SimulationSettings s;
    s.seed = seed;
    s.mothers = mothers;
    s.fathers = fathers;
    s.sons = sons;
    s.loci = loci;
    s.unsampledMothers = s.unsampledFathers = 0.1;
    s.missingRate = missing;
    s.errorRate = errors;
    s.equalAlleles = alleles;
    return s;
}

bench::SimulationSettings snps(bench::SimulationSettings settings) {
    settings.snps = true;
    return settings;
}

// Whether the search chooses the bit-sliced screen for the parents tried in
// one role.
bool slicedScreenChosen(const AnalysisInput& input, Sex role, std::int32_t radius) {
    std::vector<std::uint32_t> rows;
    for (std::size_t p = 0; p < input.parentRoles.size(); ++p) {
        const Sex sex = input.parentRoles[p];
        if (sex == role || sex == Sex::Unknown) rows.push_back(static_cast<std::uint32_t>(p));
    }
    return slicedScreenPays(makeParentPanel(input.tables, rows, missingCode), radius);
}

class FastSearch : public ::testing::TestWithParam<Scenario> {};

TEST_P(FastSearch, GivesTheRecordsFamiliesAndReportsOfTheLiteralRules) {
    const Scenario& scenario = GetParam();
    const TablesText text = scenarioTables(scenario);
    const AnalysisInput input = inputOf(text.parents, text.sons);
    for (const std::int32_t radius : scenario.radii) {
        if (radius >= 0 && radius <= scenario.slicedUpTo) {
            ASSERT_TRUE(slicedScreenChosen(input, Sex::Female, radius)) << radius;
            ASSERT_TRUE(slicedScreenChosen(input, Sex::Male, radius)) << radius;
        }
        const std::vector<SonRecord> expectedSons = model::search(input, radius, missingCode);
        const std::vector<Family> expectedFamilies =
            model::families(input, expectedSons, radius, missingCode);
        const Reports expectedReports = writeReports(input, expectedSons, expectedFamilies, radius);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + ", " + std::to_string(threads) +
                         " threads");
            const RunParameters parameters = withRadius(radius, threads);
            const std::vector<SonRecord> records = findCandidateParents(input, parameters);
            ASSERT_EQ(expectedSons.size(), records.size());
            for (std::size_t s = 0; s < records.size(); ++s) {
                ASSERT_EQ(expectedSons[s], records[s]) << "son " << s + 1;
            }
            const std::vector<Family> families = assembleFamilies(input, records, parameters);
            ASSERT_EQ(expectedFamilies, families);
            const Reports reports = writeReports(input, records, families, radius);
            EXPECT_EQ(expectedReports.parents, reports.parents);
            EXPECT_EQ(expectedReports.families, reports.families);
            EXPECT_EQ(expectedReports.genotypes, reports.genotypes);
            // Straight from the records, block by block on the threads.
            std::ostringstream familyTable;
            std::ostringstream genotypes;
            writeFamilyReportFromSearch(familyTable, genotypes, input, records, parameters);
            EXPECT_EQ(expectedReports.families, familyTable.str());
            EXPECT_EQ(expectedReports.genotypes, genotypes.str());
        }
    }
}

const std::vector<std::int32_t> usualRadii = {0, 1, 2, 4, 8};
// Around the limits: the clamped screen, the exact fallback, and no parent.
const std::vector<std::int32_t> extremeRadii = {0, 2, 8, 1073741823, 2147483646, 2147483647, -1};

INSTANTIATE_TEST_SUITE_P(
    SimulatedData, FastSearch,
    ::testing::Values(
        Scenario{"UnevenAllelesWithErrors", simulated(11, 40, 60, 150, 8, 0.03, 0.02), false, false,
                 usualRadii},
        Scenario{"ManyMissingLoci", simulated(12, 35, 45, 80, 6, 0.25, 0.05), false, false,
                 usualRadii},
        Scenario{"FewEqualAllelesManyFamilies", simulated(13, 30, 30, 80, 3, 0.02, 0.02, 4), false,
                 false, usualRadii},
        Scenario{"FathersBeforeMothers", simulated(14, 40, 40, 100, 10, 0.03, 0.03), false, true,
                 usualRadii},
        Scenario{"AllelesBeyondSixteenBits", simulated(17, 30, 30, 80, 7, 0.05, 0.03), false, false,
                 usualRadii, 30000},
        Scenario{"AllelesBeyondTwentyBits", simulated(18, 30, 30, 80, 7, 0.05, 0.03), false, false,
                 usualRadii, 2000000},
        Scenario{"MoreLociThanAWord", simulated(19, 12, 12, 40, 70, 0.02, 0.002), false, false,
                 usualRadii},
        Scenario{"ValuesNearTheLimits", simulated(15, 21, 27, 60, 5, 0.05, 0.02), true, true,
                 extremeRadii},
        Scenario{"OneLocus", simulated(16, 20, 20, 60, 1, 0.05, 0.02), true, false, extremeRadii},
        // Enough parents for the bit-sliced screen, which the search then chooses.
        Scenario{"SlicedScreen", simulated(22, 290, 330, 60, 8, 0.03, 0.02), false, false,
                 usualRadii, 0, 8},
        Scenario{"SlicedScreenWithExtremes",
                 simulated(23, 90, 100, 25, 6, 0.05, 0.02),
                 true,
                 true,
                 {0, 2, 8, -1},
                 0,
                 8},
        Scenario{"SlicedScreenOverSnps",
                 snps(simulated(24, 70, 75, 12, 70, 0.02, 0.01)),
                 false,
                 false,
                 {0, 1, 2},
                 0,
                 2},
        Scenario{"SlicedScreenBeyondSixteenBits", simulated(25, 200, 200, 40, 7, 0.05, 0.03), false,
                 false, usualRadii, 2000000, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole program, on its default number of threads, writes the model's bytes.
TEST(FastSearch, ProgramWritesTheModelsReports) {
    const TablesText text =
        scenarioTables({"", simulated(21, 50, 70, 300, 9, 0.03, 0.02), true, true, {}});
    const AnalysisInput input = inputOf(text.parents, text.sons);
    const std::vector<SonRecord> expectedSons = model::search(input, 2, missingCode);
    const Reports expected =
        writeReports(input, expectedSons, model::families(input, expectedSons, 2, missingCode), 2);

    testing::ScratchDirectory directory;
    directory.write("parents.PAR", text.parents);
    directory.write("sons.PRO", text.sons);
    const testing::ProgramResult result =
        testing::runProgram(testing::parentmatchProgram(), {directory.path(), {}, "2\n"});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ(expected.parents, directory.read("Parent.out"));
    EXPECT_EQ(expected.families, directory.read("Fam.out"));
    EXPECT_EQ(expected.genotypes, directory.read("Famgenotypes.out"));
}

}  // namespace
}  // namespace parentmatch
