#include "matching/parent_panel.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <utility>

#include "base/parallel.hpp"
#include "base/vector_clones.hpp"

namespace parentmatch {

namespace {

bool isNarrow(std::int32_t allele) {
    return allele >= -narrowAlleleLimit && allele <= narrowAlleleLimit;
}

// Fills the unused places of the last block: far from every narrow allele, so
// those places do not keep the block alive; they are never reported.
constexpr std::int32_t paddingAllele = std::numeric_limits<std::int32_t>::min() / 2;

// Sorts allele sizes; a counting sort where they span a small range, as
// allele sizes do, since panels of many parents sort them locus by locus.
void sortAlleles(std::vector<std::int32_t>& alleles) {
    if (alleles.size() < 64) {
        std::sort(alleles.begin(), alleles.end());
        return;
    }
    const auto [low, high] = std::minmax_element(alleles.begin(), alleles.end());
    const std::int64_t from = *low;
    const std::int64_t span = std::int64_t{*high} - from + 1;
    if (span > 4 * static_cast<std::int64_t>(alleles.size()) + 1024) {
        std::sort(alleles.begin(), alleles.end());
        return;
    }
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(span), 0);
    for (const std::int32_t allele : alleles) ++counts[static_cast<std::size_t>(allele - from)];
    std::size_t at = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        const auto value = static_cast<std::int32_t>(from + static_cast<std::int64_t>(v));
        std::fill_n(alleles.begin() + static_cast<std::ptrdiff_t>(at), counts[v], value);
        at += counts[v];
    }
}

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
        sortAlleles(alleles);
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

// Four 64-bit lanes that the compiler keeps in one AVX2 register, or in two
// SSE2 registers in the baseline copy; a SliceWord is read as one.
using Word = std::uint64_t __attribute__((vector_size(32), may_alias));

// Inlined into the copies chosen at load time; passed by reference, as
// vectors passed by value would depend on the copy's ABI.
#define PARENTMATCH_INLINE inline __attribute__((always_inline))

PARENTMATCH_INLINE const Word& asWord(const SliceWord& slice) {
    return *reinterpret_cast<const Word*>(&slice);
}

PARENTMATCH_INLINE bool allSet(const Word& word) {
    const Word clear = ~word;
    return (clear[0] | clear[1] | clear[2] | clear[3]) == 0;
}

// A bit-sliced counter per parent, of the fewest bits that hold R + 1,
// starting at 2^bits - (R + 1): it carries out of its top bit exactly when
// the sum of the per-locus smaller distances passes R. A parent that has
// passed R is out for good, so its counter is never looked at again.
template <int R>
PARENTMATCH_INLINE std::size_t matchSlicedAt(const ParentPanel& panel, const PanelSon& son,
                                             std::size_t* matches) {
    constexpr int planes = R + 1;
    constexpr int bits = std::bit_width(static_cast<unsigned>(R + 1));
    constexpr unsigned start = (1u << bits) - (R + 1);
    // Locus after locus over a chunk of words, so that each row is read in
    // order; a word whose parents are all out is skipped.
    constexpr std::size_t chunkWords = 32;
    const SlicedScreen& screen = panel.sliced;
    const SliceWord* table = screen.bits.data();
    const std::size_t* rows = son.sliceRows.data();
    const std::size_t present = son.position.size();
    const Word ones = ~Word{};
    std::size_t found = 0;
    Word out[chunkWords];
    Word counter[chunkWords][bits];
    for (std::size_t chunk = 0; chunk < screen.words; chunk += chunkWords) {
        const std::size_t words = std::min(chunkWords, screen.words - chunk);
        for (std::size_t w = 0; w < words; ++w) {
            out[w] = asWord(screen.padding[chunk + w]);
#pragma GCC unroll 8
            for (int i = 0; i < bits; ++i) counter[w][i] = (start >> i) & 1u ? ones : Word{};
        }
        bool alive = true;
        for (std::size_t j = 0; j < present && alive; ++j) {
            const SliceWord* a = table + rows[2 * j] + chunk * planes;
            const SliceWord* b = table + rows[2 * j + 1] + chunk * planes;
            alive = false;
            for (std::size_t w = 0; w < words; ++w, a += planes, b += planes) {
                if (allSet(out[w])) continue;
                // within t: a son allele lies within t of one of the
                // parent's. The distance, capped at R + 1, in binary: t + 1
                // where within t + 1 but not within t.
                Word distance[bits] = {};
                Word below = asWord(a[0]) | asWord(b[0]);
#pragma GCC unroll 16
                for (int t = 0; t < planes; ++t) {
                    const Word next = t + 1 < planes ? asWord(a[t + 1]) | asWord(b[t + 1]) : ones;
                    const Word exactly = next & ~below;
#pragma GCC unroll 8
                    for (int i = 0; i < bits; ++i) {
                        if (((t + 1) >> i) & 1) distance[i] |= exactly;
                    }
                    below = next;
                }
                Word carry{};
#pragma GCC unroll 8
                for (int i = 0; i < bits; ++i) {
                    const Word half = counter[w][i] ^ distance[i];
                    const Word sum = half ^ carry;
                    carry = (counter[w][i] & distance[i]) | (half & carry);
                    counter[w][i] = sum;
                }
                out[w] |= carry;
                alive = alive || !allSet(out[w]);
            }
        }
        for (std::size_t w = 0; w < words; ++w) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                std::uint64_t left = ~out[w][lane];
                while (left != 0) {
                    matches[found++] = (chunk + w) * sliceParents + lane * 64 +
                                       static_cast<std::size_t>(std::countr_zero(left));
                    left &= left - 1;
                }
            }
        }
    }
    return found;
}

