#include "matching/parent_panel.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

// The search spends nearly all its time in the loops below; built with -O3
// they vectorise, and on x86-64 a second copy for AVX2 is chosen at load time
// where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define PARENTMATCH_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PARENTMATCH_VECTOR_CLONES
#endif

namespace parentmatch {

namespace {

bool isNarrow(std::int32_t allele) {
    return allele >= -narrowAlleleLimit && allele <= narrowAlleleLimit;
}

// Fills the unused places of the last block: far from every narrow allele, so
// those places do not keep the block alive; they are never reported.
constexpr std::int32_t paddingAllele = std::numeric_limits<std::int32_t>::min() / 2;

// The number of distinct alleles of each locus among the parents.
std::vector<std::size_t> distinctAlleles(const std::vector<Individual>& parents, std::size_t loci,
                                         std::int32_t missing) {
    std::vector<std::size_t> counts(loci);
    std::vector<std::int32_t> alleles;
    for (std::size_t k = 0; k < loci; ++k) {
        alleles.clear();
        for (const Individual& parent : parents) {
            const Locus& locus = parent.genotype.loci[k];
            if (locus.first != missing) alleles.push_back(locus.first);
            if (locus.second != missing) alleles.push_back(locus.second);
        }
        std::sort(alleles.begin(), alleles.end());
        counts[k] = static_cast<std::size_t>(
            std::unique(alleles.begin(), alleles.end()) - alleles.begin());
    }
    return counts;
}

// Exact for any two 32-bit values.
inline std::uint32_t wideDiff(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(std::max(a, b)) - static_cast<std::uint32_t>(std::min(a, b));
}

// Narrow alleles: plain differences, sums without clamping. Wide ones: exact
// unsigned differences, each locus's distance clamped at radius + 1, which
// keeps "sum at most radius" exact.
template <bool narrow>
inline std::size_t matchBlocks(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                               std::size_t* matches) {
    const auto limit = static_cast<std::uint32_t>(radius);
    const std::uint32_t cap = limit + 1;
    const std::size_t loci = panel.loci;
    const std::size_t present = son.position.size();
    const std::size_t blocks = (panel.parents + panelBlock - 1) / panelBlock;
    std::size_t found = 0;
    std::uint32_t sum[panelBlock] = {};
    for (std::size_t b = 0; b < blocks; ++b) {
        bool alive = true;
        // The sums only grow: once no parent of the block is within the
        // radius, none will be.
        for (std::size_t j = 0; j < present && alive; ++j) {
            const std::size_t at = (b * loci + son.position[j]) * panelBlock;
            const std::int32_t* p1 = panel.first.data() + at;
            const std::int32_t* p2 = panel.second.data() + at;
            const std::uint32_t* counts = panel.counts.data() + at;
            const std::int32_t s1 = son.first[j];
            const std::int32_t s2 = son.second[j];
            const std::uint32_t carried = j == 0 ? 0u : ~0u;
            std::uint32_t within = 0;
            for (std::size_t i = 0; i < panelBlock; ++i) {
                std::uint32_t d;
                if constexpr (narrow) {
                    d = static_cast<std::uint32_t>(
                        std::min(std::min(std::abs(s1 - p1[i]), std::abs(s1 - p2[i])),
                                 std::min(std::abs(s2 - p1[i]), std::abs(s2 - p2[i]))));
                } else {
                    d = std::min(std::min(std::min(wideDiff(s1, p1[i]), wideDiff(s1, p2[i])),
                                          std::min(wideDiff(s2, p1[i]), wideDiff(s2, p2[i]))),
                                 cap);
                }
                sum[i] = (sum[i] & carried) + (d & counts[i]);
                within |= static_cast<std::uint32_t>(sum[i] <= limit);
            }
            alive = within != 0;
        }
        if (!alive) continue;
        const std::size_t end = std::min(panelBlock, panel.parents - b * panelBlock);
        // A son without a counting locus keeps every sum at 0: all match.
        for (std::size_t i = 0; i < end; ++i) {
            if (sum[i] <= limit) matches[found++] = b * panelBlock + i;
        }
    }
    return found;
}

PARENTMATCH_VECTOR_CLONES
std::size_t matchNarrow(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                        std::size_t* matches) {
    return matchBlocks<true>(panel, son, radius, matches);
}

PARENTMATCH_VECTOR_CLONES
std::size_t matchWide(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                      std::size_t* matches) {
    return matchBlocks<false>(panel, son, radius, matches);
}

}  // namespace

ParentPanel makeParentPanel(const std::vector<Individual>& parents, std::size_t loci,
                            std::int32_t missing) {
    ParentPanel panel;
    panel.parents = parents.size();
    panel.loci = loci;
    panel.narrow = loci <= narrowLocusLimit;
    const std::vector<std::size_t> variety = distinctAlleles(parents, loci, missing);
    panel.order.resize(loci);
    std::iota(panel.order.begin(), panel.order.end(), std::size_t{0});
    std::stable_sort(panel.order.begin(), panel.order.end(),
                     [&variety](std::size_t a, std::size_t b) { return variety[a] > variety[b]; });

    const std::size_t blocks = (parents.size() + panelBlock - 1) / panelBlock;
    const std::size_t size = blocks * loci * panelBlock;
    panel.first.assign(size, paddingAllele);
    panel.second.assign(size, paddingAllele);
    panel.counts.assign(size, ~std::uint32_t{0});
    for (std::size_t p = 0; p < parents.size(); ++p) {
        const std::vector<Locus>& held = parents[p].genotype.loci;
        for (std::size_t j = 0; j < loci; ++j) {
            const Locus& locus = held[panel.order[j]];
            const std::size_t at = ((p / panelBlock) * loci + j) * panelBlock + p % panelBlock;
            if (locus.first == missing || locus.second == missing) {
                panel.counts[at] = 0;
                continue;
            }
            panel.first[at] = locus.first;
            panel.second[at] = locus.second;
            panel.narrow = panel.narrow && isNarrow(locus.first) && isNarrow(locus.second);
        }
    }
    return panel;
}

void preparePanelSon(const ParentPanel& panel, const std::vector<Locus>& loci,
                     std::int32_t missing, PanelSon& son) {
    son.position.clear();
    son.first.clear();
    son.second.clear();
    son.narrow = true;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        const Locus& locus = loci[panel.order[j]];
        if (locus.first == missing || locus.second == missing) continue;
        son.position.push_back(static_cast<std::uint32_t>(j));
        son.first.push_back(locus.first);
        son.second.push_back(locus.second);
        son.narrow = son.narrow && isNarrow(locus.first) && isNarrow(locus.second);
    }
}

bool panelCanMatch(const ParentPanel& panel, const PanelSon& son, std::int32_t radius) {
    if (radius < 0) return false;
    if (panel.narrow && son.narrow) return true;
    const std::uint64_t largestSum = (std::uint64_t{static_cast<std::uint32_t>(radius)} + 1) *
                                     std::max<std::uint64_t>(panel.loci, 1);
    return largestSum <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

std::size_t findPanelMatches(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                             std::size_t* matches) {
    if (panel.narrow && son.narrow) return matchNarrow(panel, son, radius, matches);
    return matchWide(panel, son, radius, matches);
}

}  // namespace parentmatch
