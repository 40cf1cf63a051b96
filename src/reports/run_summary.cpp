#include <cmath>
#include <cstdio>
#include <ostream>

#include "base/shown_text.hpp"
#include "reports/run_overview.hpp"

namespace parentmatch {

namespace {

std::string jsonString(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            i += appendUtf8Sequence(quoted, text.substr(i));
            continue;
        }
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
        ++i;
    }
    quoted += '"';
    return quoted;
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string jsonNumber(const std::optional<double>& value) {
    return value ? jsonNumber(*value) : "null";
}

// Status words as JSON keys: "dam_only" rather than "dam-only".
std::string statusKey(std::size_t status) {
    std::string key(statusWords[status]);
    for (char& c : key) {
        if (c == '-') c = '_';
    }
    return jsonString(key);
}

void writeStatusCounts(std::ostream& out, const StatusCounts& counts) {
    out << '{';
    for (std::size_t s = 0; s < counts.size(); ++s) {
        out << (s == 0 ? "" : ", ") << statusKey(s) << ": " << counts[s];
    }
    out << '}';
}

void writeLocusList(std::ostream& out, const RunOverview& overview,
                    const std::vector<bool>& which) {
    out << '[';
    bool first = true;
    for (std::size_t locus = 0; locus < which.size(); ++locus) {
        if (!which[locus]) continue;
        out << (first ? "" : ", ") << jsonString(overview.markers[locus].locus);
        first = false;
    }
    out << ']';
}

void writeDecision(std::ostream& out, const DecisionOverview& decision) {
    out << "{\n    \"thresholds\": {";
    for (std::size_t i = 0; i < decision.thresholds.size(); ++i) {
        out << (i == 0 ? "" : ", ") << jsonString(decision.thresholds[i].first) << ": "
            << jsonNumber(decision.thresholds[i].second);
    }
    out << "},\n    \"thresholds_chosen\": " << jsonString(decision.thresholdsChosen)
        << ",\n    \"counts\": ";
    writeStatusCounts(out, decision.statusCounts);
    out << ",\n    \"unsampled_parent_share\": " << jsonNumber(decision.unsampledShare) << "\n  }";
}

}  // namespace

void writeRunSummary(std::ostream& out, const RunOverview& overview) {
    out << "{\n  \"program\": {\"name\": \"parentmatch\", \"version\": "
        << jsonString(overview.version) << "},\n";
    out << "  \"parameters\": {\"radius\": " << overview.radius
        << ", \"threads\": " << overview.threads;
    if (overview.decision) {
        out << ", \"error_rate\": " << jsonNumber(overview.decision->errorRate)
            << ", \"max_mismatches\": "
            << (overview.decision->maxMismatches ? std::to_string(*overview.decision->maxMismatches)
                                                 : std::string("null"));
    }
    out << "},\n  \"inputs\": [";
    for (std::size_t i = 0; i < overview.inputs.size(); ++i) {
        const InputFile& input = overview.inputs[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\"file\": " << jsonString(input.name)
            << ", \"role\": " << jsonString(input.role)
            << ", \"individuals\": " << input.individuals << '}';
    }
    out << "\n  ],\n  \"counts\": {\"dams\": " << overview.design.dams
        << ", \"sires\": " << overview.design.sires << ", \"offspring\": " << overview.offspring
        << ", \"loci\": " << overview.markers.size() << "},\n";

    std::vector<bool> likelyNull;
    for (const MarkerStatistics& locus : overview.markers) {
        likelyNull.push_back(locus.typed > 0 &&
                             locus.nullAlleleFrequency > likelyNullAlleleFrequency);
    }
    out << "  \"markers\": {\"combined\": {\"excl1\": " << jsonNumber(overview.combined.firstParent)
        << ", \"excl2\": " << jsonNumber(overview.combined.secondParent)
        << ", \"excl_pair\": " << jsonNumber(overview.combined.parentPair)
        << "}, \"high_mismatch_loci\": ";
    writeLocusList(out, overview, suspiciousMismatchLoci(overview.mismatchRates));
    out << ", \"likely_null_allele_loci\": ";
    writeLocusList(out, overview, likelyNull);
    out << "},\n  \"assignment_power\": " << jsonNumber(overview.assignmentPower) << ",\n";

    out << "  \"decision\": ";
    if (overview.decision) {
        writeDecision(out, *overview.decision);
    } else {
        out << "null";
    }
    if (!overview.sweep.empty()) {
        out << ",\n  \"sweep\": [";
        for (std::size_t i = 0; i < overview.sweep.size(); ++i) {
            out << (i == 0 ? "\n" : ",\n") << "    {\"radius\": " << overview.sweep[i].radius
                << ", \"counts\": ";
            writeStatusCounts(out, overview.sweep[i].statusCounts);
            out << '}';
        }
        out << "\n  ]";
    }
    out << "\n}\n";
}

}  // namespace parentmatch
