#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <utility>
#include <vector>

namespace parentmatch {

namespace {

// The rows of one matrix as a table of the search, missing alleles written
// as the missing-value code; parents get their row number as identifier,
// which nothing reads (roles and labels come from the data set).
GenotypeTable tableOf(const GenotypeMatrix& matrix, bool withIdentifier, std::int32_t missing,
                      std::string name) {
    GenotypeTable table(std::move(name), {});
    std::vector<std::int32_t> row;
    for (std::size_t i = 0; i < matrix.individualCount(); ++i) {
        row.clear();
        bool hasMissing = false;
        for (const std::int32_t allele : matrix.row(i)) {
            // The search would read that allele as missing, matching everything.
            if (allele != missingAllele && allele == missing) {
                throw Error("the missing-value code " + std::to_string(missing) +
                            " is an allele size of the data set; choose another");
            }
            hasMissing = hasMissing || allele == missingAllele;
            row.push_back(allele == missingAllele ? missing : allele);
        }
        if (withIdentifier) row.push_back(static_cast<std::int32_t>(i + 1));
        table.appendRow(row, hasMissing, i + 1);
    }
    return table;
}

}  // namespace

AnalysisInput analysisInputFromDataset(const Dataset& data, const RunParameters& parameters) {
    CheckedTables tables =
        checkTables(tableOf(data.parents(), true, parameters.missingValueCode, "parents"),
                    tableOf(data.offspring(), false, parameters.missingValueCode, "offspring"));
    return AnalysisInput{std::move(tables), data.parentSex(), data.parentNames(),
                         data.offspringNames()};
}

}  // namespace parentmatch
