// parentmatch-mismatch-baseline RADIUS DIR: the peer method the assignment is
// measured against. Every dam x sire pair is ranked by its mismatches alone;
// the best pair is assigned when the second-best has at least D more. For a
// son whose parents are missing, best and second-best are both unrelated
// pairs, so their gap looks like the gap between the second and third pairs
// of the others: D is the 1 - E quantile (E default 0.01) of that gap over the
// sons not estimated to miss a parent. Those are estimated as twice the sons
// whose best pair is worse than the median second-best (half of the unrelated
// pairs lie beyond their median; one on the median counts half). When fewer than E of the sons seem
// to miss a parent, every son with a single best pair is assigned. Writes "offspring dam sire
// status" rows to standard output, as the pedigree table does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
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
    std::int32_t third = std::numeric_limits<std::int32_t>::max();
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
    // search stops once no pair can come within the best two.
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
        if (counts[d] > ranked.third) break;
        for (const std::size_t s : sires) {
            if (std::max(counts[d], counts[s]) > ranked.third) break;
            const std::int32_t m = pairMismatches(data, son, d, s, radius);
            if (m < ranked.best) {
                ranked.third = ranked.second;
                ranked.second = ranked.best;
                ranked.best = m;
                ranked.dam = d;
                ranked.sire = s;
            } else if (m < ranked.second) {
                ranked.third = ranked.second;
                ranked.second = m;
            } else if (m < ranked.third) {
                ranked.third = m;
            }
        }
    }
    return ranked;
}

int run(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: parentmatch-mismatch-baseline RADIUS DIR [ERROR_RATE]\n";
        return 2;
    }
    const std::int32_t radius = std::atoi(argv[1]);
    const std::string dir = argv[2];
    const double errorRate = argc == 4 ? std::atof(argv[3]) : 0.01;
    const RunParameters defaults;
    const CheckedTables tables = checkTables(readGenotypeTable(dir + "/parents.PAR", defaults),
                                             readGenotypeTable(dir + "/sons.PRO", defaults));
    const Dataset data =
        datasetFromLegacyTables(tables.parents(), tables.sons(), defaults.motherIdLimit);
    const ParentColumns columns = makeParentColumns(data.parents());
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < data.offspring().individualCount(); ++i) {
        ranked.push_back(rank(data, columns, i, radius));
    }
    std::vector<std::int32_t> seconds;
    for (const Ranked& r : ranked) seconds.push_back(r.second);
    std::sort(seconds.begin(), seconds.end());
    // Pairs that do not exist are as far as all loci.
    const std::int32_t far = static_cast<std::int32_t>(data.locusCount()) + 1;
    for (Ranked& r : ranked) {
        r.second = std::min(r.second, far);
        r.third = std::min(r.third, far);
    }
    const std::int32_t median = seconds[seconds.size() / 2];
    // A best pair on the median counts half, as the median splits its ties.
    std::size_t missing = 0;
    for (const Ranked& r : ranked) missing += r.best > median ? 2 : r.best == median ? 1 : 0;
    missing = std::min(missing, ranked.size());
    std::int32_t threshold = 1;
    if (static_cast<double>(missing) > errorRate * static_cast<double>(ranked.size())) {
        std::vector<std::int32_t> gaps;
        for (const Ranked& r : ranked) gaps.push_back(r.third - r.second);
        std::sort(gaps.begin(), gaps.end(), std::greater<>());
        gaps.resize(std::max<std::size_t>(1, gaps.size() - missing));
        std::sort(gaps.begin(), gaps.end());
        const auto at =
            static_cast<std::size_t>(std::ceil((1 - errorRate) * static_cast<double>(gaps.size())));
        threshold = std::max(threshold, gaps[std::min(gaps.size() - 1, at == 0 ? 0 : at - 1)]);
    }
    std::cout << "offspring\tdam\tsire\tstatus\tmismatches\n";
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const Ranked& r = ranked[i];
        const bool assigned = r.dam != noParent && r.second - r.best >= threshold;
        std::cout << data.offspringNames()[i] << '\t'
                  << (assigned ? data.parentNames()[r.dam] : "NA") << '\t'
                  << (assigned ? data.parentNames()[r.sire] : "NA") << '\t'
                  << (assigned ? "assigned" : "unassigned") << '\t' << r.best << '\n';
    }
    std::cerr << "mismatch baseline: " << missing << " sons seem to miss a parent; gap needed "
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
