#include "families/family.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <utility>
#include <vector>

#include "input/checked_tables.hpp"
#include "matching/genotype.hpp"

namespace parentmatch {

namespace {

// Whether a son allele is within the radius of either parent allele; an
// allele missing on either side is within every radius that is not negative.
// Without branches: this runs for every candidate of every son at every locus.
bool alleleFits(std::int32_t allele, std::int32_t first, std::int32_t second, std::int32_t missing,
                std::int64_t radius) {
    const auto within = [&](std::int32_t parent) {
        const std::int64_t difference = std::int64_t{allele} - parent;
        const std::int64_t distance =
            allele == missing || parent == missing
                ? 0
                : std::min<std::int64_t>(difference < 0 ? -difference : difference,
                                         std::numeric_limits<std::int32_t>::max());
        return distance <= radius;
    };
    const bool nearFirst = within(first);
    const bool nearSecond = within(second);
    return nearFirst || nearSecond;
}

LocusFits locusFits(const CheckedTables& tables, std::size_t son,
                    const std::vector<std::uint32_t>& candidates, const RunParameters& parameters) {
    const auto sonAlleles = tables.sonAlleles(son);
    const std::size_t loci = tables.locusCount();
    const std::int32_t missing = parameters.missingValueCode;
    const std::int64_t radius = parameters.radius;
    LocusFits fits;
    fits.words = (loci + 63) / 64;
    fits.first.assign(candidates.size() * fits.words, 0);
    fits.second.assign(candidates.size() * fits.words, 0);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const auto alleles = tables.parentAlleles(candidates[c]);
        for (std::size_t w = 0; w < fits.words; ++w) {
            std::uint64_t first = 0;
            std::uint64_t second = 0;
            for (std::size_t k = 64 * w; k < std::min(loci, 64 * w + 64); ++k) {
                const std::uint64_t bit = std::uint64_t{1} << (k % 64);
                const std::int32_t a = alleles[2 * k];
                const std::int32_t b = alleles[2 * k + 1];
                first |= alleleFits(sonAlleles[2 * k], a, b, missing, radius) ? bit : 0;
                second |= alleleFits(sonAlleles[2 * k + 1], a, b, missing, radius) ? bit : 0;
            }
            fits.first[c * fits.words + w] = first;
            fits.second[c * fits.words + w] = second;
        }
    }
    return fits;
}

bool passesEveryLocus(const LocusFits& mothers, std::size_t m, const LocusFits& fathers,
                      std::size_t f, std::size_t loci) {
    const std::size_t words = mothers.words;
    for (std::size_t w = 0; w < words; ++w) {
        const std::size_t lociInWord = std::min<std::size_t>(64, loci - 64 * w);
        const std::uint64_t every =
            lociInWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lociInWord) - 1;
        const std::uint64_t explained =
            (mothers.first[m * words + w] & fathers.second[f * words + w]) |
            (mothers.second[m * words + w] & fathers.first[f * words + w]);
        if (explained != every) return false;
    }
    return true;
}

// The candidates' masks, for ranked or unranked candidates.
RankedCandidates withFits(RankedCandidates candidates, const AnalysisInput& input,
                          const SonRecord& son, const RunParameters& parameters) {
    if (candidates.mothers.empty() || candidates.fathers.empty()) return candidates;
    candidates.motherFits = locusFits(input.tables, son.son, candidates.mothers, parameters);
    candidates.fatherFits = locusFits(input.tables, son.son, candidates.fathers, parameters);
    return candidates;
}

std::vector<std::uint32_t> candidateParents(const std::vector<Candidate>& included,
                                            const std::vector<Candidate>& semiIncluded) {
    std::vector<std::uint32_t> parents;
    parents.reserve(included.size() + semiIncluded.size());
    for (const Candidate& candidate : included) parents.push_back(candidate.parent);
    for (const Candidate& candidate : semiIncluded) parents.push_back(candidate.parent);
    return parents;
}

// Calls `pair(m, f)` for every compatible pair of ranked candidates among
// pairs firstPair .. endPair-1 (numbered mothers outer); a parent tried in both
// roles is never paired with itself.
template <class Pair>
void forEachCompatiblePair(const RankedCandidates& candidates, std::size_t loci,
                           std::size_t firstPair, std::size_t endPair, const Pair& pair) {
    const std::size_t fathers = candidates.fathers.size();
    if (fathers == 0) return;
    endPair = std::min(endPair, candidates.mothers.size() * fathers);
    for (std::size_t m = firstPair / fathers; m * fathers < endPair; ++m) {
        const std::size_t start = m * fathers;
        const std::size_t end = std::min(fathers, endPair - start);
        for (std::size_t f = firstPair > start ? firstPair - start : 0; f < end; ++f) {
            if (candidates.mothers[m] == candidates.fathers[f]) continue;
            if (!passesEveryLocus(candidates.motherFits, m, candidates.fatherFits, f, loci)) {
                continue;
            }
            pair(m, f);
        }
    }
}

