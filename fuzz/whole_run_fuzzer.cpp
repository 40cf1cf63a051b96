// The whole run in memory: radius, both tables, the search, family assembly
// and both reports. The input is
//   radius text "\n" parents text "\n@@\n" sons text
// and inputs too big to finish quickly are skipped: every compatible pair is
// a family, so the work grows with mothers x fathers x sons. Beside sanitizer
// reports, the target checks the search's lists against the inclusion tests,
// both screens against the plain distance, and the families against the trio
// test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/fatal_error.hpp"
#include "driver/run_driver.hpp"
#include "families/family.hpp"
#include "input/genotype_table.hpp"
#include "matching/candidate_search.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"
#include "reports/family_report.hpp"
#include "reports/parent_report.hpp"

namespace {

constexpr std::size_t maxInputSize = 8192;
constexpr std::size_t maxRows = 32;
constexpr std::int32_t maxRadius = 1'000'000;
constexpr std::int32_t missingCode = -99;
constexpr std::string_view tableSeparator = "\n@@\n";

void require(bool condition) {
    if (!condition) std::abort();
}

// What the reports read of a filed candidate.
struct Filed {
    std::int32_t id;
    bool included;
    bool semiIncluded;
    bool totalMatch;
    bool missingData;
    bool operator==(const Filed&) const = default;
};

std::vector<Filed> filed(const std::vector<parentmatch::Individual>& list) {
    std::vector<Filed> result;
    for (const parentmatch::Individual& p : list) {
        result.push_back({p.id, p.included, p.semiIncluded, p.totalMatch, p.missingData});
    }
    return result;
}

// Files every parent for one son by the two inclusion tests on the full
// distance, the plain way, and compares with the search's four lists.
void checkCandidateLists(const parentmatch::GenotypeTable& parents,
                         const parentmatch::SonRecord& son) {
    std::vector<Filed> expected[4];  // mothers included, semi; fathers included, semi
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        const parentmatch::Individual parent = parentmatch::individualFromRow(parents, i);
        const std::size_t side = parent.id < parentmatch::motherIdLimit ? 0 : 2;
        const bool missing = parents.rowHasMissingValue(i);
        bool totalMatch = false;
        if (son.genotype.isIncluded(parent.genotype.loci)) {
            expected[side].push_back({parent.id, true, false, true, missing});
        } else if (son.genotype.isSemiIncluded(parent.genotype.loci, totalMatch)) {
            expected[side + 1].push_back({parent.id, false, true, totalMatch, missing});
        }
    }
    require(expected[0] == filed(son.mothersIncluded));
    require(expected[1] == filed(son.mothersSemiIncluded));
    require(expected[2] == filed(son.fathersIncluded));
    require(expected[3] == filed(son.fathersSemiIncluded));
}

// Both screens of the panel, the bit-sliced one built whatever the panel's
// size, report exactly the parents whose smaller distance sum is within the
// radius.
void checkScreens(const parentmatch::GenotypeTable& parents,
                  const std::vector<parentmatch::SonRecord>& sons, std::int32_t radius) {
    if (radius < 0 || radius > parentmatch::slicedRadiusLimit) return;
    std::vector<parentmatch::Individual> records;
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        records.push_back(parentmatch::individualFromRow(parents, i));
    }
    const auto loci = static_cast<std::size_t>(parents.locusCount());
    const parentmatch::ParentPanel blocks =
        parentmatch::makeParentPanel(records, loci, missingCode);
    parentmatch::ParentPanel withSlices = blocks;
    withSlices.sliced = parentmatch::makeSlicedScreen(blocks, radius);
    const parentmatch::ParentPanel& sliced = withSlices;
    std::vector<std::size_t> matches(records.size());
    parentmatch::PanelSon prepared;
    for (const parentmatch::SonRecord& son : sons) {
        std::vector<std::size_t> expected;
        for (std::size_t p = 0; p < records.size(); ++p) {
            const auto distance =
                parentmatch::genotypeDistance(son.genotype.loci, records[p].genotype.loci);
            if (distance.first <= radius) expected.push_back(p);
        }
        for (const parentmatch::ParentPanel* panel : {&blocks, &sliced}) {
            parentmatch::preparePanelSon(*panel, son.genotype.loci, missingCode, prepared);
            const std::size_t found =
                parentmatch::findPanelMatches(*panel, prepared, radius, matches.data());
            require(std::vector<std::size_t>(
                        matches.begin(), matches.begin() + static_cast<long>(found)) == expected);
        }
    }
}

// Every family is a compatible trio, and a son has one family per
// compatible pair of his candidates.
void checkFamilies(const std::vector<parentmatch::SonRecord>& sons,
                   const std::vector<parentmatch::Family>& families) {
    std::size_t expected = 0;
    for (const parentmatch::SonRecord& son : sons) {
        for (const auto* mothers : {&son.mothersIncluded, &son.mothersSemiIncluded}) {
            for (const auto* fathers : {&son.fathersIncluded, &son.fathersSemiIncluded}) {
                for (const parentmatch::Individual& mother : *mothers) {
                    for (const parentmatch::Individual& father : *fathers) {
                        if (parentmatch::isTrioCompatible(son, mother, father)) ++expected;
                    }
                }
            }
        }
    }
    require(families.size() == expected);
    for (const parentmatch::Family& family : families) {
        require(family.son && family.mother && family.father);
        require(family.mother->inFamily && family.father->inFamily);
        require(parentmatch::isTrioCompatible(*family.son, *family.mother, *family.father));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputSize) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t radiusEnd = input.find('\n');
    if (radiusEnd == std::string_view::npos) return -1;
    const std::size_t separator = input.find(tableSeparator, radiusEnd);
    if (separator == std::string_view::npos) return -1;

    std::istringstream radiusText{std::string(input.substr(0, radiusEnd))};
    const std::int32_t radius = parentmatch::readRadius(radiusText);
    if (radius > maxRadius || radius < -maxRadius) return -1;
    const std::string_view parentsText = input.substr(radiusEnd + 1, separator - radiusEnd - 1);
    const std::string_view sonsText = input.substr(separator + tableSeparator.size());

    try {
        parentmatch::GenotypeTable parents =
            parentmatch::parseGenotypeTable(parentsText, "parents.PAR", missingCode, "#");
        parentmatch::GenotypeTable sons =
            parentmatch::parseGenotypeTable(sonsText, "sons.PRO", missingCode, "#");
        if (parents.rowCount() > maxRows || sons.rowCount() > maxRows) return -1;
        parentmatch::setMissingValueCode(missingCode);

        std::vector<parentmatch::SonRecord> records;
        parentmatch::findCandidateParents(parents, sons, records, radius, 1);
        require(records.size() == sons.rowCount());
        for (const parentmatch::SonRecord& son : records) checkCandidateLists(parents, son);
        checkScreens(parents, records, radius);

        std::ostringstream parentReport;
        parentmatch::writeParentReport(parentReport, records);
        std::vector<parentmatch::Family> families;
        parentmatch::assembleFamilies(records, families);
        checkFamilies(records, families);
        std::ostringstream familyTable;
        std::ostringstream genotypes;
        parentmatch::writeFamilyReport(familyTable, genotypes, families);
        require(parentReport.good() && familyTable.good() && genotypes.good());
    } catch (const parentmatch::FatalError& error) {
        require(error.status() == 1);
    }
    return 0;
}
