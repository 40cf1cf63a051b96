#pragma once

#include <ostream>
#include <vector>

#include "families/family.hpp"

namespace parentmatch {

// Writes the family table ("Fam.out") to `familyTable` and the members'
// genotypes ("Famgenotypes.out") to `genotypes`. Checks neither stream.
void writeFamilyReport(std::ostream& familyTable, std::ostream& genotypes,
                       const std::vector<Family>& families);

// Writes the family table to `familyTable`, left open, and "Famgenotypes.out"
// in the current directory, opened first and closed at the end. Returns
// whether "Famgenotypes.out" was created and written in full.
bool writeFamilyReport(std::ostream& familyTable, const std::vector<Family>& families);

}  // namespace parentmatch
