#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <span>

namespace parentmatch {

// |a - b|, held at 2147483647.
std::int32_t saturatingAbsDiff(std::int32_t a, std::int32_t b);

// Sum over the loci, as read, of |first - second| (missing codes included);
// saturates at 2147483647.
std::int32_t alleleSpread(std::span<const std::int32_t> alleles);

// The smaller and larger of the two summed allele distances of a son to a
// parent: per locus, each son allele's distance to the parent's nearer allele,
// the smaller of the two added to `smaller`, the larger to `larger`. A locus
// with a missing allele on either side adds nothing. Both sums saturate.
struct GenotypeDistance {
    std::int32_t smaller = 0;
    std::int32_t larger = 0;
    bool operator==(const GenotypeDistance&) const = default;
};

// The distance over two rows of 2 x L alleles, abandoned once `smaller`
// exceeds `limit`: from then on no test with a radius up to `limit` can pass.
GenotypeDistance genotypeDistance(std::span<const std::int32_t> son,
                                  std::span<const std::int32_t> parent, std::int32_t missing,
                                  std::int64_t limit = std::numeric_limits<std::int64_t>::max());

// How a parent at `distance` passes the inclusion tests at `radius`, if it does.
std::optional<MatchKind> matchKindAt(const GenotypeDistance& distance, std::int32_t radius);

}  // namespace parentmatch
