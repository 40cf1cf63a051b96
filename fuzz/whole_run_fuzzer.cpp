// The whole run in memory: radius, both tables, the search, family assembly
// and both reports. The input is
//   radius text "\n" parents text "\n@@\n" sons text
// and inputs too big to finish quickly are skipped: every compatible pair is
// a family, so the work grows with mothers x fathers x sons.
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

        std::ostringstream parentReport;
        parentmatch::writeParentReport(parentReport, records);
        std::vector<parentmatch::Family> families;
        parentmatch::assembleFamilies(records, families);
        std::ostringstream familyTable;
        std::ostringstream genotypes;
        parentmatch::writeFamilyReport(familyTable, genotypes, families);
        require(parentReport.good() && familyTable.good() && genotypes.good());
    } catch (const parentmatch::FatalError& error) {
        require(error.status() == 1);
    }
    return 0;
}
