#pragma once

#include <optional>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <string>

namespace parentmatch {

// The files of marker statistics, summary and report a run was asked for.
struct StatisticsOutputs {
    std::optional<std::string> markers;
    std::optional<std::string> summary;
    std::optional<std::string> report;

    bool any() const { return markers || summary || report; }
};

// What is wrong with the names, such as two outputs in one file or an output
// over an input; empty when nothing is.
std::optional<std::string> statisticsOutputsProblem(const StatisticsOutputs& outputs,
                                                    const std::string& parentsFile,
                                                    const std::string& offspringFile);

struct StatisticsRun {
    std::int32_t radius = 0;
    unsigned threads = 0;
    std::string parentsFile;
    std::string offspringFile;
};

// Computes the statistics of `dataset` and writes every file asked for as one
// set: each first as a temporary beside its target, all renamed into place
// only when all were written. Returns the name of the first file that could
// not be written, or nothing when all were.
std::optional<std::string> writeStatisticsOutputs(const StatisticsOutputs& outputs,
                                                  const Dataset& dataset, const StatisticsRun& run);

}  // namespace parentmatch
