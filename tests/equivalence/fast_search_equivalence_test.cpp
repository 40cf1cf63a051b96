// The prepared, vectorised and parallel search must give exactly what the
// rules give when followed literally. The model below builds every record
// afresh from the table rows, measures every son against every parent over
// all loci, and assembles families with plain loops; the program's records,
// families and report bytes must match it for one and for four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "families/family.hpp"
#include "input/genotype_table.hpp"
#include "matching/candidate_search.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"
#include "reports/family_report.hpp"
#include "reports/parent_report.hpp"
#include "simulator.hpp"
#include "support/program_run.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t missingCode = -99;
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t held(std::int64_t value) { return std::min(value, int32Max); }

std::int64_t modelAlleleDiff(std::int64_t x, std::int64_t y) {
    if (x == missingCode || y == missingCode) return 0;
    return held(x > y ? x - y : y - x);
}

std::vector<Locus> modelLoci(std::span<const std::int32_t> row, std::size_t loci) {
    std::vector<Locus> result;
    for (std::size_t k = 0; k < loci; ++k) result.push_back(makeLocus(row[2 * k], row[2 * k + 1]));
    return result;
}

std::int32_t modelSpread(const std::vector<Locus>& loci) {
    std::int64_t spread = 0;
    for (const Locus& locus : loci) {
        spread = held(spread + held(std::int64_t{locus.first} > locus.second
                                        ? std::int64_t{locus.first} - locus.second
                                        : std::int64_t{locus.second} - locus.first));
    }
    return static_cast<std::int32_t>(spread);
}

// Sorted copies, every locus, a running sum held at 2147483647.
GenotypeDistance modelDistance(const std::vector<Locus>& son, const std::vector<Locus>& parent) {
    std::int64_t first = 0;
    std::int64_t second = 0;
    for (std::size_t k = 0; k < son.size(); ++k) {
        const std::int64_t s1 = std::min(son[k].first, son[k].second);
        const std::int64_t s2 = std::max(son[k].first, son[k].second);
        const std::int64_t p1 = std::min(parent[k].first, parent[k].second);
        const std::int64_t p2 = std::max(parent[k].first, parent[k].second);
        if (s1 == missingCode || s2 == missingCode || p1 == missingCode || p2 == missingCode) {
            continue;
        }
        const auto distance = [](std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; };
        const std::int64_t d1 = held(std::min(distance(s1, p2), distance(s1, p1)));
        const std::int64_t d2 = held(std::min(distance(s2, p2), distance(s2, p1)));
        first = held(first + std::min(d1, d2));
        second = held(second + std::max(d1, d2));
    }
    return makeLocus(static_cast<std::int32_t>(first), static_cast<std::int32_t>(second));
}

std::vector<SonRecord> modelSearch(const GenotypeTable& parents, const GenotypeTable& sons,
                                   std::int32_t radius) {
    const std::size_t loci = sons.row(0).size() / 2;
    std::vector<SonRecord> records;
    for (std::size_t s = 0; s < sons.rowCount(); ++s) {
        SonRecord son;
        son.genotype.loci = modelLoci(sons.row(s), loci);
        son.alleleSpread = modelSpread(son.genotype.loci);
        son.missingData = sons.rowHasMissingValue(s);
        son.genotype.radius = makeLocus(radius, radius);
        son.id = static_cast<std::int32_t>(s + 1);
        for (const bool mothers : {true, false}) {
            for (std::size_t p = 0; p < parents.rowCount(); ++p) {
                Individual parent;
                parent.genotype.loci = modelLoci(parents.row(p), loci);
                parent.alleleSpread = modelSpread(parent.genotype.loci);
                parent.id = parents.row(p)[2 * loci];
                if ((parent.id < 2000) != mothers) continue;
                parent.missingData = parents.rowHasMissingValue(p);
                const GenotypeDistance d = modelDistance(son.genotype.loci, parent.genotype.loci);
                const bool included =
                    (d.first <= radius && d.second <= 0) || (d.first <= 0 && d.second <= radius);
                const bool semiIncluded = d.first <= radius || d.second <= radius;
                if (included) {
                    parent.included = parent.totalMatch = true;
                    (mothers ? son.mothersIncluded : son.fathersIncluded).push_back(parent);
                } else if (semiIncluded) {
                    parent.semiIncluded = true;
                    parent.totalMatch = d.first == 0 || d.second == 0;
                    (mothers ? son.mothersSemiIncluded : son.fathersSemiIncluded).push_back(parent);
                }
            }
        }
        records.push_back(son);
    }
    return records;
}

bool modelTrio(const SonRecord& son, const Individual& mother, const Individual& father) {
    const std::int64_t r1 = son.genotype.radius.first;
    const std::int64_t r2 = son.genotype.radius.second;
    for (std::size_t k = 0; k < son.genotype.loci.size(); ++k) {
        const Locus& s = son.genotype.loci[k];
        const Locus& m = mother.genotype.loci[k];
        const Locus& f = father.genotype.loci[k];
        const auto firstFits = [&](const Locus& p) {
            return modelAlleleDiff(s.first, p.first) <= r1 ||
                   modelAlleleDiff(s.first, p.second) <= r1;
        };
        const auto secondFits = [&](const Locus& p) {
            return modelAlleleDiff(s.second, p.first) <= r2 ||
                   modelAlleleDiff(s.second, p.second) <= r2;
        };
        if (!((firstFits(m) && secondFits(f)) || (secondFits(m) && firstFits(f)))) return false;
    }
    return true;
}

