#pragma once

#include <cstddef>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <vector>

namespace parentmatch {

// All candidate parents locus after locus, so that one offspring locus is
// held against every parent in one straight loop.
struct ParentColumns {
    std::size_t parents = 0;
    std::size_t loci = 0;
    std::vector<std::int32_t> first;  // [locus * parents + parent], missingAllele when untyped
    std::vector<std::int32_t> second;
    // The same in 16 bits, twice as many parents per instruction, when every
    // allele is below compactLimit (empty otherwise).
    std::vector<std::int16_t> compactFirst;
    std::vector<std::int16_t> compactSecond;
};

inline constexpr std::int32_t compactLimit = 32767;

ParentColumns makeParentColumns(const GenotypeMatrix& parents);

// Adds to counts[p] the loci among `loci` where parent p is typed and has no
// allele within `tolerance` of either offspring allele. `first` and `second`
// are the offspring's alleles at those loci, all typed.
void countParentMismatches(const ParentColumns& columns, std::span<const std::uint32_t> loci,
                           std::span<const std::int32_t> first,
                           std::span<const std::int32_t> second, std::int32_t tolerance,
                           std::span<std::int32_t> counts);

// The set of each size from `from` on, up to a locus's last bound.
struct SetTable {
    std::int64_t from = 0;
    std::vector<std::uint32_t> sets;
};

// Per locus, which parents explain an offspring allele (carry one within the
// tolerance, or are untyped there, so never a mismatch), as bit sets over the
// parents. The set changes only where some parent allele comes into or goes
// out of reach, so a locus needs one set per stretch of sizes between those
// bounds. Empty (usable false) when the sets would take much more memory than
// the parents' genotypes themselves.
struct MismatchScreen {
    bool usable = false;
    std::size_t parents = 0;
    std::size_t words = 0;  // 64-bit words per set
    // Per locus, sorted: stretch j runs from bounds[j - 1] up to bounds[j];
    // sizes before the first or from the last on have set 0 (untyped parents only).
    std::vector<std::vector<std::int64_t>> bounds;
    std::vector<std::size_t> firstSet;  // per locus, the word where its set 0 begins
    std::vector<std::uint64_t> sets;
    // Per locus the set of every size from bounds[0] up to the last bound
    // (empty where too many sizes), so that finding one is a lookup.
    std::vector<SetTable> setTables;
};

MismatchScreen makeMismatchScreen(const GenotypeMatrix& parents, std::int32_t tolerance);

// The parents (ascending) with at most maxMismatches mismatches at `loci`,
// where the offspring has alleles `first` and `second`, all typed. `scratch`
// is reused between calls.
void screenParents(const MismatchScreen& screen, std::span<const std::uint32_t> loci,
                   std::span<const std::int32_t> first, std::span<const std::int32_t> second,
                   std::int32_t maxMismatches, std::vector<std::uint64_t>& scratch,
                   std::vector<std::size_t>& passed);

}  // namespace parentmatch
