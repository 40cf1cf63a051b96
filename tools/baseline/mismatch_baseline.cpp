// parentmatch-mismatch-baseline RADIUS DIR [ERROR_RATE [exclusion|mendel]]: the
// peer method the assignment is measured against, the two rules of APIS
// (Griot et al. 2020, Mol Ecol Resources 20:579) as published.
//
// exclusion (default): every dam x sire pair is ranked by its mismatches
// under the locus rule at RADIUS. The sons with a parent missing are estimated
// as twice those whose best pair has at least the median second-best
// mismatches (an unrelated pair is as likely above its median as below). When
// they are no more than E of the sons (E default 0.01), every best pair is let
// in; otherwise the limit is the E quantile (type 5) of the second-best
// mismatches, leaving out the largest as many as sons seem to miss a parent. A
// son is assigned when his best pair has at most that many mismatches and the
// second-best more.
//
// mendel: every pair is ranked by its mean Mendelian transmission probability,
// the geometric mean over the loci of the chance that the pair passes on the
// son's genotype (alleles compared exactly, as APIS does; 0.01 where the pair
// cannot; a parent not typed passes an allele at its frequency among the
// parents; a son's untyped locus counts 1). The sons with a parent missing are
// twice those whose best probability is at most the median second-best; when
// they are more than E of the sons, the best pair is assigned when it leads the
// second by at least the 1 - E quantile of the second's lead over the third,
// leaving out the smallest leads of as many sons; otherwise every best pair is.
//
// Writes "offspring dam sire status" rows to standard output, as the pedigree
// table does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "assignment/parent_screen.hpp"
#include "assignment/trio_rule.hpp"
#include "input/genotype_table.hpp"
#include "model/legacy_dataset.hpp"

