// The legacy tables and the program's three reports.

#include <sstream>
#include <string>
#include <vector>

#include "driver/reading_warnings.hpp"
#include "r_support.h"

using namespace parentmatch;
using namespace parentmatch::r;

namespace {

RunParameters legacyParameters(int radius, int threads) {
    RunParameters parameters;
    parameters.radius = radius;
    parameters.threads = static_cast<unsigned>(threads);
    return parameters;
}

}  // namespace

// The three reports, and the program's warnings about values read otherwise
// than written, one per line.
// [[Rcpp::export(.legacy_reports)]]
Rcpp::List legacyReports(std::string parentsPath, std::string sonsPath, int radius, int threads) {
    return guarded([&] {
        const RunParameters parameters = legacyParameters(radius, threads);
        GenotypeTable parents = readGenotypeTable(parentsPath, parameters);
        GenotypeTable sons = readGenotypeTable(sonsPath, parameters);
        std::ostringstream warnings;
        writeReadingWarnings(parents, sons, warnings);
        const AnalysisInput input =
            legacyAnalysisInput(checkTables(std::move(parents), std::move(sons)), parameters);
        const std::vector<SonRecord> records =
            findCandidateParents(input, parameters, interruptCheck());
        Rcpp::checkUserInterrupt();

        std::ostringstream parentReport;
        std::ostringstream familyTable;
        std::ostringstream genotypes;
        writeParentReport(parentReport, input, records, parameters);
        // As the program does: families assembled while written, never all held.
        writeFamilyReportFromSearch(familyTable, genotypes, input, records, parameters);
        return Rcpp::List::create(
            Rcpp::Named("reports") = namedTexts({{"Parent.out", parentReport.str()},
                                                 {"Fam.out", familyTable.str()},
                                                 {"Famgenotypes.out", genotypes.str()}}),
            Rcpp::Named("warnings") = warnings.str());
    });
}

// One legacy table as read: its rows (all of one length, or an error naming
// the first row that differs) as an integer matrix, and the program's warnings
// about its values.
// [[Rcpp::export(.read_legacy_table)]]
Rcpp::List readLegacyTable(std::string path) {
    return guarded([&] {
        const RunParameters parameters;
        const GenotypeTable table = readGenotypeTable(path, parameters);
        if (table.rowCount() == 0) throw Error("the table holds no rows", path);
        const std::size_t width = table.row(0).size();
        Rcpp::IntegerMatrix values(static_cast<int>(table.rowCount()), static_cast<int>(width));
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            const auto row = table.row(i);
            if (row.size() != width) {
                throw Error(std::to_string(row.size()) + " values, expected " +
                                std::to_string(width) + " as on the first row",
                            path, table.lineNumber(i));
            }
            for (std::size_t v = 0; v < width; ++v) {
                values(static_cast<int>(i), static_cast<int>(v)) = row[v];
            }
        }
        std::ostringstream warnings;
        writeReadingWarnings(table, GenotypeTable(std::string(), parameters.commentMarker),
                             warnings);
        return Rcpp::List::create(Rcpp::Named("values") = values,
                                  Rcpp::Named("warnings") = warnings.str());
    });
}
