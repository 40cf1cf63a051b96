#pragma once

#include <cstddef>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <vector>

namespace parentmatch {

// The allele spread of every parent (see alleleSpread), by table row.
std::vector<std::int32_t> parentSpreads(const CheckedTables& tables);

// The parents of a son's included then semi-included candidates of one role,
// stably sorted by ascending allele spread.
std::vector<std::uint32_t> rankCandidates(const std::vector<Candidate>& included,
                                          const std::vector<Candidate>& semiIncluded,
                                          const std::vector<std::int32_t>& spreads);

// The families of one son in the order of the reports: his ranked mothers
// outer, his ranked fathers inner; `spreads` as parentSpreads gives them.
std::vector<Family> familiesOf(const AnalysisInput& input, const SonRecord& son,
                               const std::vector<std::int32_t>& spreads,
                               const RunParameters& parameters);

// For one son, which loci each candidate can explain with each of the son's
// alleles: bit k of a candidate's first (second) words is set when the son's
// first (second) allele at locus k fits one of the candidate's alleles within
// the radius. A trio passes a locus when the mother fits one allele and the
// father the other, so the whole trio test becomes a few word operations per
// pair, whatever the number of loci.
struct LocusFits {
    std::size_t words = 0;
    std::vector<std::uint64_t> first;  // [candidate * words + word]
    std::vector<std::uint64_t> second;
};

// One son's ranked mothers and fathers and their locus masks.
struct RankedCandidates {
    std::vector<std::uint32_t> mothers;
    std::vector<std::uint32_t> fathers;
    LocusFits motherFits;
    LocusFits fatherFits;
};

RankedCandidates rankedCandidates(const AnalysisInput& input, const SonRecord& son,
                                  const std::vector<std::int32_t>& spreads,
                                  const RunParameters& parameters);

// The families among the son's candidate pairs firstPair .. endPair-1, the
// pairs numbered in report order (mother rank * fathers + father rank), so a
// son with very many can be written in parts that share one ranking.
std::vector<Family> familiesOf(const RankedCandidates& candidates, std::uint32_t son,
                               std::size_t loci, std::size_t firstPair, std::size_t endPair);

// Whether the son has a family at all; stops at the first.
bool hasFamily(const AnalysisInput& input, const SonRecord& son, const RunParameters& parameters);

}  // namespace parentmatch
