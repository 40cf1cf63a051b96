#include "assignment/pair_search.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <type_traits>

#include "assignment/trio_rule.hpp"
#include "base/vector_clones.hpp"

namespace parentmatch {

namespace {

// Added to every allele count, so that an allele no candidate carries is rare, not impossible.
constexpr double pseudoCount = 0.5;
// The deviation of an allele no parent allele explains; two of them still fit 32 bits.
constexpr std::int32_t unexplainedDeviation = std::int32_t{1} << 29;
// Beyond this many bp a sizing deviation weighs nothing.
constexpr std::int32_t longestWeighedDeviation = 64;
// An untyped parent's allele number, in either index.
template <typename Number>
constexpr Number untypedNumber = std::numeric_limits<Number>::max();
// Per locus the sums of an offspring's quotients take, with the compact index.
constexpr std::size_t compactSums = std::size_t{untypedNumber<std::uint8_t>} + 1;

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

// The chance that a parent with alleles a and b passes on what is seen as
// `allele`; `error` is typingError times the allele's frequency.
double transmission(const ScoreModel& model, std::int32_t allele, double error, std::int32_t a,
                    std::int32_t b) {
    const auto q = [&](std::int32_t parent) {
        return sizingWeight(model, alleleDistance(allele, parent)) + error;
    };
    return 0.5 * (q(a) + q(b));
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

// 1 over the chance of the offspring genotype from an unrelated pair.
double inverseUnrelated(bool homozygous, double first, double second) {
    return homozygous ? 1 / (first * first) : 1 / (2 * first * second);
}

OffspringLocus offspringLocus(const ScoreModel& model, std::size_t locus, std::int32_t first,
                              std::int32_t second) {
    OffspringLocus result;
    result.locus = locus;
    result.first = first;
    result.second = second;
    result.homozygous = first == second;
    result.frequencyFirst = alleleFrequency(model, locus, first);
    result.frequencySecond = alleleFrequency(model, locus, second);
    result.unrelatedFirst = unrelatedChance(model, locus, first);
    result.unrelatedSecond = unrelatedChance(model, locus, second);
    result.inverseUnrelated =
        inverseUnrelated(result.homozygous, result.unrelatedFirst, result.unrelatedSecond);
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

// Beyond this many sizes per locus, a size's number or count is searched
// for rather than tabled.
constexpr std::int64_t longestSizeTable = 4096;

std::vector<std::uint32_t> alleleNumbers(const GenotypeMatrix& parents, const ScoreModel& model) {
    const std::size_t loci = parents.locusCount();
    // Per locus the number of every size from its lowest on, where few.
    std::vector<std::vector<std::uint32_t>> tables(loci);
    for (std::size_t l = 0; l < loci; ++l) {
        const auto& alleles = model.frequencies[l];
        if (alleles.empty() ||
            std::int64_t{alleles.back().first} - alleles.front().first >= longestSizeTable) {
            continue;
        }
        tables[l].assign(static_cast<std::size_t>(alleles.back().first - alleles.front().first) + 1,
                         noAllele);
        for (std::size_t x = 0; x < alleles.size(); ++x) {
            tables[l][static_cast<std::size_t>(alleles[x].first - alleles.front().first)] =
                static_cast<std::uint32_t>(x);
        }
    }
    std::vector<std::uint32_t> numbers;
    numbers.reserve(parents.individualCount() * loci * 2);
    for (std::size_t p = 0; p < parents.individualCount(); ++p) {
        for (std::size_t l = 0; l < loci; ++l) {
            const auto& alleles = model.frequencies[l];
            for (unsigned copy = 0; copy < 2; ++copy) {
                if (!parents.typed(p, l)) {
                    numbers.push_back(noAllele);
                    continue;
                }
                // Every parent allele is among the locus's sizes.
                const std::int32_t allele = parents.allele(p, l, copy);
                if (!tables[l].empty()) {
                    numbers.push_back(
                        tables[l][static_cast<std::size_t>(allele - alleles.front().first)]);
                    continue;
                }
                const auto at =
                    std::lower_bound(alleles.begin(), alleles.end(), allele,
                                     [](const std::pair<std::int32_t, double>& entry,
                                        std::int32_t size) { return entry.first < size; });
                numbers.push_back(static_cast<std::uint32_t>(at - alleles.begin()));
            }
        }
    }
    return numbers;
}

using AlleleFrequencies = std::vector<std::pair<std::int32_t, double>>;

// Where `allele` is or would be among the sizes of a locus. Without
// branches, as the sizes of successive offspring are unrelated.
std::size_t findAllele(const AlleleFrequencies& alleles, std::int32_t allele) {
    if (alleles.empty()) return 0;
    const std::pair<std::int32_t, double>* base = alleles.data();
    for (std::size_t length = alleles.size(); length > 1;) {
        const std::size_t half = length / 2;
        base = base[half].first < allele ? base + half : base;
        length -= half;
    }
    return static_cast<std::size_t>(base - alleles.data()) + (base->first < allele);
}

NearbyAlleles nearbyAlleles(const ScoreModel& model, std::size_t locus, std::int32_t allele) {
    const AlleleFrequencies& alleles = model.frequencies[locus];
    NearbyAlleles nearby;
    const std::size_t at = findAllele(alleles, allele);
    nearby.frequency = at < alleles.size() && alleles[at].first == allele
                           ? alleles[at].second
                           : model.unseenFrequency[locus];
    nearby.begin = at;
    while (nearby.begin > 0 &&
           alleleDistance(alleles[nearby.begin - 1].first, allele) <= model.tolerance) {
        --nearby.begin;
    }
    double chance = 0;
    for (nearby.end = nearby.begin;
         nearby.end < alleles.size() &&
         alleleDistance(alleles[nearby.end].first, allele) <= model.tolerance;
         ++nearby.end) {
        chance += sizingWeight(model, alleleDistance(alleles[nearby.end].first, allele)) *
                  alleles[nearby.end].second;
    }
    nearby.unrelated = chance + model.typingError * nearby.frequency;
    return nearby;
}

// Beyond this many sizes per locus nearbyAlleles() is not tabled.
constexpr std::int64_t longestNearbyTable = 4096;

// nearbyAlleles() for every size within the tolerance of a parent allele of the locus.
NearbyTable nearbyTable(const ScoreModel& model, std::size_t locus) {
    NearbyTable table;
    const AlleleFrequencies& alleles = model.frequencies[locus];
    if (alleles.empty() || model.tolerance < 0) return table;
    const std::int64_t from = std::int64_t{alleles.front().first} - model.tolerance;
    const std::int64_t to = std::int64_t{alleles.back().first} + model.tolerance;
    if (to - from >= longestNearbyTable || from < 0 ||
        to > std::numeric_limits<std::int32_t>::max()) {
        return table;
    }
    table.from = from;
    for (std::int64_t size = from; size <= to; ++size) {
        table.sizes.push_back(nearbyAlleles(model, locus, static_cast<std::int32_t>(size)));
    }
    return table;
}

// The SizeEffect of every parent allele of locus l toward an offspring
// allele `size`, whose nearby alleles are `close`, into `row`, as
// transmission() has it, and each chance over the allele's chance in an
// unrelated offspring into `quotients`; returns the least and the most
// quotient.
std::pair<double, double> sizeRow(const ScoreModel& model, std::size_t l, std::int32_t size,
                                  const NearbyAlleles& close, SizeEffect* row, double* quotients) {
    const AlleleFrequencies& alleles = model.frequencies[l];
    // Beyond the tolerance only a typing error explains an allele.
    const double error = model.typingError * close.frequency;
    const double farQuotient = error / close.unrelated;
    std::fill_n(row, alleles.size(), SizeEffect{error, unexplainedDeviation});
    std::fill_n(quotients, alleles.size(), farQuotient);
    std::pair<double, double> range{farQuotient, farQuotient};
    for (std::size_t x = close.begin; x < close.end; ++x) {
        const std::int64_t distance = alleleDistance(alleles[x].first, size);
        const double chance = sizingWeight(model, distance) + error;
        row[x] = {chance, static_cast<std::int32_t>(distance)};
        quotients[x] = chance / close.unrelated;
        range.first = std::min(range.first, quotients[x]);
        range.second = std::max(range.second, quotients[x]);
    }
    return range;
}

// The power of two of a normal number, as std::ilogb() gives it.
int binaryExponent(double x) {
    return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff) - 1023;
}

// nearbyAlleles() from the table where it has the size.
const NearbyAlleles& nearbyAllelesOf(const PairSearch& search, std::size_t locus,
                                     std::int32_t allele, NearbyAlleles& computed) {
    const NearbyTable& table = search.nearby[locus];
    const std::int64_t at = std::int64_t{allele} - table.from;
    if (at >= 0 && at < static_cast<std::int64_t>(table.sizes.size())) {
        return table.sizes[static_cast<std::size_t>(at)];
    }
    computed = nearbyAlleles(search.model, locus, allele);
    return computed;
}

// Where the rows of locus l hold `size`: its number, or noAllele.
std::uint32_t rowOf(const PairSearch& search, std::size_t l, std::int32_t size) {
    const std::vector<std::uint32_t>& numbers = search.rows[l].numbers;
    const std::int64_t at = std::int64_t{size} - search.nearby[l].from;
    if (at < 0 || at >= static_cast<std::int64_t>(numbers.size())) return noAllele;
    return numbers[static_cast<std::size_t>(at)];
}

// The offspring's typed loci, each with the effects of every parent allele
// toward its two alleles (from the search's rows where the candidates carry
// them); returns how many.
std::size_t prepareOffspring(const PairSearch& search, std::span<const std::int32_t> row,
                             SearchWorkspace& w) {
    const ScoreModel& model = search.model;
    w.loci.clear();
    w.roughExponents = {0, 0};
    w.lociTyped.clear();
    w.first.clear();
    w.second.clear();
    // Sized once for the most any offspring needs, so that they never move.
    // With the compact index every locus has its sums at a place of its own,
    // a byte's worth, whose last is read for an untyped parent.
    const bool compact = !search.compactIndex.empty();
    const std::size_t sumSlots = compact ? search.loci * compactSums : search.alleleSlots;
    if (w.quotientSums.size() < sumSlots) w.quotientSums.resize(sumSlots);
    if (w.spareEffects.size() < 2 * search.alleleSlots) {
        w.spareEffects.resize(2 * search.alleleSlots);
        w.spareQuotients.resize(2 * search.alleleSlots);
    }
    std::size_t spare = 0;
    std::size_t summed = 0;
    for (std::size_t l = 0; 2 * l + 1 < row.size(); ++l) {
        const std::int32_t a = row[2 * l];
        const std::int32_t b = row[2 * l + 1];
        if (a == missingAllele || b == missingAllele) continue;
        w.lociTyped.push_back(static_cast<std::uint32_t>(l));
        w.first.push_back(a);
        w.second.push_back(b);
        NearbyAlleles computedFirst;
        NearbyAlleles computedSecond;
        const NearbyAlleles& closeToFirst = nearbyAllelesOf(search, l, a, computedFirst);
        const NearbyAlleles& closeToSecond = nearbyAllelesOf(search, l, b, computedSecond);
        // Filled in place: a copy read back at once stalls on its stores.
        OffspringLocus& o = w.loci.emplace_back();
        o.locus = l;
        o.first = a;
        o.second = b;
        o.homozygous = a == b;
        o.frequencyFirst = closeToFirst.frequency;
        o.frequencySecond = closeToSecond.frequency;
        o.unrelatedFirst = closeToFirst.unrelated;
        o.unrelatedSecond = closeToSecond.unrelated;
        o.inverseUnrelated = inverseUnrelated(o.homozygous, o.unrelatedFirst, o.unrelatedSecond);
        const SizeRows& rows = search.rows[l];
        const std::size_t alleles = model.frequencies[l].size();
        // The effects toward `size` and their quotients; the least and the most quotient.
        const auto toward = [&](std::int32_t size, const NearbyAlleles& close,
                                const double*& quotients,
                                std::pair<double, double>& range) -> const SizeEffect* {
            const std::uint32_t x = rowOf(search, l, size);
            if (x != noAllele) {
                range = rows.ranges[x];
                quotients = rows.quotients.data() + x * alleles;
                return rows.effects.data() + x * alleles;
            }
            // At least one, read (not used) where no parent is typed.
            SizeEffect* effects = w.spareEffects.data() + spare;
            double* spareQuotients = w.spareQuotients.data() + spare;
            spare += std::max<std::size_t>(alleles, 1);
            range = sizeRow(model, l, size, close, effects, spareQuotients);
            quotients = spareQuotients;
            return effects;
        };
        std::pair<double, double> first;
        std::pair<double, double> second;
        const double* quotientsFirst = nullptr;
        const double* quotientsSecond = nullptr;
        o.towardFirst = toward(a, closeToFirst, quotientsFirst, first);
        o.towardSecond = toward(b, closeToSecond, quotientsSecond, second);
        double* sums = w.quotientSums.data() + (compact ? l * compactSums : summed);
        summed += std::max<std::size_t>(alleles, 1);
        for (std::size_t x = 0; x < alleles; ++x) sums[x] = quotientsFirst[x] + quotientsSecond[x];
        // A quarter of four times 2 is exactly 1: as skipping the locus.
        if (compact) sums[untypedNumber<std::uint8_t>] = 2;
        o.quotientSums = sums;
        // Bounds of the rough factor (a quarter of the sum of four
        // quotients) at this locus, or 1 where a parent is untyped, as powers
        // of two.
        double least = 1;
        double most = 1;
        if (alleles > 0) {
            least = std::min(least, 0.5 * (first.first + second.first));
            most = std::max(most, 0.5 * (first.second + second.second));
        }
        const bool normal = std::isfinite(most) && least >= std::numeric_limits<double>::min() &&
                            most <= std::numeric_limits<double>::max();
        w.roughExponents.first += normal ? binaryExponent(least) : -1000;
        w.roughExponents.second += normal ? binaryExponent(most) + 1 : 1000;
    }
    return w.loci.size();
}

// Beyond this many sizes a locus has no rows: they grow with the square.
constexpr std::size_t mostSizesWithRows = 256;

// Per locus with a nearby table and not too many sizes, the SizeRows toward
// each size the candidates carry there.
SizeRows sizeRows(const PairSearch& search, std::size_t l) {
    SizeRows rows;
    const NearbyTable& table = search.nearby[l];
    const AlleleFrequencies& alleles = search.model.frequencies[l];
    const std::size_t n = alleles.size();
    if (table.sizes.empty() || n > mostSizesWithRows) return rows;
    rows.numbers.assign(table.sizes.size(), noAllele);
    rows.effects.resize(n * n);
    rows.quotients.resize(n * n);
    for (std::size_t x = 0; x < n; ++x) {
        const auto at = static_cast<std::size_t>(alleles[x].first - table.from);
        rows.numbers[at] = static_cast<std::uint32_t>(x);
        rows.ranges.push_back(sizeRow(search.model, l, alleles[x].first, table.sizes[at],
                                      rows.effects.data() + x * n, rows.quotients.data() + x * n));
    }
    return rows;
}

// The parents within the mismatch limit, ascending.
void findCandidates(const PairSearch& search, SearchWorkspace& w) {
    const std::int32_t maxMismatches = search.limits.maxMismatches;
    if (search.screen.usable) {
        screenParents(search.screen, w.lociTyped, w.first, w.second, maxMismatches, w.screenWords,
                      w.candidates);
        return;
    }
    const ParentColumns& columns = search.columns;
    w.counts.assign(columns.parents, 0);
    countParentMismatches(columns, w.lociTyped, w.first, w.second, search.model.tolerance,
                          w.counts);
    w.candidates.clear();
    for (std::size_t p = 0; p < columns.parents; ++p) {
        if (w.counts[p] <= maxMismatches) w.candidates.push_back(p);
    }
}

// A candidate at one offspring locus from its allele numbers there: as
// transmission() gives it, and the bp difference of the closer allele.
template <typename Number>
void describeLocus(const OffspringLocus& o, Number a, Number b, CandidateLocus& slot) {
    slot.typed = a != untypedNumber<Number>;
    if (!slot.typed) return;
    const SizeEffect& firstA = o.towardFirst[a];
    const SizeEffect& firstB = o.towardFirst[b];
    const SizeEffect& secondA = o.towardSecond[a];
    const SizeEffect& secondB = o.towardSecond[b];
    slot.deviationFirst = std::min(firstA.deviation, firstB.deviation);
    slot.deviationSecond = std::min(secondA.deviation, secondB.deviation);
    slot.transmitFirst = 0.5 * (firstA.chance + firstB.chance);
    slot.transmitSecond = 0.5 * (secondA.chance + secondB.chance);
}

// A parent's allele numbers, from either of the search's indices.
template <typename Number>
const Number* allelesOf(const Number* index, std::size_t loci, std::size_t parent) {
    return index + parent * 2 * loci;
}

// Calls visit() with the compact index of allele numbers where there is one
// (a quarter of the memory to read), with the full one otherwise.
template <typename Visit>
decltype(auto) withAlleleIndex(const PairSearch& search, Visit visit) {
    if (!search.compactIndex.empty()) return visit(search.compactIndex.data());
    return visit(search.alleleIndex.data());
}

// Rough products this close to the last one wanted may still tie with it
// or pass it once scored exactly (their errors are some 1e-14).
constexpr double roughSlack = 1e-9;

// What a parent's two alleles bring to its rough ratio at one offspring
// locus: 1 where it is untyped, which leaves the product as skipping it would.
template <typename Number>
inline double roughFactor(const OffspringLocus& o, const Number* alleles) {
    if constexpr (std::is_same_v<Number, std::uint8_t>) {
        return 0.25 * (o.quotientSums[alleles[0]] + o.quotientSums[alleles[1]]);
    }
    const Number a = alleles[0];
    const bool typed = a != untypedNumber<Number>;
    const double factor =
        0.25 * (o.quotientSums[typed ? a : 0] + o.quotientSums[typed ? alleles[1] : 0]);
    return typed ? factor : 1.0;
}

// Every candidate's lone ratio roughly (from its alleles' quotients rather
// than by the exact formula), into w.roughRatios. Four candidates side by
// side, so that their products need not wait on each other's last factor;
// each is still multiplied up in locus order.
template <typename Number>
void roughRatiosOf(const Number* index, std::size_t loci, SearchWorkspace& w) {
    const std::size_t c = w.candidates.size();
    w.roughRatios.resize(c);
    std::size_t k = 0;
    for (; k + 4 <= c; k += 4) {
        const Number* a0 = allelesOf(index, loci, w.candidates[k]);
        const Number* a1 = allelesOf(index, loci, w.candidates[k + 1]);
        const Number* a2 = allelesOf(index, loci, w.candidates[k + 2]);
        const Number* a3 = allelesOf(index, loci, w.candidates[k + 3]);
        double r0 = 1;
        double r1 = 1;
        double r2 = 1;
        double r3 = 1;
        for (const OffspringLocus& o : w.loci) {
            const std::size_t at = 2 * o.locus;
            r0 *= roughFactor(o, a0 + at);
            r1 *= roughFactor(o, a1 + at);
            r2 *= roughFactor(o, a2 + at);
            r3 *= roughFactor(o, a3 + at);
        }
        w.roughRatios[k] = r0;
        w.roughRatios[k + 1] = r1;
        w.roughRatios[k + 2] = r2;
        w.roughRatios[k + 3] = r3;
    }
    for (; k < c; ++k) {
        const Number* alleles = allelesOf(index, loci, w.candidates[k]);
        double ratio = 1;
        for (const OffspringLocus& o : w.loci) {
            ratio *= roughFactor(o, alleles + 2 * o.locus);
        }
        w.roughRatios[k] = ratio;
    }
}

void roughRatios(const PairSearch& search, SearchWorkspace& w) {
    withAlleleIndex(search, [&](const auto* index) { roughRatiosOf(index, search.loci, w); });
}

// The `wanted`-th largest of the rough ratios that `eligible` lets in (0 when
// fewer), through a short list kept in order.
template <typename Eligible>
double wantedLargest(const SearchWorkspace& w, std::size_t wanted, Eligible eligible,
                     std::vector<double>& largest) {
    largest.clear();
    for (std::size_t k = 0; k < w.candidates.size(); ++k) {
        if (!eligible(w.candidates[k])) continue;
        const double ratio = w.roughRatios[k];
        if (largest.size() == wanted && !(ratio > largest.back())) continue;
        largest.insert(std::upper_bound(largest.begin(), largest.end(), ratio, std::greater<>()),
                       ratio);
        if (largest.size() > wanted) largest.pop_back();
    }
    return largest.size() == wanted ? largest.back() : 0;
}

// Whether the rough ratios may stand in for the scores: every product over
// some of the loci stays a normal number, so they rank the candidates as
// their scores do, up to the slack.
bool roughRanking(const SearchWorkspace& w) {
    return w.roughExponents.first > -1000 && w.roughExponents.second < 1000;
}

// The candidates to score exactly, into w.pool: those that may be among
// the best lone dams or sires. Scoring one costs several times its rough
// ratio, and only the best few of each sex are paired or kept.
void chooseScored(const PairSearch& search, SearchWorkspace& w, bool rough) {
    const std::size_t c = w.candidates.size();
    w.pool.clear();
    const std::size_t wanted = std::max(search.limits.pairedParents, keptSingles);
    const auto isDam = [&](std::size_t p) { return bool{search.canBeDam[p]}; };
    const auto isSire = [&](std::size_t p) { return bool{search.canBeSire[p]}; };
    double lowestDam = 0;
    double lowestSire = 0;
    if (rough) {
        lowestDam = wantedLargest(w, wanted, isDam, w.ratioScratch) * (1 - roughSlack);
        lowestSire = wantedLargest(w, wanted, isSire, w.ratioScratch) * (1 - roughSlack);
    }
    for (std::size_t k = 0; k < c; ++k) {
        const std::size_t p = w.candidates[k];
        if (!rough || (isDam(p) && w.roughRatios[k] >= lowestDam) ||
            (isSire(p) && w.roughRatios[k] >= lowestSire)) {
            w.pool.push_back(p);
        }
    }
}

// One parent on its own, with the parent in .dam.
template <typename Number>
PairScore scoreSingleOf(const Number* index, std::size_t loci, const SearchWorkspace& w,
                        std::size_t p) {
    const Number* alleles = allelesOf(index, loci, p);
    PairScore single;
    LogProduct ratio;
    for (const OffspringLocus& o : w.loci) {
        CandidateLocus slot;
        describeLocus(o, alleles[2 * o.locus], alleles[2 * o.locus + 1], slot);
        if (!slot.typed) continue;
        ++single.lociCompared;
        const std::int32_t closest = std::min(slot.deviationFirst, slot.deviationSecond);
        const bool mismatch = closest == unexplainedDeviation;
        single.mismatches += mismatch ? 1 : 0;
        single.deviation += mismatch ? 0 : closest;
        ratio.add(singleRatio(o, slot.transmitFirst, slot.transmitSecond));
    }
    single.score = ratio.value();
    single.dam = p;
    return single;
}

PairScore scoreSingle(const PairSearch& search, const SearchWorkspace& w, std::size_t p) {
    return withAlleleIndex(
        search, [&](const auto* index) { return scoreSingleOf(index, search.loci, w, p); });
}

// Per parent of w.pool, per typed offspring locus whether it is typed and
// explains either offspring allele.
template <typename Number>
void describePoolOf(const Number* index, std::size_t loci, SearchWorkspace& w) {
    const std::size_t n = w.loci.size();
    const std::size_t words = (n + 63) / 64;
    const std::size_t c = w.pool.size();
    w.lociWords = words;
    w.typedLoci.resize(c * words);
    w.explainsFirst.resize(c * words);
    w.explainsSecond.resize(c * words);
    for (std::size_t k = 0; k < c; ++k) {
        const Number* alleles = allelesOf(index, loci, w.pool[k]);
        std::uint64_t typed = 0;
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const OffspringLocus& o = w.loci[i];
            const Number a = alleles[2 * o.locus];
            const unsigned bit = i % 64;
            if (a != untypedNumber<Number>) {
                const Number b = alleles[2 * o.locus + 1];
                const bool nearFirst = std::min(o.towardFirst[a].deviation,
                                                o.towardFirst[b].deviation) != unexplainedDeviation;
                const bool nearSecond =
                    std::min(o.towardSecond[a].deviation, o.towardSecond[b].deviation) !=
                    unexplainedDeviation;
                typed |= std::uint64_t{1} << bit;
                first |= std::uint64_t{nearFirst} << bit;
                second |= std::uint64_t{nearSecond} << bit;
            }
            if (bit == 63 || i + 1 == n) {
                const std::size_t word = k * words + i / 64;
                w.typedLoci[word] = typed;
                w.explainsFirst[word] = first;
                w.explainsSecond[word] = second;
                typed = first = second = 0;
            }
        }
    }
}

void describePool(const PairSearch& search, SearchWorkspace& w) {
    withAlleleIndex(search, [&](const auto* index) { describePoolOf(index, search.loci, w); });
}

// A lone parent into the best two of each sex it may be.
void keepSingle(const PairSearch& search, SearchWorkspace& w, const PairScore& single) {
    const std::size_t p = single.dam;
    if (search.canBeDam[p]) keepBest(w.dams, single, keptSingles);
    if (search.canBeSire[p]) {
        PairScore sire = single;
        sire.dam = noParent;
        sire.sire = p;
        keepBest(w.sires, sire, keptSingles);
    }
}

// Each parent of w.pool scored on its own, into w.singles; the best two dams and sires.
void scoreSingles(const PairSearch& search, SearchWorkspace& w) {
    w.singles.clear();
    w.dams.clear();
    w.sires.clear();
    for (const std::size_t p : w.pool) {
        w.singles.push_back(scoreSingle(search, w, p));
        keepSingle(search, w, w.singles.back());
    }
}

// What highestRough() found besides the chosen.
struct RoughBest {
    bool clear = true;
    double second = 0;
};

// Per ratio how many of the n are higher, in straight loops.
PARENTMATCH_VECTOR_CLONES
void countHigher(const double* __restrict ratios, std::size_t n, std::int64_t* __restrict higher) {
    for (std::size_t i = 0; i < n; ++i) {
        const double ratio = ratios[i];
        std::int64_t count = 0;
        for (std::size_t j = 0; j < n; ++j) count += ratios[j] > ratio ? 1 : 0;
        higher[i] = count;
    }
}

// Of the candidates with `role`, the `limit` with the highest rough ratios
// into `chosen` (numbers into w.candidates, ascending), and the second
// highest ratio (0 when fewer). Not clear when one left out comes within
// the slack of one chosen: then the rough ratios do not tell which are the
// best.
RoughBest highestRough(const PairSearch& search, SearchWorkspace& w, std::uint8_t role,
                       std::size_t limit, std::vector<std::size_t>& chosen) {
    const std::size_t c = w.candidates.size();
    std::vector<std::size_t>& eligible = w.eligible;
    std::vector<double>& ratios = w.ratioScratch;
    eligible.resize(c);
    ratios.resize(c);
    std::size_t n = 0;
    // Without branches, as the sexes come in no order.
    for (std::size_t k = 0; k < c; ++k) {
        eligible[n] = k;
        ratios[n] = w.roughRatios[k];
        n += (search.roles[w.candidates[k]] & role) != 0 ? 1 : 0;
    }
    RoughBest best;
    chosen.clear();
    if (n <= limit) {
        chosen.assign(eligible.begin(), eligible.begin() + static_cast<std::ptrdiff_t>(n));
        const auto higher =
            std::max_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(n));
        if (n >= 2) {
            double second = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (ratios.begin() + static_cast<std::ptrdiff_t>(i) != higher) {
                    second = std::max(second, ratios[i]);
                }
            }
            best.second = second;
        }
        return best;
    }
    // The ratio of the limit-th and (limit + 1)-th highest, and of the second.
    double lowestChosen = 0;
    double firstLeftOut = 0;
    constexpr std::size_t fewCandidates = 64;
    if (n <= fewCandidates) {
        std::int64_t higherCounts[fewCandidates];
        countHigher(ratios.data(), n, higherCounts);
        std::size_t inside = 0;
        double lowestInside = std::numeric_limits<double>::infinity();
        double highestOutside = 0;
        double lowestOfTwo = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            const double ratio = ratios[i];
            const auto higher = static_cast<std::size_t>(higherCounts[i]);
            if (higher < 2) lowestOfTwo = std::min(lowestOfTwo, ratio);
            if (higher < limit) {
                ++inside;
                lowestInside = std::min(lowestInside, ratio);
                chosen.push_back(eligible[i]);
            } else {
                highestOutside = std::max(highestOutside, ratio);
            }
        }
        best.second = lowestOfTwo;
        // A tie across the limit lets in more than the limit.
        best.clear = inside == limit && highestOutside < lowestInside * (1 - roughSlack);
        return best;
    }
    std::vector<double>& top = w.topRatios;
    top.assign(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(n));
    const auto cut = top.begin() + static_cast<std::ptrdiff_t>(limit + 1);
    std::partial_sort(top.begin(), cut, top.end(), std::greater<>());
    // With none to choose, none left out can come near one chosen.
    lowestChosen = limit > 0 ? top[limit - 1] : std::numeric_limits<double>::infinity();
    firstLeftOut = top[limit];
    best.second = top[1];
    best.clear = firstLeftOut < lowestChosen * (1 - roughSlack);
    if (!best.clear) return best;
    for (std::size_t i = 0; i < n; ++i) {
        if (ratios[i] >= lowestChosen) chosen.push_back(eligible[i]);
    }
    return best;
}

