#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {

// The candidate parents of one sex laid out for the search: blocks of
// `panelBlock` parents, and within a block locus after locus, the parents'
// two alleles side by side, with a mark for a locus holding a missing allele.
// It serves one question only, which parents can be within the radius; the
// records keep their loci as read and the tests use the exact distance.
inline constexpr std::size_t panelBlock = 32;

struct ParentPanel {
    std::size_t parents = 0;
    std::size_t loci = 0;
    // The loci in the order they are summed: those where two of the parents'
    // alleles are least often alike first, so that a block of parents is
    // ruled out after fewer loci.
    std::vector<std::size_t> order;
    // Every allele lies within +-narrowAlleleLimit: differences and sums fit
    // 32 bits without clamping.
    bool narrow = true;
    // Every allele lies within [-compactAlleleLimit, compactAlleleLimit): the
    // compact copies below hold them in 16 bits.
    bool compact = true;
    // [(block * loci + position in `order`) * panelBlock + parent in block]
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    // All ones for a locus that counts, 0 for one with a missing allele.
    std::vector<std::uint32_t> counts;
    std::vector<std::int16_t> compactFirst;
    std::vector<std::int16_t> compactSecond;
    std::vector<std::uint16_t> compactCounts;
};

// Alleles up to this size either way, over up to `narrowLocusLimit` loci, are
// summed in plain 32-bit arithmetic.
inline constexpr std::int32_t narrowAlleleLimit = std::int32_t{1} << 20;
inline constexpr std::size_t narrowLocusLimit = 1000;
inline constexpr std::int32_t compactAlleleLimit = std::int32_t{1} << 14;

// The panel of the given parents (rows of the parents table), in that order.
ParentPanel makeParentPanel(const CheckedTables& tables, std::span<const std::uint32_t> parents,
                            std::int32_t missing);

// A son's loci without a missing allele, in the panel's order: every other
// locus adds nothing to any distance.
struct PanelSon {
    std::vector<std::uint32_t> position;  // in the panel's order
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::int16_t> compactFirst;  // filled when son and panel are compact
    std::vector<std::int16_t> compactSecond;
    bool narrow = true;
    bool compact = true;
};

void preparePanelSon(const ParentPanel& panel, std::span<const std::int32_t> alleles,
                     std::int32_t missing, PanelSon& son);

// Whether findPanelMatches can answer for this son at this radius: always for
// narrow alleles; otherwise it clamps every per-locus distance at radius + 1,
// which needs (radius + 1) x loci to fit 31 bits.
bool panelCanMatch(const ParentPanel& panel, const PanelSon& son, std::int32_t radius);

// Writes, in panel order, the index of every parent whose smaller distance
// sum to the son (the sum of the per-locus smaller distances) is at most
// `radius`, and returns how many; no other parent can pass an inclusion test.
// `matches` holds room for every parent of the panel. The radius is not
// negative.
std::size_t findPanelMatches(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                             std::size_t* matches);

// The exact genotypeDistance of the son to parent `parent` of the panel.
GenotypeDistance panelDistance(const ParentPanel& panel, const PanelSon& son, std::size_t parent);

}  // namespace parentmatch
