#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <utility>
#include <vector>

#include "assignment/parent_screen.hpp"
#include "base/bounded_list.hpp"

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

// The best pairs kept per offspring, and the best lone dams and sires.
inline constexpr std::size_t keptPairs = 5;
inline constexpr std::size_t keptSingles = 2;

// The two ranked lists a decision needs for one offspring.
struct OffspringScores {
    std::vector<PairScore> pairs;  // best first, at most keptPairs
    // Per pair, the lone scores of its dam and its sire: what the other parent
    // adds is the pair's score minus them.
    BoundedList<std::array<double, 2>, keptPairs> pairAlone;
    BoundedList<PairScore, keptSingles> dams;   // lone dams, best first
    BoundedList<PairScore, keptSingles> sires;  // lone sires, best first
    std::int32_t lociTyped = 0;                 // loci typed in the offspring
};

// Which pairs are weighed: those of the pairedParents best lone dams and
// lone sires (by ranksBefore on their lone scores) among the parents with at
// most maxMismatches mismatches, the pair too with at most maxMismatches;
// the best keptPairs are kept. A true parent is nearly always among the best
// few on its own, and the limit keeps the pairs per offspring few.
struct SearchLimits {
    std::int32_t maxMismatches = 0;
    std::size_t pairedParents = 8;
};

// Better first: higher score, then fewer mismatches, less deviation, lower indices.
bool ranksBefore(const PairScore& a, const PairScore& b);

// The sizes of a locus within the tolerance of an offspring allele (by
// their numbers, begin to end), the allele's frequency, and its chance in
// an unrelated offspring.
struct NearbyAlleles {
    std::size_t begin = 0;
    std::size_t end = 0;
    double frequency = 0;
    double unrelated = 0;
};

// NearbyAlleles per size from `from` on, for the sizes within the
// tolerance of a parent allele of a locus (empty where too many).
struct NearbyTable {
    std::int64_t from = 0;
    std::vector<NearbyAlleles> sizes;
};

inline constexpr std::uint8_t damRole = 1;
inline constexpr std::uint8_t sireRole = 2;

// What a parent allele (by its number at the locus) does for an offspring
// allele of one size: the chance that it is seen as it, and its bp
// difference to it (or "unexplained" beyond the tolerance).
struct SizeEffect {
    double chance = 0;
    std::int32_t deviation = 0;
};

// The SizeEffects of every parent allele of one locus toward each size the
// candidates carry there: [size number * sizes + allele number]; the same
// for each chance over the size's chance in an unrelated offspring, whose
// sums are a lone parent's ratio, roughly.
struct SizeRows {
    std::vector<SizeEffect> effects;
    std::vector<double> quotients;
    // Per size, the least and the most quotient of its row.
    std::vector<std::pair<double, double>> ranges;
    // The number of every size of the locus's nearby table, noAllele where
    // no candidate carries it (empty where the locus has no rows).
    std::vector<std::uint32_t> numbers;
};

// Everything the search needs, built once per data set.
struct PairSearch {
    ScoreModel model;
    SearchLimits limits;
    // Per parent and locus its two alleles as numbers into the locus's
    // frequencies, noAllele where untyped: [parent * 2 loci + 2 locus + copy].
    std::vector<std::uint32_t> alleleIndex;
    // The same in a byte each (0xff where untyped) when every locus has
    // fewer than 255 sizes, empty otherwise.
    std::vector<std::uint8_t> compactIndex;
    std::size_t loci = 0;
    MismatchScreen screen;
    ParentColumns columns;  // only when the screen is not usable
    std::vector<bool> canBeDam;
    std::vector<bool> canBeSire;
    std::vector<std::uint8_t> roles;  // per parent, damRole and sireRole as it may be
    std::vector<NearbyTable> nearby;  // per locus
    std::vector<SizeRows> rows;       // per locus
    // The sum over the loci of their sizes (at least one each): what an
    // offspring's per-allele entries take at most.
    std::size_t alleleSlots = 0;
};

// A parent typed at no locus carries no evidence and is no candidate.
bool typedAtSomeLocus(const GenotypeMatrix& parents, std::size_t parent);

PairSearch makePairSearch(const Dataset& data, const ScoreModel& model, SearchLimits limits);

inline constexpr std::uint32_t noAllele = 0xffff'ffffu;

// What one typed offspring locus brings to every ratio.
struct OffspringLocus {
    std::size_t locus = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    double frequencyFirst = 0;
    double frequencySecond = 0;
    double unrelatedFirst = 0;
    double unrelatedSecond = 0;
    double inverseUnrelated = 0;
    bool homozygous = false;
    // Per parent allele its effects toward the first and the second allele.
    const SizeEffect* towardFirst = nullptr;
    const SizeEffect* towardSecond = nullptr;
    // Per parent allele the sum of its two quotients.
    const double* quotientSums = nullptr;
};

// One candidate parent at one typed offspring locus.
struct CandidateLocus {
    std::int32_t deviationFirst = 0;  // to the closer parent allele, or "unexplained"
    std::int32_t deviationSecond = 0;
    double transmitFirst = 0;
    double transmitSecond = 0;
    bool typed = false;
};

// Per-thread scratch space of the fast path.
struct SearchWorkspace {
    std::vector<OffspringLocus> loci;
    // The SizeEffects toward offspring sizes the candidates do not carry.
    std::vector<SizeEffect> spareEffects;
    std::vector<double> spareQuotients;
    std::vector<double> quotientSums;
    std::vector<std::uint32_t> lociTyped;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    std::vector<std::int32_t> counts;
    std::vector<std::uint64_t> screenWords;
    std::vector<std::size_t> candidates;  // parents within the mismatch limit
    std::vector<double> roughRatios;      // per candidate
    // Powers of two below and above every rough ratio over any of the loci.
    std::pair<long, long> roughExponents{0, 0};
    std::vector<double> ratioScratch;
    std::vector<std::size_t> pool;   // the parents that may be paired, ascending
    std::vector<double> poolRatios;  // their rough ratios, where known
    std::vector<PairScore> singles;  // the parents scored on their own, ascending
    // Per parent of the pool, bit i for typed offspring locus i: typed, first
    // allele explained, second explained; [pool * lociWords + word].
    std::size_t lociWords = 0;
    std::vector<std::uint64_t> typedLoci;
    std::vector<std::uint64_t> explainsFirst;
    std::vector<std::uint64_t> explainsSecond;
    // The candidates with the highest rough ratios of each sex, highest first.
    std::vector<std::size_t> eligible;
    std::vector<double> topRatios;
    // The second highest rough ratio of a dam and of a sire.
    std::pair<double, double> secondRough{0, 0};
    std::vector<std::size_t> pairedDams;  // numbers into pool
    std::vector<std::size_t> pairedSires;
    std::vector<PairScore> pairs;
    std::vector<PairScore> dams;
    std::vector<PairScore> sires;
};

// Scores one offspring (its 2 x loci alleles): the parents within the
// mismatch limit by the screen, their lone ratios roughly, those that may be
// among the best of their sex exactly, then the pairs of the best.
OffspringScores scoreOffspring(const PairSearch& search, std::span<const std::int32_t> row,
                               SearchWorkspace& workspace);

// The same by trying every pair with the plain locus rule; slow, for checking.
OffspringScores scoreOffspringAllPairs(const PairSearch& search, const GenotypeMatrix& parents,
                                       std::span<const std::int32_t> row);

}  // namespace parentmatch