// The paired dams and sires by their rough ratios alone, as numbers into
// w.pool (the parents of both, ascending); false when the rough ratios do
// not tell them apart from the rest.
bool pairedByRoughRatios(const PairSearch& search, SearchWorkspace& w) {
    const std::size_t paired = search.limits.pairedParents;
    std::vector<std::size_t>& dams = w.pairedDams;
    std::vector<std::size_t>& sires = w.pairedSires;
    const RoughBest bestDams = highestRough(search, w, damRole, paired, dams);
    if (!bestDams.clear) return false;
    const RoughBest bestSires = highestRough(search, w, sireRole, paired, sires);
    if (!bestSires.clear) return false;
    w.secondRough = {bestDams.second, bestSires.second};
    w.pool.clear();
    std::set_union(dams.begin(), dams.end(), sires.begin(), sires.end(),
                   std::back_inserter(w.pool));
    const auto toPool = [&](std::size_t& k) {
        k = static_cast<std::size_t>(std::lower_bound(w.pool.begin(), w.pool.end(), k) -
                                     w.pool.begin());
    };
    std::for_each(dams.begin(), dams.end(), toPool);
    std::for_each(sires.begin(), sires.end(), toPool);
    w.poolRatios.clear();
    for (std::size_t& k : w.pool) {
        w.poolRatios.push_back(w.roughRatios[k]);
        k = w.candidates[k];
    }
    return true;
}

