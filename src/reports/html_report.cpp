#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "reports/run_overview.hpp"
#include "reports/svg_plot.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

// Black on white, greys only, legible on a laptop and on paper.
constexpr const char* styleSheet = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; font-size: 15px; color: #111;
       background: #fff; max-width: 72rem; margin: 1.5rem auto; padding: 0 1rem; line-height: 1.4; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.2rem; border-bottom: 2px solid #111; padding-bottom: 0.15rem; margin-top: 2rem; }
table { border-collapse: collapse; margin: 0.5rem 0; }
th, td { border: 1px solid #888; padding: 0.2rem 0.5rem; }
th { background: #e6e6e6; text-align: left; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.flagged td { font-weight: bold; background: #f0f0f0; }
tr.combined td { border-top: 2px solid #111; }
.note { color: #333; max-width: 60rem; }
.plots { display: flex; flex-wrap: wrap; gap: 0.5rem 1rem; }
svg.plot { background: #fff; }
svg.plot text { font-family: "DejaVu Sans", Verdana, sans-serif; fill: #111; }
svg.plot .plot-title { font-size: 13px; font-weight: bold; }
svg.plot .tick, svg.plot .legend { font-size: 11px; }
svg.plot .axis-label { font-size: 12px; }
svg.plot .grid { stroke: #e0e0e0; stroke-width: 1; }
svg.plot .axis { stroke: #111; stroke-width: 1; }
@media print { body { font-size: 11pt; max-width: none; margin: 0; }
  h2 { break-after: avoid; } svg.plot, table { break-inside: avoid; } }
)";

// A bar the plots write as NA.
constexpr double notAvailable = std::numeric_limits<double>::quiet_NaN();

std::string fixedOrNa(const std::optional<double>& value, int decimals) {
    return value ? fixedDecimals(*value, decimals) : "NA";
}

std::string share(std::size_t part, std::size_t whole) {
    if (whole == 0) return "NA";
    return fixedDecimals(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + " %";
}

// Four decimals, more for a small share so that two significant digits show.
std::string smallShare(double value) {
    const int decimals = value > 0 ? 1 - static_cast<int>(std::floor(std::log10(value))) : 0;
    return fixedDecimals(value, std::max(4, decimals));
}

// A threshold of -infinity lets everything through, one of +infinity nothing.
std::string thresholdText(double value) {
    if (value == -std::numeric_limits<double>::infinity()) return "any";
    if (!std::isfinite(value)) return "none (never met)";
    return fixedDecimals(value, value == std::floor(value) ? 0 : 4);
}

void writeRow(std::ostream& out, std::string_view name, const std::string& value) {
    out << "<tr><th scope=\"row\">" << escapeMarkup(name) << "</th><td>" << escapeMarkup(value)
        << "</td></tr>\n";
}

void writeRunSection(std::ostream& out, const RunOverview& overview) {
    out << "<h2>Run</h2>\n<table>\n";
    writeRow(out, "Program", "parentmatch " + overview.version);
    writeRow(out, "Radius (bp per allele)", std::to_string(overview.radius));
    for (const InputFile& input : overview.inputs) {
        writeRow(out, "Input: " + input.role,
                 input.name + " (" + std::to_string(input.individuals) + " individuals)");
    }
    writeRow(out, "Candidate dams x sires",
             std::to_string(overview.design.dams) + " x " + std::to_string(overview.design.sires));
    writeRow(out, "Offspring", std::to_string(overview.offspring));
    writeRow(out, "Loci", std::to_string(overview.markers.size()));
    writeRow(out, "Combined exclusion, second parent / parent pair",
             fixedDecimals(overview.combined.secondParent, 6) + " / " +
                 fixedDecimals(overview.combined.parentPair, 6));
    writeRow(out, "Assignment power of the design (Vandeputte 2012)",
             fixedOrNa(overview.assignmentPower, 4));
    if (overview.decision) {
        const DecisionOverview& decision = *overview.decision;
        writeRow(out, "Wanted error rate", smallShare(decision.errorRate));
        for (const auto& [name, value] : decision.thresholds) {
            writeRow(out, "Threshold: " + name, thresholdText(value));
        }
        writeRow(out, "Thresholds chosen", decision.thresholdsChosen);
        writeRow(out, "Estimated share of offspring with a parent not sampled",
                 fixedOrNa(decision.unsampledShare, 3));
    } else {
        writeRow(out, "Decision", "not run: no status counts, scores or mismatch rates");
    }
    out << "</table>\n";
}

void writeMarkerSection(std::ostream& out, const RunOverview& overview) {
    const std::vector<bool> highMismatch = suspiciousMismatchLoci(overview.mismatchRates);
    out << "<h2>Markers</h2>\n<table>\n<thead><tr><th>Locus</th><th>Typed</th><th>Alleles</th>"
           "<th>Ho</th><th>He</th><th>PIC</th><th>Null freq.</th><th>Excl. 1</th>"
           "<th>Excl. 2</th><th>Excl. pair</th><th>Mismatch rate</th><th>Note</th></tr></thead>\n"
           "<tbody>\n";
    for (std::size_t i = 0; i < overview.markers.size(); ++i) {
        const MarkerStatistics& locus = overview.markers[i];
        const bool rated = i < overview.mismatchRates.size() && overview.mismatchRates[i];
        const std::string rate = rated ? fixedDecimals(*overview.mismatchRates[i], 4) : "NA";
        std::string note;
        if (i < highMismatch.size() && highMismatch[i]) note = "high mismatch rate";
        if (locus.typed > 0 && locus.nullAlleleFrequency > likelyNullAlleleFrequency) {
            note += note.empty() ? "" : "; ";
            note += "likely null allele";
        }
        out << "<tr" << (note.empty() ? "" : " class=\"flagged\"") << "><td>"
            << escapeMarkup(locus.locus) << "</td><td class=\"number\">" << locus.typed
            << "</td><td class=\"number\">" << locus.alleles << "</td>";
        for (const double value :
             {locus.observedHeterozygosity, locus.expectedHeterozygosity,
              locus.polymorphicInformationContent, locus.nullAlleleFrequency,
              locus.exclusionFirstParent, locus.exclusionSecondParent, locus.exclusionParentPair}) {
            out << "<td class=\"number\">" << (locus.typed == 0 ? "NA" : fixedDecimals(value, 4))
                << "</td>";
        }
        out << "<td class=\"number\">" << rate << "</td><td>" << (note.empty() ? "" : "&#9650; ")
            << escapeMarkup(note) << "</td></tr>\n";
    }
    out << "<tr class=\"combined\"><td>combined</td><td></td><td></td><td></td><td></td><td></td>"
           "<td></td><td class=\"number\">"
        << fixedDecimals(overview.combined.firstParent, 4) << "</td><td class=\"number\">"
        << fixedDecimals(overview.combined.secondParent, 4) << "</td><td class=\"number\">"
        << fixedDecimals(overview.combined.parentPair, 4) << "</td><td></td><td></td></tr>\n"
        << "</tbody>\n</table>\n"
        << "<p class=\"note\">Statistics from the candidate parents typed at each locus. "
           "&#9650; marks a locus whose mismatch rate among assigned trios is above "
        << fixedDecimals(suspiciousMismatchFactor, 0) << " times the median of the loci and above "
        << fixedDecimals(suspiciousMismatchFloor, 2) << ", or whose null-allele estimate is above "
        << fixedDecimals(likelyNullAlleleFrequency, 2)
        << ": such a locus points at a null allele, stutter or a binning problem; check its "
           "allele sizes below, or leave it out.</p>\n";
}

// Observed against expected heterozygosity: a locus with far fewer
// heterozygotes than expected stands out as a likely null allele.
void writeHeterozygosityPlot(std::ostream& out, const RunOverview& overview) {
    std::vector<std::string> loci;
    PlotSeries observed{"observed (Ho)", {}}, expected{"expected (He)", {}};
    for (const MarkerStatistics& locus : overview.markers) {
        loci.push_back(locus.locus);
        observed.values.push_back(locus.typed == 0 ? notAvailable : locus.observedHeterozygosity);
        expected.values.push_back(locus.typed == 0 ? notAvailable : locus.expectedHeterozygosity);
    }
    writeBarChart(
        out,
        {"heterozygosity", "Heterozygosity per locus", "locus", "share of typed parents", 620, 280},
        loci, {observed, expected});
}

void writeDecisionSection(std::ostream& out, const RunOverview& overview) {
    if (!overview.decision) return;
    const DecisionOverview& decision = *overview.decision;
    out << "<h2>Decision</h2>\n<div class=\"plots\">\n";
    std::optional<PlotMarker> threshold;
    if (decision.scoreThreshold) threshold = PlotMarker{*decision.scoreThreshold, "threshold"};
    writeHistogram(
        out,
        {"scores", "Best and second-best pair score per offspring",
         "pair score (log10 likelihood ratio)", "offspring", 560, 280},
        {{"best pair", decision.bestScores}, {"second-best pair", decision.secondScores}}, 24,
        threshold);
    std::vector<std::string> categories(statusWords.begin(), statusWords.end());
    std::vector<double> counts(decision.statusCounts.begin(), decision.statusCounts.end());
    writeBarChart(out, {"status", "Offspring per status", "status", "offspring", 420, 280},
                  categories, {{"offspring", counts}});
    std::vector<std::string> loci;
    std::vector<double> rates;
    for (std::size_t i = 0; i < overview.markers.size(); ++i) {
        loci.push_back(overview.markers[i].locus);
        rates.push_back(i < overview.mismatchRates.size() && overview.mismatchRates[i]
                            ? *overview.mismatchRates[i]
                            : notAvailable);
    }
    writeBarChart(out,
                  {"mismatch", "Mismatch rate per locus among assigned trios", "locus",
                   "share of assigned trios", 560, 280},
                  loci, {{"mismatch rate", rates}});
    out << "</div>\n<table>\n<thead><tr><th>Status</th><th>Offspring</th><th>Share</th></tr>"
           "</thead>\n<tbody>\n";
    std::size_t total = 0;
    for (const std::size_t count : decision.statusCounts) total += count;
    for (std::size_t s = 0; s < statusWords.size(); ++s) {
        out << "<tr><td>" << statusWords[s] << "</td><td class=\"number\">"
            << decision.statusCounts[s] << "</td><td class=\"number\">"
            << share(decision.statusCounts[s], total) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

void writeAlleleSection(std::ostream& out, const RunOverview& overview) {
    out << "<h2>Allele sizes</h2>\n<p class=\"note\">Copies of each allele size in the parents "
           "and offspring typed at the locus, one bar per bp. A shoulder one or two bp off a "
           "peak points at a binning problem.</p>\n<div class=\"plots\">\n";
    for (std::size_t i = 0; i < overview.alleleSizes.size() && i < overview.markers.size(); ++i) {
        const std::string& name = overview.markers[i].locus;
        writeSizeHistogram(out,
                           {"alleles-" + std::to_string(i), "Locus " + name, "allele size (bp)",
                            "copies", 350, 200},
                           overview.alleleSizes[i]);
    }
    out << "</div>\n";
}

void writeSweepSection(std::ostream& out, const RunOverview& overview) {
    if (overview.sweep.empty()) return;
    std::vector<double> radii;
    PlotSeries assigned{"assigned", {}}, ambiguous{"ambiguous", {}}, unassigned{"unassigned", {}};
    for (const SweepPoint& point : overview.sweep) {
        std::size_t total = 0;
        for (const std::size_t count : point.statusCounts) total += count;
        const double whole = total == 0 ? 1.0 : static_cast<double>(total);
        const auto part = [&](AssignmentStatus status) {
            return static_cast<double>(point.statusCounts[static_cast<std::size_t>(status)]) /
                   whole;
        };
        radii.push_back(point.radius);
        assigned.values.push_back(part(AssignmentStatus::Assigned));
        ambiguous.values.push_back(part(AssignmentStatus::Ambiguous));
        // Offspring with no pair, one parent alone included.
        unassigned.values.push_back(part(AssignmentStatus::Unassigned) +
                                    part(AssignmentStatus::DamOnly) +
                                    part(AssignmentStatus::SireOnly));
    }
    out << "<h2>Radius sweep</h2>\n<p class=\"note\">The decision run at each radius; "
           "unassigned includes the offspring with one parent only.</p>\n";
    writeLinePlot(
        out,
        {"sweep", "Decisions per radius", "radius (bp per allele)", "share of offspring", 620, 300},
        radii, {assigned, ambiguous, unassigned});
}

}  // namespace

void writeHtmlReport(std::ostream& out, const RunOverview& overview) {
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>parentmatch report</title>\n<style>"
        << styleSheet << "</style>\n</head>\n<body>\n<h1>parentmatch report</h1>\n";
    writeRunSection(out, overview);
    writeMarkerSection(out, overview);
    writeHeterozygosityPlot(out, overview);
    writeDecisionSection(out, overview);
    writeSweepSection(out, overview);
    writeAlleleSection(out, overview);
    out << "</body>\n</html>\n";
}

}  // namespace parentmatch
