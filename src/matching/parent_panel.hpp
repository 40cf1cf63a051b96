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

// 256 bits, one per parent: the unit the bit-sliced screen works on.
struct alignas(32) SliceWord {
    std::uint64_t lane[4];
};
inline constexpr std::size_t sliceParents = 256;

// The screen for small radii, built for one radius R: at every locus, for
// every allele value within R of a parent's allele, and for every t in
// 0..R, one bit per parent telling whether the parent holds an allele within
// t of that value (a parent with a missing allele there: always). Any other
// value is more than R from every parent allele: its row, the locus's first,
// has only the parents missing that locus. A son's distance at a locus is
// then read off the two rows of his alleles, for 256 parents at a time.
struct SlicedScreen {
    std::int32_t radius = -1;  // -1: not built
    std::size_t words = 0;     // SliceWords per plane: parents / 256, rounded up
    // Per locus (panel order): its first row; the values of its other rows,
    // sorted, are values[valueStart[j] ..valueStart[j + 1]), row firstRow[j] + 1 + i.
    std::vector<std::uint32_t> firstRow;
    std::vector<std::uint32_t> valueStart;
    std::vector<std::int32_t> values;
    // Per locus, where the values span little: the row of value lookupBase[j] + i
    // at lookup[lookupStart[j] + i], for i below lookupSize[j].
    std::vector<std::int64_t> lookupBase;
    std::vector<std::uint32_t> lookupStart;
    std::vector<std::uint32_t> lookupSize;
    std::vector<std::uint32_t> lookup;
    // [(row * words + word) * (radius + 1) + t]
    std::vector<SliceWord> bits;
    // Per word, ones for the places past the last parent.
    std::vector<SliceWord> padding;
};

// One parent's locus, in panel order; `counts` is false for a missing allele.
struct ParentLocus {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool counts = false;
};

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
    // [parent * loci + position in `order`]
    std::vector<ParentLocus> byParent;
    SlicedScreen sliced;
};

// Alleles up to this size either way, over up to `narrowLocusLimit` loci, are
// summed in plain 32-bit arithmetic.
inline constexpr std::int32_t narrowAlleleLimit = std::int32_t{1} << 20;
inline constexpr std::size_t narrowLocusLimit = 1000;
inline constexpr std::int32_t compactAlleleLimit = std::int32_t{1} << 14;

// The panel of the given parents (rows of the parents table), in that order.
ParentPanel makeParentPanel(const CheckedTables& tables, std::span<const std::uint32_t> parents,
                            std::int32_t missing);

// The bit-sliced screen answers up to this radius. It is chosen for panels
// of at least slicedParentsMinimum parents, and over more than
// slicedManyLoci loci only where alleles are often close (SNPs), and while
// its tables take at most 4 x the panel's alleles + 16 MiB: the
// micro-benchmark BM_PanelScreen measured where it pays.
inline constexpr std::int32_t slicedRadiusLimit = 15;
inline constexpr std::size_t slicedParentsMinimum = 64;
inline constexpr std::size_t slicedManyLoci = 64;
inline constexpr double slicedClosenessMinimum = 0.5;

// Whether the bit-sliced screen is worth building for this panel and radius.
bool slicedScreenPays(const ParentPanel& panel, std::int32_t radius);

// The bit-sliced screen of the panel for `radius`, 0 to slicedRadiusLimit,
// its loci filled on up to `threads` threads. Stored in panel.sliced,
// findPanelMatches uses it at that radius.
SlicedScreen makeSlicedScreen(const ParentPanel& panel, std::int32_t radius, unsigned threads = 1);

// A son's loci without a missing allele, in the panel's order: every other
// locus adds nothing to any distance.
struct PanelSon {
    std::vector<std::uint32_t> position;  // in the panel's order
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::int16_t> compactFirst;  // filled when son and panel are compact
    std::vector<std::int16_t> compactSecond;
    // With a sliced screen: per locus, the offsets in its bits of the rows of
    // the two alleles.
    std::vector<std::size_t> sliceRows;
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