template <class Pair>
void forEachCompatiblePair(const RankedCandidates& candidates, std::size_t loci, const Pair& pair) {
    forEachCompatiblePair(candidates, loci, 0, std::numeric_limits<std::size_t>::max(), pair);
}

std::size_t candidatePairs(const SonRecord& son) {
    return (son.mothersIncluded.size() + son.mothersSemiIncluded.size()) *
           (son.fathersIncluded.size() + son.fathersSemiIncluded.size());
}

// The room to reserve for the families: a few MB for every candidate pair as
// it is; beyond, the compatible pairs are counted first, so many candidates
// and few families never cost memory.
std::size_t familiesToReserve(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                              const std::vector<std::int32_t>& spreads,
                              const RunParameters& parameters) {
    constexpr std::size_t pairsReservedUncounted = std::size_t{1} << 16;
    std::size_t pairs = 0;
    for (const SonRecord& son : sons) pairs += candidatePairs(son);
    if (pairs <= pairsReservedUncounted) return pairs;
    pairs = 0;
    for (const SonRecord& son : sons) {
        if (candidatePairs(son) == 0) continue;
        const RankedCandidates candidates = rankedCandidates(input, son, spreads, parameters);
        forEachCompatiblePair(candidates, input.tables.locusCount(),
                              [&pairs](std::size_t, std::size_t) { ++pairs; });
    }
    return pairs;
}

}  // namespace

std::vector<std::uint32_t> rankCandidates(const std::vector<Candidate>& included,
                                          const std::vector<Candidate>& semiIncluded,
                                          const std::vector<std::int32_t>& spreads) {
    std::vector<std::uint32_t> ranked = candidateParents(included, semiIncluded);
    std::stable_sort(ranked.begin(), ranked.end(), [&spreads](std::uint32_t a, std::uint32_t b) {
        return spreads[a] < spreads[b];
    });
    return ranked;
}

std::vector<std::int32_t> parentSpreads(const CheckedTables& tables) {
    std::vector<std::int32_t> spreads(tables.parents().rowCount());
    for (std::size_t p = 0; p < spreads.size(); ++p) {
        spreads[p] = alleleSpread(tables.parentAlleles(p));
    }
    return spreads;
}

RankedCandidates rankedCandidates(const AnalysisInput& input, const SonRecord& son,
                                  const std::vector<std::int32_t>& spreads,
                                  const RunParameters& parameters) {
    return withFits({rankCandidates(son.mothersIncluded, son.mothersSemiIncluded, spreads),
                     rankCandidates(son.fathersIncluded, son.fathersSemiIncluded, spreads),
                     {},
                     {}},
                    input, son, parameters);
}

std::vector<Family> familiesOf(const RankedCandidates& candidates, std::uint32_t son,
                               std::size_t loci, std::size_t firstPair, std::size_t endPair) {
    std::vector<Family> families;
    forEachCompatiblePair(candidates, loci, firstPair, endPair, [&](std::size_t m, std::size_t f) {
        families.push_back({son, candidates.mothers[m], candidates.fathers[f]});
    });
    return families;
}

std::vector<Family> familiesOf(const AnalysisInput& input, const SonRecord& son,
                               const std::vector<std::int32_t>& spreads,
                               const RunParameters& parameters) {
    if (candidatePairs(son) == 0) return {};
    return familiesOf(rankedCandidates(input, son, spreads, parameters), son.son,
                      input.tables.locusCount(), 0, std::numeric_limits<std::size_t>::max());
}

bool hasFamily(const AnalysisInput& input, const SonRecord& son, const RunParameters& parameters) {
    if (candidatePairs(son) == 0) return false;
    // Whether a pair exists does not depend on the order: no ranking.
    const RankedCandidates candidates =
        withFits({candidateParents(son.mothersIncluded, son.mothersSemiIncluded),
                  candidateParents(son.fathersIncluded, son.fathersSemiIncluded),
                  {},
                  {}},
                 input, son, parameters);
    for (std::size_t m = 0; m < candidates.mothers.size(); ++m) {
        for (std::size_t f = 0; f < candidates.fathers.size(); ++f) {
            if (candidates.mothers[m] != candidates.fathers[f] &&
                passesEveryLocus(candidates.motherFits, m, candidates.fatherFits, f,
                                 input.tables.locusCount())) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Family> assembleFamilies(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                     const RunParameters& parameters) {
    requireRowsOf(input, sons);
    const std::vector<std::int32_t> spreads = parentSpreads(input.tables);
    std::vector<Family> families;
    // Allocated once: a family-heavy run holds tens of millions of families.
    families.reserve(familiesToReserve(input, sons, spreads, parameters));
    for (const SonRecord& son : sons) {
        if (candidatePairs(son) == 0) continue;
        const RankedCandidates candidates = rankedCandidates(input, son, spreads, parameters);
        forEachCompatiblePair(
            candidates, input.tables.locusCount(), [&](std::size_t m, std::size_t f) {
                families.push_back({son.son, candidates.mothers[m], candidates.fathers[f]});
            });
    }
    return families;
}

}  // namespace parentmatch
