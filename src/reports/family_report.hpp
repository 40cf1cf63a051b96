#pragma once

#include <cstddef>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <vector>

namespace parentmatch {

// How much of Fam.out the streamed writer holds while it counts the sons
// with a family for the header; beyond it they are counted ahead.
inline constexpr std::size_t heldFamilyTableBytes = std::size_t{8} << 20;

// writeFamilyReportFromSearch with that limit given.
void writeFamilyReportFromSearch(std::ostream& familyTable, std::ostream& genotypes,
                                 const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                 const RunParameters& parameters, std::size_t heldTableBytes);

}  // namespace parentmatch
