#include "families/family.hpp"

#include <algorithm>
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
    if (x == missing || y == missing) return 0;
    const std::int64_t d = std::int64_t{x} - std::int64_t{y};
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(d < 0 ? -d : d, std::numeric_limits<std::int32_t>::max()));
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
        const bool passes =
            (firstFits(m) && secondFits(f)) || (secondFits(m) && firstFits(f));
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
    std::vector<std::uint64_t> first;   // [candidate * words + word]
    std::vector<std::uint64_t> second;
};

LocusFits locusFits(const SonRecord& son, const std::vector<Individual>& candidates,
                    std::int32_t missing) {
    const auto& sonLoci = son.genotype.loci;
    const Locus& radius = son.genotype.radius;
    LocusFits fits;
    fits.words = (sonLoci.size() + 63) / 64;
    fits.first.assign(candidates.size() * fits.words, 0);
    fits.second.assign(candidates.size() * fits.words, 0);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const auto& loci = candidates[c].genotype.loci;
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
    }
    return fits;
}

}  // namespace

namespace {

// One son's ranked candidates and their locus masks.
struct RankedSon {
    std::vector<Individual> mothers;
    std::vector<Individual> fathers;
    LocusFits motherFits;
    LocusFits fatherFits;

    RankedSon(const SonRecord& son, std::int32_t missing)
        : mothers(rankCandidates(son, "M")), fathers(rankCandidates(son, "P")) {
        if (mothers.empty() || fathers.empty()) return;
        motherFits = locusFits(son, mothers, missing);
        fatherFits = locusFits(son, fathers, missing);
    }

    bool hasPairs() const { return !mothers.empty() && !fathers.empty(); }

    bool passesEveryLocus(std::size_t m, std::size_t f, std::size_t loci) const {
        const std::size_t words = motherFits.words;
        for (std::size_t w = 0; w < words; ++w) {
            const std::size_t lociInWord = std::min<std::size_t>(64, loci - 64 * w);
            const std::uint64_t every =
                lociInWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lociInWord) - 1;
            const std::uint64_t explained =
                (motherFits.first[m * words + w] & fatherFits.second[f * words + w]) |
                (motherFits.second[m * words + w] & fatherFits.first[f * words + w]);
            if (explained != every) return false;
        }
        return true;
    }
};

}  // namespace

void assembleFamilies(std::vector<SonRecord> sons, std::vector<Family>& families) {
    const std::int32_t missing = missingValueCode();
    // Counted first, so that the sequence is allocated once: a family-heavy
    // run holds tens of millions of families.
    std::size_t count = 0;
    for (const SonRecord& son : sons) {
        const RankedSon ranked(son, missing);
        if (!ranked.hasPairs()) continue;
        for (std::size_t m = 0; m < ranked.mothers.size(); ++m) {
            for (std::size_t f = 0; f < ranked.fathers.size(); ++f) {
                count += ranked.passesEveryLocus(m, f, son.genotype.loci.size()) ? 1 : 0;
            }
        }
    }
    families.reserve(families.size() + count);

    for (SonRecord& sonRecord : sons) {
        const auto son = std::make_shared<const SonRecord>(std::move(sonRecord));
        RankedSon ranked(*son, missing);
        if (!ranked.hasPairs()) continue;
        const std::size_t loci = son->genotype.loci.size();

        // A parent's record is shared once it is marked as placed; each is shared by
        // all the families of this son that it belongs to.
        std::vector<std::shared_ptr<const Individual>> sharedFathers(ranked.fathers.size());
        for (std::size_t m = 0; m < ranked.mothers.size(); ++m) {
            std::shared_ptr<const Individual> sharedMother;
            for (std::size_t f = 0; f < ranked.fathers.size(); ++f) {
                if (!ranked.passesEveryLocus(m, f, loci)) continue;
                if (!sharedMother) {
                    ranked.mothers[m].inFamily = true;
                    sharedMother = std::make_shared<const Individual>(ranked.mothers[m]);
                }
                if (!sharedFathers[f]) {
                    ranked.fathers[f].inFamily = true;
                    sharedFathers[f] = std::make_shared<const Individual>(ranked.fathers[f]);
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
