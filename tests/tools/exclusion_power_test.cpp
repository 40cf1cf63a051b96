// Exclusion at radius 0 in error-free factorial designs with equally frequent
// alleles. With 10 x 10 parents and 6 loci of 5 alleles, 0.9163 of the
// offspring keep a unique parent pair (Vandeputte 2012, Genetics Selection
// Evolution 44:36). The whole chain runs in memory: simulate, read, search,
// assemble, write Fam.out, assess; every son's families are also checked
// against a plain count of compatible pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "assess/pedigree_assessment.hpp"
#include "families/family.hpp"
#include "input/genotype_table.hpp"
#include "matching/candidate_search.hpp"
#include "matching/genotype.hpp"
#include "reports/family_report.hpp"
#include "simulator.hpp"

namespace parentmatch {
namespace {

using Row = std::vector<int>;

std::vector<Row> rowsOf(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        Row row;
        for (int value = 0; values >> value;) row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

bool carries(const Row& parent, std::size_t locus, int allele) {
    return parent[2 * locus] == allele || parent[2 * locus + 1] == allele;
}

// Exclusion without tolerance: at every locus one of the son's alleles is the
// mother's and the other the father's.
std::vector<std::size_t> compatiblePairsPerSon(const bench::SimulatedData& data) {
    std::vector<Row> mothers;
    std::vector<Row> fathers;
    for (const Row& parent : rowsOf(data.parents)) {
        (parent.back() < 2000 ? mothers : fathers).push_back(parent);
    }
    std::vector<std::size_t> counts;
    for (const Row& son : rowsOf(data.sons)) {
        std::size_t count = 0;
        for (const Row& mother : mothers) {
            for (const Row& father : fathers) {
                bool compatible = true;
                for (std::size_t k = 0; compatible && 2 * k < son.size(); ++k) {
                    const int a = son[2 * k];
                    const int b = son[2 * k + 1];
                    compatible = (carries(mother, k, a) && carries(father, k, b)) ||
                                 (carries(mother, k, b) && carries(father, k, a));
                }
                if (compatible) ++count;
            }
        }
        counts.push_back(count);
    }
    return counts;
}

struct ReplicateResult {
    assessment::Assessment assessment;
    std::vector<std::size_t> familiesPerSon;
};

ReplicateResult runReplicate(const bench::SimulatedData& data) {
    GenotypeTable parents = parseGenotypeTable(data.parents, "parents.PAR", -99, "#");
    GenotypeTable sons = parseGenotypeTable(data.sons, "sons.PRO", -99, "#");
    setMissingValueCode(-99);
    std::vector<SonRecord> records;
    findCandidateParents(parents, sons, records, 0, 1);
    std::vector<Family> families;
    assembleFamilies(records, families);
    std::ostringstream familyTable;
    std::ostringstream genotypes;
    writeFamilyReport(familyTable, genotypes, families);
    const assessment::FamilyTable table =
        assessment::parseFamilyTable(familyTable.str(), "Fam.out");
    ReplicateResult result{
        assessment::assess(table, assessment::parseTruthTable(data.truth, "truth.tsv"), "Fam.out"),
        std::vector<std::size_t>(sons.rowCount())};
    for (const assessment::SonFamilies& son : table.sons) {
        result.familiesPerSon.at(static_cast<std::size_t>(son.son) - 1) = son.families.size();
    }
    return result;
}

// Runs `replicates` replicates of a factorial design at radius 0 and returns
// the share of sons with exactly one family, over all sons.
double uniqueFamilyShare(int parentsPerSex, int alleles, int loci, int replicates) {
    bench::SimulationSettings settings;
    settings.mothers = parentsPerSex;
    settings.fathers = parentsPerSex;
    settings.sons = 50;
    settings.loci = loci;
    settings.equalAlleles = alleles;
    std::int64_t sons = 0;
    std::int64_t unique = 0;
    for (int replicate = 1; replicate <= replicates; ++replicate) {
        settings.seed = bench::replicateSeed(20120436, replicate);
        const bench::SimulatedData data = bench::simulate(settings);
        const ReplicateResult run = runReplicate(data);
        EXPECT_EQ(compatiblePairsPerSon(data), run.familiesPerSon) << "replicate " << replicate;
        const assessment::Assessment& result = run.assessment;
        // Without errors the true pair always passes, so a unique family is it.
        EXPECT_EQ(result.sons, result.truePairListed) << "replicate " << replicate;
        EXPECT_EQ(0, result.uniqueWrong) << "replicate " << replicate;
        sons += result.sons;
        unique += result.uniqueTrue;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(50 * replicates, sons);
    return static_cast<double>(unique) / static_cast<double>(sons);
}

TEST(ExclusionPower, UniqueFamilyShareMatchesPublishedFactorialDesign) {
    EXPECT_NEAR(0.9163, uniqueFamilyShare(10, 5, 6, 200), 0.03);
}

TEST(ExclusionPower, FamiliesAreTheCompatiblePairsInOtherDesigns) {
    const struct {
        int parentsPerSex;
        int alleles;
        int loci;
    } designs[] = {{10, 5, 3}, {20, 5, 6}, {10, 10, 3}, {20, 5, 12}};
    for (const auto& design : designs) {
        SCOPED_TRACE(::testing::Message()
                     << design.parentsPerSex << " x " << design.parentsPerSex << ", "
                     << design.alleles << " alleles, " << design.loci << " loci");
        uniqueFamilyShare(design.parentsPerSex, design.alleles, design.loci, 50);
    }
}

}  // namespace
}  // namespace parentmatch
