#include "families/family.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <utility>

namespace parentmatch {

void Family::setParent(std::shared_ptr<const Individual> parent, std::string_view role) {
    if (role == "madre") {
        mother = std::move(parent);
    } else if (role == "padre") {
        father = std::move(parent);
    }
}

bool Family::isParentUnassigned(std::string_view role) const {
    if (role == "madre") return !mother || !mother->inFamily;
    if (role == "padre") return !father || !father->inFamily;
    return false;
}

namespace {

std::int32_t alleleDiffWith(std::int32_t x, std::int32_t y, std::int32_t missing) {
    return x == missing || y == missing ? 0 : saturatingAbsDiff(x, y);
}

}  // namespace

std::int32_t alleleDiff(std::int32_t x, std::int32_t y) {
    return alleleDiffWith(x, y, missingValueCode());
}

bool isTrioCompatible(const SonRecord& son, const Individual& mother, const Individual& father) {
    // Read once: a son with many candidates makes millions of these tests.
    const std::int32_t missing = missingValueCode();
    const Locus& radius = son.genotype.radius;
    const auto& sonLoci = son.genotype.loci;
    const auto& motherLoci = mother.genotype.loci;
    const auto& fatherLoci = father.genotype.loci;
    for (std::size_t k = 0; k < sonLoci.size(); ++k) {
        const std::int32_t a = sonLoci[k].first;
        const std::int32_t b = sonLoci[k].second;
        const Locus& m = motherLoci[k];
        const Locus& f = fatherLoci[k];
        const auto firstFits = [&](const Locus& p) {
            return alleleDiffWith(a, p.first, missing) <= radius.first ||
                   alleleDiffWith(a, p.second, missing) <= radius.first;
        };
        const auto secondFits = [&](const Locus& p) {
            return alleleDiffWith(b, p.first, missing) <= radius.second ||
                   alleleDiffWith(b, p.second, missing) <= radius.second;
        };
        const bool passes = (firstFits(m) && secondFits(f)) || (secondFits(m) && firstFits(f));
        if (!passes) return false;
    }
    return true;
}

std::vector<Individual> rankCandidates(const SonRecord& son, std::string_view selector) {
    std::vector<Individual> ranked;
    const auto take = [&ranked](const std::vector<Individual>& included,
                                const std::vector<Individual>& semiIncluded) {
        ranked.reserve(included.size() + semiIncluded.size());
        ranked.insert(ranked.end(), included.begin(), included.end());
        ranked.insert(ranked.end(), semiIncluded.begin(), semiIncluded.end());
    };
    if (selector == "M") {
        take(son.mothersIncluded, son.mothersSemiIncluded);
    } else if (selector == "P") {
        take(son.fathersIncluded, son.fathersSemiIncluded);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Individual& a, const Individual& b) {
        return a.alleleSpread < b.alleleSpread;
    });
    return ranked;
}

