// Exclusion at radius 0 in error-free factorial designs with equally frequent
// alleles. With 10 x 10 parents and 6 loci of 5 alleles, 0.9163 of the
// offspring keep a unique parent pair (Vandeputte 2012, Genetics Selection
// Evolution 44:36). The whole chain runs in memory: simulate, read, search,
// assemble, write Fam.out, assess; every son's families are also checked
// against the reference model's count of compatible pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "assess/pedigree_assessment.hpp"
#include "simulator.hpp"
#include "support/legacy_input.hpp"
#include "support/reference_model.hpp"

namespace parentmatch {
namespace {

// The families per son by the reference model at radius 0.
std::vector<std::size_t> compatiblePairsPerSon(const AnalysisInput& input) {
    const std::vector<Family> families =
        model::families(input, model::search(input, 0, -99), 0, -99);
    std::vector<std::size_t> counts(input.tables.sons().rowCount());
    for (const Family& family : families) ++counts[family.son];
    return counts;
}

struct ReplicateResult {
    assessment::Assessment assessment;
    std::vector<std::size_t> familiesPerSon;
    std::vector<std::size_t> modelFamiliesPerSon;
};

ReplicateResult runReplicate(const bench::SimulatedData& data) {
    RunParameters parameters;
    parameters.threads = 1;
    const AnalysisInput input = testing::legacyInputOf(data.parents, data.sons, parameters);
    const std::vector<SonRecord> records = findCandidateParents(input, parameters);
    const std::vector<Family> families = assembleFamilies(input, records, parameters);
    std::ostringstream familyTable;
    std::ostringstream genotypes;
    writeFamilyReport(familyTable, genotypes, input, families, parameters);
    const assessment::FamilyTable table =
        assessment::parseFamilyTable(familyTable.str(), "Fam.out");
    ReplicateResult result{
        assessment::assess(table, assessment::parseTruthTable(data.truth, "truth.tsv"), "Fam.out"),
        std::vector<std::size_t>(input.tables.sons().rowCount()), compatiblePairsPerSon(input)};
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
        EXPECT_EQ(run.modelFamiliesPerSon, run.familiesPerSon) << "replicate " << replicate;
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