namespace {

using namespace parentmatch;

struct Ranked {
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    std::int32_t second = std::numeric_limits<std::int32_t>::max();
    std::size_t dam = noParent;
    std::size_t sire = noParent;
};

std::int32_t pairMismatches(const Dataset& data, std::size_t son, std::size_t dam, std::size_t sire,
                            std::int32_t radius) {
    std::int32_t mismatches = 0;
    for (std::size_t l = 0; l < data.locusCount(); ++l) {
        const auto at = [l](const GenotypeMatrix& m, std::size_t i) {
            return LocusGenotype{m.allele(i, l, 0), m.allele(i, l, 1)};
        };
        const TrioLocus locus = compareTrioLocus(at(data.offspring(), son), at(data.parents(), dam),
                                                 at(data.parents(), sire), radius);
        mismatches += locus.compared && !locus.compatible ? 1 : 0;
    }
    return mismatches;
}

Ranked rank(const Dataset& data, const ParentColumns& columns, std::size_t son,
            std::int32_t radius) {
    std::vector<std::uint32_t> loci;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
    for (std::size_t l = 0; l < data.locusCount(); ++l) {
        if (!data.offspring().typed(son, l)) continue;
        loci.push_back(static_cast<std::uint32_t>(l));
        first.push_back(data.offspring().allele(son, l, 0));
        second.push_back(data.offspring().allele(son, l, 1));
    }
    std::vector<std::int32_t> counts(columns.parents, 0);
    countParentMismatches(columns, loci, first, second, radius, counts);
    // A pair has at least the mismatches of either parent: in that order the
    // search stops once no pair can come below the second best.
    std::vector<std::size_t> dams;
    std::vector<std::size_t> sires;
    for (std::size_t p = 0; p < columns.parents; ++p) {
        (data.parentSex()[p] == Sex::Female ? dams : sires).push_back(p);
    }
    const auto byCount = [&](std::size_t a, std::size_t b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
    };
    std::sort(dams.begin(), dams.end(), byCount);
    std::sort(sires.begin(), sires.end(), byCount);
    Ranked ranked;
    for (const std::size_t d : dams) {
        if (counts[d] >= ranked.second) break;
        for (const std::size_t s : sires) {
            if (std::max(counts[d], counts[s]) >= ranked.second) break;
            const std::int32_t m = pairMismatches(data, son, d, s, radius);
            if (m < ranked.best) {
                ranked.second = ranked.best;
                ranked.best = m;
                ranked.dam = d;
                ranked.sire = s;
            } else if (m < ranked.second) {
                ranked.second = m;
            }
        }
    }
    return ranked;
}

// The sample quantile at p, linear between the points (k - 0.5) / m of the
// m sorted values (the usual "type 5"); NaN-free for m >= 1.
double quantileType5(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const double h = static_cast<double>(sorted.size()) * p + 0.5;
    if (h <= 1) return sorted.front();
    if (h >= static_cast<double>(sorted.size())) return sorted.back();
    const auto low = static_cast<std::size_t>(std::floor(h));
    return sorted[low - 1] + (h - std::floor(h)) * (sorted[low] - sorted[low - 1]);
}

// Per locus, each allele's share of the typed parents' alleles.
std::vector<std::map<std::int32_t, double>> parentAlleleFrequencies(const GenotypeMatrix& parents) {
    std::vector<std::map<std::int32_t, double>> frequencies(parents.locusCount());
    for (std::size_t l = 0; l < parents.locusCount(); ++l) {
        double total = 0;
        for (std::size_t p = 0; p < parents.individualCount(); ++p) {
            if (!parents.typed(p, l)) continue;
            for (unsigned copy = 0; copy < 2; ++copy)
                frequencies[l][parents.allele(p, l, copy)] += 1;
            total += 2;
        }
        for (auto& [allele, count] : frequencies[l]) count /= total;
    }
    return frequencies;
}

struct MendelRanked {
    double best = -1;
    double second = -1;
    double third = -1;
    std::size_t dam = noParent;
    std::size_t sire = noParent;
};

MendelRanked rankByMendel(const Dataset& data,
                          const std::vector<std::map<std::int32_t, double>>& frequencies,
                          const std::vector<std::size_t>& dams,
                          const std::vector<std::size_t>& sires, std::size_t son) {
    constexpr double impossible = 0.01;
    const GenotypeMatrix& kids = data.offspring();
    const GenotypeMatrix& parents = data.parents();
    const std::size_t loci = data.locusCount();
    // Per parent and typed locus, the chance it passes on each of the son's alleles.
    std::vector<std::size_t> typed;
    for (std::size_t l = 0; l < loci; ++l) {
        if (kids.typed(son, l)) typed.push_back(l);
    }
    const std::size_t n = typed.size();
    std::vector<double> passFirst(parents.individualCount() * n);
    std::vector<double> passSecond(parents.individualCount() * n);
    for (std::size_t p = 0; p < parents.individualCount(); ++p) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t l = typed[i];
            const auto pass = [&](std::int32_t allele) {
                if (!parents.typed(p, l)) {
                    const auto found = frequencies[l].find(allele);
                    return found == frequencies[l].end() ? 0.0 : found->second;
                }
                return 0.5 * ((parents.allele(p, l, 0) == allele ? 1 : 0) +
                              (parents.allele(p, l, 1) == allele ? 1 : 0));
            };
            passFirst[p * n + i] = pass(kids.allele(son, l, 0));
            passSecond[p * n + i] = pass(kids.allele(son, l, 1));
        }
    }
    MendelRanked ranked;
    for (const std::size_t s : sires) {
        for (const std::size_t d : dams) {
            double logSum = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double df = passFirst[d * n + i], ds = passSecond[d * n + i];
                const double sf = passFirst[s * n + i], ss = passSecond[s * n + i];
                const bool homozygous =
                    kids.allele(son, typed[i], 0) == kids.allele(son, typed[i], 1);
                double chance = homozygous ? df * sf : df * ss + ds * sf;
                if (chance <= 0) chance = impossible;
                logSum += std::log(chance);
            }
            const double probability = std::exp(logSum / static_cast<double>(loci));
            if (probability > ranked.best) {
                ranked.third = ranked.second;
                ranked.second = ranked.best;
                ranked.best = probability;
                ranked.dam = d;
                ranked.sire = s;
            } else if (probability > ranked.second) {
                ranked.third = ranked.second;
                ranked.second = probability;
            } else if (probability > ranked.third) {
                ranked.third = probability;
            }
        }
    }
    ranked.second = std::max(ranked.second, 0.0);
    ranked.third = std::max(ranked.third, 0.0);
    return ranked;
}