namespace {

// For one son, which loci each candidate can explain with each of the son's
// alleles: bit k of a candidate's first (second) words is set when the son's
// first (second) allele at locus k fits one of the candidate's alleles within
// its radius half. A trio passes a locus when the mother fits one allele and
// the father the other, so the whole trio test becomes a few word operations
// per pair, whatever the number of loci.
struct LocusFits {
    std::size_t words = 0;
    std::vector<std::uint64_t> first;  // [candidate * words + word]
    std::vector<std::uint64_t> second;
};

// The masks of the candidates of `lists`, one list after the other.
LocusFits locusFits(const SonRecord& son,
                    std::initializer_list<const std::vector<Individual>*> lists,
                    std::int32_t missing) {
    const auto& sonLoci = son.genotype.loci;
    const Locus& radius = son.genotype.radius;
    LocusFits fits;
    fits.words = (sonLoci.size() + 63) / 64;
    std::size_t count = 0;
    for (const auto* list : lists) count += list->size();
    fits.first.assign(count * fits.words, 0);
    fits.second.assign(count * fits.words, 0);
    std::size_t c = 0;
    for (const auto* list : lists) {
        for (const Individual& candidate : *list) {
            const auto& loci = candidate.genotype.loci;
            for (std::size_t k = 0; k < sonLoci.size(); ++k) {
                const auto fitsAllele = [&](std::int32_t allele, std::int32_t half) {
                    return alleleDiffWith(allele, loci[k].first, missing) <= half ||
                           alleleDiffWith(allele, loci[k].second, missing) <= half;
                };
                const std::uint64_t bit = std::uint64_t{1} << (k % 64);
                const std::size_t at = c * fits.words + k / 64;
                if (fitsAllele(sonLoci[k].first, radius.first)) fits.first[at] |= bit;
                if (fitsAllele(sonLoci[k].second, radius.second)) fits.second[at] |= bit;
            }
            ++c;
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

// The number of compatible pairs of a son, whatever their order.
std::size_t compatiblePairs(const SonRecord& son, std::int32_t missing) {
    if (son.mothersIncluded.empty() && son.mothersSemiIncluded.empty()) return 0;
    if (son.fathersIncluded.empty() && son.fathersSemiIncluded.empty()) return 0;
    const LocusFits mothers =
        locusFits(son, {&son.mothersIncluded, &son.mothersSemiIncluded}, missing);
    const LocusFits fathers =
        locusFits(son, {&son.fathersIncluded, &son.fathersSemiIncluded}, missing);
    const std::size_t motherCount = son.mothersIncluded.size() + son.mothersSemiIncluded.size();
    const std::size_t fatherCount = son.fathersIncluded.size() + son.fathersSemiIncluded.size();
    std::size_t pairs = 0;
    for (std::size_t m = 0; m < motherCount; ++m) {
        for (std::size_t f = 0; f < fatherCount; ++f) {
            pairs += passesEveryLocus(mothers, m, fathers, f, son.genotype.loci.size()) ? 1 : 0;
        }
    }
    return pairs;
}

}  // namespace

void assembleFamilies(std::vector<SonRecord> sons, std::vector<Family>& families) {
    const std::int32_t missing = missingValueCode();
    // The sequence is allocated once: a family-heavy run holds tens of
    // millions of families. A few MB of room for every candidate pair is
    // reserved as it is; beyond, the compatible pairs are counted first, so
    // many candidates and few families never cost memory.
    constexpr std::size_t pairsReservedUncounted = std::size_t{1} << 16;
    std::size_t pairs = 0;
    for (const SonRecord& son : sons) {
        pairs += (son.mothersIncluded.size() + son.mothersSemiIncluded.size()) *
                 (son.fathersIncluded.size() + son.fathersSemiIncluded.size());
    }
    if (pairs > pairsReservedUncounted) {
        pairs = 0;
        for (const SonRecord& son : sons) pairs += compatiblePairs(son, missing);
    }
    families.reserve(families.size() + pairs);

    for (SonRecord& sonRecord : sons) {
        const auto son = std::make_shared<const SonRecord>(std::move(sonRecord));
        std::vector<Individual> mothers = rankCandidates(*son, "M");
        if (mothers.empty()) continue;
        std::vector<Individual> fathers = rankCandidates(*son, "P");
        if (fathers.empty()) continue;
        const LocusFits motherFits = locusFits(*son, {&mothers}, missing);
        const LocusFits fatherFits = locusFits(*son, {&fathers}, missing);
        const std::size_t loci = son->genotype.loci.size();

        // A parent's record is shared once it is marked as placed; each is shared by
        // all the families of this son that it belongs to.
        std::vector<std::shared_ptr<const Individual>> sharedFathers(fathers.size());
        for (std::size_t m = 0; m < mothers.size(); ++m) {
            std::shared_ptr<const Individual> sharedMother;
            for (std::size_t f = 0; f < fathers.size(); ++f) {
                if (!passesEveryLocus(motherFits, m, fatherFits, f, loci)) continue;
                if (!sharedMother) {
                    mothers[m].inFamily = true;
                    sharedMother = std::make_shared<const Individual>(mothers[m]);
                }
                if (!sharedFathers[f]) {
                    fathers[f].inFamily = true;
                    sharedFathers[f] = std::make_shared<const Individual>(fathers[f]);
                }
                Family family;
                family.setParent(sharedMother, "madre");
                family.setParent(sharedFathers[f], "padre");
                family.son = son;
                families.push_back(std::move(family));
            }
        }
    }
}

}  // namespace parentmatch