// The best two dams and sires scored exactly: those whose rough ratios may
// be among the best two of their sex (by the second highest of each that
// pairedByRoughRatios found). Into w.singles, in parent order.
void scoreBestSingles(const PairSearch& search, SearchWorkspace& w) {
    static_assert(keptSingles == 2);
    const double lowestDam = w.secondRough.first * (1 - roughSlack);
    const double lowestSire = w.secondRough.second * (1 - roughSlack);
    w.singles.clear();
    w.dams.clear();
    w.sires.clear();
    const auto consider = [&](std::size_t p, double ratio) {
        const std::uint8_t role = search.roles[p];
        if (((role & damRole) != 0 && ratio >= lowestDam) ||
            ((role & sireRole) != 0 && ratio >= lowestSire)) {
            w.singles.push_back(scoreSingle(search, w, p));
            keepSingle(search, w, w.singles.back());
        }
    };
    // With two or more paired of each sex, any candidate left out of the
    // pool is below the second of its sex by more than the slack.
    if (search.limits.pairedParents >= keptSingles) {
        for (std::size_t k = 0; k < w.pool.size(); ++k) consider(w.pool[k], w.poolRatios[k]);
        return;
    }
    for (std::size_t k = 0; k < w.candidates.size(); ++k) {
        consider(w.candidates[k], w.roughRatios[k]);
    }
}

