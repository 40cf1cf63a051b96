// Both screens of the panel against the plain distance: each must report, in
// panel order, exactly the parents whose smaller distance sum is within the
// radius, for every radius the bit-sliced screen answers, and the panel's
// distance of each must be the plain one.
#include "matching/parent_panel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "matching/genotype.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t missing = -99;
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// How the alleles of a case are drawn.
enum class Alleles { microsatellites, snps, wide };

struct PanelCase {
    const char* name;
    std::size_t parents;
    std::size_t sons;
    std::size_t loci;
    Alleles alleles;
    int missingPercent;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

std::vector<Locus> drawLoci(std::mt19937& random, const PanelCase& c,
                            const std::vector<std::int32_t>& bases) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Locus> loci;
    for (std::size_t k = 0; k < c.loci; ++k) {
        if (percent(random) < c.missingPercent) {
            loci.push_back(makeLocus(missing, missing));
            continue;
        }
        const auto draw = [&]() -> std::int32_t {
            switch (c.alleles) {
                case Alleles::snps:
                    return 1 + percent(random) % 2;
                case Alleles::wide: {
                    // Near both ends of the 32-bit range, and far apart.
                    static constexpr std::int32_t extremes[] = {
                        int32Max, int32Max - 3, int32Min, int32Min + 2, -100000, 1 << 20};
                    if (percent(random) < 30) return extremes[percent(random) % 6];
                    return bases[k] + percent(random) * 50000;
                }
                case Alleles::microsatellites:
                    break;
            }
            return bases[k] + (percent(random) % 12) * (1 + static_cast<int>(k % 3));
        };
        loci.push_back(makeLocus(draw(), draw()));
    }
    return loci;
}

// The parents within the radius by the plain distance, in panel order.
std::vector<std::size_t> plainMatches(const std::vector<Individual>& parents,
                                      const std::vector<Locus>& son, std::int32_t radius) {
    std::vector<std::size_t> result;
    for (std::size_t p = 0; p < parents.size(); ++p) {
        if (genotypeDistance(son, parents[p].genotype.loci).first <= radius) result.push_back(p);
    }
    return result;
}

std::vector<std::size_t> screened(const ParentPanel& panel, const std::vector<Locus>& son,
                                  std::int32_t radius) {
    PanelSon prepared;
    preparePanelSon(panel, son, missing, prepared);
    std::vector<std::size_t> matches(panel.parents);
    matches.resize(findPanelMatches(panel, prepared, radius, matches.data()));
    return matches;
}

class PanelScreens : public ::testing::TestWithParam<PanelCase> {
  protected:
    void SetUp() override { setMissingValueCode(missing); }
    void TearDown() override { setMissingValueCode(0); }
};

