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

}  // namespace parentmatch
