#include "assignment/parent_screen.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "base/vector_clones.hpp"

namespace parentmatch {

ParentColumns makeParentColumns(const GenotypeMatrix& parents) {
    ParentColumns columns;
    columns.parents = parents.individualCount();
    columns.loci = parents.locusCount();
    columns.first.resize(columns.parents * columns.loci);
    columns.second.resize(columns.parents * columns.loci);
    bool compact = true;
    for (std::size_t p = 0; p < columns.parents; ++p) {
        for (std::size_t l = 0; l < columns.loci; ++l) {
            const std::int32_t a = parents.allele(p, l, 0);
            const std::int32_t b = parents.allele(p, l, 1);
            columns.first[l * columns.parents + p] = a;
            columns.second[l * columns.parents + p] = b;
            compact = compact && a < compactLimit && b < compactLimit;
        }
    }
    if (compact) {
        columns.compactFirst.assign(columns.first.begin(), columns.first.end());
        columns.compactSecond.assign(columns.second.begin(), columns.second.end());
    }
    return columns;
}

namespace {

// Sizes are positive or 0 (missing), so a difference of two fits 32 bits
// and the loop needs no overflow check, which keeps it easy to vectorise.
PARENTMATCH_VECTOR_CLONES
void countLocus(const std::int32_t* __restrict first, const std::int32_t* __restrict second,
                std::int32_t* __restrict counts, std::size_t parents, std::int32_t a,
                std::int32_t b, std::int32_t tolerance) {
    for (std::size_t p = 0; p < parents; ++p) {
        const std::int32_t x = first[p];
        const std::int32_t y = second[p];
        const auto near = [tolerance](std::int32_t u, std::int32_t v) {
            const std::int32_t d = u - v;
            return static_cast<int>((d < 0 ? -d : d) <= tolerance);
        };
        // Bitwise, so the loop stays free of branches.
        const int explained = near(a, x) | near(a, y) | near(b, x) | near(b, y);
        counts[p] += static_cast<std::int32_t>((x != missingAllele) & !explained);
    }
}

PARENTMATCH_VECTOR_CLONES
void countCompactLocus(const std::int16_t* __restrict first, const std::int16_t* __restrict second,
                       std::int16_t* __restrict counts, std::size_t parents, std::int16_t a,
                       std::int16_t b, std::int16_t tolerance) {
    for (std::size_t p = 0; p < parents; ++p) {
        const std::int16_t x = first[p];
        const std::int16_t y = second[p];
        const auto near = [tolerance](std::int16_t u, std::int16_t v) {
            const auto d = static_cast<std::int16_t>(u - v);
            return static_cast<int>(static_cast<std::int16_t>(d < 0 ? -d : d) <= tolerance);
        };
        // Bitwise, so the loop stays free of branches.
        const int explained = near(a, x) | near(a, y) | near(b, x) | near(b, y);
        counts[p] = static_cast<std::int16_t>(counts[p] + ((x != missingAllele) & !explained));
    }
}

}  // namespace

void countParentMismatches(const ParentColumns& columns, std::span<const std::uint32_t> loci,
                           std::span<const std::int32_t> first,
                           std::span<const std::int32_t> second, std::int32_t tolerance,
                           std::span<std::int32_t> counts) {
    const bool compact =
        !columns.compactFirst.empty() && loci.size() < 32767 &&
        std::all_of(first.begin(), first.end(), [](std::int32_t a) { return a < compactLimit; }) &&
        std::all_of(second.begin(), second.end(), [](std::int32_t a) { return a < compactLimit; });
    if (compact) {
        // Both sizes lie in [0, 32767), so their difference fits 16 bits.
        const auto narrowTolerance =
            static_cast<std::int16_t>(std::clamp(tolerance, -1, compactLimit));
        std::vector<std::int16_t> compactCounts(columns.parents, 0);
        for (std::size_t i = 0; i < loci.size(); ++i) {
            const std::size_t offset = std::size_t{loci[i]} * columns.parents;
            countCompactLocus(columns.compactFirst.data() + offset,
                              columns.compactSecond.data() + offset, compactCounts.data(),
                              columns.parents, static_cast<std::int16_t>(first[i]),
                              static_cast<std::int16_t>(second[i]), narrowTolerance);
        }
        for (std::size_t p = 0; p < columns.parents; ++p) counts[p] += compactCounts[p];
        return;
    }
    for (std::size_t i = 0; i < loci.size(); ++i) {
        const std::size_t offset = std::size_t{loci[i]} * columns.parents;
        countLocus(columns.first.data() + offset, columns.second.data() + offset, counts.data(),
                   columns.parents, first[i], second[i], tolerance);
    }
}

namespace {

constexpr std::size_t wordBits = 64;
// Beyond this, the per-parent count above is used instead of the sets.
constexpr std::size_t smallestSetBudget = std::size_t{4} << 20;
constexpr std::size_t setBudgetPerGenotypeByte = 8;
// Beyond this many sizes per locus the set of a size is searched for, not tabled.
constexpr std::int64_t longestSetTable = 4096;

// Where `size` lies among the bounds of a locus: its set. Without branches,
// as the sizes of successive offspring are unrelated.
std::size_t setOf(const std::vector<std::int64_t>& bounds, std::int64_t size) {
    if (bounds.empty()) return 0;
    const std::int64_t* base = bounds.data();
    for (std::size_t length = bounds.size(); length > 1;) {
        const std::size_t half = length / 2;
        base = base[half] <= size ? base + half : base;
        length -= half;
    }
    // The first bound above the size.
    const std::size_t above = static_cast<std::size_t>(base - bounds.data()) + (*base <= size);
    return above == bounds.size() ? 0 : above;
}

// reached[1] collects the parents with at least one mismatch, reached[k] those
// with at least k: each locus moves the parents it mismatches one step up.
PARENTMATCH_VECTOR_CLONES
void addMismatches(const std::uint64_t* __restrict explainedFirst,
                   const std::uint64_t* __restrict explainedSecond,
                   std::uint64_t* __restrict mismatch, std::uint64_t* __restrict reached,
                   std::size_t words, std::size_t levels) {
    for (std::size_t w = 0; w < words; ++w) mismatch[w] = ~(explainedFirst[w] | explainedSecond[w]);
    for (std::size_t level = levels; level > 1; --level) {
        std::uint64_t* __restrict up = reached + (level - 1) * words;
        const std::uint64_t* __restrict below = reached + (level - 2) * words;
        for (std::size_t w = 0; w < words; ++w) up[w] |= below[w] & mismatch[w];
    }
    for (std::size_t w = 0; w < words; ++w) reached[w] |= mismatch[w];
}

// Most limits are this small: the levels of a few words then stay in
// registers over all loci, rather than each locus reading and writing them all.
constexpr std::size_t fewLevels = 4;
constexpr std::size_t blockWords = 4;

// The parents reaching `levels` mismatches among words [at, at + block), into
// `failed`; the sets of typed offspring locus i begin at sets + firstSets[i]
// and sets + secondSets[i].
template <std::size_t levels, std::size_t block>
inline __attribute__((always_inline)) void failedBlock(const std::uint64_t* __restrict sets,
                                                       const std::uint64_t* __restrict firstSets,
                                                       const std::uint64_t* __restrict secondSets,
                                                       std::size_t loci, std::size_t at,
                                                       std::uint64_t* __restrict failed) {
    std::uint64_t reached[levels][block] = {};
    for (std::size_t i = 0; i < loci; ++i) {
        const std::uint64_t* first = sets + firstSets[i] + at;
        const std::uint64_t* second = sets + secondSets[i] + at;
        for (std::size_t w = 0; w < block; ++w) {
            const std::uint64_t mismatch = ~(first[w] | second[w]);
            for (std::size_t level = levels - 1; level > 0; --level) {
                reached[level][w] |= reached[level - 1][w] & mismatch;
            }
            reached[0][w] |= mismatch;
        }
    }
    for (std::size_t w = 0; w < block; ++w) failed[at + w] = reached[levels - 1][w];
}

template <std::size_t levels>
inline __attribute__((always_inline)) void failedByBlocks(
    const std::uint64_t* __restrict sets, const std::uint64_t* __restrict firstSets,
    const std::uint64_t* __restrict secondSets, std::size_t loci, std::size_t words,
    std::uint64_t* __restrict failed) {
    std::size_t at = 0;
    for (; at + blockWords <= words; at += blockWords) {
        failedBlock<levels, blockWords>(sets, firstSets, secondSets, loci, at, failed);
    }
    for (; at < words; ++at) failedBlock<levels, 1>(sets, firstSets, secondSets, loci, at, failed);
}

PARENTMATCH_VECTOR_CLONES
void failedInRegisters(const std::uint64_t* __restrict sets,
                       const std::uint64_t* __restrict firstSets,
                       const std::uint64_t* __restrict secondSets, std::size_t loci,
                       std::size_t words, std::size_t levels, std::uint64_t* __restrict failed) {
    static_assert(fewLevels == 4);
    switch (levels) {
        case 1:
            failedByBlocks<1>(sets, firstSets, secondSets, loci, words, failed);
            break;
        case 2:
            failedByBlocks<2>(sets, firstSets, secondSets, loci, words, failed);
            break;
        case 3:
            failedByBlocks<3>(sets, firstSets, secondSets, loci, words, failed);
            break;
        default:
            failedByBlocks<4>(sets, firstSets, secondSets, loci, words, failed);
            break;
    }
}

// The sizes the parents typed at a locus carry, ascending, each once; and,
// where they span at most longestSetTable, per size from the lowest whether
// some parent carries it. Marked in a table rather than sorted: thousands of
// alleles take few sizes.
struct LocusSizes {
    std::vector<std::int32_t> sizes;
    std::int32_t lowest = 0;
    bool dense = false;
};

LocusSizes locusSizes(const GenotypeMatrix& parents, std::size_t locus) {
    LocusSizes result;
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    const std::size_t count = parents.individualCount();
    for (std::size_t p = 0; p < count; ++p) {
        if (!parents.typed(p, locus)) continue;
        for (unsigned copy = 0; copy < 2; ++copy) {
            lowest = std::min(lowest, parents.allele(p, locus, copy));
            highest = std::max(highest, parents.allele(p, locus, copy));
        }
    }
    if (lowest > highest) return result;
    result.lowest = lowest;
    result.dense = std::int64_t{highest} - lowest <= longestSetTable;
    if (result.dense) {
        std::vector<std::uint8_t> carried(static_cast<std::size_t>(highest - lowest) + 1, 0);
        for (std::size_t p = 0; p < count; ++p) {
            if (!parents.typed(p, locus)) continue;
            for (unsigned copy = 0; copy < 2; ++copy) {
                carried[static_cast<std::size_t>(parents.allele(p, locus, copy) - lowest)] = 1;
            }
        }
        for (std::size_t i = 0; i < carried.size(); ++i) {
            if (carried[i] != 0) result.sizes.push_back(lowest + static_cast<std::int32_t>(i));
        }
        return result;
    }
    for (std::size_t p = 0; p < count; ++p) {
        if (!parents.typed(p, locus)) continue;
        for (unsigned copy = 0; copy < 2; ++copy)
            result.sizes.push_back(parents.allele(p, locus, copy));
    }
    std::sort(result.sizes.begin(), result.sizes.end());
    result.sizes.erase(std::unique(result.sizes.begin(), result.sizes.end()), result.sizes.end());
    return result;
}

}  // namespace

MismatchScreen makeMismatchScreen(const GenotypeMatrix& parents, std::int32_t tolerance) {
    MismatchScreen screen;
    screen.parents = parents.individualCount();
    screen.words = (screen.parents + wordBits - 1) / wordBits;
    const std::size_t loci = parents.locusCount();
    // A size s is within the tolerance of allele x for x - t <= s < x + t + 1.
    const auto reachFrom = [tolerance](std::int32_t x) { return std::int64_t{x} - tolerance; };
    const auto reachTo = [tolerance](std::int32_t x) { return std::int64_t{x} + tolerance + 1; };
    std::size_t setCount = 0;
    std::vector<LocusSizes> carried;
    for (std::size_t l = 0; l < loci; ++l) {
        carried.push_back(locusSizes(parents, l));
        std::vector<std::int64_t> bounds;
        const std::vector<std::int32_t>& sizes = carried.back().sizes;
        if (tolerance >= 0) {
            // Both halves ascending: merged, they are the bounds in order.
            for (const std::int32_t x : sizes) bounds.push_back(reachFrom(x));
            for (const std::int32_t x : sizes) bounds.push_back(reachTo(x));
            std::inplace_merge(bounds.begin(),
                               bounds.begin() + static_cast<std::ptrdiff_t>(sizes.size()),
                               bounds.end());
        }
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        setCount += std::max<std::size_t>(bounds.size(), 1);
        screen.bounds.push_back(std::move(bounds));
    }
    const std::size_t budget =
        std::max(smallestSetBudget,
                 setBudgetPerGenotypeByte * screen.parents * loci * 2 * sizeof(std::int32_t));
    if (setCount > budget / sizeof(std::uint64_t) / std::max<std::size_t>(screen.words, 1)) {
        return MismatchScreen{};
    }
    screen.sets.assign(setCount * screen.words, 0);
    std::size_t next = 0;
    for (std::size_t l = 0; l < loci; ++l) {
        const std::vector<std::int64_t>& bounds = screen.bounds[l];
        const std::size_t sets = std::max<std::size_t>(bounds.size(), 1);
        screen.firstSet.push_back(next);
        const auto mark = [&](std::size_t set, std::size_t p) {
            screen.sets[next + set * screen.words + p / wordBits] |= std::uint64_t{1}
                                                                     << (p % wordBits);
        };
        const auto position = [&](std::int64_t bound) {
            return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), bound) -
                                            bounds.begin());
        };
        // Per size carried (from the lowest, where dense) the stretches it reaches.
        const LocusSizes& locus = carried[l];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reach;
        if (locus.dense && tolerance >= 0) {
            reach.resize(static_cast<std::size_t>(locus.sizes.back() - locus.lowest) + 1);
            for (const std::int32_t x : locus.sizes) {
                reach[static_cast<std::size_t>(x - locus.lowest)] = {
                    static_cast<std::uint32_t>(position(reachFrom(x))),
                    static_cast<std::uint32_t>(position(reachTo(x)))};
            }
        }
        const auto stretches = [&](std::int32_t x) -> std::pair<std::size_t, std::size_t> {
            if (!reach.empty()) return reach[static_cast<std::size_t>(x - locus.lowest)];
            return {position(reachFrom(x)), position(reachTo(x))};
        };
        for (std::size_t p = 0; p < screen.parents; ++p) {
            if (!parents.typed(p, l)) {
                for (std::size_t set = 0; set < sets; ++set) mark(set, p);
                continue;
            }
            for (std::size_t copy = 0; copy < 2; ++copy) {
                const std::int32_t x = parents.allele(p, l, static_cast<unsigned>(copy));
                // Stretch j (set j + 1) starts at bounds[j].
                const auto [from, to] = stretches(x);
                for (std::size_t j = from; j < to; ++j) mark(j + 1, p);
            }
        }
        next += sets * screen.words;
    }
    // The set of every size within reach of the locus's alleles, where few.
    for (std::size_t l = 0; l < loci; ++l) {
        const std::vector<std::int64_t>& bounds = screen.bounds[l];
        SetTable& table = screen.setTables.emplace_back();
        if (bounds.empty() || bounds.back() - bounds.front() > longestSetTable) continue;
        table.from = bounds.front();
        for (std::int64_t size = bounds.front(); size < bounds.back(); ++size) {
            table.sets.push_back(static_cast<std::uint32_t>(setOf(bounds, size)));
        }
    }
    screen.usable = true;
    return screen;
}

