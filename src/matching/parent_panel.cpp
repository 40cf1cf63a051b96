#include "matching/parent_panel.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

// The search spends nearly all its time in the loops below; built with -O3
// they vectorise, and on x86-64 a second copy for AVX2 is chosen at load time
// where the processor has it. A build can leave the AVX2 copy out, so that the
// baseline copy is tested too; ThreadSanitizer cannot run the load-time choice.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PARENTMATCH_NO_VECTOR_CLONES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PARENTMATCH_NO_VECTOR_CLONES
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(PARENTMATCH_NO_VECTOR_CLONES)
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

// How often two alleles drawn from the parents at a locus are equal (the sum
// of the squared allele frequencies): the rarer, the sooner that locus rules
// a parent out.
std::vector<double> identityChance(const CheckedTables& tables,
                                   std::span<const std::uint32_t> parents, std::int32_t missing) {
    const std::size_t loci = tables.locusCount();
    std::vector<double> chances(loci, 1.0);
    std::vector<std::int32_t> alleles;
    for (std::size_t k = 0; k < loci; ++k) {
        alleles.clear();
        for (const std::uint32_t parent : parents) {
            const auto held = tables.parentAlleles(parent);
            if (held[2 * k] != missing) alleles.push_back(held[2 * k]);
            if (held[2 * k + 1] != missing) alleles.push_back(held[2 * k + 1]);
        }
        if (alleles.empty()) continue;
        std::sort(alleles.begin(), alleles.end());
        double sum = 0;
        for (std::size_t i = 0; i < alleles.size();) {
            std::size_t j = i;
            while (j < alleles.size() && alleles[j] == alleles[i]) ++j;
            const double share = static_cast<double>(j - i) / static_cast<double>(alleles.size());
            sum += share * share;
            i = j;
        }
        chances[k] = sum;
    }
    return chances;
}

// Exact for any two 32-bit values.
inline std::uint32_t wideDiff(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(std::max(a, b)) - static_cast<std::uint32_t>(std::min(a, b));
}

// How a locus's smaller distance is taken and summed. Compact: 16-bit lanes,
// twice as many per instruction, each distance clamped at radius + 1 (the
// sums stay below 2^16). Narrow: plain 32-bit differences and sums. Wide:
// exact unsigned differences, clamped at radius + 1. Clamping keeps every
// "sum at most radius" exact.
enum class Lanes { compact, narrow, wide };

template <Lanes lanes>
struct LaneTypes {
    using Allele = std::int32_t;
    using Sum = std::uint32_t;
};

template <>
struct LaneTypes<Lanes::compact> {
    using Allele = std::int16_t;
    using Sum = std::uint16_t;
};

template <Lanes lanes>
inline typename LaneTypes<lanes>::Sum smallerDistance(typename LaneTypes<lanes>::Allele s1,
                                                      typename LaneTypes<lanes>::Allele s2,
                                                      typename LaneTypes<lanes>::Allele p1,
                                                      typename LaneTypes<lanes>::Allele p2,
                                                      typename LaneTypes<lanes>::Sum cap) {
    using Sum = typename LaneTypes<lanes>::Sum;
    if constexpr (lanes == Lanes::compact) {
        // Compact alleles differ by less than 2^15.
        const auto distance = [](std::int16_t a, std::int16_t b) {
            return static_cast<Sum>(std::abs(static_cast<std::int16_t>(a - b)));
        };
        return std::min(std::min(std::min(distance(s1, p1), distance(s1, p2)),
                                 std::min(distance(s2, p1), distance(s2, p2))),
                        cap);
    } else if constexpr (lanes == Lanes::narrow) {
        return static_cast<Sum>(std::min(std::min(std::abs(s1 - p1), std::abs(s1 - p2)),
                                         std::min(std::abs(s2 - p1), std::abs(s2 - p2))));
    } else {
        return std::min(std::min(std::min(wideDiff(s1, p1), wideDiff(s1, p2)),
                                 std::min(wideDiff(s2, p1), wideDiff(s2, p2))),
                        cap);
    }
}

