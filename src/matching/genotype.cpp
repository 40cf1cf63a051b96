#include "matching/genotype.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "driver/fatal_error.hpp"

namespace parentmatch {

namespace {

std::int32_t missingCode = 0;

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t saturatingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::min(std::int64_t{a} + std::int64_t{b}, int32Max));
}

// One locus's (smaller, larger) distance, or (0, 0) when an allele is missing.
// Each son allele's distance to the nearer parent allele does not depend on
// the order of either pair, so neither is sorted; 64 bits hold every
// difference, and the branch-free minima keep the loop fast.
Locus locusDistance(const Locus& sonLocus, const Locus& parentLocus, std::int32_t missing) {
    if (sonLocus.first == missing || sonLocus.second == missing || parentLocus.first == missing ||
        parentLocus.second == missing) {
        return {};
    }
    const auto distance = [](std::int64_t a, std::int64_t b) {
        const std::int64_t d = a - b;
        return d < 0 ? -d : d;
    };
    const std::int64_t p1 = parentLocus.first;
    const std::int64_t p2 = parentLocus.second;
    const std::int64_t d1 = std::min(distance(sonLocus.first, p1), distance(sonLocus.first, p2));
    const std::int64_t d2 = std::min(distance(sonLocus.second, p1), distance(sonLocus.second, p2));
    return makeLocus(static_cast<std::int32_t>(std::min(std::min(d1, d2), int32Max)),
                     static_cast<std::int32_t>(std::min(std::max(d1, d2), int32Max)));
}

FatalError dimensionError() {
    return FatalError("Wrong space dimension\n\n", {}, FatalDestination::ErrorLog);
}

}  // namespace

std::int32_t saturatingAbsDiff(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - std::int64_t{b};
    return static_cast<std::int32_t>(std::min(d < 0 ? -d : d, int32Max));
}

std::int32_t missingValueCode() { return missingCode; }
void setMissingValueCode(std::int32_t code) { missingCode = code; }

void Locus::sort() {
    if (first > second) std::swap(first, second);
    sorted = true;
}

void Locus::sortIf(bool flag) {
    if (flag && first > second) std::swap(first, second);
    sorted = flag;
}

Locus makeLocus(std::int32_t first, std::int32_t second) { return Locus{first, second}; }

Locus addLoci(const Locus& a, const Locus& b) {
    return makeLocus(saturatingSum(a.first, b.first), saturatingSum(a.second, b.second));
}

std::int32_t alleleSpreadOf(const std::vector<Locus>& loci) {
    std::int32_t spread = 0;
    for (const Locus& locus : loci) {
        spread = saturatingSum(spread, saturatingAbsDiff(locus.first, locus.second));
    }
    return spread;
}

Individual makeIndividual(std::vector<Locus> loci, std::int32_t id) {
    Individual individual;
    individual.alleleSpread = alleleSpreadOf(loci);
    individual.genotype.loci = std::move(loci);
    individual.id = id;
    return individual;
}

SonRecord makeSonRecord(std::vector<Locus> loci) {
    SonRecord son;
    son.alleleSpread = alleleSpreadOf(loci);
    son.genotype.loci = std::move(loci);
    return son;
}

std::vector<Locus> lociFromRow(const GenotypeTable& table, std::size_t row) {
    const auto values = table.row(row);
    const auto count = static_cast<std::size_t>(table.locusCount());
    std::vector<Locus> loci;
    loci.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        loci.push_back(makeLocus(values[2 * k], values[2 * k + 1]));
    }
    return loci;
}

Individual individualFromRow(const GenotypeTable& table, std::size_t row) {
    const auto id = table.row(row)[2 * static_cast<std::size_t>(table.locusCount())];
    return makeIndividual(lociFromRow(table, row), id);
}

SonRecord sonFromRow(const GenotypeTable& table, std::size_t row) {
    return makeSonRecord(lociFromRow(table, row));
}

const std::vector<Individual>& candidateList(const SonRecord& son, std::string_view label) {
    static const std::vector<Individual> none;
    const std::string_view code = label.substr(0, 2);
    if (code == "MI") return son.mothersIncluded;
    if (code == "MS") return son.mothersSemiIncluded;
    if (code == "PI") return son.fathersIncluded;
    if (code == "PS") return son.fathersSemiIncluded;
    return none;
}

namespace {

// The two sums in 64 bits: they cannot overflow there (each term is below
// 2^32), and as the terms are never negative, clamping at the end equals
// saturating at every step. Stops once the smaller sum exceeds `limit`.
GenotypeDistance summedDistance(const std::vector<Locus>& sonLoci,
                                const std::vector<Locus>& parentLoci, std::int64_t limit) {
    if (sonLoci.size() != parentLoci.size()) throw dimensionError();
    const std::int32_t missing = missingValueCode();
    std::int64_t smaller = 0;
    std::int64_t larger = 0;
    for (std::size_t k = 0; k < sonLoci.size() && smaller <= limit; ++k) {
        const Locus contribution = locusDistance(sonLoci[k], parentLoci[k], missing);
        smaller += contribution.first;
        larger += contribution.second;
    }
    return makeLocus(static_cast<std::int32_t>(std::min(smaller, int32Max)),
                     static_cast<std::int32_t>(std::min(larger, int32Max)));
}

}  // namespace

GenotypeDistance genotypeDistance(const std::vector<Locus>& sonLoci,
                                  const std::vector<Locus>& parentLoci) {
    return summedDistance(sonLoci, parentLoci, std::numeric_limits<std::int64_t>::max());
}

GenotypeDistance genotypeDistanceUpTo(const std::vector<Locus>& sonLoci,
                                      const std::vector<Locus>& parentLoci, std::int32_t limit) {
    return summedDistance(sonLoci, parentLoci, limit);
}

bool includedAt(const GenotypeDistance& distance, const Locus& radius) {
    return (distance.first <= radius.first && distance.second <= 0) ||
           (distance.first <= 0 && distance.second <= radius.second);
}

bool semiIncludedAt(const GenotypeDistance& distance, const Locus& radius, bool& totalMatch) {
    totalMatch = distance.first == 0 || distance.second == 0;
    return distance.first <= radius.first || distance.second <= radius.second;
}

bool Genotype::isIncluded(const std::vector<Locus>& parentLoci) const {
    return includedAt(genotypeDistance(loci, parentLoci), radius);
}

bool Genotype::isSemiIncluded(const std::vector<Locus>& parentLoci, bool& totalMatch) const {
    return semiIncludedAt(genotypeDistance(loci, parentLoci), radius, totalMatch);
}

}  // namespace parentmatch
