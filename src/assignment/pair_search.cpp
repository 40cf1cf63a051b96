#include "assignment/pair_search.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "assignment/trio_rule.hpp"

namespace parentmatch {

namespace {

// Added to every allele count, so that an allele no candidate carries is rare, not impossible.
constexpr double pseudoCount = 0.5;
// The deviation of an allele no parent allele explains; two of them still fit 32 bits.
constexpr std::int32_t unexplainedDeviation = std::int32_t{1} << 29;
// Beyond this many bp a sizing deviation weighs nothing.
constexpr std::int32_t longestWeighedDeviation = 64;

double alleleFrequency(const ScoreModel& model, std::size_t locus, std::int32_t allele) {
    const auto& alleles = model.frequencies[locus];
    const auto found = std::lower_bound(alleles.begin(), alleles.end(), allele,
                                        [](const std::pair<std::int32_t, double>& entry,
                                           std::int32_t size) { return entry.first < size; });
    if (found != alleles.end() && found->first == allele) return found->second;
    return model.unseenFrequency[locus];
}

// (1 - typingError) g(deviation).
double sizingWeight(const ScoreModel& model, std::int64_t deviation) {
    if (deviation >= static_cast<std::int64_t>(model.sizingWeights.size())) return 0;
    return model.sizingWeights[static_cast<std::size_t>(deviation)];
}

// The chance of seeing `allele` in an offspring of a parent drawn at random.
double unrelatedChance(const ScoreModel& model, std::size_t locus, std::int32_t allele) {
    double nearby = 0;
    const auto& alleles = model.frequencies[locus];
    const std::int64_t low = std::int64_t{allele} - model.tolerance;
    auto it = std::lower_bound(alleles.begin(), alleles.end(), low,
                               [](const std::pair<std::int32_t, double>& entry, std::int64_t size) {
                                   return entry.first < size;
                               });
    for (; it != alleles.end() && alleleDistance(it->first, allele) <= model.tolerance; ++it) {
        nearby += sizingWeight(model, alleleDistance(it->first, allele)) * it->second;
    }
    const double own = alleleFrequency(model, locus, allele);
    return nearby + model.typingError * own;
}

// The chance that a parent with alleles a and b passes on what is seen as `allele`.
double transmission(const ScoreModel& model, std::int32_t allele, double frequency, std::int32_t a,
                    std::int32_t b) {
    const auto q = [&](std::int32_t parent) {
        return sizingWeight(model, alleleDistance(allele, parent)) + model.typingError * frequency;
    };
    return 0.5 * (q(a) + q(b));
}

std::int32_t closestExplaining(std::int32_t allele, std::int32_t a, std::int32_t b,
                               std::int32_t tolerance) {
    const std::int64_t closest = std::min(alleleDistance(allele, a), alleleDistance(allele, b));
    return closest <= tolerance ? static_cast<std::int32_t>(closest) : unexplainedDeviation;
}

// log10 of a product of many ratios without underflow: the product is folded
// into the sum every few factors.
struct LogProduct {
    double product = 1;
    double sum = 0;
    int pending = 0;
    void add(double factor) {
        product *= factor;
        if (++pending == 16) {
            sum += std::log10(product);
            product = 1;
            pending = 0;
        }
    }
    double value() const { return sum + std::log10(product); }
};

// What one offspring locus brings to every ratio.
struct OffspringLocus {
    std::int32_t first = 0;
    std::int32_t second = 0;
    double frequencyFirst = 0;
    double frequencySecond = 0;
    double unrelatedFirst = 0;
    double unrelatedSecond = 0;
    double inverseUnrelated = 0;
    bool homozygous = false;
};

OffspringLocus offspringLocus(const ScoreModel& model, std::size_t locus, std::int32_t first,
                              std::int32_t second) {
    OffspringLocus result;
    result.first = first;
    result.second = second;
    result.homozygous = first == second;
    result.frequencyFirst = alleleFrequency(model, locus, first);
    result.frequencySecond = alleleFrequency(model, locus, second);
    result.unrelatedFirst = unrelatedChance(model, locus, first);
    result.unrelatedSecond = unrelatedChance(model, locus, second);
    result.inverseUnrelated = result.homozygous
                                  ? 1 / (result.unrelatedFirst * result.unrelatedFirst)
                                  : 1 / (2 * result.unrelatedFirst * result.unrelatedSecond);
    return result;
}

double pairRatio(const OffspringLocus& o, double damFirst, double damSecond, double sireFirst,
                 double sireSecond) {
    if (o.homozygous) return damFirst * sireFirst * o.inverseUnrelated;
    return (damFirst * sireSecond + damSecond * sireFirst) * o.inverseUnrelated;
}

double singleRatio(const OffspringLocus& o, double parentFirst, double parentSecond) {
    if (o.homozygous) return parentFirst * o.unrelatedFirst * o.inverseUnrelated;
    return (parentFirst * o.unrelatedSecond + parentSecond * o.unrelatedFirst) * o.inverseUnrelated;
}

void keepBest(std::vector<PairScore>& kept, const PairScore& score, std::size_t limit) {
    if (limit == 0) return;
    if (kept.size() == limit && !ranksBefore(score, kept.back())) return;
    const auto at = std::upper_bound(kept.begin(), kept.end(), score, ranksBefore);
    kept.insert(at, score);
    if (kept.size() > limit) kept.pop_back();
}

constexpr std::size_t keptSingles = 2;

// The lone scores of the kept pairs' parents, from `singles` in parent order
// (each with its parent in .dam).
void addPairAlone(OffspringScores& result, const std::vector<PairScore>& singles) {
    const auto alone = [&](std::size_t parent) {
        const auto found =
            std::lower_bound(singles.begin(), singles.end(), parent,
                             [](const PairScore& single, std::size_t p) { return single.dam < p; });
        return found->score;
    };
    for (const PairScore& pair : result.pairs) {
        result.pairAlone.push_back({alone(pair.dam), alone(pair.sire)});
    }
}

// The numbers (into `singles`) of the `limit` best that `eligible` lets in.
template <typename Eligible>
void bestSingles(const std::vector<PairScore>& singles, std::size_t limit, Eligible eligible,
                 std::vector<std::size_t>& chosen) {
    chosen.clear();
    for (std::size_t k = 0; k < singles.size(); ++k) {
        if (eligible(k)) chosen.push_back(k);
    }
    const auto better = [&](std::size_t a, std::size_t b) {
        return ranksBefore(singles[a], singles[b]);
    };
    if (chosen.size() > limit) {
        std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(limit),
                          chosen.end(), better);
        chosen.resize(limit);
    }
    // Pairs are tried in candidate order, whatever the ranking.
    std::sort(chosen.begin(), chosen.end());
}

}  // namespace