TEST_P(PanelScreens, ReportExactlyTheParentsWithinTheRadius) {
    const PanelCase& c = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(c.parents * 31 + c.loci));
    std::vector<std::int32_t> bases;
    for (std::size_t k = 0; k < c.loci; ++k) bases.push_back(100 + static_cast<int>(k) * 7);
    std::vector<Individual> parents;
    for (std::size_t p = 0; p < c.parents; ++p) {
        parents.push_back(makeIndividual(drawLoci(random, c, bases), static_cast<int>(p)));
    }
    std::vector<std::vector<Locus>> sons;
    for (std::size_t s = 0; s < c.sons; ++s) {
        // Half the sons are a parent's copy with a few alleles a step off,
        // so that some parents stay within every radius.
        std::vector<Locus> son = drawLoci(random, c, bases);
        if (s % 2 == 0 && !parents.empty()) {
            son = parents[random() % parents.size()].genotype.loci;
            for (Locus& locus : son) {
                if (locus.first != missing && random() % 4 == 0 && locus.first < int32Max) {
                    ++locus.first;
                }
            }
        }
        sons.push_back(son);
    }
    const ParentPanel blocks = makeParentPanel(parents, c.loci, missing);
    for (std::int32_t radius = 0; radius <= slicedRadiusLimit; ++radius) {
        ParentPanel sliced = blocks;
        sliced.sliced = makeSlicedScreen(sliced, radius);
        for (std::size_t s = 0; s < sons.size(); ++s) {
            SCOPED_TRACE("radius " + std::to_string(radius) + ", son " + std::to_string(s));
            const std::vector<std::size_t> expected = plainMatches(parents, sons[s], radius);
            ASSERT_EQ(expected, screened(blocks, sons[s], radius));
            ASSERT_EQ(expected, screened(sliced, sons[s], radius));
            PanelSon prepared;
            preparePanelSon(sliced, sons[s], missing, prepared);
            for (const std::size_t p : expected) {
                ASSERT_EQ(genotypeDistance(sons[s], parents[p].genotype.loci),
                          panelDistance(sliced, prepared, p));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelScreens,
    ::testing::Values(
        // Fewer parents than one word, one word and a bit, many words.
        PanelCase{"FewerParentsThanAWord", 70, 40, 6, Alleles::microsatellites, 5},
        PanelCase{"PaddedLastWord", 300, 40, 8, Alleles::microsatellites, 3},
        PanelCase{"MoreParentsThanAChunk", 8400, 6, 4, Alleles::microsatellites, 2},
        PanelCase{"ManyMissingLoci", 260, 40, 5, Alleles::microsatellites, 40},
        PanelCase{"Snps", 300, 30, 90, Alleles::snps, 2},
        // Values far apart (rows found by search) and at the 32-bit limits.
        PanelCase{"WideAlleles", 280, 40, 5, Alleles::wide, 5},
        PanelCase{"NoParents", 0, 4, 3, Alleles::microsatellites, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlicedScreenChoice, PaysForSmallRadiiManyParentsAndCloseAlleles) {
    setMissingValueCode(missing);
    struct Choice {
        PanelCase shape;
        std::int32_t radius;
        bool pays;
    };
    const Choice choices[] = {
        {{"", 300, 0, 12, Alleles::microsatellites, 1}, 2, true},
        {{"", 300, 0, 12, Alleles::microsatellites, 1}, slicedRadiusLimit, true},
        {{"", 300, 0, 12, Alleles::microsatellites, 1}, slicedRadiusLimit + 1, false},
        {{"", 300, 0, 12, Alleles::microsatellites, 1}, -1, false},
        {{"", 40, 0, 12, Alleles::microsatellites, 1}, 2, false},
        // Many loci: blocks stop sooner where alleles are seldom close.
        {{"", 300, 0, 200, Alleles::microsatellites, 1}, 2, false},
        {{"", 300, 0, 200, Alleles::snps, 1}, 2, true},
    };
    for (const Choice& choice : choices) {
        std::mt19937 random(7);
        std::vector<std::int32_t> bases(choice.shape.loci, 100);
        std::vector<Individual> parents;
        for (std::size_t p = 0; p < choice.shape.parents; ++p) {
            std::vector<Locus> loci = drawLoci(random, choice.shape, bases);
            // Alleles spread over 40 sizes, as at a microsatellite locus.
            for (Locus& locus : loci) {
                if (choice.shape.alleles != Alleles::microsatellites || locus.first == missing) {
                    continue;
                }
                locus.first += static_cast<std::int32_t>(random() % 40) * 3;
                locus.second += static_cast<std::int32_t>(random() % 40) * 3;
            }
            parents.push_back(makeIndividual(std::move(loci), static_cast<int>(p)));
        }
        const ParentPanel panel = makeParentPanel(parents, choice.shape.loci, missing);
        EXPECT_EQ(choice.pays, slicedScreenPays(panel, choice.radius))
            << choice.shape.parents << " parents, " << choice.shape.loci << " loci, radius "
            << choice.radius;
    }
    setMissingValueCode(0);
}

}  // namespace
}  // namespace parentmatch
