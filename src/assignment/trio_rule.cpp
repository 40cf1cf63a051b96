#include "assignment/trio_rule.hpp"

#include <algorithm>
#include <limits>

namespace parentmatch {

namespace {

constexpr std::int64_t unexplained = std::numeric_limits<std::int64_t>::max() / 4;

// The bp difference to the closer parent allele, or `unexplained` beyond the tolerance.
std::int64_t explanation(std::int32_t allele, LocusGenotype parent, std::int32_t tolerance) {
    const std::int64_t closest =
        std::min(alleleDistance(allele, parent.first), alleleDistance(allele, parent.second));
    return closest <= tolerance ? closest : unexplained;
}

}  // namespace

TrioLocus compareTrioLocus(LocusGenotype offspring, LocusGenotype dam, LocusGenotype sire,
                           std::int32_t tolerance) {
    TrioLocus result;
    if (!offspring.typed() || !dam.typed() || !sire.typed()) return result;
    result.compared = true;
    const std::int64_t straight = explanation(offspring.first, dam, tolerance) +
                                  explanation(offspring.second, sire, tolerance);
    const std::int64_t crossed = explanation(offspring.second, dam, tolerance) +
                                 explanation(offspring.first, sire, tolerance);
    const std::int64_t best = std::min(straight, crossed);
    if (best >= unexplained) return result;
    result.compatible = true;
    result.deviation = static_cast<std::int32_t>(
        std::min<std::int64_t>(best, std::numeric_limits<std::int32_t>::max()));
    return result;
}

ParentLocus compareParentLocus(LocusGenotype offspring, LocusGenotype parent,
                               std::int32_t tolerance) {
    ParentLocus result;
    if (!offspring.typed() || !parent.typed()) return result;
    result.compared = true;
    const std::int64_t best = std::min(explanation(offspring.first, parent, tolerance),
                                       explanation(offspring.second, parent, tolerance));
    result.mismatch = best >= unexplained;
    if (!result.mismatch) {
        result.deviation = static_cast<std::int32_t>(
            std::min<std::int64_t>(best, std::numeric_limits<std::int32_t>::max()));
    }
    return result;
}

}  // namespace parentmatch