// The kept pairs' parents scored on their own too, where not yet in w.singles.
void scorePairParents(const PairSearch& search, SearchWorkspace& w) {
    for (const PairScore& pair : w.pairs) {
        for (const std::size_t p : {pair.dam, pair.sire}) {
            const auto at = std::lower_bound(
                w.singles.begin(), w.singles.end(), p,
                [](const PairScore& single, std::size_t parent) { return single.dam < parent; });
            if (at == w.singles.end() || at->dam != p) {
                w.singles.insert(at, scoreSingle(search, w, p));
            }
        }
    }
}

// Whether the pair of dam `d` and sire `s` (both ascending lists hold
// numbers in parent order) is also tried the other way round, with the
// lower number as dam. Two parents of unknown sex are one pair either way,
// with the same score, and kept once: else the best pair's rival would be
// itself.
bool mirroredFirst(const std::vector<std::size_t>& dams, const std::vector<std::size_t>& sires,
                   std::size_t d, std::size_t s) {
    return s < d && std::binary_search(dams.begin(), dams.end(), s) &&
           std::binary_search(sires.begin(), sires.end(), d);
}

// Whether a pair (by their numbers in w.pool) has more than `limit` loci
// where it is compared but cannot explain both offspring alleles.
bool tooManyPairMismatches(const SearchWorkspace& w, std::size_t kd, std::size_t ks,
                           std::int32_t limit) {
    std::int32_t mismatches = 0;
    for (std::size_t j = 0; j < w.lociWords; ++j) {
        const std::size_t d = kd * w.lociWords + j;
        const std::size_t s = ks * w.lociWords + j;
        const std::uint64_t explained =
            (w.explainsFirst[d] & w.explainsSecond[s]) | (w.explainsSecond[d] & w.explainsFirst[s]);
        // Counted bit by bit: the limit is small, and most pairs exceed it soon.
        for (std::uint64_t left = w.typedLoci[d] & w.typedLoci[s] & ~explained; left != 0;
             left &= left - 1) {
            if (++mismatches > limit) return true;
        }
    }
    return false;
}

