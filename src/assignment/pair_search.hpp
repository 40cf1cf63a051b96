#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <utility>
#include <vector>

#include "assignment/parent_screen.hpp"

namespace parentmatch {

// How a trio is scored: the log10 likelihood ratio of "this pair are the
// parents" against "an unrelated pair", locus by locus. An offspring allele
// comes from a parent allele a with chance (1 - typingError) g(|o - a|), where
// g(0) = 1 and g(k) = deviationPerBp^k up to the tolerance (0 beyond), or is a
// typing error, drawn from the allele frequencies, with chance typingError.
struct ScoreModel {
    std::int32_t tolerance = 0;
    double typingError = 0.02;
    double deviationPerBp = 0.05;
    // Per locus the allele sizes seen in the candidate parents, sorted, with
    // their frequencies (a small count added to every allele, seen or not).
    std::vector<std::vector<std::pair<std::int32_t, double>>> frequencies;
    std::vector<double> unseenFrequency;  // per locus
    // (1 - typingError) g(k) for k = 0 up to the tolerance (at most 64 bp).
    std::vector<double> sizingWeights;
};

ScoreModel makeScoreModel(const GenotypeMatrix& parents, std::int32_t tolerance);

// The two ranked lists a decision needs for one offspring.
struct OffspringScores {
    std::vector<PairScore> pairs;  // best first, at most the kept number
    // Per pair, the lone scores of its dam and its sire: what the other parent
    // adds is the pair's score minus them.
    std::vector<std::array<double, 2>> pairAlone;
    std::vector<PairScore> dams;   // lone dams, best first, at most two
    std::vector<PairScore> sires;  // lone sires, best first, at most two
    std::int32_t lociTyped = 0;    // loci typed in the offspring
};

// Which pairs are weighed: those of the pairedParents best lone dams and
// lone sires (by ranksBefore on their lone scores) among the parents with at
// most maxMismatches mismatches, the pair too with at most maxMismatches;
// the best keptPairs are kept. A true parent is nearly always among the best
// few on its own, and the limit keeps the pairs per offspring few.
struct SearchLimits {
    std::int32_t maxMismatches = 0;
    std::size_t keptPairs = 5;
    std::size_t pairedParents = 8;
};

// Better first: higher score, then fewer mismatches, less deviation, lower indices.
bool ranksBefore(const PairScore& a, const PairScore& b);

// Everything the search needs, built once per data set.
struct PairSearch {
    ScoreModel model;
    SearchLimits limits;
    ParentColumns columns;
    std::vector<bool> canBeDam;
    std::vector<bool> canBeSire;
};

PairSearch makePairSearch(const Dataset& data, const ScoreModel& model, SearchLimits limits);

// Per-thread scratch space of the fast path.
struct SearchWorkspace {
    std::vector<std::int32_t> counts;
    std::vector<std::uint32_t> loci;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::size_t> candidates;
    std::vector<std::int32_t> deviationFirst;  // [candidate * loci + i]
    std::vector<std::int32_t> deviationSecond;
    std::vector<double> transmitFirst;
    std::vector<double> transmitSecond;
    std::vector<std::uint8_t> typed;
    std::vector<PairScore> singles;
    std::vector<std::size_t> pairedDams;  // candidate numbers
    std::vector<std::size_t> pairedSires;
};

// Scores one offspring (its 2 x loci alleles): single-parent mismatches of
// every parent first, then only the pairs of parents that pass.
OffspringScores scoreOffspring(const PairSearch& search, std::span<const std::int32_t> row,
                               SearchWorkspace& workspace);

// The same by trying every pair with the plain locus rule; slow, for checking.
OffspringScores scoreOffspringAllPairs(const PairSearch& search, const GenotypeMatrix& parents,
                                       std::span<const std::int32_t> row);

}  // namespace parentmatch
