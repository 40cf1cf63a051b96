#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parentmatch {

// Offspring per status, in the order of AssignmentStatus.
using StatusCounts = std::array<std::size_t, 5>;

// The word for each status, in the order of AssignmentStatus.
inline constexpr std::array<std::string_view, 5> statusWords = {"assigned", "ambiguous", "dam-only",
                                                                "sire-only", "unassigned"};

StatusCounts countStatuses(std::span<const OffspringAssignment> assignments);

// What a decision run settled, as the summary and the report show it.
struct DecisionOverview {
    double errorRate = 0;
    std::optional<std::int32_t> maxMismatches;
    std::vector<std::pair<std::string, double>> thresholds;  // name, value
    std::string thresholdsChosen;
    StatusCounts statusCounts{};
    std::optional<double> unsampledShare;
    // The best and the second-best pair score of each offspring that has one.
    std::vector<double> bestScores;
    std::vector<double> secondScores;
    // Where the decision draws the line on the score axis, when it does.
    std::optional<double> scoreThreshold;
};

// Best and second-best scores of the offspring, for the score distribution.
void collectScores(std::span<const OffspringAssignment> assignments, DecisionOverview& decision);

struct SweepPoint {
    std::int32_t radius = 0;
    StatusCounts statusCounts{};
};

struct InputFile {
    std::string name;
    std::string role;  // "parents" or "offspring"
    std::size_t individuals = 0;
};

// Everything the JSON summary and the HTML report tell about one run.
struct RunOverview {
    std::string version;
    std::int32_t radius = 0;
    unsigned threads = 0;  // 0: one per hardware thread
    std::vector<InputFile> inputs;
    DesignSize design;
    std::size_t offspring = 0;
    std::vector<MarkerStatistics> markers;
    CombinedExclusion combined;
    std::optional<double> assignmentPower;
    // One per locus; all empty without a decision.
    std::vector<std::optional<double>> mismatchRates;
    std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> alleleSizes;
    std::optional<DecisionOverview> decision;
    std::vector<SweepPoint> sweep;  // empty unless a sweep was asked for
};

// What the summary and the report show of a decision.
DecisionOverview decisionOverview(const Assignment& assignment,
                                  const AssignmentParameters& parameters);

// The decision run at each radius from `first` to `last`, the other
// parameters as given.
std::vector<SweepPoint> sweepDecisions(const Dataset& dataset, AssignmentParameters parameters,
                                       std::int32_t first, std::int32_t last);

// The statistics part of the overview, from the data set alone.
RunOverview overviewOfDataset(const Dataset& dataset);

// The JSON object of the summary file.
void writeRunSummary(std::ostream& out, const RunOverview& overview);

// The self-contained HTML page: no scripts, no outside resources.
void writeHtmlReport(std::ostream& out, const RunOverview& overview);

}  // namespace parentmatch
