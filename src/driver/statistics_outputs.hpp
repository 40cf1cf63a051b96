#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <vector>

#include "driver/output_set.hpp"
#include "reports/run_overview.hpp"

namespace parentmatch {

// Radii from `first` to `last`, both included.
struct RadiusRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The files of marker statistics, summary and report a run was asked for.
struct StatisticsOutputs {
    std::optional<std::string> markers;
    std::optional<std::string> summary;
    std::optional<std::string> report;
    // A decision run at each of these radii, for the summary and the report.
    std::optional<RadiusRange> sweep;

    bool any() const { return markers || summary || report; }
    // The summary and the report show the decision of the run.
    bool wantDecision() const { return summary || report; }
};

// Another output file of the run: its option and its name.
struct NamedOutput {
    std::string option;
    std::string file;
};

// What is wrong with the names, such as two outputs in one file or an output
// over an input; empty when nothing is.
std::optional<std::string> statisticsOutputsProblem(const StatisticsOutputs& outputs,
                                                    const std::string& parentsFile,
                                                    const std::string& offspringFile,
                                                    const std::vector<NamedOutput>& otherOutputs);

struct StatisticsRun {
    std::int32_t radius = 0;
    unsigned threads = 0;
    std::string parentsFile;
    std::string offspringFile;
    // The run's decision and what it was asked for, when there is one.
    struct Decision {
        const Assignment* assignment = nullptr;
        AssignmentParameters parameters;
    };
    std::optional<Decision> decision;
    std::vector<SweepPoint> sweep;  // empty unless asked for
};

// Computes the statistics of `dataset` and opens every file asked for in
// `set`, which the caller commits with the run's other outputs.
void writeStatisticsOutputs(OutputSet& set, const StatisticsOutputs& outputs,
                            const Dataset& dataset, const StatisticsRun& run);

}  // namespace parentmatch