template <int... R>
PARENTMATCH_INLINE std::size_t matchSlicedUpTo(const ParentPanel& panel, const PanelSon& son,
                                               std::size_t* matches,
                                               std::integer_sequence<int, R...>) {
    // The copy for the screen's radius: one compiled per radius, so that
    // its loops over planes and counter bits unroll.
    std::size_t found = 0;
    const bool done =
        ((panel.sliced.radius == R && (found = matchSlicedAt<R>(panel, son, matches), true)) ||
         ...);
    static_cast<void>(done);
    return found;
}

PARENTMATCH_VECTOR_CLONES
std::size_t matchSliced(const ParentPanel& panel, const PanelSon& son, std::size_t* matches) {
    return matchSlicedUpTo(panel, son, matches,
                           std::make_integer_sequence<int, slicedRadiusLimit + 1>{});
}

bool isCompact(std::int32_t allele) {
    return allele >= -compactAlleleLimit && allele < compactAlleleLimit;
}

bool compactSums(const ParentPanel& panel, std::int32_t radius) {
    return (std::uint64_t{static_cast<std::uint32_t>(radius)} + 1) *
               std::max<std::uint64_t>(panel.loci, 1) <=
           std::numeric_limits<std::uint16_t>::max();
}

std::size_t placeOf(const ParentPanel& panel, std::size_t parent, std::size_t position) {
    return ((parent / panelBlock) * panel.loci + position) * panelBlock + parent % panelBlock;
}

// Both alleles of every parent typed at panel locus j, sorted, into `alleles`.
void sortedTypedAlleles(const ParentPanel& panel, std::size_t j,
                        std::vector<std::int32_t>& alleles) {
    alleles.clear();
    for (std::size_t p = 0; p < panel.parents; ++p) {
        const std::size_t at = placeOf(panel, p, j);
        if (panel.counts[at] == 0) continue;
        alleles.push_back(panel.first[at]);
        alleles.push_back(panel.second[at]);
    }
    sortAlleles(alleles);
}

// Per locus (panel order), sorted: every value within `radius` of an allele
// of a parent typed there, inside the 32-bit range.
std::vector<std::vector<std::int32_t>> slicedValues(const ParentPanel& panel, std::int32_t radius) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    std::vector<std::vector<std::int32_t>> values(panel.loci);
    std::vector<std::int32_t> alleles;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        sortedTypedAlleles(panel, j, alleles);
        alleles.erase(std::unique(alleles.begin(), alleles.end()), alleles.end());
        std::int64_t next = lowest;  // the lowest value not yet listed
        for (const std::int32_t allele : alleles) {
            const std::int64_t from = std::max(next, std::int64_t{allele} - radius);
            const std::int64_t to = std::min(highest, std::int64_t{allele} + radius);
            for (std::int64_t v = from; v <= to; ++v) {
                values[j].push_back(static_cast<std::int32_t>(v));
            }
            next = std::max(next, to + 1);
        }
    }
    return values;
}

std::size_t slicedRowCount(const std::vector<std::vector<std::int32_t>>& values) {
    std::size_t rows = 0;
    for (const std::vector<std::int32_t>& locus : values) rows += 1 + locus.size();
    return rows;
}

void setBit(SliceWord& word, std::size_t parent) {
    word.lane[(parent % sliceParents) / 64] |= std::uint64_t{1} << (parent % 64);
}

inline std::uint32_t slicedRow(const SlicedScreen& screen, std::size_t position,
                               std::int32_t allele) {
    const std::uint32_t none = screen.firstRow[position];
    if (screen.lookupSize[position] != 0) {
        const std::int64_t i = std::int64_t{allele} - screen.lookupBase[position];
        if (i < 0 || i >= std::int64_t{screen.lookupSize[position]}) return none;
        return screen.lookup[screen.lookupStart[position] + static_cast<std::size_t>(i)];
    }
    const auto begin = screen.values.begin() + screen.valueStart[position];
    const auto end = screen.values.begin() + screen.valueStart[position + 1];
    const auto found = std::lower_bound(begin, end, allele);
    if (found == end || *found != allele) return none;
    return none + 1 + static_cast<std::uint32_t>(found - begin);
}

