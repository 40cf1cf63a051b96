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

// The same for his ranked mothers firstMother .. endMother-1 alone (endMother
// past the last is the last), so a son with very many can be written in parts.
std::vector<Family> familiesOf(const AnalysisInput& input, const SonRecord& son,
                               const std::vector<std::int32_t>& spreads,
                               const RunParameters& parameters, std::size_t firstMother,
                               std::size_t endMother);

// Whether the son has a family at all; stops at the first.
bool hasFamily(const AnalysisInput& input, const SonRecord& son, const RunParameters& parameters);

}  // namespace parentmatch
