#include "reports/run_overview.hpp"

#include <cmath>

namespace parentmatch {

StatusCounts countStatuses(std::span<const OffspringAssignment> assignments) {
    StatusCounts counts{};
    for (const OffspringAssignment& assignment : assignments) {
        ++counts[static_cast<std::size_t>(assignment.status)];
    }
    return counts;
}

void collectScores(std::span<const OffspringAssignment> assignments, DecisionOverview& decision) {
    for (const OffspringAssignment& assignment : assignments) {
        if (assignment.best) decision.bestScores.push_back(assignment.best->score);
        if (assignment.second) decision.secondScores.push_back(assignment.second->score);
    }
}

DecisionOverview decisionOverview(const Assignment& assignment,
                                  const AssignmentParameters& parameters) {
    const AssignmentSummary& summary = assignment.summary;
    const AssignmentThresholds& thresholds = summary.thresholds;
    DecisionOverview decision;
    decision.errorRate = parameters.errorRate;
    decision.maxMismatches = parameters.maxMismatches;
    decision.thresholds = {
        {"min_score", thresholds.minScore},
        {"min_delta", thresholds.minDelta},
        {"min_delta_with_mismatches", thresholds.minDeltaWithMismatches},
        {"min_parent_evidence", thresholds.minParentEvidence},
        {"min_parent_evidence_with_mismatches", thresholds.minParentEvidenceWithMismatches},
        {"min_single_score", thresholds.minSingleScore},
        {"max_mismatches", static_cast<double>(thresholds.maxMismatches)},
        {"min_loci_compared", static_cast<double>(thresholds.minLociCompared)}};
    decision.thresholdsChosen = summary.method;
    decision.statusCounts = countStatuses(assignment.offspring);
    decision.unsampledShare = summary.unsampledShare;
    collectScores(assignment.offspring, decision);
    if (std::isfinite(thresholds.minScore)) decision.scoreThreshold = thresholds.minScore;
    return decision;
}

std::vector<SweepPoint> sweepDecisions(const Dataset& dataset, AssignmentParameters parameters,
                                       std::int32_t first, std::int32_t last) {
    std::vector<SweepPoint> sweep;
    for (std::int32_t radius = first; radius <= last; ++radius) {
        parameters.tolerance = radius;
        sweep.push_back({radius, countStatuses(assignParents(dataset, parameters).offspring)});
        if (radius == last) break;  // no overflow at the largest radius
    }
    return sweep;
}

RunOverview overviewOfDataset(const Dataset& dataset) {
    RunOverview overview;
    overview.design = designSize(dataset);
    overview.offspring = dataset.offspring().individualCount();
    overview.markers = markerStatistics(dataset);
    overview.combined = combinedExclusion(overview.markers);
    overview.assignmentPower = designAssignmentPower(dataset, overview.combined);
    overview.mismatchRates.assign(dataset.locusCount(), std::nullopt);
    overview.alleleSizes = alleleSizeCounts(dataset);
    return overview;
}

}  // namespace parentmatch
