#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <vector>

#include "assignment/decision.hpp"
#include "assignment/pair_search.hpp"
#include "base/available_cores.hpp"
#include "base/parallel.hpp"

namespace parentmatch {

namespace {

// Wider tolerances than this explain every allele anyway.
constexpr std::int32_t widestTolerance = std::int32_t{1} << 20;
constexpr std::uint64_t simulationSeed = 0x5eed'0f'0ff5'9a1bULL;
// Simulated offspring per kind: both parents among the candidates, only the
// dam, only the sire, neither.
constexpr std::size_t simulatedWithBoth = 2000;
constexpr std::size_t simulatedWithOne = 1000;
constexpr std::size_t simulatedWithNone = 1000;
// The best pair is assigned only when at least ten times as likely as the
// second, whatever the simulation says: it holds few such near ties, and in
// the sweeps of the README one in six of the sons assigned below that lead
// went to the wrong pair.
constexpr double smallestDelta = 1;

// A small generator with the same stream on every platform.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(uniform() * n) % n; }
};

// Calls score(index, workspace) for every index in [0, count), each result
// stored by the callee at its index, so the thread count changes nothing;
// `scored`, when set, after each chunk. The first exception stops the other
// threads and is rethrown once all have ended.
template <typename Score>
void forEachOffspring(std::size_t count, unsigned wantedThreads, Score score,
                      const std::function<void(std::size_t)>& scored) {
    constexpr std::size_t chunk = 16;
    inParallelWithScratch((count + chunk - 1) / chunk,
                          wantedThreads != 0 ? wantedThreads : availableCores(),
                          [] { return SearchWorkspace{}; },
                          [&](std::size_t c, SearchWorkspace& workspace) {
                              const std::size_t end = std::min(count, (c + 1) * chunk);
                              for (std::size_t i = c * chunk; i < end; ++i) score(i, workspace);
                              if (scored) scored(end - c * chunk);
                          });
}

enum class Origin : std::uint8_t { Both, DamOnly, SireOnly, Neither };

struct SimulatedOffspring {
    Origin origin = Origin::Both;
    std::size_t dam = noParent;
    std::size_t sire = noParent;
    std::vector<std::int32_t> alleles;
};

// Drawing alleles as the candidates carry them.
struct AlleleDraw {
    std::vector<std::vector<std::int32_t>> sizes;
    std::vector<std::vector<double>> cumulative;
    std::int32_t draw(std::size_t locus, Random& random) const {
        const auto& c = cumulative[locus];
        if (c.empty()) return missingAllele;
        const double u = random.uniform() * c.back();
        const std::size_t at =
            static_cast<std::size_t>(std::upper_bound(c.begin(), c.end(), u) - c.begin());
        return sizes[locus][std::min(at, c.size() - 1)];
    }
};

AlleleDraw makeAlleleDraw(const ScoreModel& model) {
    AlleleDraw draw;
    for (const auto& locus : model.frequencies) {
        std::vector<std::int32_t> sizes;
        std::vector<double> cumulative;
        double sum = 0;
        for (const auto& [size, frequency] : locus) {
            sizes.push_back(size);
            cumulative.push_back(sum += frequency);
        }
        draw.sizes.push_back(std::move(sizes));
        draw.cumulative.push_back(std::move(cumulative));
    }
    return draw;
}

struct SimulationRates {
    double typingError = 0.01;  // per offspring allele: replaced by a random allele
    double deviation = 0;       // per offspring allele: sized one ladder step off
    // Per locus the usual gap between neighbouring allele sizes, 0 where it
    // is beyond the tolerance (a step there is a mismatch, a typing error).
    std::vector<std::int32_t> steps;
};

// The median gap between neighbouring allele sizes the candidates carry, per locus.
std::vector<std::int32_t> ladderSteps(const ScoreModel& model) {
    std::vector<std::int32_t> steps;
    for (const auto& locus : model.frequencies) {
        std::vector<std::int32_t> gaps;
        for (std::size_t a = 1; a < locus.size(); ++a)
            gaps.push_back(locus[a].first - locus[a - 1].first);
        std::int32_t step = 0;
        if (!gaps.empty()) {
            std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
            step = gaps[gaps.size() / 2];
        }
        steps.push_back(step <= model.tolerance ? step : 0);
    }
    return steps;
}

// Per locus a key from the candidates' genotypes there.
std::vector<std::uint64_t> locusKeys(const GenotypeMatrix& parents) {
    std::vector<std::size_t> candidates;  // a parent typed at no locus is none
    for (std::size_t p = 0; p < parents.individualCount(); ++p) {
        if (typedAtSomeLocus(parents, p)) candidates.push_back(p);
    }
    std::vector<std::uint64_t> keys;
    for (std::size_t l = 0; l < parents.locusCount(); ++l) {
        Random mix{0x10c0'5eedULL};
        std::uint64_t key = mix.next();
        for (const std::size_t p : candidates) {
            std::uint64_t genotype = ~std::uint64_t{0};
            if (parents.typed(p, l)) {
                const auto [low, high] =
                    std::minmax({parents.allele(p, l, 0), parents.allele(p, l, 1)});
                genotype = std::uint64_t{static_cast<std::uint32_t>(low)} << 32 |
                           static_cast<std::uint32_t>(high);
            }
            mix.state = key ^ genotype;
            key = mix.next();
        }
        keys.push_back(key);
    }
    return keys;
}

// Offspring `index` of kind `origin`, with the missing loci of a real offspring.
SimulatedOffspring simulateOffspring(const Dataset& data, const AlleleDraw& draw,
                                     const std::vector<std::size_t>& dams,
                                     const std::vector<std::size_t>& sires, Origin origin,
                                     const SimulationRates& rates,
                                     const std::vector<std::uint64_t>& keys, std::uint64_t index) {
    Random random{simulationSeed ^ (index * 0xd1b54a32d192ed03ULL)};
    SimulatedOffspring child;
    child.origin = origin;
    if (origin == Origin::Both || origin == Origin::DamOnly)
        child.dam = dams[random.below(dams.size())];
    if (origin == Origin::Both || origin == Origin::SireOnly) {
        for (int tries = 0; tries < 64; ++tries) {
            child.sire = sires[random.below(sires.size())];
            if (child.sire != child.dam) break;
        }
    }
    const GenotypeMatrix& parents = data.parents();
    const std::size_t pattern = random.below(data.offspring().individualCount());
    const std::uint64_t offspringStream = random.next();
    const std::size_t loci = data.locusCount();
    child.alleles.assign(2 * loci, missingAllele);
    for (std::size_t l = 0; l < loci; ++l) {
        // A stream per locus keyed by what the locus holds, not by its place,
        // so the same data with its loci in another order decides the same.
        Random locusRandom{offspringStream ^ keys[l]};
        const auto fromParent = [&](std::size_t parent) {
            if (parent == noParent || !parents.typed(parent, l)) return draw.draw(l, locusRandom);
            // The smaller or the larger allele, so the column order of a pair changes nothing.
            const auto [low, high] =
                std::minmax({parents.allele(parent, l, 0), parents.allele(parent, l, 1)});
            return (locusRandom.next() & 1) != 0 ? high : low;
        };
        std::int32_t alleles[2] = {fromParent(child.dam), fromParent(child.sire)};
        if (!data.offspring().typed(pattern, l)) continue;
        for (std::int32_t& allele : alleles) {
            if (locusRandom.uniform() < rates.typingError) allele = draw.draw(l, locusRandom);
            const std::int32_t step = rates.steps[l];
            if (step > 0 && locusRandom.uniform() < rates.deviation) {
                allele += (locusRandom.next() & 1) != 0 || allele <= step ? step : -step;
            }
        }
        if (alleles[0] == missingAllele || alleles[1] == missingAllele) continue;
        const unsigned flip = static_cast<unsigned>(locusRandom.next() & 1);
        child.alleles[2 * l] = alleles[flip];
        child.alleles[2 * l + 1] = alleles[1 - flip];
    }
    return child;
}

// The scores of the real offspring, in blocks of offspring in input order:
// each block is freed once decided, so that the scores and the decisions are
// not both held whole.
constexpr std::size_t scoreBlockSize = 4096;
using ScoreBlocks = std::vector<std::vector<OffspringScores>>;

ScoreBlocks scoreBlocks(std::size_t count) {
    ScoreBlocks blocks;
    for (std::size_t begin = 0; begin < count; begin += scoreBlockSize) {
        blocks.emplace_back(std::min(scoreBlockSize, count - begin));
    }
    return blocks;
}

void countStatus(AssignmentSummary& summary, AssignmentStatus status) {
    switch (status) {
        case AssignmentStatus::Assigned:
            ++summary.assigned;
            return;
        case AssignmentStatus::Ambiguous:
            ++summary.ambiguous;
            return;
        case AssignmentStatus::DamOnly:
            ++summary.damOnly;
            return;
        case AssignmentStatus::SireOnly:
            ++summary.sireOnly;
            return;
        case AssignmentStatus::Unassigned:
            ++summary.unassigned;
            return;
    }
}

// The typing error and sizing deviations of the clearly best pairs, which the
// simulated offspring then carry.
SimulationRates observedRates(const ScoreBlocks& blocks, const ScoreModel& model) {
    double loci = 0;
    double mismatches = 0;
    double deviation = 0;
    for (const std::vector<OffspringScores>& block : blocks) {
        for (const OffspringScores& s : block) {
            if (s.pairs.empty() || s.pairs[0].lociCompared == 0) continue;
            const bool clear = s.pairs.size() == 1 || s.pairs[0].score - s.pairs[1].score >= 3;
            if (!clear || s.pairs[0].score < 3) continue;
            loci += s.pairs[0].lociCompared;
            mismatches += s.pairs[0].mismatches;
            deviation += s.pairs[0].deviation;
        }
    }
    SimulationRates rates;
    rates.steps = ladderSteps(model);
    if (loci < 20) return rates;
    // Two offspring alleles per locus, either of them may be the wrong one;
    // a deviation is one step of the locus's ladder.
    double stepSum = 0;
    double stepLoci = 0;
    for (const std::int32_t step : rates.steps) {
        if (step > 0) {
            stepSum += step;
            stepLoci += 1;
        }
    }
    const double meanStep = stepLoci > 0 ? stepSum / stepLoci : 1;
    rates.typingError = std::clamp(mismatches / loci / 2, 0.002, 0.2);
    rates.deviation = std::clamp(deviation / meanStep / (loci - mismatches) / 2, 0.0, 0.2);
    return rates;
}

bool isTruePair(const PairScore& pair, const SimulatedOffspring& child) {
    return (pair.dam == child.dam && pair.sire == child.sire) ||
           (pair.dam == child.sire && pair.sire == child.dam);
}

// Right when every parent named is a true one.
bool namesTrueParents(const DecisionKind& decision, const SimulatedOffspring& child) {
    const PairScore& best = *decision.best;
    switch (decision.status) {
        case AssignmentStatus::Assigned:
            return isTruePair(best, child);
        case AssignmentStatus::DamOnly:
            return best.dam == child.dam || best.dam == child.sire;
        case AssignmentStatus::SireOnly:
            return best.sire == child.sire || best.sire == child.dam;
        default:
            return true;
    }
}

// Best-score distributions of the simulated kinds, and the mixture of them
// that fits the real offspring best: the share of parents not sampled. The
// best pair's score where pairs can be formed; else (the candidates all of
// one sex, or a single one) the best lone parent's, whose parent of the other
// sex is never sampled.
constexpr int lowestBin = -20;
constexpr int highestBin = 80;

std::size_t scoreBin(const OffspringScores& s, bool byPairs) {
    std::optional<double> best;
    if (byPairs && !s.pairs.empty()) best = s.pairs[0].score;
    if (!byPairs) {
        for (const auto* list : {&s.dams, &s.sires}) {
            if (list->empty()) continue;
            const double score = (*list)[0].score;
            best = best ? std::max(*best, score) : score;
        }
    }
    if (!best) return 0;
    const double score = std::clamp(std::floor(*best), double{lowestBin}, double{highestBin});
    return static_cast<std::size_t>(score - lowestBin) + 1;
}

double estimateUnsampledParentShare(const ScoreBlocks& real,
                                    const std::vector<OffspringScores>& simulated,
                                    const std::vector<SimulatedOffspring>& children, bool byPairs) {
    const std::size_t bins = highestBin - lowestBin + 2;
    std::vector<double> both(bins, 0.5), one(bins, 0.5), none(bins, 0.5), observed(bins, 0);
    for (std::size_t i = 0; i < simulated.size(); ++i) {
        const std::size_t bin = scoreBin(simulated[i], byPairs);
        switch (children[i].origin) {
            case Origin::Both:
                both[bin] += 1;
                break;
            case Origin::DamOnly:
            case Origin::SireOnly:
                one[bin] += 1;
                break;
            case Origin::Neither:
                none[bin] += 1;
                break;
        }
    }
    const auto normalise = [](std::vector<double>& v) {
        double sum = 0;
        for (const double x : v) sum += x;
        for (double& x : v) x /= sum;
    };
    normalise(both);
    normalise(one);
    normalise(none);
    for (const std::vector<OffspringScores>& block : real) {
        for (const OffspringScores& s : block) observed[scoreBin(s, byPairs)] += 1;
    }
    double bestShare = 0;
    double bestFit = -std::numeric_limits<double>::infinity();
    for (int step = 0; step <= 200; ++step) {
        const double p = step / 200.0;
        double fit = 0;
        for (std::size_t b = 0; b < bins; ++b) {
            if (observed[b] == 0) continue;
            const double chance =
                byPairs ? (1 - p) * (1 - p) * both[b] + 2 * p * (1 - p) * one[b] + p * p * none[b]
                        : (1 - p) * one[b] + p * none[b];
            fit += observed[b] * std::log(chance);
        }
        if (fit > bestFit) {
            bestFit = fit;
            bestShare = p;
        }
    }
    return bestShare;
}

// The weight of one simulated offspring of kind `origin` among the real
// ones, p the share of parents not sampled. Without pairs (no simulated
// offspring with both parents) the one sampled parent is there with 1 - p.
double weightOf(Origin origin, double p, const std::vector<std::size_t>& kindCounts) {
    const std::size_t n = kindCounts[static_cast<std::size_t>(origin)];
    if (n == 0) return 0;
    const auto count = [&](Origin kind) { return kindCounts[static_cast<std::size_t>(kind)]; };
    const bool pairs = count(Origin::Both) > 0;
    const double oneKinds =
        (count(Origin::DamOnly) > 0 ? 1 : 0) + (count(Origin::SireOnly) > 0 ? 1 : 0);
    double w = 0;
    switch (origin) {
        case Origin::Both:
            w = (1 - p) * (1 - p);
            break;
        case Origin::DamOnly:
        case Origin::SireOnly:
            w = pairs ? p * (1 - p) : (1 - p) / oneKinds;
            break;
        case Origin::Neither:
            w = pairs ? p * p : p;
            break;
    }
    return w / static_cast<double>(n);
}

std::vector<double> quantiles(std::vector<double> values, std::size_t count) {
    std::vector<double> result;
    std::sort(values.begin(), values.end());
    if (values.empty()) return result;
    for (std::size_t q = 0; q < count; ++q)
        result.push_back(values[q * (values.size() - 1) / (count - 1)]);
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// A simulated offspring the pair thresholds leave to its lone parents, with
// whether each of them would be a true one.
struct LoneTrial {
    LoneParents parents;
    double weight;
    bool damRight;
    bool sireRight;
};

// The simulated offspring whose decision the single score threshold can
// still change, in their order.
std::vector<LoneTrial> loneTrials(const std::vector<OffspringScores>& simulated,
                                  const std::vector<SimulatedOffspring>& children,
                                  const AssignmentThresholds& thresholds, double p,
                                  const std::vector<std::size_t>& kindCounts) {
    std::vector<LoneTrial> trials;
    for (std::size_t i = 0; i < simulated.size(); ++i) {
        const OffspringScores& s = simulated[i];
        if (pairDecision(s, thresholds).status != AssignmentStatus::Unassigned) continue;
        const LoneParents parents = loneParents(s, thresholds);
        if (!parents.dams.qualifiable && !parents.sires.qualifiable) continue;
        const bool damRight =
            parents.dams.qualifiable &&
            namesTrueParents({AssignmentStatus::DamOnly, &s.dams[0]}, children[i]);
        const bool sireRight =
            parents.sires.qualifiable &&
            namesTrueParents({AssignmentStatus::SireOnly, &s.sires[0]}, children[i]);
        trials.push_back(
            {parents, weightOf(children[i].origin, p, kindCounts), damRight, sireRight});
    }
    return trials;
}

// Per single score threshold (in ascending order), the weighted shares of
// right and wrong lone-parent decisions of the simulated offspring. Each
// offspring is weighed once per run of thresholds that decide it alike and
// added to every sum of the run: each sum still adds the same offspring in
// the same order.
std::vector<Outcome> singleOutcomes(const std::vector<LoneTrial>& trials,
                                    const std::vector<double>& minSingleScores) {
    std::vector<Outcome> outcomes(minSingleScores.size());
    for (const LoneTrial& t : trials) {
        const LoneRuns runs = loneRuns(t.parents, minSingleScores);
        for (std::size_t r = 0; r < runs.count; ++r) {
            const LoneRun& run = runs.runs[r];
            if (run.status == AssignmentStatus::Unassigned) continue;
            const bool right = run.status == AssignmentStatus::DamOnly ? t.damRight : t.sireRight;
            for (std::size_t q = run.from; q < run.to; ++q) outcomes[q].add(right, t.weight);
        }
    }
    return outcomes;
}

struct Choice {
    double value = 0;
    Outcome outcome;
    bool found = false;
};

// Within the error rate, a threshold that buys right decisions with wrong ones
// is taken only at more than this many right ones per wrong one: a wrong parent
// misleads a breeding plan more than a missing one. Measured in the sweeps of
// the README: 4 kept the wrong share of every seed below half of E and fell
// short of the mismatch baseline in fewer rows than 10, which cut right ones
// where the simulation saw next to no wrong ones.
constexpr double wrongCost = 4;

bool better(const Outcome& a, const Outcome& b) {
    const double gainA = a.correct - wrongCost * a.wrong;
    const double gainB = b.correct - wrongCost * b.wrong;
    if (gainA != gainB) return gainA > gainB;
    return a.wrong < b.wrong;
}

// The simulated wrong decisions are few, so their share is taken at an upper
// bound (two standard errors, and one more wrong offspring of weight
// `unitWeight` for the case where none was seen) rather than at its estimate.
double wrongShareBound(const Outcome& o, double unitWeight) {
    const double wrong = o.wrong + 2 * std::sqrt(o.wrongSquares + unitWeight * unitWeight);
    return o.correct + o.wrong > 0 ? wrong / (o.correct + o.wrong)
                                   : std::numeric_limits<double>::infinity();
}

bool withinErrorRate(const Outcome& o, double errorRate, double unitWeight) {
    return wrongShareBound(o, unitWeight) <= errorRate;
}

}  // namespace

Assignment assignParents(const Dataset& data, const AssignmentParameters& parameters,
                         const std::function<void(std::size_t)>& offspringScored) {
    if (!(parameters.errorRate > 0 && parameters.errorRate < 1)) {
        throw Error("the wanted error rate must lie between 0 and 1");
    }
    if (parameters.maxMismatches && *parameters.maxMismatches < 0) {
        throw Error("the most mismatches allowed cannot be negative");
    }
    // Only a default-constructed Dataset lacks them; makeDataset refuses that.
    if (data.locusCount() == 0 || data.parents().individualCount() == 0 ||
        data.offspring().individualCount() == 0) {
        throw Error("a data set needs at least one locus, one parent and one offspring");
    }
    const std::size_t loci = data.locusCount();
    const std::int32_t tolerance = std::clamp(parameters.tolerance, -1, widestTolerance);
    AssignmentThresholds thresholds;
    thresholds.maxMismatches = parameters.maxMismatches.value_or(defaultMaxMismatches(loci));
    thresholds.minLociCompared = defaultMinLociCompared(loci);
    SearchLimits limits;
    // A stricter limit asked for still lets the search see the second pairs
    // up to the usual limit.
    limits.maxMismatches = std::max(thresholds.maxMismatches, defaultMaxMismatches(loci));

    const PairSearch search =
        makePairSearch(data, makeScoreModel(data.parents(), tolerance), limits);
    const GenotypeMatrix& offspring = data.offspring();
    ScoreBlocks real = scoreBlocks(offspring.individualCount());
    forEachOffspring(
        offspring.individualCount(), parameters.threads,
        [&](std::size_t i, SearchWorkspace& w) {
            real[i / scoreBlockSize][i % scoreBlockSize] =
                scoreOffspring(search, offspring.row(i), w);
        },
        offspringScored);

    std::vector<std::size_t> dams;
    std::vector<std::size_t> sires;
    for (std::size_t p = 0; p < search.canBeDam.size(); ++p) {
        if (search.canBeDam[p]) dams.push_back(p);
        if (search.canBeSire[p]) sires.push_back(p);
    }
    const bool pairsPossible = !dams.empty() && !sires.empty() &&
                               (dams.size() > 1 || sires.size() > 1 || dams[0] != sires[0]);
    std::vector<std::size_t> kindCounts(4, 0);
    if (pairsPossible) kindCounts[static_cast<std::size_t>(Origin::Both)] = simulatedWithBoth;
    if (!dams.empty()) kindCounts[static_cast<std::size_t>(Origin::DamOnly)] = simulatedWithOne;
    if (!sires.empty()) kindCounts[static_cast<std::size_t>(Origin::SireOnly)] = simulatedWithOne;
    kindCounts[static_cast<std::size_t>(Origin::Neither)] = simulatedWithNone;

    const SimulationRates rates = observedRates(real, search.model);
    const AlleleDraw draw = makeAlleleDraw(search.model);
    const std::vector<std::uint64_t> keys = locusKeys(data.parents());
    std::vector<Origin> origins;
    for (std::size_t kind = 0; kind < kindCounts.size(); ++kind)
        origins.insert(origins.end(), kindCounts[kind], static_cast<Origin>(kind));
    // Each simulated offspring has its own stream, so any thread may draw it.
    std::vector<SimulatedOffspring> children(origins.size());
    forEachOffspring(children.size(), parameters.threads,
                     [&](std::size_t i, SearchWorkspace&) {
                         children[i] =
                             simulateOffspring(data, draw, dams, sires, origins[i], rates, keys, i);
                     },
                     {});
    std::vector<OffspringScores> simulated(children.size());
    forEachOffspring(
        children.size(), parameters.threads,
        [&](std::size_t i, SearchWorkspace& w) {
            simulated[i] = scoreOffspring(search, children[i].alleles, w);
        },
        offspringScored);

    const double parentShare =
        estimateUnsampledParentShare(real, simulated, children, pairsPossible);
    // A share estimated near nothing is not taken at its word: the thresholds
    // allow for a few parents missing all the same.
    const double guardedShare = std::max(parentShare, 0.02);

    // Pair thresholds: the most right decisions of simulated offspring within
    // the wanted error rate.
    std::vector<double> bestScores;
    std::vector<double> deltas{smallestDelta};
    std::vector<double> singleScores;
    for (const OffspringScores& s : simulated) {
        if (!s.pairs.empty()) bestScores.push_back(s.pairs[0].score);
        if (s.pairs.size() > 1) deltas.push_back(s.pairs[0].score - s.pairs[1].score);
        for (const auto* list : {&s.dams, &s.sires}) {
            if (!list->empty()) singleScores.push_back((*list)[0].score);
        }
    }
    const double never = std::numeric_limits<double>::infinity();
    thresholds.minScore = never;
    thresholds.minDelta = never;
    thresholds.minDeltaWithMismatches = never;
    thresholds.minSingleScore = never;
    Outcome pairOutcome;
    double fallbackBound = 0;  // the bound on the wrong share when E was out of reach
    Outcome singleOutcome;
    const double unitWeight = weightOf(Origin::DamOnly, guardedShare, kindCounts) +
                              weightOf(Origin::SireOnly, guardedShare, kindCounts);
    const double errorRate = parameters.errorRate;
    if (pairsPossible) {
        std::vector<PairTrial> trials;
        std::vector<double> evidences{-never};
        for (std::size_t i = 0; i < simulated.size(); ++i) {
            const OffspringScores& s = simulated[i];
            if (s.pairs.empty()) continue;
            const PairScore& best = s.pairs[0];
            if (best.mismatches > thresholds.maxMismatches ||
                best.lociCompared < thresholds.minLociCompared) {
                continue;
            }
            trials.push_back(
                {best.score, s.pairs.size() > 1 ? best.score - s.pairs[1].score : never,
                 parentEvidence(s, 0), weightOf(children[i].origin, guardedShare, kindCounts),
                 isTruePair(best, children[i]), best.mismatches == 0});
            evidences.push_back(trials.back().evidence);
        }
        std::sort(trials.begin(), trials.end(),
                  [](const PairTrial& x, const PairTrial& y) { return x.score > y.score; });
        std::vector<double> scores = quantiles(bestScores, 80);
        std::reverse(scores.begin(), scores.end());
        std::vector<double> deltaSteps;
        for (const double delta : quantiles(deltas, 80)) {
            if (delta >= smallestDelta) deltaSteps.push_back(delta);
        }
        const std::vector<double> evidenceSteps = quantiles(evidences, 40);
        // A stranger paired with a true parent mostly shows a mismatch, so the
        // pairs with mismatches get delta and parent thresholds of their own.
        const auto clean = kindFrontiers(trials, true, scores, deltaSteps, evidenceSteps);
        const auto mismatched = kindFrontiers(trials, false, scores, deltaSteps, evidenceSteps);
        struct PairChoice {
            std::size_t score = 0;
            KindChoice clean;
            KindChoice mismatched;
            Outcome outcome;
            bool found = false;
        };
        PairChoice bestChoice;
        // When no thresholds reach the error rate (weak markers, many parents
        // missing), the ones with the lowest bound on the wrong share, if it
        // is below ten times the rate, rather than none at all.
        PairChoice safest;
        double safestBound = 10 * errorRate;
        for (std::size_t s = 0; s < scores.size(); ++s) {
            for (const KindChoice& a : clean[s]) {
                for (const KindChoice& b : mismatched[s]) {
                    const Outcome o = combined(a.outcome, b.outcome);
                    const double bound = wrongShareBound(o, unitWeight);
                    if (bound < safestBound) {
                        safestBound = bound;
                        safest = {s, a, b, o, true};
                    }
                    if (bound > errorRate) continue;
                    if (!bestChoice.found || better(o, bestChoice.outcome))
                        bestChoice = {s, a, b, o, true};
                }
            }
        }
        if (!bestChoice.found && safest.found) {
            fallbackBound = safestBound;
            bestChoice = safest;
        }
        if (bestChoice.found) {
            thresholds.minScore = scores[bestChoice.score];
            thresholds.minDelta = bestChoice.clean.delta;
            thresholds.minParentEvidence = bestChoice.clean.evidence;
            thresholds.minDeltaWithMismatches = bestChoice.mismatched.delta;
            thresholds.minParentEvidenceWithMismatches = bestChoice.mismatched.evidence;
            pairOutcome = bestChoice.outcome;
        }
    }
    {
        Choice bestChoice;
        const std::vector<LoneTrial> lone =
            loneTrials(simulated, children, thresholds, guardedShare, kindCounts);
        const std::vector<double> singleSteps = quantiles(singleScores, 120);
        const std::vector<Outcome> outcomes = singleOutcomes(lone, singleSteps);
        for (std::size_t q = 0; q < singleSteps.size(); ++q) {
            const Outcome& o = outcomes[q];
            if (!withinErrorRate(o, errorRate, unitWeight)) continue;
            if (!bestChoice.found || better(o, bestChoice.outcome))
                bestChoice = {singleSteps[q], o, true};
        }
        if (bestChoice.found) {
            thresholds.minSingleScore = bestChoice.value;
            singleOutcome = bestChoice.outcome;
        }
    }

    Assignment assignment;
    assignment.offspring.reserve(offspring.individualCount());
    AssignmentSummary& summary = assignment.summary;
    for (std::vector<OffspringScores>& block : real) {
        for (OffspringScores& s : block) {
            assignment.offspring.push_back(decideOffspring(std::move(s), thresholds));
            countStatus(summary, assignment.offspring.back().status);
        }
        std::vector<OffspringScores>().swap(block);
    }
    summary.thresholds = thresholds;
    // Without pairs every offspring has a parent among no candidates.
    summary.unsampledShare = pairsPossible ? 1 - (1 - parentShare) * (1 - parentShare) : 1;
    summary.typingErrorRate = rates.typingError;
    summary.deviationRate = rates.deviation;
    summary.simulatedOffspring = children.size();
    summary.expectedCorrectShare = pairOutcome.correct + singleOutcome.correct;
    summary.expectedWrongShare = pairOutcome.wrong + singleOutcome.wrong;
    std::ostringstream method;
    method << "simulated " << children.size()
           << " offspring from the candidates' allele frequencies ("
           << (pairsPossible ? "both parents, one, none sampled"
                             : "one parent or none sampled, as no pair can be formed")
           << "; typing error " << rates.typingError << " and sizing deviation " << rates.deviation
           << " per allele as seen in the clear pairs); the share of parents not sampled, "
           << parentShare << ", fitted to the real best "
           << (pairsPossible ? "scores" : "lone scores") << " (taken as at least " << guardedShare
           << "); thresholds with the most right decisions at most " << errorRate
           << " of them wrong";
    if (fallbackBound > 0) {
        method << " (no pair thresholds reach that; those with the lowest bound on the wrong "
                  "share, "
               << fallbackBound << ", are used)";
    }
    summary.method = method.str();
    return assignment;
}

}  // namespace parentmatch
