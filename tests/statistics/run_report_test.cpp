/*
 * Tests the HTML page and the JSON summary written from a RunOverview, and the SVG plot writers.
 * An XML checker and a UTF-8 checker come first, each tried on good and broken samples, because
 * later tests judge real output with them. The page and summary tests start from fullOverview,
 * change the fields that matter, write to a string stream and search the text. Plots are cut out
 * by svgElements and passed to xmlProblem, whose empty answer means no problem. Expected strings
 * repeat the writers' exact markup, so both must change together.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/run_overview.hpp"
#include "reports/svg_plot.hpp"

namespace parentmatch {
namespace {

// What is wrong with `xml` as well-formed XML (elements, attributes, text and
// entities; no prolog, comments or CDATA), or empty when nothing is.
std::string xmlProblem(std::string_view xml) {
    // Names of the elements still open, innermost last. An end tag must match the back: in
    // <svg><g></svg> the end tag meets g and fails.
    std::vector<std::string> open;
    std::size_t i = 0;
    // Moves `at` past the name and returns it. An empty result means no name character stood there
    // and `at` has not moved, which the callers use as their error test.
    const auto nameAt = [&xml](std::size_t& at) {
        const std::size_t start = at;
        while (at < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[at])) ||
                                   xml[at] == '-' || xml[at] == ':' || xml[at] == '_')) {
            ++at;
        }
        return std::string(xml.substr(start, at - start));
    };
    // Takes `at` by value, so the caller stays on the '&' and then walks through the entity as
    // ordinary text. The limit of 8 leaves at most 7 characters before the ';', so a far-off ';'
    // cannot turn a bare '&' into an entity.
    const auto entityAt = [&xml](std::size_t at) {
        const std::size_t end = xml.find(';', at);
        if (end == std::string_view::npos || end - at > 8) return false;
        const std::string_view entity = xml.substr(at + 1, end - at - 1);
        if (entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" ||
            entity == "apos") {
            return true;
        }
        // Only decimal references pass: #9650 does, #x25B2 fails on its 'x'. The size test also
        // keeps entity[0] from being read when "&;" leaves nothing between.
        if (entity.size() < 2 || entity[0] != '#') return false;
        for (const char c : entity.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };
    // Set once the stack empties again. It makes a later start tag a second root, and at the end
    // tells a complete document from one that never had an element.
    bool rootClosed = false;
    while (i < xml.size()) {
        // These two tests must come before the general text step, which would skip over both
        // characters. XML allows a bare '>' in text; refusing it here also shows up a tag closed
        // twice, as in <g>>.
        if (xml[i] == '&' && !entityAt(i)) return "bad entity at " + std::to_string(i);
        if (xml[i] == '>') return "stray '>' at " + std::to_string(i);
        if (xml[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(xml[i]))) {
                return "text outside the root at " + std::to_string(i);
            }
            ++i;
            continue;
        }
        ++i;
        const bool closing = i < xml.size() && xml[i] == '/';
        if (closing) ++i;
        const std::string name = nameAt(i);
        if (name.empty()) return "bad tag name at " + std::to_string(i);
        if (closing) {
            // The empty test goes first because back() on an empty vector is undefined. It also
            // catches an end tag that follows the closed root.
            if (open.empty() || open.back() != name) return "unmatched </" + name + ">";
            open.pop_back();
            if (i >= xml.size() || xml[i] != '>') return "bad end tag " + name;
            ++i;
            rootClosed = open.empty();
            continue;
        }
        if (rootClosed) return "second root element " + name;
        // Reads attributes until the tag ends. A tag ending in '>' is pushed and waits for its end
        // tag; one ending in '/>' is not pushed, so it closes the root only if nothing else is
        // open.
        while (true) {
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
            if (i >= xml.size()) return "unterminated tag " + name;
            if (xml[i] == '>') {
                open.push_back(name);
                ++i;
                break;
            }
            if (xml.substr(i, 2) == "/>") {
                i += 2;
                rootClosed = open.empty();
                break;
            }
            if (nameAt(i).empty()) return "bad attribute in " + name;
            if (i >= xml.size() || xml[i] != '=') return "attribute without value in " + name;
            ++i;
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) {
                return "unquoted attribute in " + name;
            }
            // The value runs to the same quote character that opened it, so the other kind may
            // stand inside.
            const char quote = xml[i++];
            while (i < xml.size() && xml[i] != quote) {
                if (xml[i] == '<') return "'<' in an attribute of " + name;
                if (xml[i] == '&' && !entityAt(i)) return "bad entity in " + name;
                ++i;
            }
            if (i >= xml.size()) return "unterminated attribute in " + name;
            ++i;
        }
    }
    if (!open.empty()) return "unclosed <" + open.back() + ">";
    // Empty or all-space input gets here with nothing open and no root closed, and must not pass
    // as well-formed.
    return rootClosed ? "" : "no element";
}

TEST(XmlCheckerTest, TellsWellFormedFromBroken) {
    EXPECT_EQ("",
              xmlProblem("<svg a=\"1\"><g><rect x='2'/></g><text>a &amp; b &#9650;</text></svg>"));
    // In order: an end tag that skips an open element, an unquoted value, an '&' without ';', a
    // '<' in a value, an unclosed element, two roots, and an end tag for an element never opened.
    for (const char* broken : {"<svg><g></svg>", "<svg a=1/>", "<svg>a & b</svg>", "<svg a=\"<\"/>",
                               "<svg>", "<svg/><svg/>", "<svg></g>"}) {
        EXPECT_NE("", xmlProblem(broken)) << broken;
    }
}

// Whether `text` is well-formed UTF-8 (RFC 3629), as JSON and XML require:
// each sequence decoded, its code point neither overlong, a surrogate nor
// past U+10FFFF.
bool isUtf8(std::string_view text) {
    // Indexed by sequence length: the smallest code point that needs that many bytes. A smaller
    // one is overlong, such as c0 af, which decodes to 0x2f although two-byte sequences start at
    // 0x80.
    constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading one bits of the first byte give the length. A continuation byte such as 80,
        // or a byte such as ff, fits no pattern and gives 0.
        const std::size_t length = lead < 0x80          ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xe  ? 3
                                   : (lead >> 3) == 0x1e ? 4
                                                         : 0;
        // Has to precede the inner loop, which reads text[i + k] without a check of its own.
        if (length == 0 || i + length > text.size()) return false;
        // The mask drops the length bits, leaving 0x1f, 0x0f or 0x07 for two, three or four bytes.
        // For c2 b5, c2 & 0x1f is 2, and 2 << 6 | 0x35 is 0xb5.
        std::uint32_t point = length == 1 ? lead : lead & (0x7fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            point = point << 6 | (next & 0x3fu);
        }
        if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

TEST(Utf8CheckerTest, TellsWellFormedFromBroken) {
    EXPECT_TRUE(isUtf8("plain \xc2\xb5 \xe2\x82\xac \xf0\x9f\x90\x9f"));
    // In order: a three-byte lead followed by 't', an overlong form, the surrogate 0xd800,
    // 0x110000 just past the limit, a sequence cut short, a lone continuation byte, and a byte
    // that starts nothing.
    for (const char* broken : {"\xe9t\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "\xe2\x82", "\x80", "\xff"}) {
        EXPECT_FALSE(isUtf8(broken)) << broken;
    }
}

// Cuts the page from each "<svg" to the next "</svg>", in page order. A plot without an end is
// kept as the rest of the page, so xmlProblem reports it instead of the plot going unseen.
std::vector<std::string> svgElements(const std::string& page) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = page.find("<svg", at)) != std::string::npos) {
        const std::size_t end = page.find("</svg>", at);
        if (end == std::string::npos) {
            found.push_back(page.substr(at));
            break;
        }
        // 6 is the length of "</svg>"; subtracting `at` turns the end position into the length
        // that substr takes.
        found.push_back(page.substr(at, end + 6 - at));
        at = end + 6;
    }
    return found;
}

// A run with everything: statistics, a decision (hand-made), a sweep, and
// names that need escaping.
RunOverview fullOverview() {
    // Two loci with two alleles each take four numbers per individual, so each matrix holds two
    // individuals.
    const Dataset dataset = makeDataset(
        {"A<1>", "B&2"}, makeGenotypeMatrix(2, {100, 102, 200, 204, 102, 104, 202, 202}),
        {"dam \"one\"", "sire"}, {Sex::Female, Sex::Male},
        makeGenotypeMatrix(2, {100, 104, 200, 202, 102, 102, 204, 202}), {"o1", "o2"});
    RunOverview overview = overviewOfDataset(dataset);
    overview.version = "1.0.0";
    overview.radius = 2;
    // The first name holds quotes, a backslash and a line break, which JSON must escape.
    overview.inputs = {{"dir/\"quoted\"\\name\n.PAR", "parents", 2}, {"sons.PRO", "offspring", 2}};
    // One offspring assigned and one with a dam only. Mismatch rates, status counts and scores are
    // all computed from these two, so they agree with each other.
    std::vector<OffspringAssignment> assignments(2);
    assignments[0].status = AssignmentStatus::Assigned;
    assignments[0].best = PairScore{0, 1, -1.5, 0, 0, 2};
    assignments[0].second = PairScore{0, noParent, -6.0, 1, 0, 2};
    assignments[1].status = AssignmentStatus::DamOnly;
    assignments[1].best = PairScore{0, 1, -4.0, 1, 2, 2};
    overview.mismatchRates = locusMismatchRates(dataset, assignments, 2);
    DecisionOverview decision;
    decision.errorRate = 0.01;
    // The infinities cover both ends: any finite value meets minus infinity, none meets plus
    // infinity. The page puts them in words, while the summary writes null for both.
    decision.thresholds = {{"delta", 2.5},
                           {"score", -3.0},
                           {"parent", -std::numeric_limits<double>::infinity()},
                           {"lone", std::numeric_limits<double>::infinity()}};
    decision.thresholdsChosen = "from the second-best scores <test>";
    decision.statusCounts = countStatuses(assignments);
    decision.unsampledShare = 0.5;
    collectScores(assignments, decision);
    // Repeats the "score" entry of the list above; the two are kept equal by hand.
    decision.scoreThreshold = -3.0;
    overview.decision = decision;
    // A radius with its status counts; each row adds up to the two offspring.
    overview.sweep = {{0, {1, 0, 1, 0, 0}}, {2, {2, 0, 0, 0, 0}}, {4, {1, 1, 0, 0, 0}}};
    return overview;
}

// A parent of unknown sex is tried as dam and as sire but never with itself:
// alone it makes no pair, so the design has no assignment power to show.
TEST(RunOverviewTest, AssignmentPowerNeedsTwoParentsThatMakeAPair) {
    struct Case {
        std::vector<Sex> sexes;
        bool hasPower;
    };
    const Case cases[] = {{{Sex::Unknown}, false},
                          {{Sex::Female}, false},
                          {{Sex::Female, Sex::Female}, false},
                          {{Sex::Female, Sex::Male}, true},
                          {{Sex::Unknown, Sex::Male}, true}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        std::vector<std::int32_t> alleles;
        for (std::size_t i = 0; i < c.sexes.size(); ++i) {
            names.push_back(std::to_string(i));
            // One locus, so two alleles per parent: parent 0 gets 100/110 and parent 1 gets
            // 102/110.
            alleles.insert(alleles.end(), {100 + 2 * static_cast<std::int32_t>(i), 110});
        }
        const RunOverview overview =
            overviewOfDataset(makeDataset({"A"}, makeGenotypeMatrix(1, alleles), names, c.sexes,
                                          makeGenotypeMatrix(1, {100, 110}), {"o"}));
        EXPECT_EQ(c.hasPower, overview.assignmentPower.has_value()) << c.sexes.size() << " parents";
    }
}

TEST(HtmlReportTest, EveryPlotIsWellFormedSvgAndTextIsEscaped) {
    std::ostringstream out;
    writeHtmlReport(out, fullOverview());
    const std::string page = out.str();
    const std::vector<std::string> plots = svgElements(page);
    // Heterozygosity, scores, status counts, mismatch rates, the sweep and two
    // allele plots.
    EXPECT_EQ(7u, plots.size());
    for (const std::string& plot : plots) EXPECT_EQ("", xmlProblem(plot)) << plot;
    // The escaped form must be there and the raw form must not: a name can be printed in several
    // places, and one escaped copy proves nothing about the others.
    EXPECT_NE(std::string::npos, page.find("A&lt;1&gt;"));
    EXPECT_NE(std::string::npos, page.find("&lt;test&gt;"));
    EXPECT_EQ(std::string::npos, page.find("A<1>"));
    EXPECT_EQ(std::string::npos, page.find("<script"));
    EXPECT_EQ(std::string::npos, page.find("http://www.w3.org/1999"));
    // The search is case sensitive, so the "Threshold:" table rows cannot satisfy it.
    EXPECT_NE(std::string::npos, page.find("threshold"));
    // A threshold everything meets and one nothing meets, in words.
    EXPECT_NE(std::string::npos, page.find("Threshold: parent</th><td>any<"));
    EXPECT_NE(std::string::npos, page.find("Threshold: lone</th><td>none (never met)<"));
}

TEST(HtmlReportTest, WithoutADecisionShowsStatisticsOnly) {
    RunOverview overview = fullOverview();
    // All three go because they feed separate plots: the decision feeds scores and status counts,
    // the sweep and the rates one each. That takes four of the seven away. The rates keep one
    // empty entry per marker.
    overview.decision.reset();
    overview.sweep.clear();
    overview.mismatchRates.assign(overview.markers.size(), std::nullopt);
    std::ostringstream out;
    writeHtmlReport(out, overview);
    const std::vector<std::string> plots = svgElements(out.str());
    EXPECT_EQ(3u, plots.size());  // heterozygosity and two allele plots
    for (const std::string& plot : plots) EXPECT_EQ("", xmlProblem(plot));
    EXPECT_NE(std::string::npos, out.str().find("not run"));
}

// Steps on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A locus without a value (no parent typed, no assigned trio compared there)
// is NA in the plots as in the table, not a bar of zero like a perfect locus.
TEST(HtmlReportTest, PlotsMarkLociWithoutAValueAsNa) {
    RunOverview overview = fullOverview();
    // With no parent typed, the two zeros below are not measurements. The plot has observed and
    // expected values for two loci, so two of its four places are bars and two are NA.
    overview.markers[0].typed = 0;
    overview.markers[0].observedHeterozygosity = 0;
    overview.markers[0].expectedHeterozygosity = 0;
    // One value per locus here, hence one NA and one bar.
    overview.mismatchRates = {std::nullopt, 0.5};
    std::ostringstream out;
    writeHtmlReport(out, overview);
    // The end of a bar's markup as the plots print it; counting it counts the bars.
    const std::string bar = "stroke-width=\"0.6\"/>";
    // Without these flags the test would pass with nothing checked if a plot were missing or its
    // id changed.
    bool heterozygosity = false, mismatch = false;
    for (const std::string& plot : svgElements(out.str())) {
        EXPECT_EQ("", xmlProblem(plot));
        if (plot.find("id=\"heterozygosity-title\"") != std::string::npos) {
            heterozygosity = true;
            EXPECT_EQ(2u, occurrences(plot, bar));
            EXPECT_EQ(2u, occurrences(plot, ">NA</text>"));
        }
        if (plot.find("id=\"mismatch-title\"") != std::string::npos) {
            mismatch = true;
            EXPECT_EQ(1u, occurrences(plot, bar));
            EXPECT_EQ(1u, occurrences(plot, ">NA</text>"));
        }
    }
    EXPECT_TRUE(heterozygosity);
    EXPECT_TRUE(mismatch);
}

// Any rate 0 < E < 1 may be asked for; the page shows it to two significant
// digits at least, never as zero.
TEST(HtmlReportTest, ShowsTheWantedErrorRateHoweverSmall) {
    const std::pair<double, const char*> cases[] = {
        {0.01, "0.0100"}, {0.0012, "0.0012"}, {0.0005, "0.00050"}, {0.00004, "0.000040"}};
    // The '>' before and the '<' after the number pin the whole cell, so 0.0012 cannot match a
    // longer number that merely starts that way.
    for (const auto& [rate, shown] : cases) {
        RunOverview overview = fullOverview();
        overview.decision->errorRate = rate;
        std::ostringstream out;
        writeHtmlReport(out, overview);
        EXPECT_NE(std::string::npos,
                  out.str().find(std::string("Wanted error rate</th><td>") + shown + "<"))
            << rate;
    }
}

TEST(SvgPlotTest, EmptyAndDegenerateDataStillGiveWellFormedPlots) {
    // The title needs escaping, so even a plot without data goes through the escaping of text.
    const PlotFrame frame{"p", "t & <u>", "x (bp)", "y"};
    std::ostringstream out;
    writeHistogram(out, frame, {}, 10, std::nullopt);
    // Three equal values give a range of zero width, with the marker on the same spot. Like the
    // all-zero bar and the single x below, this is where scaling could divide by zero.
    writeHistogram(out, frame, {{"one value", {3, 3, 3}}}, 10, PlotMarker{3, "here"});
    writeBarChart(out, frame, {}, {});
    writeBarChart(out, frame, {"a"}, {{"zero", {0}}});
    writeSizeHistogram(out, frame, {});
    writeLinePlot(out, frame, {}, {});
    writeLinePlot(out, frame, {1}, {{"s", {0.5}}, {"t", {0.25}}});
    const std::vector<std::string> plots = svgElements(out.str());
    EXPECT_EQ(7u, plots.size());
    for (const std::string& plot : plots) EXPECT_EQ("", xmlProblem(plot)) << plot;
    // Searches the whole output, so no label given above may contain "nan" or "inf".
    EXPECT_EQ(std::string::npos, out.str().find("nan"));
    EXPECT_EQ(std::string::npos, out.str().find("inf"));
}

// Scores that are one value but for rounding (the same terms summed in another
// order) must not spread the axis over a few ulps: its ticks would be the same
// label many times over, written with sixteen decimals.
TEST(SvgPlotTest, ValuesAnUlpApartGiveAnAxisOfDistinctTicks) {
    const PlotFrame frame{"p", "t", "x", "y"};
    std::ostringstream out;
    // The second value is the next double after 3.0, which makes the range tiny but not zero.
    writeHistogram(out, frame, {{"best", {3.0, 3.0000000000000004}}, {"second", {3.0}}}, 24,
                   PlotMarker{3.0, "threshold"});
    const std::string plot = out.str();
    std::vector<std::string> labels;
    const std::string tick = "class=\"tick\" text-anchor=\"middle\"";
    for (std::size_t at = plot.find(tick); at != std::string::npos; at = plot.find(tick, at + 1)) {
        // The label is the text between the end of the opening tag and the next '<'.
        const std::size_t start = plot.find('>', at) + 1;
        labels.push_back(plot.substr(start, plot.find('<', start) - start));
    }
    // Stops here when there are fewer than two labels, since the loop below would then compare
    // nothing and pass.
    ASSERT_GE(labels.size(), 2u);
    for (std::size_t i = 1; i < labels.size(); ++i) {
        EXPECT_NE(labels[i - 1], labels[i]);
        // Four characters leave room for a label such as 3.02 but not for a long run of decimals.
        EXPECT_LE(labels[i].size(), 4u) << labels[i];
    }
}

TEST(RunSummaryTest, WritesTheDecisionTheSweepAndEscapedStrings) {
    std::ostringstream out;
    writeRunSummary(out, fullOverview());
    const std::string json = out.str();
    EXPECT_NE(std::string::npos, json.find(R"("file": "dir/\"quoted\"\\name\n.PAR")"));
    // JSON has no infinity, so both infinite thresholds become null and only the page tells them
    // apart.
    EXPECT_NE(
        std::string::npos,
        json.find(R"("thresholds": {"delta": 2.5, "score": -3, "parent": null, "lone": null})"));
    EXPECT_NE(std::string::npos,
              json.find(R"("counts": {"assigned": 1, "ambiguous": 0, "dam_only": 1, )"
                        R"("sire_only": 0, "unassigned": 0})"));
    EXPECT_NE(std::string::npos, json.find(R"("unsampled_parent_share": 0.5)"));
    EXPECT_NE(std::string::npos, json.find(R"({"radius": 4, "counts": {"assigned": 1)"));
    EXPECT_NE(std::string::npos, json.find(R"("error_rate": 0.01, "max_mismatches": null)"));

    RunOverview bare = fullOverview();
    bare.decision.reset();
    bare.sweep.clear();
    bare.assignmentPower.reset();
    std::ostringstream plain;
    writeRunSummary(plain, bare);
    // A missing decision or power stays in the summary as null, whereas an empty sweep leaves no
    // key at all.
    EXPECT_NE(std::string::npos, plain.str().find("\"decision\": null"));
    EXPECT_NE(std::string::npos, plain.str().find("\"assignment_power\": null"));
    EXPECT_EQ(std::string::npos, plain.str().find("sweep"));
}

// Names come from spreadsheets saved in any encoding and file names are bytes:
// a byte that is no UTF-8 must not make the summary invalid JSON or the page
// invalid UTF-8. It stands as U+FFFD; UTF-8 names stay as written.
TEST(RunSummaryTest, BytesThatAreNoUtf8StillGiveUtf8Outputs) {
    RunOverview overview = fullOverview();
    // e9 announces three bytes, but 's' does not continue it. Only e9 is replaced and the 's'
    // stays.
    overview.inputs[0].name = "donn\xe9s.PAR";
    // b5 is a continuation byte with no lead and c3 a lead with nothing after it, so two
    // replacement characters are expected, one per byte.
    overview.markers[0].locus = "L\xb5\xc3";
    // Both loci get the same frequency, and the summary is expected to list both names together.
    overview.markers[0].nullAlleleFrequency = 0.5;
    overview.markers[1].locus = "L\xc2\xb5";
    overview.markers[1].nullAlleleFrequency = 0.5;
    std::ostringstream json;
    writeRunSummary(json, overview);
    EXPECT_TRUE(isUtf8(json.str())) << json.str();
    EXPECT_NE(std::string::npos, json.str().find("\"file\": \"donn\xef\xbf\xbds.PAR\""));
    EXPECT_NE(std::string::npos, json.str().find("[\"L\xef\xbf\xbd\xef\xbf\xbd\", \"L\xc2\xb5\"]"));

    std::ostringstream page;
    writeHtmlReport(page, overview);
    EXPECT_TRUE(isUtf8(page.str()));
    EXPECT_NE(std::string::npos, page.str().find("donn\xef\xbf\xbds.PAR"));
    EXPECT_NE(std::string::npos, page.str().find("Locus L\xc2\xb5</title>"));
}

}  // namespace
}  // namespace parentmatch
