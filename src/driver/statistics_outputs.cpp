#include "driver/statistics_outputs.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace parentmatch {

namespace {

// Joined piece by piece: GCC 12 warns falsely on a literal + std::string.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

}  // namespace

std::optional<std::string> statisticsOutputsProblem(const StatisticsOutputs& outputs,
                                                    const std::string& parentsFile,
                                                    const std::string& offspringFile,
                                                    const std::vector<NamedOutput>& otherOutputs) {
    const std::pair<const std::optional<std::string>*, const char*> named[] = {
        {&outputs.markers, "--markers"},
        {&outputs.summary, "--summary"},
        {&outputs.report, "--report"}};
    for (std::size_t i = 0; i < std::size(named); ++i) {
        const auto& [file, option] = named[i];
        if (!*file) continue;
        if (sameFile(**file, parentsFile) || sameFile(**file, offspringFile)) {
            return joined({option, " names an input file; choose another name"});
        }
        for (const char* report : reportFileNames) {
            if (sameFile(**file, report)) {
                return joined({option, " names a file the run writes itself (", report,
                               "); choose another name"});
            }
        }
        for (const auto& [otherOption, otherFile] : otherOutputs) {
            if (sameFile(**file, otherFile)) {
                return joined({option, " and ", otherOption, " name the same file"});
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (*named[j].first && sameFile(**file, **named[j].first)) {
                return joined({option, " and ", named[j].second, " name the same file"});
            }
        }
    }
    return std::nullopt;
}

void writeStatisticsOutputs(OutputSet& set, const StatisticsOutputs& outputs,
                            const Dataset& dataset, const StatisticsRun& run) {
    RunOverview overview = overviewOfDataset(dataset);
    overview.version = PARENTMATCH_VERSION;
    overview.radius = run.radius;
    overview.threads = run.threads;
    overview.inputs = {{run.parentsFile, "parents", dataset.parents().individualCount()},
                       {run.offspringFile, "offspring", dataset.offspring().individualCount()}};
    if (run.decision) {
        const Assignment& assignment = *run.decision->assignment;
        overview.mismatchRates =
            locusMismatchRates(dataset, assignment.offspring, run.decision->parameters.tolerance);
        overview.decision = decisionOverview(assignment, run.decision->parameters);
    }
    overview.sweep = run.sweep;

    if (outputs.markers) {
        writeMarkerTable(set.open(*outputs.markers), overview.markers, overview.mismatchRates);
    }
    if (outputs.summary) writeRunSummary(set.open(*outputs.summary), overview);
    if (outputs.report) writeHtmlReport(set.open(*outputs.report), overview);
}

}  // namespace parentmatch