template <typename Number>
PairScore scorePairOf(const Number* index, std::size_t loci, const SearchWorkspace& w,
                      std::size_t dam, std::size_t sire) {
    const Number* damAlleles = allelesOf(index, loci, dam);
    const Number* sireAlleles = allelesOf(index, loci, sire);
    PairScore pair;
    pair.dam = dam;
    pair.sire = sire;
    LogProduct ratio;
    for (const OffspringLocus& o : w.loci) {
        CandidateLocus d;
        CandidateLocus s;
        describeLocus(o, damAlleles[2 * o.locus], damAlleles[2 * o.locus + 1], d);
        describeLocus(o, sireAlleles[2 * o.locus], sireAlleles[2 * o.locus + 1], s);
        if (!d.typed || !s.typed) continue;
        ++pair.lociCompared;
        const std::int32_t deviation =
            std::min(d.deviationFirst + s.deviationSecond, d.deviationSecond + s.deviationFirst);
        if (deviation >= unexplainedDeviation) {
            ++pair.mismatches;
        } else {
            pair.deviation += deviation;
        }
        ratio.add(
            pairRatio(o, d.transmitFirst, d.transmitSecond, s.transmitFirst, s.transmitSecond));
    }
    pair.score = ratio.value();
    return pair;
}

PairScore scorePair(const PairSearch& search, const SearchWorkspace& w, std::size_t dam,
                    std::size_t sire) {
    return withAlleleIndex(
        search, [&](const auto* index) { return scorePairOf(index, search.loci, w, dam, sire); });
}