std::vector<Individual> modelRanked(const std::vector<Individual>& included,
                                    const std::vector<Individual>& semiIncluded) {
    std::vector<Individual> ranked = included;
    ranked.insert(ranked.end(), semiIncluded.begin(), semiIncluded.end());
    // Insertion sort: stable by construction.
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        for (std::size_t j = i; j > 0 && ranked[j].alleleSpread < ranked[j - 1].alleleSpread; --j) {
            std::swap(ranked[j], ranked[j - 1]);
        }
    }
    return ranked;
}

std::vector<Family> modelFamilies(const std::vector<SonRecord>& sons) {
    std::vector<Family> families;
    for (const SonRecord& son : sons) {
        const auto shared = std::make_shared<const SonRecord>(son);
        for (Individual mother : modelRanked(son.mothersIncluded, son.mothersSemiIncluded)) {
            for (Individual father : modelRanked(son.fathersIncluded, son.fathersSemiIncluded)) {
                if (!modelTrio(son, mother, father)) continue;
                mother.inFamily = father.inFamily = true;
                families.push_back({shared, std::make_shared<const Individual>(father),
                                    std::make_shared<const Individual>(mother)});
            }
        }
    }
    return families;
}

struct Reports {
    std::string parents;
    std::string families;
    std::string genotypes;
};

Reports writeReports(const std::vector<SonRecord>& sons, const std::vector<Family>& families) {
    std::ostringstream parentReport;
    std::ostringstream familyTable;
    std::ostringstream genotypes;
    writeParentReport(parentReport, sons);
    writeFamilyReport(familyTable, genotypes, families);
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

bench::SimulationSettings snps(bench::SimulationSettings settings) {
    settings.snps = true;
    return settings;
}

// Whether the search chooses the bit-sliced screen for the parents of one sex.
bool slicedScreenChosen(const GenotypeTable& parents, bool mothers, std::int32_t radius) {
    std::vector<Individual> chosen;
    for (std::size_t p = 0; p < parents.rowCount(); ++p) {
        Individual parent = individualFromRow(parents, p);
        if ((parent.id < motherIdLimit) == mothers) chosen.push_back(std::move(parent));
    }
    const auto loci = static_cast<std::size_t>(parents.locusCount());
    return slicedScreenPays(makeParentPanel(chosen, loci, missingCode), radius);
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

class FastSearch : public ::testing::TestWithParam<Scenario> {};

TEST_P(FastSearch, GivesTheRecordsFamiliesAndReportsOfTheLiteralRules) {
    const Scenario& scenario = GetParam();
    const TablesText text = scenarioTables(scenario);
    setMissingValueCode(missingCode);
    for (const std::int32_t radius : scenario.radii) {
        GenotypeTable parents = parseGenotypeTable(text.parents, "parents.PAR", missingCode, "#");
        GenotypeTable sons = parseGenotypeTable(text.sons, "sons.PRO", missingCode, "#");
        const std::vector<SonRecord> expectedSons = modelSearch(parents, sons, radius);
        const std::vector<Family> expectedFamilies = modelFamilies(expectedSons);
        const Reports expectedReports = writeReports(expectedSons, expectedFamilies);
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + ", " + std::to_string(threads) +
                         " threads");
            std::vector<SonRecord> records;
            findCandidateParents(parents, sons, records, radius, threads);
            if (radius >= 0 && radius <= scenario.slicedUpTo) {
                ASSERT_TRUE(slicedScreenChosen(parents, true, radius));
                ASSERT_TRUE(slicedScreenChosen(parents, false, radius));
            }
            ASSERT_EQ(expectedSons.size(), records.size());
            for (std::size_t s = 0; s < records.size(); ++s) {
                ASSERT_EQ(expectedSons[s], records[s]) << "son " << s + 1;
            }
            std::vector<Family> families;
            assembleFamilies(records, families);
            ASSERT_EQ(expectedFamilies.size(), families.size());
            for (std::size_t f = 0; f < families.size(); ++f) {
                ASSERT_EQ(*expectedFamilies[f].son, *families[f].son) << "family " << f;
                ASSERT_EQ(*expectedFamilies[f].mother, *families[f].mother) << "family " << f;
                ASSERT_EQ(*expectedFamilies[f].father, *families[f].father) << "family " << f;
            }
            const Reports reports = writeReports(records, families);
            EXPECT_EQ(expectedReports.parents, reports.parents);
            EXPECT_EQ(expectedReports.families, reports.families);
            EXPECT_EQ(expectedReports.genotypes, reports.genotypes);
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
    setMissingValueCode(missingCode);
    const GenotypeTable parents = parseGenotypeTable(text.parents, "parents.PAR", missingCode, "#");
    const GenotypeTable sons = parseGenotypeTable(text.sons, "sons.PRO", missingCode, "#");
    const std::vector<SonRecord> expectedSons = modelSearch(parents, sons, 2);
    const Reports expected = writeReports(expectedSons, modelFamilies(expectedSons));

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
