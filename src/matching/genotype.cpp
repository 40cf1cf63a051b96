#include "matching/genotype.hpp"

#include <algorithm>

namespace parentmatch {

namespace {

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::int32_t saturatingAbsDiff(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::min(distance(a, b), int32Max));
}

std::int32_t alleleSpread(std::span<const std::int32_t> alleles) {
    std::int64_t spread = 0;
    for (std::size_t k = 0; k + 1 < alleles.size(); k += 2) {
        spread = std::min(spread + saturatingAbsDiff(alleles[k], alleles[k + 1]), int32Max);
    }
    return static_cast<std::int32_t>(spread);
}

// The two sums in 64 bits: they cannot overflow there (each term is below
// 2^32), and as the terms are never negative, clamping at the end equals
// saturating at every step. Neither pair is sorted: each son allele's
// distance to the nearer parent allele does not depend on the order.
GenotypeDistance genotypeDistance(std::span<const std::int32_t> son,
                                  std::span<const std::int32_t> parent, std::int32_t missing,
                                  std::int64_t limit) {
    std::int64_t smaller = 0;
    std::int64_t larger = 0;
    for (std::size_t k = 0; k + 1 < son.size() && smaller <= limit; k += 2) {
        const std::int64_t s1 = son[k];
        const std::int64_t s2 = son[k + 1];
        const std::int64_t p1 = parent[k];
        const std::int64_t p2 = parent[k + 1];
        if (s1 == missing || s2 == missing || p1 == missing || p2 == missing) continue;
        const std::int64_t d1 = std::min(distance(s1, p1), distance(s1, p2));
        const std::int64_t d2 = std::min(distance(s2, p1), distance(s2, p2));
        smaller += std::min(std::min(d1, d2), int32Max);
        larger += std::min(std::max(d1, d2), int32Max);
    }
    return {static_cast<std::int32_t>(std::min(smaller, int32Max)),
            static_cast<std::int32_t>(std::min(larger, int32Max))};
}

std::optional<MatchKind> matchKindAt(const GenotypeDistance& distance, std::int32_t radius) {
    if ((distance.smaller <= radius && distance.larger <= 0) ||
        (distance.smaller <= 0 && distance.larger <= radius)) {
        return MatchKind::Included;
    }
    if (distance.smaller <= radius || distance.larger <= radius) {
        return distance.smaller == 0 || distance.larger == 0 ? MatchKind::TotalMatch
                                                             : MatchKind::PartialMatch;
    }
    return std::nullopt;
}

}  // namespace parentmatch
