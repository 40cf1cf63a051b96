#pragma once

#include <cstdint>
#include <parentmatch/parentmatch.hpp>

#include "input/genotype_table.hpp"

namespace parentmatch {

// The two legacy tables as a data set for the analyses beyond the three
// reports. Loci are named L1, L2, ...; parents by their identifier, mothers
// (identifier below `motherIdLimit`) female, the others male; offspring by
// their son number (1, 2, ...). Every value that is not a positive size (the
// missing code, and the unusable value a negative size is read as) is missing.
// The tables must already have passed the row-length checks of checkTables.
Dataset datasetFromLegacyTables(const GenotypeTable& parents, const GenotypeTable& sons,
                                std::int32_t motherIdLimit);

}  // namespace parentmatch