void screenParents(const MismatchScreen& screen, std::span<const std::uint32_t> loci,
                   std::span<const std::int32_t> first, std::span<const std::int32_t> second,
                   std::int32_t maxMismatches, std::vector<std::uint64_t>& scratch,
                   std::vector<std::size_t>& passed) {
    passed.clear();
    if (maxMismatches >= 0 && static_cast<std::size_t>(maxMismatches) >= loci.size()) {
        for (std::size_t p = 0; p < screen.parents; ++p) passed.push_back(p);
        return;
    }
    if (maxMismatches < 0) return;
    // Parents reaching level maxMismatches + 1 fail.
    const std::size_t levels = static_cast<std::size_t>(maxMismatches) + 1;
    const std::size_t words = screen.words;
    const auto setOfSize = [&](std::size_t locus, std::int32_t size) -> std::size_t {
        const SetTable& table = screen.setTables[locus];
        const std::int64_t at = std::int64_t{size} - table.from;
        if (at >= 0 && at < static_cast<std::int64_t>(table.sets.size())) {
            return table.sets[static_cast<std::size_t>(at)];
        }
        return table.sets.empty() ? setOf(screen.bounds[locus], size) : 0;
    };
    // Where the set of a size begins among screen.sets.
    const auto setStart = [&](std::size_t locus, std::int32_t size) -> std::uint64_t {
        return screen.firstSet[locus] + setOfSize(locus, size) * words;
    };
    const std::uint64_t* failed = nullptr;
    if (levels <= fewLevels) {
        // scratch: the failed parents, then where the sets of each locus begin.
        scratch.resize(words + 2 * loci.size());
        std::uint64_t* firstSets = scratch.data() + words;
        std::uint64_t* secondSets = firstSets + loci.size();
        for (std::size_t i = 0; i < loci.size(); ++i) {
            firstSets[i] = setStart(loci[i], first[i]);
            secondSets[i] = setStart(loci[i], second[i]);
        }
        failedInRegisters(screen.sets.data(), firstSets, secondSets, loci.size(), words, levels,
                          scratch.data());
        failed = scratch.data();
    } else {
        scratch.assign((levels + 1) * words, 0);
        std::uint64_t* mismatch = scratch.data();
        std::uint64_t* reached = scratch.data() + words;
        const std::uint64_t* sets = screen.sets.data();
        for (std::size_t i = 0; i < loci.size(); ++i) {
            addMismatches(sets + setStart(loci[i], first[i]), sets + setStart(loci[i], second[i]),
                          mismatch, reached, words, levels);
        }
        failed = reached + (levels - 1) * words;
    }
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t left = ~failed[w];
        if (w + 1 == words && screen.parents % wordBits != 0) {
            left &= (std::uint64_t{1} << (screen.parents % wordBits)) - 1;
        }
        while (left != 0) {
            passed.push_back(w * wordBits + static_cast<std::size_t>(std::countr_zero(left)));
            left &= left - 1;
        }
    }
}

}  // namespace parentmatch
