#pragma once

#include <parentmatch/parentmatch.hpp>

#include "assignment/pair_search.hpp"

namespace parentmatch {

// One offspring's decision from its ranked pairs and lone parents.
OffspringAssignment decideOffspring(const OffspringScores& scores,
                                    const AssignmentThresholds& thresholds);

// The mismatches weighed by default at a number of loci.
std::int32_t defaultMaxMismatches(std::size_t loci);
std::int32_t defaultMinLociCompared(std::size_t loci);

}  // namespace parentmatch
