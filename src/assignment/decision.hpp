#pragma once

#include <parentmatch/parentmatch.hpp>

#include "assignment/pair_search.hpp"

namespace parentmatch {

// One offspring's decision from its ranked pairs and lone parents.
OffspringAssignment decideOffspring(const OffspringScores& scores,
                                    const AssignmentThresholds& thresholds);

// What the weaker parent of a ranked pair adds to the other's lone score
// (infinite when the lone scores are not known).
double parentEvidence(const OffspringScores& scores, std::size_t pair);

// The mismatches weighed by default at a number of loci.
std::int32_t defaultMaxMismatches(std::size_t loci);
std::int32_t defaultMinLociCompared(std::size_t loci);

}  // namespace parentmatch