bool ranksBefore(const PairScore& a, const PairScore& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.mismatches != b.mismatches) return a.mismatches < b.mismatches;
    if (a.deviation != b.deviation) return a.deviation < b.deviation;
    if (a.dam != b.dam) return a.dam < b.dam;
    return a.sire < b.sire;
}

ScoreModel makeScoreModel(const GenotypeMatrix& parents, std::int32_t tolerance) {
    ScoreModel model;
    model.tolerance = tolerance;
    for (std::int32_t k = 0; k <= std::min(tolerance, longestWeighedDeviation); ++k) {
        model.sizingWeights.push_back((1 - model.typingError) *
                                      std::pow(model.deviationPerBp, static_cast<double>(k)));
    }
    for (std::size_t l = 0; l < parents.locusCount(); ++l) {
        std::map<std::int32_t, double> counts;
        double total = 0;
        for (std::size_t p = 0; p < parents.individualCount(); ++p) {
            if (!parents.typed(p, l)) continue;
            for (unsigned copy = 0; copy < 2; ++copy) counts[parents.allele(p, l, copy)] += 1;
            total += 2;
        }
        const double denominator = total + pseudoCount * static_cast<double>(counts.size() + 1);
        std::vector<std::pair<std::int32_t, double>> frequencies;
        for (const auto& [allele, count] : counts) {
            frequencies.emplace_back(allele, (count + pseudoCount) / denominator);
        }
        model.frequencies.push_back(std::move(frequencies));
        model.unseenFrequency.push_back(pseudoCount / denominator);
    }
    return model;
}

PairSearch makePairSearch(const Dataset& data, const ScoreModel& model, SearchLimits limits) {
    PairSearch search;
    search.model = model;
    search.limits = limits;
    search.columns = makeParentColumns(data.parents());
    for (const Sex sex : data.parentSex()) {
        search.canBeDam.push_back(sex != Sex::Male);
        search.canBeSire.push_back(sex != Sex::Female);
    }
    return search;
}

