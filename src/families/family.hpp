#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {

// A son with one mother-father pair of his candidates that explains his
// genotype. The members are immutable and shared: all families of a son share
// one son record, and a parent's record is shared by the families of that son
// it belongs to.
struct Family {
    std::shared_ptr<const SonRecord> son;
    std::shared_ptr<const Individual> father;
    std::shared_ptr<const Individual> mother;

    // "madre" sets the mother, "padre" the father; any other role nothing.
    void setParent(std::shared_ptr<const Individual> parent, std::string_view role);
    // For "madre" or "padre": whether that parent is not marked as placed in a
    // family; false for any other role.
    bool isParentUnassigned(std::string_view role) const;
};

// 0 when either allele is the missing-value code, else |x - y| saturated at
// 2147483647.
std::int32_t alleleDiff(std::int32_t x, std::int32_t y);

// Whether at every locus one son allele fits the mother and the other fits the
// father, each within its own half of the son's radius. The mother and the
// father hold at least as many loci as the son.
bool isTrioCompatible(const SonRecord& son, const Individual& mother, const Individual& father);

// The son's mothers ("M") or fathers ("P"), included then semi-included,
// stably sorted by ascending alleleSpread; empty for any other selector.
std::vector<Individual> rankCandidates(const SonRecord& son, std::string_view selector);

// Appends a Family for every compatible pair of every son: by son, then ranked
// mother, then ranked father.
void assembleFamilies(std::vector<SonRecord> sons, std::vector<Family>& families);

}  // namespace parentmatch
