#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/genotype_table.hpp"
#include "matching/genotype.hpp"

namespace parentmatch {

// Checks that the tables can be analysed, sets the locus count L of both from
// the first sons row, and appends one SonRecord per sons row, in table order,
// with every mother and father that passes an inclusion test filed in his four
// lists. Throws FatalError on an empty table or a row of the wrong length.
// `threads` 0 means one per available core (availableCores); the result is
// the same for any.
// `sonsSearched`, when set, is told the number of sons of each finished block
// of sons, from the thread that searched it.
void findCandidateParents(GenotypeTable& parents, GenotypeTable& sons,
                          std::vector<SonRecord>& records, std::int32_t radius,
                          unsigned threads = 0,
                          const std::function<void(std::size_t)>& sonsSearched = {});

}  // namespace parentmatch