// Every pair of the paired dams and sires within the mismatch limit; the
// limit is checked on the loci masks first, which rules out most pairs.
void scorePairs(const PairSearch& search, SearchWorkspace& w) {
    const std::int32_t maxMismatches = search.limits.maxMismatches;
    w.pairs.clear();
    for (const std::size_t kd : w.pairedDams) {
        for (const std::size_t ks : w.pairedSires) {
            if (ks == kd || mirroredFirst(w.pairedDams, w.pairedSires, kd, ks) ||
                tooManyPairMismatches(w, kd, ks, maxMismatches)) {
                continue;
            }
            keepBest(w.pairs, scorePair(search, w, w.pool[kd], w.pool[ks]), keptPairs);
        }
    }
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
        // Per size carried, how often, ascending: counted in a table from the
        // lowest size where the sizes span few, in a map otherwise.
        std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
        std::int32_t highest = std::numeric_limits<std::int32_t>::min();
        double total = 0;
        for (std::size_t p = 0; p < parents.individualCount(); ++p) {
            if (!parents.typed(p, l)) continue;
            for (unsigned copy = 0; copy < 2; ++copy) {
                lowest = std::min(lowest, parents.allele(p, l, copy));
                highest = std::max(highest, parents.allele(p, l, copy));
            }
            total += 2;
        }
        std::vector<std::pair<std::int32_t, double>> counts;
        if (lowest <= highest && std::int64_t{highest} - lowest < longestSizeTable) {
            std::vector<double> table(static_cast<std::size_t>(highest - lowest) + 1, 0);
            for (std::size_t p = 0; p < parents.individualCount(); ++p) {
                if (!parents.typed(p, l)) continue;
                for (unsigned copy = 0; copy < 2; ++copy) {
                    table[static_cast<std::size_t>(parents.allele(p, l, copy) - lowest)] += 1;
                }
            }
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (table[i] > 0)
                    counts.emplace_back(lowest + static_cast<std::int32_t>(i), table[i]);
            }
        } else {
            std::map<std::int32_t, double> counted;
            for (std::size_t p = 0; p < parents.individualCount(); ++p) {
                if (!parents.typed(p, l)) continue;
                for (unsigned copy = 0; copy < 2; ++copy) counted[parents.allele(p, l, copy)] += 1;
            }
            counts.assign(counted.begin(), counted.end());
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

bool typedAtSomeLocus(const GenotypeMatrix& parents, std::size_t parent) {
    for (std::size_t l = 0; l < parents.locusCount(); ++l) {
        if (parents.typed(parent, l)) return true;
    }
    return false;
}

PairSearch makePairSearch(const Dataset& data, const ScoreModel& model, SearchLimits limits) {
    PairSearch search;
    search.model = model;
    search.limits = limits;
    search.loci = data.locusCount();
    search.alleleIndex = alleleNumbers(data.parents(), model);
    if (std::all_of(model.frequencies.begin(), model.frequencies.end(),
                    [](const AlleleFrequencies& sizes) {
                        return sizes.size() < untypedNumber<std::uint8_t>;
                    })) {
        search.compactIndex.reserve(search.alleleIndex.size());
        for (const std::uint32_t number : search.alleleIndex) {
            search.compactIndex.push_back(number == noAllele ? untypedNumber<std::uint8_t>
                                                             : static_cast<std::uint8_t>(number));
        }
    }
    for (std::size_t l = 0; l < search.loci; ++l) {
        search.nearby.push_back(nearbyTable(model, l));
        search.rows.push_back(sizeRows(search, l));
        search.alleleSlots += std::max<std::size_t>(model.frequencies[l].size(), 1);
    }
    search.screen = makeMismatchScreen(data.parents(), model.tolerance);
    if (!search.screen.usable) search.columns = makeParentColumns(data.parents());
    for (std::size_t p = 0; p < data.parentSex().size(); ++p) {
        const bool typed = typedAtSomeLocus(data.parents(), p);
        const Sex sex = data.parentSex()[p];
        const bool dam = typed && sex != Sex::Male;
        const bool sire = typed && sex != Sex::Female;
        search.canBeDam.push_back(dam);
        search.canBeSire.push_back(sire);
        search.roles.push_back(
            static_cast<std::uint8_t>((dam ? damRole : 0) | (sire ? sireRole : 0)));
    }
    return search;
}

OffspringScores scoreOffspring(const PairSearch& search, std::span<const std::int32_t> row,
                               SearchWorkspace& w) {
    OffspringScores result;
    result.lociTyped = static_cast<std::int32_t>(prepareOffspring(search, row, w));
    findCandidates(search, w);
    const std::size_t wanted = std::max(search.limits.pairedParents, keptSingles);
    const bool rough = w.candidates.size() > wanted && roughRanking(w);
    if (rough) roughRatios(search, w);
    if (rough && pairedByRoughRatios(search, w)) {
        // Only the best two of each sex and the kept pairs' parents need
        // their exact lone scores.
        describePool(search, w);
        scorePairs(search, w);
        scoreBestSingles(search, w);
        scorePairParents(search, w);
    } else {
        chooseScored(search, w, rough);
        scoreSingles(search, w);
        describePool(search, w);
        const std::size_t paired = search.limits.pairedParents;
        bestSingles(
            w.singles, paired, [&](std::size_t k) { return search.canBeDam[w.singles[k].dam]; },
            w.pairedDams);
        bestSingles(
            w.singles, paired, [&](std::size_t k) { return search.canBeSire[w.singles[k].dam]; },
            w.pairedSires);
        scorePairs(search, w);
    }
    // Copied at their size: the scores of every offspring are held until decided.
    result.pairs.assign(w.pairs.begin(), w.pairs.end());
    result.dams.assign(w.dams.begin(), w.dams.end());
    result.sires.assign(w.sires.begin(), w.sires.end());
    // The pairs' parents are among w.singles.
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
        return transmission(model, allele, model.typingError * frequency, parents.allele(p, l, 0),
                            parents.allele(p, l, 1));
    };
    OffspringScores result;
    std::vector<PairScore> dams;
    std::vector<PairScore> sires;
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
            keepBest(dams, dam, keptSingles);
        }
        if (search.canBeSire[p]) {
            PairScore sire = single;
            sire.sire = p;
            keepBest(sires, sire, keptSingles);
        }
        single.dam = p;
        singles.push_back(single);
    }
    result.dams.assign(dams.begin(), dams.end());
    result.sires.assign(sires.begin(), sires.end());
    for (std::size_t l = 0; l < loci; ++l) result.lociTyped += genotype(row, l).typed() ? 1 : 0;

    std::vector<std::size_t> pairedDams;
    std::vector<std::size_t> pairedSires;
    const std::size_t paired = search.limits.pairedParents;
    bestSingles(
        singles, paired, [&](std::size_t k) { return search.canBeDam[singles[k].dam]; },
        pairedDams);
    bestSingles(
        singles, paired, [&](std::size_t k) { return search.canBeSire[singles[k].dam]; },
        pairedSires);
    for (const std::size_t kd : pairedDams) {
        const std::size_t d = singles[kd].dam;
        for (const std::size_t ks : pairedSires) {
            const std::size_t s = singles[ks].dam;
            if (s == d || mirroredFirst(pairedDams, pairedSires, kd, ks)) continue;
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
            keepBest(result.pairs, pair, keptPairs);
        }
    }
    addPairAlone(result, singles);
    return result;
}

}  // namespace parentmatch