// Each parent's loci side by side, for the exact distance of the few that pass.
std::vector<ParentLocus> parentMajor(const ParentPanel& panel) {
    std::vector<ParentLocus> loci(panel.parents * panel.loci);
    for (std::size_t p = 0; p < panel.parents; ++p) {
        for (std::size_t j = 0; j < panel.loci; ++j) {
            const std::size_t at = placeOf(panel, p, j);
            loci[p * panel.loci + j] = {panel.first[at], panel.second[at], panel.counts[at] != 0};
        }
    }
    return loci;
}

// The mean over the loci of the chance that two alleles drawn from the
// parents lie within `radius` of each other: how slowly a parent's sum grows.
double meanCloseness(const ParentPanel& panel, std::int32_t radius) {
    if (panel.loci == 0) return 1.0;
    double total = 0;
    std::vector<std::int32_t> alleles;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        sortedTypedAlleles(panel, j, alleles);
        if (alleles.empty()) {
            total += 1.0;
            continue;
        }
        // For each allele, how many lie within the radius: a sliding window.
        std::size_t low = 0;
        std::size_t high = 0;
        double close = 0;
        for (const std::int32_t allele : alleles) {
            while (std::int64_t{alleles[low]} < std::int64_t{allele} - radius) ++low;
            while (high < alleles.size() &&
                   std::int64_t{alleles[high]} <= std::int64_t{allele} + radius) {
                ++high;
            }
            close += static_cast<double>(high - low);
        }
        const auto count = static_cast<double>(alleles.size());
        total += close / (count * count);
    }
    return total / static_cast<double>(panel.loci);
}

}  // namespace

bool slicedScreenPays(const ParentPanel& panel, std::int32_t radius) {
    if (radius < 0 || radius > slicedRadiusLimit || panel.parents < slicedParentsMinimum) {
        return false;
    }
    // Over many loci that tell parents apart, blocks of 32 parents stop
    // sooner than words of 256, once a few parents are left in a word.
    if (panel.loci > slicedManyLoci && meanCloseness(panel, radius) < slicedClosenessMinimum) {
        return false;
    }
    const std::size_t planes = static_cast<std::size_t>(radius) + 1;
    const std::size_t words = (panel.parents + sliceParents - 1) / sliceParents;
    const std::size_t tableBytes =
        slicedRowCount(slicedValues(panel, radius)) * words * planes * sizeof(SliceWord);
    const std::size_t panelBytes = panel.first.size() * 3 * sizeof(std::int32_t);
    return tableBytes <= 4 * panelBytes + (std::size_t{16} << 20);
}

SlicedScreen makeSlicedScreen(const ParentPanel& panel, std::int32_t radius, unsigned threads) {
    const std::vector<std::vector<std::int32_t>> values = slicedValues(panel, radius);
    SlicedScreen screen;
    screen.radius = radius;
    screen.words = (panel.parents + sliceParents - 1) / sliceParents;
    const std::size_t planes = static_cast<std::size_t>(radius) + 1;
    screen.valueStart.push_back(0);
    std::uint32_t rows = 0;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        const std::vector<std::int32_t>& locus = values[j];
        screen.firstRow.push_back(rows);
        screen.values.insert(screen.values.end(), locus.begin(), locus.end());
        screen.valueStart.push_back(static_cast<std::uint32_t>(screen.values.size()));
        rows += 1 + static_cast<std::uint32_t>(locus.size());
        // A table from value to row where the values are dense.
        const std::int64_t span =
            locus.empty() ? 0 : std::int64_t{locus.back()} - std::int64_t{locus.front()} + 1;
        const bool dense =
            !locus.empty() && span <= 4 * static_cast<std::int64_t>(locus.size()) + 64;
        screen.lookupBase.push_back(locus.empty() ? 0 : locus.front());
        screen.lookupStart.push_back(static_cast<std::uint32_t>(screen.lookup.size()));
        screen.lookupSize.push_back(dense ? static_cast<std::uint32_t>(span) : 0);
        if (dense) {
            const std::size_t from = screen.lookup.size();
            screen.lookup.resize(from + static_cast<std::size_t>(span), screen.firstRow[j]);
            for (std::size_t i = 0; i < locus.size(); ++i) {
                screen.lookup[from + static_cast<std::size_t>(std::int64_t{locus[i]} -
                                                              std::int64_t{locus.front()})] =
                    screen.firstRow[j] + 1 + static_cast<std::uint32_t>(i);
            }
        }
    }
    screen.bits.assign(std::size_t{rows} * screen.words * planes, SliceWord{});
    const auto word = [&](std::uint32_t row, std::size_t parent, std::size_t t) -> SliceWord& {
        return screen.bits[(row * screen.words + parent / sliceParents) * planes + t];
    };
    // Each locus has rows of its own.
    inParallel(panel.loci, threads, [&](std::size_t j) {
        const std::uint32_t first = screen.firstRow[j];
        const std::uint32_t end = first + 1 + static_cast<std::uint32_t>(values[j].size());
        for (std::size_t p = 0; p < panel.parents; ++p) {
            const std::size_t at = placeOf(panel, p, j);
            if (panel.counts[at] == 0) {
                // A locus with a missing allele adds nothing: within 0 of all.
                for (std::uint32_t row = first; row < end; ++row) {
                    for (std::size_t t = 0; t < planes; ++t) setBit(word(row, p, t), p);
                }
                continue;
            }
            for (const std::int32_t allele : {panel.first[at], panel.second[at]}) {
                for (std::int64_t offset = -radius; offset <= radius; ++offset) {
                    const std::int64_t value = std::int64_t{allele} + offset;
                    if (value < std::numeric_limits<std::int32_t>::min() ||
                        value > std::numeric_limits<std::int32_t>::max()) {
                        continue;
                    }
                    const std::uint32_t row =
                        slicedRow(screen, j, static_cast<std::int32_t>(value));
                    for (auto t = static_cast<std::size_t>(offset < 0 ? -offset : offset);
                         t < planes; ++t) {
                        setBit(word(row, p, t), p);
                    }
                }
            }
        }
    });
    screen.padding.assign(screen.words, SliceWord{});
    for (std::size_t p = panel.parents; p < screen.words * sliceParents; ++p) {
        setBit(screen.padding[p / sliceParents], p);
    }
    return screen;
}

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
    panel.byParent = parentMajor(panel);
    return panel;
}

