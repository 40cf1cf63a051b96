#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <vector>

namespace parentmatch {

// The allele spread of every parent (see alleleSpread), by table row.
std::vector<std::int32_t> parentSpreads(const CheckedTables& tables);

// The parents of a son's included then semi-included candidates of one role,
// stably sorted by ascending allele spread.
std::vector<std::uint32_t> rankCandidates(const std::vector<Candidate>& included,
                                          const std::vector<Candidate>& semiIncluded,
                                          const std::vector<std::int32_t>& spreads);

}  // namespace parentmatch
