#include "model/legacy_dataset.hpp"

#include <string>
#include <utility>
#include <vector>

namespace parentmatch {

namespace {

std::int32_t alleleOrMissing(std::int32_t value) { return value > 0 ? value : missingAllele; }

}  // namespace

Dataset datasetFromLegacyTables(const GenotypeTable& parents, const GenotypeTable& sons,
                                std::int32_t motherIdLimit) {
    if (sons.rowCount() == 0 || parents.rowCount() == 0) {
        throw Error("both tables need at least one row");
    }
    const std::size_t alleleCount = sons.row(0).size();
    const std::size_t locusCount = alleleCount / 2;

    std::vector<std::int32_t> parentAlleles;
    std::vector<std::string> parentNames;
    std::vector<Sex> parentSex;
    parentAlleles.reserve(parents.rowCount() * alleleCount);
    parentNames.reserve(parents.rowCount());
    parentSex.reserve(parents.rowCount());
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        const auto row = parents.row(i);
        if (row.size() != alleleCount + 1)
            throw Error("parents rows must hold the sons' loci and an identifier");
        for (std::size_t v = 0; v < alleleCount; ++v)
            parentAlleles.push_back(alleleOrMissing(row[v]));
        const std::int32_t id = row[alleleCount];
        parentNames.push_back(std::to_string(id));
        parentSex.push_back(id < motherIdLimit ? Sex::Female : Sex::Male);
    }

    std::vector<std::int32_t> offspringAlleles;
    std::vector<std::string> offspringNames;
    offspringAlleles.reserve(sons.rowCount() * alleleCount);
    offspringNames.reserve(sons.rowCount());
    for (std::size_t i = 0; i < sons.rowCount(); ++i) {
        const auto row = sons.row(i);
        if (row.size() != alleleCount)
            throw Error("sons rows must all hold the same number of values");
        for (const std::int32_t value : row) offspringAlleles.push_back(alleleOrMissing(value));
        offspringNames.push_back(std::to_string(i + 1));
    }

    std::vector<std::string> locusNames;
    for (std::size_t l = 0; l < locusCount; ++l) {
        std::string name = std::to_string(l + 1);
        name.insert(name.begin(), 'L');
        locusNames.push_back(std::move(name));
    }
    return makeDataset(
        std::move(locusNames), makeGenotypeMatrix(locusCount, std::move(parentAlleles)),
        std::move(parentNames), std::move(parentSex),
        makeGenotypeMatrix(locusCount, std::move(offspringAlleles)), std::move(offspringNames));
}

}  // namespace parentmatch
