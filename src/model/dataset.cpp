/*
 * Builds the genotype matrices and the data set from plain vectors, throwing Error on input that
 * does not fit together. Alleles pass through makeGenotypeMatrix first, which checks them and
 * evens out half-missing loci; makeDataset then takes two such matrices and checks only that
 * counts, names and sexes agree. Both take their arguments by value and move them into the result.
 */
#include <algorithm>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <utility>

namespace parentmatch {

GenotypeMatrix makeGenotypeMatrix(std::size_t locusCount, std::vector<std::int32_t> alleles) {
    // Must come before the size test, whose remainder would otherwise divide by zero.
    if (locusCount == 0) throw Error("a genotype matrix needs at least one locus");
    // With 3 loci an individual takes 6 values: 12 alleles pass as two individuals, 10 leave a
    // remainder of 4 and throw. An empty vector passes here; makeDataset refuses a matrix without
    // individuals.
    if (alleles.size() % (2 * locusCount) != 0) {
        throw Error("a genotype matrix needs two alleles per locus for every individual");
    }
    // The size is a multiple of 2 by now, so i + 1 stays in range.
    for (std::size_t i = 0; i < alleles.size(); i += 2) {
        if (alleles[i] < 0 || alleles[i + 1] < 0) {
            throw Error("allele sizes must be positive (" + std::to_string(missingAllele) +
                        " marks a missing allele)");
        }
        // Half a locus tells nothing a trio can be checked against.
        if (alleles[i] == missingAllele || alleles[i + 1] == missingAllele) {
            alleles[i] = missingAllele;
            alleles[i + 1] = missingAllele;
        }
    }
    GenotypeMatrix matrix;
    matrix.locusCount_ = locusCount;
    matrix.alleles_ = std::move(alleles);
    return matrix;
}

Dataset makeDataset(std::vector<std::string> locusNames, GenotypeMatrix parents,
                    std::vector<std::string> parentNames, std::vector<Sex> parentSex,
                    GenotypeMatrix offspring, std::vector<std::string> offspringNames) {
    if (locusNames.empty()) throw Error("a data set needs at least one locus");
    if (parents.locusCount() != locusNames.size() || offspring.locusCount() != locusNames.size()) {
        throw Error("parents and offspring must be typed at the same loci");
    }
    if (parents.individualCount() == 0) throw Error("a data set needs at least one parent");
    if (offspring.individualCount() == 0) throw Error("a data set needs at least one offspring");
    if (parentNames.size() != parents.individualCount() ||
        parentSex.size() != parents.individualCount()) {
        throw Error("every parent needs one name and one sex");
    }
    // A cast from a code may give a value the search and the assignment would read apart.
    if (std::any_of(parentSex.begin(), parentSex.end(), [](Sex s) { return s > Sex::Unknown; })) {
        throw Error("a parent's sex is female, male or unknown");
    }
    if (offspringNames.size() != offspring.individualCount()) {
        throw Error("every offspring needs one name");
    }
    // Moving starts only after the last check, since the checks read the sizes of these same
    // arguments.
    Dataset data;
    data.locusNames_ = std::move(locusNames);
    data.parents_ = std::move(parents);
    data.parentNames_ = std::move(parentNames);
    data.parentSex_ = std::move(parentSex);
    data.offspring_ = std::move(offspring);
    data.offspringNames_ = std::move(offspringNames);
    return data;
}

}  // namespace parentmatch
