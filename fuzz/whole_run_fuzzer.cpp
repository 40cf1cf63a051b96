// The whole run in memory: radius, both tables, the search, family assembly
// and both reports. The input is
//   radius text "\n" parents text "\n@@\n" sons text
// and inputs too big to finish quickly are skipped: every compatible pair is
// a family, so the work grows with mothers x fathers x sons. Beside sanitizer
// reports, the target checks the search's lists and the families against the
// reference model, both screens of the search against the plain distance, and
// the family report written straight from the records against the one written
// from the families.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "driver/reading_warnings.hpp"
#include "driver/run_driver.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"
#include "reports/family_report.hpp"
#include "support/reference_model.hpp"

namespace {

constexpr std::size_t maxInputSize = 8192;
constexpr std::size_t maxRows = 32;
constexpr std::int32_t maxRadius = 1'000'000;
constexpr std::string_view tableSeparator = "\n@@\n";

void require(bool condition) {
    if (!condition) std::abort();
}

// Both screens of the panel, the bit-sliced one built whatever the number of
// parents, report exactly the parents whose smaller distance sum is within
// the radius.
void checkScreens(const parentmatch::CheckedTables& tables, std::int32_t radius,
                  std::int32_t missing) {
    if (radius < 0 || radius > parentmatch::slicedRadiusLimit) return;
    std::vector<std::uint32_t> rows(tables.parents().rowCount());
    std::iota(rows.begin(), rows.end(), std::uint32_t{0});
    const parentmatch::ParentPanel blocks = parentmatch::makeParentPanel(tables, rows, missing);
    parentmatch::ParentPanel withSlices = blocks;
    withSlices.sliced = parentmatch::makeSlicedScreen(blocks, radius);
    const parentmatch::ParentPanel& sliced = withSlices;
    std::vector<std::size_t> matches(rows.size());
    parentmatch::PanelSon prepared;
    for (std::size_t s = 0; s < tables.sons().rowCount(); ++s) {
        std::vector<std::size_t> expected;
        for (std::size_t p = 0; p < rows.size(); ++p) {
            const auto distance = parentmatch::genotypeDistance(tables.sonAlleles(s),
                                                                tables.parentAlleles(p), missing);
            if (distance.smaller <= radius) expected.push_back(p);
        }
        for (const parentmatch::ParentPanel* panel : {&blocks, &sliced}) {
            parentmatch::preparePanelSon(*panel, tables.sonAlleles(s), missing, prepared);
            const std::size_t found =
                parentmatch::findPanelMatches(*panel, prepared, radius, matches.data());
            require(std::vector<std::size_t>(
                        matches.begin(), matches.begin() + static_cast<long>(found)) == expected);
        }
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
    parentmatch::RunParameters parameters;
    parameters.radius = parentmatch::readRadius(radiusText);
    parameters.threads = 1;
    if (parameters.radius > maxRadius || parameters.radius < -maxRadius) return -1;
    const std::string_view parentsText = input.substr(radiusEnd + 1, separator - radiusEnd - 1);
    const std::string_view sonsText = input.substr(separator + tableSeparator.size());

    try {
        parentmatch::GenotypeTable parents =
            parentmatch::parseGenotypeTable(parentsText, "parents.PAR", parameters);
        parentmatch::GenotypeTable sons =
            parentmatch::parseGenotypeTable(sonsText, "sons.PRO", parameters);
        std::ostringstream warnings;
        parentmatch::writeReadingWarnings(parents, sons, warnings);
        const std::string warned = warnings.str();
        // At most the shown lines and one count line for each of the four kinds.
        require(static_cast<std::size_t>(std::count(warned.begin(), warned.end(), '\n')) <=
                4 * (parentmatch::notesShownPerKind + 1));
        if (parents.rowCount() > maxRows || sons.rowCount() > maxRows) return -1;
        const parentmatch::AnalysisInput analysis = parentmatch::legacyAnalysisInput(
            parentmatch::checkTables(std::move(parents), std::move(sons)), parameters);

        const auto records = parentmatch::findCandidateParents(analysis, parameters);
        require(records == parentmatch::model::search(analysis, parameters.radius,
                                                      parameters.missingValueCode));
        checkScreens(analysis.tables, parameters.radius, parameters.missingValueCode);
        const auto families = parentmatch::assembleFamilies(analysis, records, parameters);
        require(families == parentmatch::model::families(analysis, records, parameters.radius,
                                                         parameters.missingValueCode));

        std::ostringstream parentReport;
        parentmatch::writeParentReport(parentReport, analysis, records, parameters);
        std::ostringstream familyTable;
        std::ostringstream genotypes;
        parentmatch::writeFamilyReport(familyTable, genotypes, analysis, families, parameters);
        require(parentReport.good() && familyTable.good() && genotypes.good());
        std::ostringstream streamedTable;
        std::ostringstream streamedGenotypes;
        parentmatch::writeFamilyReportFromSearch(streamedTable, streamedGenotypes, analysis,
                                                 records, parameters);
        require(streamedTable.str() == familyTable.str() &&
                streamedGenotypes.str() == genotypes.str());
        // The same when the sons with a family are counted ahead after the first block.
        std::ostringstream countedTable;
        std::ostringstream countedGenotypes;
        parentmatch::writeFamilyReportFromSearch(countedTable, countedGenotypes, analysis, records,
                                                 parameters, 0);
        require(countedTable.str() == familyTable.str() &&
                countedGenotypes.str() == genotypes.str());
    } catch (const parentmatch::FatalError& error) {
        require(error.what()[0] != '\0');
    }
    return 0;
}