namespace {

void fillSliceRows(const ParentPanel& panel, PanelSon& son) {
    son.sliceRows.clear();
    const SlicedScreen& screen = panel.sliced;
    if (screen.radius < 0) return;
    const std::size_t rowSize = screen.words * (static_cast<std::size_t>(screen.radius) + 1);
    const std::size_t typed = son.position.size();
    son.sliceRows.resize(2 * typed);
    std::size_t* rows = son.sliceRows.data();
    for (std::size_t j = 0; j < typed; ++j) {
        const std::size_t position = son.position[j];
        rows[2 * j] = slicedRow(screen, position, son.first[j]) * rowSize;
        rows[2 * j + 1] = slicedRow(screen, position, son.second[j]) * rowSize;
    }
}

}  // namespace

// Every son is prepared once for each panel: the lists are sized for every
// locus and cut to the typed ones, not grown allele by allele.
void preparePanelSon(const ParentPanel& panel, std::span<const std::int32_t> alleles,
                     std::int32_t missing, PanelSon& son) {
    son.position.resize(panel.loci);
    son.first.resize(panel.loci);
    son.second.resize(panel.loci);
    std::uint32_t* position = son.position.data();
    std::int32_t* first = son.first.data();
    std::int32_t* second = son.second.data();
    std::size_t typed = 0;
    bool narrow = true;
    bool compact = true;
    for (std::size_t j = 0; j < panel.loci; ++j) {
        const std::int32_t a1 = alleles[2 * panel.order[j]];
        const std::int32_t a2 = alleles[2 * panel.order[j] + 1];
        if (a1 == missing || a2 == missing) continue;
        position[typed] = static_cast<std::uint32_t>(j);
        first[typed] = a1;
        second[typed] = a2;
        ++typed;
        narrow = narrow && isNarrow(a1) && isNarrow(a2);
        compact = compact && isCompact(a1) && isCompact(a2);
    }
    son.position.resize(typed);
    son.first.resize(typed);
    son.second.resize(typed);
    son.narrow = narrow;
    son.compact = compact;
    fillSliceRows(panel, son);
    if (!panel.compact || !compact) {
        son.compactFirst.clear();
        son.compactSecond.clear();
        return;
    }
    son.compactFirst.resize(typed);
    son.compactSecond.resize(typed);
    for (std::size_t j = 0; j < typed; ++j) {
        son.compactFirst[j] = static_cast<std::int16_t>(first[j]);
        son.compactSecond[j] = static_cast<std::int16_t>(second[j]);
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
    if (panel.sliced.radius == radius) return matchSliced(panel, son, matches);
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
    const ParentLocus* loci = panel.byParent.data() + parent * panel.loci;
    for (std::size_t j = 0; j < son.position.size(); ++j) {
        const ParentLocus& locus = loci[son.position[j]];
        if (!locus.counts) continue;
        const auto distance = [](std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; };
        const std::int64_t p1 = locus.first;
        const std::int64_t p2 = locus.second;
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
