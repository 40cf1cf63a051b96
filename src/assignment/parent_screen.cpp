#include "assignment/parent_screen.hpp"

#include <algorithm>

// Nearly all of the screen's time is the loop below: built with -O3 it
// vectorises, and on x86-64 an AVX2 copy is chosen at load time.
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

// Sizes are positive or 0, so a difference fits 32 bits; unsigned arithmetic
// keeps the loop free of overflow and easy to vectorise.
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
        counts[p] = static_cast<std::int16_t>(counts[p] + ((x != 0) & !explained));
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

}  // namespace parentmatch
