#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "input/genotype_table.hpp"

namespace parentmatch {

// The process-wide missing-value code: 0 until the driver sets it after both
// tables are read. An allele equal to it matches everything.
std::int32_t missingValueCode();
void setMissingValueCode(std::int32_t code);

inline constexpr std::int32_t motherIdLimit = 2000;

// |a - b|, held at 2147483647.
std::int32_t saturatingAbsDiff(std::int32_t a, std::int32_t b);

// A pair of values: the two alleles of a locus, the two tolerances of a radius,
// or the two sums of a distance.
struct Locus {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool sorted = false;
    bool reserved1 = false;
    bool reserved2 = false;

    void sort();
    void sortIf(bool flag);
    bool operator==(const Locus&) const = default;
};

Locus makeLocus(std::int32_t first, std::int32_t second);
// Adds pair to pair; the sums saturate at 2147483647 (they are never negative).
Locus addLoci(const Locus& a, const Locus& b);

// Smaller and larger summed allele distance of a son to a parent.
using GenotypeDistance = Locus;

struct Genotype {
    std::vector<Locus> loci;
    Locus radius;

    bool isIncluded(const std::vector<Locus>& parentLoci) const;
    // Sets `totalMatch` to whether one of the two distance sums is 0.
    bool isSemiIncluded(const std::vector<Locus>& parentLoci, bool& totalMatch) const;
    bool operator==(const Genotype&) const = default;
};

struct GenotypedRecord {
    bool missingData = false;
    Genotype genotype;
    // Sum over the loci, as read, of |first - second|; saturates at 2147483647.
    std::int32_t alleleSpread = 0;
    bool operator==(const GenotypedRecord&) const = default;
};

// One candidate parent; as an element of a candidate list its flags describe
// its relation to that list's son only.
struct Individual : GenotypedRecord {
    std::int32_t id = 0;
    bool included = false;
    bool semiIncluded = false;
    bool reservedFlag = false;
    bool inFamily = false;
    bool totalMatch = false;
    std::int32_t reservedCount = 0;
    bool operator==(const Individual&) const = default;
};

struct SonRecord : GenotypedRecord {
    std::int32_t id = 0;
    std::vector<Individual> mothersIncluded;      // "MI"
    std::vector<Individual> mothersSemiIncluded;  // "MS"
    std::vector<Individual> fathersIncluded;      // "PI"
    std::vector<Individual> fathersSemiIncluded;  // "PS"
    bool operator==(const SonRecord&) const = default;
};

std::int32_t alleleSpreadOf(const std::vector<Locus>& loci);
Individual makeIndividual(std::vector<Locus> loci, std::int32_t id);
SonRecord makeSonRecord(std::vector<Locus> loci);

// The first 2 x locusCount values of a row as loci; the row must be that long.
std::vector<Locus> lociFromRow(const GenotypeTable& table, std::size_t row);
Individual individualFromRow(const GenotypeTable& table, std::size_t row);
SonRecord sonFromRow(const GenotypeTable& table, std::size_t row);

// The list a label selects by its first two characters ("MI", "MS", "PI",
// "PS"); an empty list for any other label.
const std::vector<Individual>& candidateList(const SonRecord& son, std::string_view label);

// Distance from each of the son's alleles to the parent's nearest allele,
// summed smaller-first. Throws FatalError (for the error log) when the locus
// counts differ.
GenotypeDistance genotypeDistance(const std::vector<Locus>& sonLoci,
                                  const std::vector<Locus>& parentLoci);

// The same sum, abandoned once its `first` exceeds `limit`: from then on no
// inclusion test with both radius halves at most `limit` can pass.
GenotypeDistance genotypeDistanceUpTo(const std::vector<Locus>& sonLoci,
                                      const std::vector<Locus>& parentLoci, std::int32_t limit);

// The inclusion rules applied to a distance already measured.
bool includedAt(const GenotypeDistance& distance, const Locus& radius);
bool semiIncludedAt(const GenotypeDistance& distance, const Locus& radius, bool& totalMatch);

}  // namespace parentmatch