OffspringScores scoreOffspring(const PairSearch& search, std::span<const std::int32_t> row,
                               SearchWorkspace& w) {
    const ScoreModel& model = search.model;
    const ParentColumns& columns = search.columns;
    const std::int32_t maxMismatches = search.limits.maxMismatches;
    OffspringScores result;

    w.loci.clear();
    w.first.clear();
    w.second.clear();
    std::vector<OffspringLocus> offspringLoci;
    for (std::size_t l = 0; l < columns.loci; ++l) {
        const std::int32_t a = row[2 * l];
        const std::int32_t b = row[2 * l + 1];
        if (a == missingAllele || b == missingAllele) continue;
        w.loci.push_back(static_cast<std::uint32_t>(l));
        w.first.push_back(a);
        w.second.push_back(b);
        offspringLoci.push_back(offspringLocus(model, l, a, b));
    }
    result.lociTyped = static_cast<std::int32_t>(w.loci.size());
    const std::size_t n = w.loci.size();

    w.counts.assign(columns.parents, 0);
    countParentMismatches(columns, w.loci, w.first, w.second, model.tolerance, w.counts);
    w.candidates.clear();
    for (std::size_t p = 0; p < columns.parents; ++p) {
        if (w.counts[p] <= maxMismatches) w.candidates.push_back(p);
    }

    const std::size_t c = w.candidates.size();
    w.deviationFirst.resize(c * n);
    w.deviationSecond.resize(c * n);
    w.transmitFirst.resize(c * n);
    w.transmitSecond.resize(c * n);
    w.typed.resize(c * n);
    w.singles.resize(c);
    for (std::size_t k = 0; k < c; ++k) {
        const std::size_t p = w.candidates[k];
        PairScore single;
        LogProduct ratio;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = std::size_t{w.loci[i]} * columns.parents + p;
            const std::int32_t a = columns.first[at];
            const std::int32_t b = columns.second[at];
            const OffspringLocus& o = offspringLoci[i];
            const std::size_t slot = k * n + i;
            w.typed[slot] = a != missingAllele;
            if (!w.typed[slot]) continue;
            w.deviationFirst[slot] = closestExplaining(o.first, a, b, model.tolerance);
            w.deviationSecond[slot] = closestExplaining(o.second, a, b, model.tolerance);
            w.transmitFirst[slot] = transmission(model, o.first, o.frequencyFirst, a, b);
            w.transmitSecond[slot] = transmission(model, o.second, o.frequencySecond, a, b);
            ++single.lociCompared;
            const std::int32_t closest = std::min(w.deviationFirst[slot], w.deviationSecond[slot]);
            if (closest == unexplainedDeviation) {
                ++single.mismatches;
            } else {
                single.deviation += closest;
            }
            ratio.add(singleRatio(o, w.transmitFirst[slot], w.transmitSecond[slot]));
        }
        single.score = ratio.value();
        if (search.canBeDam[p]) {
            PairScore dam = single;
            dam.dam = p;
            keepBest(result.dams, dam, keptSingles);
        }
        if (search.canBeSire[p]) {
            PairScore sire = single;
            sire.sire = p;
            keepBest(result.sires, sire, keptSingles);
        }
        single.dam = p;
        w.singles[k] = single;
    }

    const std::size_t paired = search.limits.pairedParents;
    bestSingles(
        w.singles, paired, [&](std::size_t k) { return search.canBeDam[w.candidates[k]]; },
        w.pairedDams);
    bestSingles(
        w.singles, paired, [&](std::size_t k) { return search.canBeSire[w.candidates[k]]; },
        w.pairedSires);
    for (const std::size_t kd : w.pairedDams) {
        for (const std::size_t ks : w.pairedSires) {
            if (ks == kd) continue;
            PairScore pair;
            pair.dam = w.candidates[kd];
            pair.sire = w.candidates[ks];
            LogProduct ratio;
            bool weighed = true;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t d = kd * n + i;
                const std::size_t s = ks * n + i;
                if (!w.typed[d] || !w.typed[s]) continue;
                ++pair.lociCompared;
                const std::int32_t deviation = std::min(w.deviationFirst[d] + w.deviationSecond[s],
                                                        w.deviationSecond[d] + w.deviationFirst[s]);
                if (deviation >= unexplainedDeviation) {
                    if (++pair.mismatches > maxMismatches) {
                        weighed = false;
                        break;
                    }
                } else {
                    pair.deviation += deviation;
                }
                ratio.add(pairRatio(offspringLoci[i], w.transmitFirst[d], w.transmitSecond[d],
                                    w.transmitFirst[s], w.transmitSecond[s]));
            }
            if (!weighed) continue;
            pair.score = ratio.value();
            keepBest(result.pairs, pair, search.limits.keptPairs);
        }
    }
    addPairAlone(result, w.singles);
    return result;
}

