#pragma once

#include <ostream>
#include <vector>

#include "families/family.hpp"

namespace parentmatch {

// Writes the family table ("Fam.out") to `familyTable` and the members'
// genotypes ("Famgenotypes.out") to `genotypes`. Checks neither stream.
void writeFamilyReport(std::ostream& familyTable, std::ostream& genotypes,
                       const std::vector<Family>& families);

}  // namespace parentmatch
