/*
 * Computes how informative each locus is, how well the loci together can single out the true
 * parents, and how often assigned families contradict each locus. markerStatistics works from the
 * parents' genotypes alone; its result feeds combinedExclusion, whose result feeds
 * assignmentPower, directly or through designAssignmentPower. Separately, locusMismatchRates
 * compares finished assignments with the genotypes, and suspiciousMismatchLoci picks out the loci
 * that stand out among those rates. Results per locus are vectors in the dataset's locus order, so
 * an index means the same locus in each of them.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <parentmatch/parentmatch.hpp>
#include <utility>

namespace parentmatch {

namespace {

// a_k = sum over alleles of p^k, for k = 0..6.
using PowerSums = std::array<double, 7>;

// `copies` is the total of all counts and must not be zero. Allele counts of 3 and 1 out of 4 give
// p = 0.75 and 0.25, so a_0 = 2, a_1 = 1 and a_2 = 0.5625 + 0.0625 = 0.625.
PowerSums powerSums(const std::map<std::int32_t, std::size_t>& counts, std::size_t copies) {
    PowerSums sums{};
    for (const auto& [size, count] : counts) {
        const double p = static_cast<double>(count) / static_cast<double>(copies);
        double power = 1;
        for (double& sum : sums) {
            sum += power;
            power *= p;
        }
    }
    return sums;
}

MarkerStatistics locusStatistics(const Dataset& dataset, std::size_t locus) {
    const GenotypeMatrix& parents = dataset.parents();
    MarkerStatistics statistics;
    statistics.locus = dataset.locusNames()[locus];
    std::map<std::int32_t, std::size_t> counts;
    std::size_t heterozygous = 0;
    for (std::size_t i = 0; i < parents.individualCount(); ++i) {
        if (!parents.typed(i, locus)) continue;
        const std::int32_t first = parents.allele(i, locus, 0);
        const std::int32_t second = parents.allele(i, locus, 1);
        ++statistics.typed;
        ++counts[first];
        ++counts[second];
        if (first != second) ++heterozygous;
    }
    statistics.alleles = counts.size();
    // With no typed parent the frequencies would divide by zero, so only the name and the zero
    // counts are filled in.
    if (statistics.typed == 0) return statistics;

    const double n = static_cast<double>(statistics.typed);
    // Each typed parent carries two gene copies, and a homozygote has counted its allele twice
    // above.
    const PowerSums a = powerSums(counts, 2 * statistics.typed);
    const double a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6];
    statistics.observedHeterozygosity = static_cast<double>(heterozygous) / n;
    // The factor 2n / (2n - 1) corrects for the small sample. Two typed parents with a_2 = 0.625
    // give 4/3 * 0.375 = 0.5.
    statistics.expectedHeterozygosity = 2 * n / (2 * n - 1) * (1 - a2);
    // sum over i < j of 2 p_i^2 p_j^2 is a_2^2 - a_4.
    statistics.polymorphicInformationContent = 1 - a2 - (a2 * a2 - a4);
    // Estimated from the shortage of heterozygotes: 0.5 expected and 0.25 observed give 0.25 /
    // 1.5, about 0.167. The result is negative when more are observed than expected, and is not
    // cut off at 0.
    statistics.nullAlleleFrequency =
        (statistics.expectedHeterozygosity - statistics.observedHeterozygosity) /
        (1 + statistics.expectedHeterozygosity);
    // The three exclusion chances are polynomials in the power sums: a candidate parent with the
    // other unknown, a candidate with the other known, and a candidate pair. With a single allele
    // each comes to 0, as nothing can be excluded; two equally common alleles give 0.125, 0.1875
    // and 0.28125.
    statistics.exclusionFirstParent = 1 - 4 * a2 + 2 * a2 * a2 + 4 * a3 - 3 * a4;
    statistics.exclusionSecondParent =
        1 - 2 * a2 + a3 + 2 * a4 - 3 * a5 - 2 * a2 * a2 + 3 * a2 * a3;
    statistics.exclusionParentPair =
        1 + 4 * a4 - 4 * a5 - 3 * a6 - 8 * a2 * a2 + 8 * a2 * a3 + 2 * a3 * a3;
    return statistics;
}

bool within(std::int32_t a, std::int32_t b, std::int32_t tolerance) {
    // The subtraction is done in long long because the difference of two 32-bit sizes may not fit
    // in 32 bits. A difference equal to the tolerance still counts as a match.
    return std::llabs(static_cast<long long>(a) - b) <= tolerance;
}

bool explainedBy(std::int32_t allele, std::int32_t first, std::int32_t second,
                 std::int32_t tolerance) {
    return within(allele, first, tolerance) || within(allele, second, tolerance);
}

// One allele has to come from the dam and the other from the sire, so both ways round are tried.
// Child 100/104, dam 100/102 and sire 106/108 mismatch at tolerance 0, but fit at tolerance 2, as
// 104 is then close enough to 106. The caller checks that all three are typed.
bool trioMismatches(const GenotypeMatrix& offspring, std::size_t child,
                    const GenotypeMatrix& parents, std::size_t dam, std::size_t sire,
                    std::size_t locus, std::int32_t tolerance) {
    const std::int32_t o1 = offspring.allele(child, locus, 0);
    const std::int32_t o2 = offspring.allele(child, locus, 1);
    const std::int32_t d1 = parents.allele(dam, locus, 0);
    const std::int32_t d2 = parents.allele(dam, locus, 1);
    const std::int32_t s1 = parents.allele(sire, locus, 0);
    const std::int32_t s2 = parents.allele(sire, locus, 1);
    const bool firstFromDam =
        explainedBy(o1, d1, d2, tolerance) && explainedBy(o2, s1, s2, tolerance);
    const bool secondFromDam =
        explainedBy(o2, d1, d2, tolerance) && explainedBy(o1, s1, s2, tolerance);
    return !firstFromDam && !secondFromDam;
}

}  // namespace

std::vector<MarkerStatistics> markerStatistics(const Dataset& dataset) {
    std::vector<MarkerStatistics> loci;
    loci.reserve(dataset.locusCount());
    for (std::size_t locus = 0; locus < dataset.locusCount(); ++locus) {
        loci.push_back(locusStatistics(dataset, locus));
    }
    return loci;
}

CombinedExclusion combinedExclusion(std::span<const MarkerStatistics> loci) {
    double first = 1, second = 1, pair = 1;
    for (const MarkerStatistics& locus : loci) {
        // Multiplies the chances of failing to exclude, which treats the loci as independent. Loci
        // excluding 0.5 and 0.6 together exclude 1 - 0.5 * 0.4 = 0.8; an empty list gives 0.
        first *= 1 - locus.exclusionFirstParent;
        second *= 1 - locus.exclusionSecondParent;
        pair *= 1 - locus.exclusionParentPair;
    }
    return {1 - first, 1 - second, 1 - pair};
}

std::optional<double> assignmentPower(const CombinedExclusion& exclusion, std::size_t dams,
                                      std::size_t sires) {
    if (dams == 0 || sires == 0) return std::nullopt;
    // Of all dam and sire pairs one is true; the wrong ones share one true parent or none. Three
    // dams and four sires make 12 pairs: the true one, 5 with one true parent and 6 with none. The
    // check above keeps these unsigned subtractions from wrapping.
    const double single = static_cast<double>(dams + sires - 2);
    const double pairs = static_cast<double>(dams - 1) * static_cast<double>(sires - 1);
    return std::pow(exclusion.secondParent, single) * std::pow(exclusion.parentPair, pairs);
}

DesignSize designSize(const Dataset& dataset) {
    DesignSize size;
    for (const Sex sex : dataset.parentSex()) {
        // The two tests are independent, so a parent recorded as neither male nor female counts on
        // both sides, and the sum can exceed the number of parents.
        if (sex != Sex::Male) ++size.dams;
        if (sex != Sex::Female) ++size.sires;
    }
    return size;
}

std::optional<double> designAssignmentPower(const Dataset& dataset,
                                            const CombinedExclusion& exclusion) {
    // Two parents with a dam and a sire among them always make a pair.
    if (dataset.parents().individualCount() < 2) return std::nullopt;
    const DesignSize size = designSize(dataset);
    return assignmentPower(exclusion, size.dams, size.sires);
}

std::vector<std::optional<double>> locusMismatchRates(
    const Dataset& dataset, std::span<const OffspringAssignment> assignments,
    std::int32_t tolerance) {
    const GenotypeMatrix& offspring = dataset.offspring();
    const GenotypeMatrix& parents = dataset.parents();
    const std::size_t loci = dataset.locusCount();
    std::vector<std::size_t> compared(loci, 0);
    std::vector<std::size_t> mismatched(loci, 0);
    // Assignment i belongs to offspring i, so only the part both lists cover is compared.
    const std::size_t count = std::min(assignments.size(), offspring.individualCount());
    for (std::size_t child = 0; child < count; ++child) {
        const OffspringAssignment& assignment = assignments[child];
        if (assignment.status != AssignmentStatus::Assigned || !assignment.best) continue;
        const std::size_t dam = assignment.best->dam;
        const std::size_t sire = assignment.best->sire;
        if (dam >= parents.individualCount() || sire >= parents.individualCount()) continue;
        for (std::size_t locus = 0; locus < loci; ++locus) {
            // A locus counts only where child, dam and sire are all typed, so each locus has its
            // own denominator.
            if (!offspring.typed(child, locus) || !parents.typed(dam, locus) ||
                !parents.typed(sire, locus)) {
                continue;
            }
            ++compared[locus];
            if (trioMismatches(offspring, child, parents, dam, sire, locus, tolerance)) {
                ++mismatched[locus];
            }
        }
    }
    std::vector<std::optional<double>> rates(loci);
    for (std::size_t locus = 0; locus < loci; ++locus) {
        // A locus never compared stays empty, which keeps it apart from one compared without any
        // mismatch.
        if (compared[locus] == 0) continue;
        rates[locus] =
            static_cast<double>(mismatched[locus]) / static_cast<double>(compared[locus]);
    }
    return rates;
}

std::vector<bool> suspiciousMismatchLoci(std::span<const std::optional<double>> mismatchRates) {
    std::vector<double> known;
    for (const auto& rate : mismatchRates) {
        if (rate) known.push_back(*rate);
    }
    std::vector<bool> suspicious(mismatchRates.size(), false);
    if (known.empty()) return suspicious;
    std::sort(known.begin(), known.end());
    const std::size_t middle = known.size() / 2;
    // An even number of known rates has no middle one, so the two around the middle are averaged.
    const double median =
        known.size() % 2 == 1 ? known[middle] : (known[middle - 1] + known[middle]) / 2;
    for (std::size_t locus = 0; locus < mismatchRates.size(); ++locus) {
        const auto& rate = mismatchRates[locus];
        // Both limits must be exceeded. The fixed floor matters when the median is 0 or close to
        // it, where the factor alone would flag the slightest rate. A locus without a rate is not
        // flagged.
        suspicious[locus] =
            rate && *rate > suspiciousMismatchFactor * median && *rate > suspiciousMismatchFloor;
    }
    return suspicious;
}

std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> alleleSizeCounts(
    const Dataset& dataset) {
    // The maps order their keys, so each locus comes out with ascending sizes and one entry per
    // size.
    std::vector<std::map<std::int32_t, std::size_t>> counts(dataset.locusCount());
    // Offspring are counted along with the parents here, unlike in locusStatistics.
    for (const GenotypeMatrix* matrix : {&dataset.parents(), &dataset.offspring()}) {
        for (std::size_t i = 0; i < matrix->individualCount(); ++i) {
            for (std::size_t locus = 0; locus < dataset.locusCount(); ++locus) {
                if (!matrix->typed(i, locus)) continue;
                ++counts[locus][matrix->allele(i, locus, 0)];
                ++counts[locus][matrix->allele(i, locus, 1)];
            }
        }
    }
    std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> sizes;
    sizes.reserve(counts.size());
    for (const auto& locus : counts) sizes.emplace_back(locus.begin(), locus.end());
    return sizes;
}

}  // namespace parentmatch
