// The share of sons with one family at radius 0 in an error-free factorial
// design: 10 x 10 parents, 6 loci of 5 equally frequent alleles, where
// exclusion leaves 0.9163 of the offspring a unique parent pair (Vandeputte
// 2012, Genetics Selection Evolution 44:36). The whole chain runs in memory:
// simulate, read, search, assemble, write Fam.out, assess.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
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

assessment::Assessment runReplicate(const bench::SimulatedData& data) {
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
    return assessment::assess(assessment::parseFamilyTable(familyTable.str(), "Fam.out"),
                              assessment::parseTruthTable(data.truth, "truth.tsv"), "Fam.out");
}

TEST(ExclusionPower, UniqueFamilyShareMatchesPublishedFactorialDesign) {
    bench::SimulationSettings settings;
    settings.mothers = 10;
    settings.fathers = 10;
    settings.sons = 50;
    settings.loci = 6;
    settings.equalAlleles = 5;
    std::int64_t sons = 0;
    std::int64_t unique = 0;
    for (int replicate = 1; replicate <= 200; ++replicate) {
        settings.seed = bench::replicateSeed(20120436, replicate);
        const assessment::Assessment result = runReplicate(bench::simulate(settings));
        // Without errors the true pair always passes, so a unique family is it.
        ASSERT_EQ(result.sons, result.truePairListed) << "replicate " << replicate;
        ASSERT_EQ(0, result.uniqueWrong) << "replicate " << replicate;
        sons += result.sons;
        unique += result.uniqueTrue;
    }
    ASSERT_EQ(10000, sons);
    EXPECT_NEAR(0.9163, static_cast<double>(unique) / static_cast<double>(sons), 0.03);
}

}  // namespace
}  // namespace parentmatch