OffspringScores scoreOffspringAllPairs(const PairSearch& search, const GenotypeMatrix& parents,
                                       std::span<const std::int32_t> row) {
    const ScoreModel& model = search.model;
    const std::int32_t maxMismatches = search.limits.maxMismatches;
    const std::size_t loci = parents.locusCount();
    const auto genotype = [](std::span<const std::int32_t> alleles, std::size_t l) {
        return LocusGenotype{alleles[2 * l], alleles[2 * l + 1]};
    };
    const auto transmitted = [&](std::size_t p, std::size_t l, std::int32_t allele,
                                 double frequency) {
        return transmission(model, allele, frequency, parents.allele(p, l, 0),
                            parents.allele(p, l, 1));
    };
    OffspringScores result;
    std::vector<PairScore> singles;  // of the parents within the mismatches, in order
    for (std::size_t p = 0; p < parents.individualCount(); ++p) {
        PairScore single;
        LogProduct ratio;
        for (std::size_t l = 0; l < loci; ++l) {
            const ParentLocus locus =
                compareParentLocus(genotype(row, l), genotype(parents.row(p), l), model.tolerance);
            if (!locus.compared) continue;
            const OffspringLocus o = offspringLocus(model, l, row[2 * l], row[2 * l + 1]);
            ++single.lociCompared;
            single.mismatches += locus.mismatch ? 1 : 0;
            single.deviation += locus.deviation;
            ratio.add(singleRatio(o, transmitted(p, l, o.first, o.frequencyFirst),
                                  transmitted(p, l, o.second, o.frequencySecond)));
        }
        if (single.mismatches > maxMismatches) continue;
        single.score = ratio.value();
        if (search.canBeDam[p]) {
            PairScore dam = single;
            dam.dam = p;
            keepBest(result.dams, dam, keptSingles);
        }
        if (search.canBeSire[p]) {
            PairScore sire = single;
            sire.sire = p;
            keepBest(result.sires, sire, keptSingles);
        }
        single.dam = p;
        singles.push_back(single);
    }
    for (std::size_t l = 0; l < loci; ++l) result.lociTyped += genotype(row, l).typed() ? 1 : 0;

    std::vector<std::size_t> dams;
    std::vector<std::size_t> sires;
    const std::size_t paired = search.limits.pairedParents;
    bestSingles(
        singles, paired, [&](std::size_t k) { return search.canBeDam[singles[k].dam]; }, dams);
    bestSingles(
        singles, paired, [&](std::size_t k) { return search.canBeSire[singles[k].dam]; }, sires);
    for (const std::size_t kd : dams) {
        const std::size_t d = singles[kd].dam;
        for (const std::size_t ks : sires) {
            const std::size_t s = singles[ks].dam;
            if (s == d) continue;
            PairScore pair;
            pair.dam = d;
            pair.sire = s;
            LogProduct ratio;
            for (std::size_t l = 0; l < loci; ++l) {
                const TrioLocus locus =
                    compareTrioLocus(genotype(row, l), genotype(parents.row(d), l),
                                     genotype(parents.row(s), l), model.tolerance);
                if (!locus.compared) continue;
                const OffspringLocus o = offspringLocus(model, l, row[2 * l], row[2 * l + 1]);
                ++pair.lociCompared;
                if (locus.compatible) {
                    pair.deviation += locus.deviation;
                } else {
                    ++pair.mismatches;
                }
                ratio.add(pairRatio(o, transmitted(d, l, o.first, o.frequencyFirst),
                                    transmitted(d, l, o.second, o.frequencySecond),
                                    transmitted(s, l, o.first, o.frequencyFirst),
                                    transmitted(s, l, o.second, o.frequencySecond)));
            }
            if (pair.mismatches > maxMismatches) continue;
            pair.score = ratio.value();
            keepBest(result.pairs, pair, search.limits.keptPairs);
        }
    }
    addPairAlone(result, singles);
    return result;
}

}  // namespace parentmatch