template <Lanes lanes>
inline std::size_t matchBlocks(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                               std::size_t* matches) {
    using Allele = typename LaneTypes<lanes>::Allele;
    using Sum = typename LaneTypes<lanes>::Sum;
    const Allele* first;
    const Allele* second;
    const Sum* counts;
    const Allele* sonFirst;
    const Allele* sonSecond;
    if constexpr (lanes == Lanes::compact) {
        first = panel.compactFirst.data();
        second = panel.compactSecond.data();
        counts = panel.compactCounts.data();
        sonFirst = son.compactFirst.data();
        sonSecond = son.compactSecond.data();
    } else {
        first = panel.first.data();
        second = panel.second.data();
        counts = panel.counts.data();
        sonFirst = son.first.data();
        sonSecond = son.second.data();
    }
    const auto limit = static_cast<Sum>(radius);
    const auto cap = static_cast<Sum>(limit + 1);
    const Sum all = static_cast<Sum>(~Sum{0});
    const std::size_t loci = panel.loci;
    const std::size_t present = son.position.size();
    const std::size_t blocks = (panel.parents + panelBlock - 1) / panelBlock;
    std::size_t found = 0;
    Sum sum[panelBlock] = {};
    for (std::size_t b = 0; b < blocks; ++b) {
        bool alive = true;
        // The sums only grow: once no parent of the block is within the
        // radius, none will be.
        for (std::size_t j = 0; j < present && alive; ++j) {
            const std::size_t at = (b * loci + son.position[j]) * panelBlock;
            const Allele s1 = sonFirst[j];
            const Allele s2 = sonSecond[j];
            const Sum carried = j == 0 ? Sum{0} : all;
            Sum within = 0;
            for (std::size_t i = 0; i < panelBlock; ++i) {
                const Sum d = smallerDistance<lanes>(s1, s2, first[at + i], second[at + i], cap);
                sum[i] = static_cast<Sum>((sum[i] & carried) + (d & counts[at + i]));
                within = static_cast<Sum>(within | static_cast<Sum>(sum[i] <= limit));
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
std::size_t matchCompact(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                         std::size_t* matches) {
    return matchBlocks<Lanes::compact>(panel, son, radius, matches);
}

PARENTMATCH_VECTOR_CLONES
std::size_t matchNarrow(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                        std::size_t* matches) {
    return matchBlocks<Lanes::narrow>(panel, son, radius, matches);
}

PARENTMATCH_VECTOR_CLONES
std::size_t matchWide(const ParentPanel& panel, const PanelSon& son, std::int32_t radius,
                      std::size_t* matches) {
    return matchBlocks<Lanes::wide>(panel, son, radius, matches);
}

bool isCompact(std::int32_t allele) {
    return allele >= -compactAlleleLimit && allele < compactAlleleLimit;
}

bool compactSums(const ParentPanel& panel, std::int32_t radius) {
    return (std::uint64_t{static_cast<std::uint32_t>(radius)} + 1) *
               std::max<std::uint64_t>(panel.loci, 1) <=
           std::numeric_limits<std::uint16_t>::max();
}

}  // namespace

ParentPanel makeParentPanel(const CheckedTables& tables, std::span<const std::uint32_t> parents,
                            std::int32_t missing) {
    const std::size_t loci = tables.locusCount();
    ParentPanel panel;
    panel.parents = parents.size();
    panel.loci = loci;
    panel.narrow = loci <= narrowLocusLimit;
    panel.compact = true;
    const std::vector<double> identity = identityChance(tables, parents, missing);
    panel.order.resize(loci);
    std::iota(panel.order.begin(), panel.order.end(), std::size_t{0});
    std::stable_sort(
        panel.order.begin(), panel.order.end(),
        [&identity](std::size_t a, std::size_t b) { return identity[a] < identity[b]; });

    const std::size_t blocks = (parents.size() + panelBlock - 1) / panelBlock;
    const std::size_t size = blocks * loci * panelBlock;
    panel.first.assign(size, paddingAllele);
    panel.second.assign(size, paddingAllele);
    panel.counts.assign(size, ~std::uint32_t{0});
    for (std::size_t p = 0; p < parents.size(); ++p) {
        const auto held = tables.parentAlleles(parents[p]);
        for (std::size_t j = 0; j < loci; ++j) {
            const std::int32_t a1 = held[2 * panel.order[j]];
            const std::int32_t a2 = held[2 * panel.order[j] + 1];
            const std::size_t at = ((p / panelBlock) * loci + j) * panelBlock + p % panelBlock;
            if (a1 == missing || a2 == missing) {
                panel.counts[at] = 0;
                continue;
            }
            panel.first[at] = a1;
            panel.second[at] = a2;
            panel.narrow = panel.narrow && isNarrow(a1) && isNarrow(a2);
            panel.compact = panel.compact && isCompact(a1) && isCompact(a2);
        }
    }
    if (panel.compact) {
        const auto narrowed = [](const std::vector<std::int32_t>& alleles) {
            std::vector<std::int16_t> result(alleles.size());
            for (std::size_t i = 0; i < alleles.size(); ++i) {
                result[i] = static_cast<std::int16_t>(
                    std::clamp(alleles[i], -compactAlleleLimit, compactAlleleLimit - 1));
            }
            return result;
        };
        panel.compactFirst = narrowed(panel.first);
        panel.compactSecond = narrowed(panel.second);
        panel.compactCounts.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            panel.compactCounts[i] =
                panel.counts[i] != 0 ? std::uint16_t{0xffff} : std::uint16_t{0};
        }
    }
    return panel;
}

void preparePanelSon(const ParentPanel& panel, std::span<const std::int32_t> alleles,
                     std::int32_t missing, PanelSon& son) {
    son.position.clear();
    son.first.clear();
    son.second.clear();
    son.compactFirst.clear();
    son.compactSecond.clear();
    son.narrow = true;
    son.compact = true;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        const std::int32_t a1 = alleles[2 * panel.order[j]];
        const std::int32_t a2 = alleles[2 * panel.order[j] + 1];
        if (a1 == missing || a2 == missing) continue;
        son.position.push_back(static_cast<std::uint32_t>(j));
        son.first.push_back(a1);
        son.second.push_back(a2);
        son.narrow = son.narrow && isNarrow(a1) && isNarrow(a2);
        son.compact = son.compact && isCompact(a1) && isCompact(a2);
    }
    if (!panel.compact || !son.compact) return;
    for (std::size_t j = 0; j < son.first.size(); ++j) {
        son.compactFirst.push_back(static_cast<std::int16_t>(son.first[j]));
        son.compactSecond.push_back(static_cast<std::int16_t>(son.second[j]));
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
    if (panel.compact && son.compact && compactSums(panel, radius)) {
        return matchCompact(panel, son, radius, matches);
    }
    if (panel.narrow && son.narrow) return matchNarrow(panel, son, radius, matches);
    return matchWide(panel, son, radius, matches);
}

GenotypeDistance panelDistance(const ParentPanel& panel, const PanelSon& son, std::size_t parent) {
    // 64 bits hold every difference and every sum; as no term is negative,
    // clamping at the end equals saturating at every step.
    std::int64_t smaller = 0;
    std::int64_t larger = 0;
    const std::size_t base = (parent / panelBlock) * panel.loci * panelBlock + parent % panelBlock;
    for (std::size_t j = 0; j < son.position.size(); ++j) {
        const std::size_t at = base + son.position[j] * panelBlock;
        if (panel.counts[at] == 0) continue;
        const auto distance = [](std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; };
        const std::int64_t p1 = panel.first[at];
        const std::int64_t p2 = panel.second[at];
        const std::int64_t d1 = std::min(distance(son.first[j], p1), distance(son.first[j], p2));
        const std::int64_t d2 = std::min(distance(son.second[j], p1), distance(son.second[j], p2));
        smaller += std::min(d1, d2);
        larger += std::max(d1, d2);
    }
    constexpr std::int64_t held = std::numeric_limits<std::int32_t>::max();
    return {static_cast<std::int32_t>(std::min(smaller, held)),
            static_cast<std::int32_t>(std::min(larger, held))};
}

}  // namespace parentmatch