int runMendel(const Dataset& data, double errorRate) {
    std::vector<std::size_t> dams;
    std::vector<std::size_t> sires;
    for (std::size_t p = 0; p < data.parentSex().size(); ++p) {
        (data.parentSex()[p] == Sex::Female ? dams : sires).push_back(p);
    }
    const auto frequencies = parentAlleleFrequencies(data.parents());
    std::vector<MendelRanked> ranked;
    for (std::size_t i = 0; i < data.offspring().individualCount(); ++i) {
        ranked.push_back(rankByMendel(data, frequencies, dams, sires, i));
    }
    const std::size_t n = ranked.size();
    std::vector<double> seconds;
    for (const MendelRanked& r : ranked) seconds.push_back(r.second);
    std::sort(seconds.begin(), seconds.end());
    const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    std::size_t missing = 0;
    for (const MendelRanked& r : ranked) missing += r.best <= median ? 2 : 0;
    missing = std::min(missing, n);
    double threshold = std::numeric_limits<double>::infinity();
    for (const MendelRanked& r : ranked) threshold = std::min(threshold, r.best - r.second);
    if (static_cast<double>(missing) > std::round(errorRate * static_cast<double>(n))) {
        std::vector<double> leads;
        for (const MendelRanked& r : ranked) leads.push_back(r.second - r.third);
        std::sort(leads.begin(), leads.end(), std::greater<>());
        leads.resize(n - missing);
        std::sort(leads.begin(), leads.end());
        threshold = quantileType5(leads, 1 - errorRate);
    }
    std::cout << "offspring\tdam\tsire\tstatus\tprobability\n";
    for (std::size_t i = 0; i < n; ++i) {
        const MendelRanked& r = ranked[i];
        const bool assigned = r.dam != noParent && r.best - r.second >= threshold;
        std::cout << data.offspringNames()[i] << '\t'
                  << (assigned ? data.parentNames()[r.dam] : "NA") << '\t'
                  << (assigned ? data.parentNames()[r.sire] : "NA") << '\t'
                  << (assigned ? "assigned" : "unassigned") << '\t' << r.best << '\n';
    }
    std::cerr << "mendel baseline: " << missing << " sons seem to miss a parent; lead needed "
              << threshold << "\n";
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr
            << "usage: parentmatch-mismatch-baseline RADIUS DIR [ERROR_RATE [exclusion|mendel]]\n";
        return 2;
    }
    // A radius or rate that is not read whole would score another run than asked.
    std::int32_t radius = 0;
    const std::string_view radiusText = argv[1];
    const auto radiusRead =
        std::from_chars(radiusText.data(), radiusText.data() + radiusText.size(), radius);
    if (radiusRead.ec != std::errc() || radiusRead.ptr != radiusText.data() + radiusText.size()) {
        std::cerr << "parentmatch-mismatch-baseline: the radius is a whole number\n";
        return 2;
    }
    const std::string dir = argv[2];
    double errorRate = 0.01;
    if (argc >= 4) {
        const std::string_view rateText = argv[3];
        const auto rateRead =
            std::from_chars(rateText.data(), rateText.data() + rateText.size(), errorRate);
        if (rateRead.ec != std::errc() || rateRead.ptr != rateText.data() + rateText.size() ||
            !(errorRate > 0 && errorRate < 1)) {
            std::cerr << "parentmatch-mismatch-baseline: the error rate lies between 0 and 1\n";
            return 2;
        }
    }
    const std::string method = argc == 5 ? argv[4] : "exclusion";
    if (method != "exclusion" && method != "mendel") {
        std::cerr << "parentmatch-mismatch-baseline: the method is exclusion or mendel\n";
        return 2;
    }
    const RunParameters defaults;
    const CheckedTables tables = checkTables(readGenotypeTable(dir + "/parents.PAR", defaults),
                                             readGenotypeTable(dir + "/sons.PRO", defaults));
    const Dataset data =
        datasetFromLegacyTables(tables.parents(), tables.sons(), defaults.motherIdLimit);
    if (method == "mendel") return runMendel(data, errorRate);
    const ParentColumns columns = makeParentColumns(data.parents());
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < data.offspring().individualCount(); ++i) {
        ranked.push_back(rank(data, columns, i, radius));
    }
    const std::size_t n = ranked.size();
    // Pairs that do not exist are as far as all loci.
    const std::int32_t far = static_cast<std::int32_t>(data.locusCount()) + 1;
    std::vector<double> seconds;
    for (Ranked& r : ranked) {
        r.second = std::min(r.second, far);
        seconds.push_back(r.second);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    std::size_t missing = 0;
    for (const Ranked& r : ranked) missing += r.best >= median ? 2 : 0;
    missing = std::min(missing, n);
    double threshold = 0;
    for (const Ranked& r : ranked) threshold = std::max<double>(threshold, r.best);
    if (static_cast<double>(missing) > std::round(errorRate * static_cast<double>(n))) {
        seconds.resize(n - missing);
        threshold = quantileType5(seconds, errorRate);
    }
    std::cout << "offspring\tdam\tsire\tstatus\tmismatches\n";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const Ranked& r = ranked[i];
        const bool assigned = r.dam != noParent && r.best <= threshold && r.best != r.second;
        std::cout << data.offspringNames()[i] << '\t'
                  << (assigned ? data.parentNames()[r.dam] : "NA") << '\t'
                  << (assigned ? data.parentNames()[r.sire] : "NA") << '\t'
                  << (assigned ? "assigned" : "unassigned") << '\t' << r.best << '\n';
    }
    std::cerr << "mismatch baseline: " << missing << " sons seem to miss a parent; at most "
              << threshold << " mismatches\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "parentmatch-mismatch-baseline: " << error.what() << '\n';
    }
    return 1;
}
