#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>

namespace parentmatch {

// One locus of one trio, by the rule users check by hand: an offspring allele
// is explained by a parent allele within `tolerance` bp.
struct TrioLocus {
    bool compared = false;       // offspring, dam and sire all typed here
    bool compatible = false;     // one allele explained by the dam, the other by the sire
    std::int32_t deviation = 0;  // smallest sum of the two bp differences when compatible
};

struct LocusGenotype {
    std::int32_t first = missingAllele;
    std::int32_t second = missingAllele;
    bool typed() const { return first != missingAllele && second != missingAllele; }
};

TrioLocus compareTrioLocus(LocusGenotype offspring, LocusGenotype dam, LocusGenotype sire,
                           std::int32_t tolerance);

// A lone parent at one locus: compared when both are typed; a mismatch when
// the parent has no allele within `tolerance` of either offspring allele.
struct ParentLocus {
    bool compared = false;
    bool mismatch = false;
    std::int32_t deviation = 0;  // the closest allele's bp difference when not a mismatch
};

ParentLocus compareParentLocus(LocusGenotype offspring, LocusGenotype parent,
                               std::int32_t tolerance);

// |a - b| for two sizes, as the bp difference (sizes are positive, so it fits).
inline std::int64_t alleleDistance(std::int32_t a, std::int32_t b) {
    const std::int64_t d = std::int64_t{a} - std::int64_t{b};
    return d < 0 ? -d : d;
}

}  // namespace parentmatch
