#include "reports/run_overview.hpp"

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

RunOverview overviewOfDataset(const Dataset& dataset) {
    RunOverview overview;
    overview.design = designSize(dataset);
    overview.offspring = dataset.offspring().individualCount();
    overview.markers = markerStatistics(dataset);
    overview.combined = combinedExclusion(overview.markers);
    overview.assignmentPower =
        assignmentPower(overview.combined, overview.design.dams, overview.design.sires);
    overview.mismatchRates.assign(dataset.locusCount(), std::nullopt);
    overview.alleleSizes = alleleSizeCounts(dataset);
    return overview;
}

}  // namespace parentmatch
