// Both screens of the panel against the plain distance: each must report, in
// panel order, exactly the parents whose smaller distance sum is within the
// radius, for every radius the bit-sliced screen answers, and the panel's
// distance of each must be the plain one.
#include "matching/parent_panel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <parentmatch/parentmatch.hpp>
#include <random>
#include <string>
#include <vector>

#include "matching/genotype.hpp"
#include "support/legacy_input.hpp"

namespace parentmatch {
namespace {

constexpr std::int32_t missing = -99;
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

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

// Two alleles per locus.
std::vector<std::int32_t> drawAlleles(std::mt19937& random, const PanelCase& c) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::int32_t> alleles;
    for (std::size_t k = 0; k < c.loci; ++k) {
        if (percent(random) < c.missingPercent) {
            alleles.insert(alleles.end(), {missing, missing});
            continue;
        }
        const auto base = static_cast<std::int32_t>(100 + 7 * k);
        const auto draw = [&]() -> std::int32_t {
            switch (c.alleles) {
                case Alleles::snps:
                    return 1 + percent(random) % 2;
                case Alleles::wide: {
                    // Near the top of the 32-bit range, and far apart.
                    static constexpr std::int32_t extremes[] = {int32Max, int32Max - 3, 1 << 20, 3};
                    if (percent(random) < 30) return extremes[percent(random) % 4];
                    return base + percent(random) * 50000;
                }
                case Alleles::microsatellites:
                    break;
            }
            return base + (percent(random) % 12) * (1 + static_cast<int>(k % 3));
        };
        alleles.push_back(draw());
        alleles.push_back(draw());
    }
    return alleles;
}

std::string rowText(const std::vector<std::int32_t>& alleles, const char* end) {
    std::string text;
    for (const std::int32_t allele : alleles) text += std::to_string(allele) + ' ';
    return text + end;
}

// Parents (as fathers) and sons of the case; half the sons copy a parent
// with a few alleles a step off, so that some parents stay within every radius.
CheckedTables caseTables(const PanelCase& c, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<std::int32_t>> parents;
    std::string parentsText;
    for (std::size_t p = 0; p < c.parents; ++p) {
        parents.push_back(drawAlleles(random, c));
        parentsText += rowText(parents.back(), (std::to_string(2000 + p) + '\n').c_str());
    }
    std::string sonsText;
    for (std::size_t s = 0; s < c.sons; ++s) {
        std::vector<std::int32_t> son = drawAlleles(random, c);
        if (s % 2 == 0) {
            son = parents[random() % parents.size()];
            for (std::size_t a = 0; a < son.size(); a += 2) {
                if (son[a] != missing && random() % 4 == 0 && son[a] < int32Max) ++son[a];
            }
        }
        sonsText += rowText(son, "\n");
    }
    return testing::checkedTablesOf(parentsText, sonsText);
}

std::vector<std::uint32_t> allParents(const CheckedTables& tables) {
    std::vector<std::uint32_t> rows(tables.parents().rowCount());
    std::iota(rows.begin(), rows.end(), std::uint32_t{0});
    return rows;
}

// The parents within the radius by the plain distance, in panel order.
std::vector<std::size_t> plainMatches(const CheckedTables& tables, std::size_t son,
                                      std::int32_t radius) {
    std::vector<std::size_t> result;
    for (std::size_t p = 0; p < tables.parents().rowCount(); ++p) {
        const GenotypeDistance distance =
            genotypeDistance(tables.sonAlleles(son), tables.parentAlleles(p), missing);
        if (distance.smaller <= radius) result.push_back(p);
    }
    return result;
}

std::vector<std::size_t> screened(const ParentPanel& panel, const PanelSon& son,
                                  std::int32_t radius) {
    std::vector<std::size_t> matches(panel.parents);
    matches.resize(findPanelMatches(panel, son, radius, matches.data()));
    return matches;
}

// Each son screened by the blocks and by the bit-sliced screen, against the
// plain distance; the panel's distance of each parent found is the plain one.
void expectScreensAsPlain(const CheckedTables& tables, const ParentPanel& blocks,
                          const ParentPanel& sliced, std::int32_t radius) {
    for (std::size_t s = 0; s < tables.sons().rowCount(); ++s) {
        SCOPED_TRACE("radius " + std::to_string(radius) + ", son " + std::to_string(s));
        const std::vector<std::size_t> expected = plainMatches(tables, s, radius);
        PanelSon prepared;
        preparePanelSon(blocks, tables.sonAlleles(s), missing, prepared);
        ASSERT_EQ(expected, screened(blocks, prepared, radius));
        preparePanelSon(sliced, tables.sonAlleles(s), missing, prepared);
        ASSERT_EQ(expected, screened(sliced, prepared, radius));
        for (const std::size_t p : expected) {
            ASSERT_EQ(genotypeDistance(tables.sonAlleles(s), tables.parentAlleles(p), missing),
                      panelDistance(sliced, prepared, p));
        }
    }
}

class PanelScreens : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelScreens, ReportExactlyTheParentsWithinTheRadius) {
    const PanelCase& c = GetParam();
    const CheckedTables tables = caseTables(c, static_cast<std::uint32_t>(c.parents * 31 + c.loci));
    const ParentPanel blocks = makeParentPanel(tables, allParents(tables), missing);
    for (std::int32_t radius = 0; radius <= slicedRadiusLimit; ++radius) {
        ParentPanel sliced = blocks;
        sliced.sliced = makeSlicedScreen(blocks, radius);
        // Built on threads, locus by locus: the same words.
        const SlicedScreen threaded = makeSlicedScreen(blocks, radius, 3);
        ASSERT_EQ(sliced.sliced.bits.size(), threaded.bits.size());
        for (std::size_t w = 0; w < threaded.bits.size(); ++w) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                ASSERT_EQ(sliced.sliced.bits[w].lane[lane], threaded.bits[w].lane[lane])
                    << "radius " << radius << ", word " << w;
            }
        }
        expectScreensAsPlain(tables, blocks, sliced, radius);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelScreens,
    ::testing::Values(
        // Fewer parents than one word, one word and a bit, many words.
        PanelCase{"FewerParentsThanAWord", 70, 40, 6, Alleles::microsatellites, 5},
        PanelCase{"PaddedLastWord", 300, 40, 8, Alleles::microsatellites, 3},
        PanelCase{"OneParentPastTheLastFullWord", 257, 40, 6, Alleles::microsatellites, 5},
        PanelCase{"MoreParentsThanAChunk", 8400, 6, 4, Alleles::microsatellites, 2},
        PanelCase{"ManyMissingLoci", 260, 40, 5, Alleles::microsatellites, 40},
        PanelCase{"Snps", 300, 30, 90, Alleles::snps, 2},
        // Values far apart (rows found by search) and at the 32-bit limit.
        PanelCase{"WideAlleles", 280, 40, 5, Alleles::wide, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Alleles and sums on the edges of the 16- and 32-bit lanes: where a lane
// clamped an allele or let a sum wrap, a parent would be found that is not
// within the radius, or one missed that is. A parent that is the son keeps
// the block of parents alive to the last locus.
TEST(PanelScreens, ReportExactlyTheParentsWithinTheRadiusOnTheEdgesOfTheLanes) {
    const std::string top = std::to_string(int32Max);
    const struct {
        const char* name;
        std::string parents;
        std::string sons;
        std::vector<std::int32_t> radii;
    } cases[] = {
        {"AllelesOnTheCompactLimit",
         "16384 16384 2001\n16383 16383 2002\n1 1 2003\n",
         "16384 16384\n16383 16384\n16383 16383\n",
         {0, 1}},
        // 4 * 16382 + 8 would wrap a 16-bit sum to 0.
        {"CompactDistancesPastSixteenBits",
         "1 1 1 1 1 1 1 1 11 11 2001\n16383 16383 16383 16383 16383 16383 16383 16383 3 3 2002\n",
         "16383 16383 16383 16383 16383 16383 16383 16383 3 3\n",
         {0, 2}},
        // Five loci at this radius: capped sums past 16 bits.
        {"CompactSumsPastSixteenBits",
         "1 1 1 1 1 1 1 1 1 1 2001\n"
         "16383 16383 16383 16383 16383 16383 16383 16383 16383 16383 2002\n",
         "16383 16383 16383 16383 16383 16383 16383 16383 16383 16383\n",
         {13106, 13107}},
        // Only the second allele is beyond the compact range.
        {"ParentsSecondAlleleBeyondTheCompactRange", "1 20000 2001\n", "16383 16383\n", {0, 1}},
        {"SonsSecondAlleleBeyondTheCompactRange", "100 100 2001\n", "16383 65636\n", {0, 1}},
        // 2 * (2^31 - 2) + 4 would wrap a 32-bit sum to 0.
        {"WideDistancesPastThirtyTwoBits",
         "1 1 1 1 5 5 2001\n" + top + " " + top + " " + top + " " + top + " 9 9 2002\n",
         top + " " + top + " " + top + " " + top + " 9 9\n",
         {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckedTables tables = testing::checkedTablesOf(c.parents, c.sons);
        const ParentPanel blocks = makeParentPanel(tables, allParents(tables), missing);
        for (const std::int32_t radius : c.radii) {
            ParentPanel sliced = blocks;
            if (radius <= slicedRadiusLimit) sliced.sliced = makeSlicedScreen(blocks, radius);
            expectScreensAsPlain(tables, blocks, sliced, radius);
        }
    }
}

TEST(SlicedScreenChoice, PaysForSmallRadiiManyParentsAndCloseAlleles) {
    struct Choice {
        PanelCase shape;
        std::int32_t radius;
        bool pays;
    };
    const Choice choices[] = {
        {{"", 300, 1, 12, Alleles::microsatellites, 1}, 2, true},
        {{"", 300, 1, 12, Alleles::microsatellites, 1}, slicedRadiusLimit, true},
        {{"", 300, 1, 12, Alleles::microsatellites, 1}, slicedRadiusLimit + 1, false},
        {{"", 300, 1, 12, Alleles::microsatellites, 1}, -1, false},
        {{"", 40, 1, 12, Alleles::microsatellites, 1}, 2, false},
        // Many loci: blocks stop sooner where alleles are seldom close.
        {{"", 300, 1, 200, Alleles::microsatellites, 1}, 2, false},
        {{"", 300, 1, 200, Alleles::snps, 1}, 2, true},
    };
    for (const Choice& choice : choices) {
        const CheckedTables tables = caseTables(choice.shape, 7);
        const ParentPanel panel = makeParentPanel(tables, allParents(tables), missing);
        EXPECT_EQ(choice.pays, slicedScreenPays(panel, choice.radius))
            << choice.shape.parents << " parents, " << choice.shape.loci << " loci, radius "
            << choice.radius;
    }
}

}  // namespace
}  // namespace parentmatch
