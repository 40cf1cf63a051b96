#include "driver/statistics_outputs.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "reports/run_overview.hpp"

namespace parentmatch {

namespace {

namespace fs = std::filesystem;

struct PlannedFile {
    std::string name;
    std::function<void(std::ostream&)> write;
};

// Joined piece by piece: GCC 12 warns falsely on a literal + std::string.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text.append(piece);
    return text;
}

fs::path temporaryFor(const fs::path& target) {
    fs::path temporary = target;
    temporary.replace_filename(joined({".", target.filename().string(), ".partial"}));
    return temporary;
}

// Both names resolved from the current directory, links followed as far as
// the files exist.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return a == b;
    const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
    if (error) return a == b;
    return first == second;
}

void removeAll(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

}  // namespace

std::optional<std::string> statisticsOutputsProblem(const StatisticsOutputs& outputs,
                                                    const std::string& parentsFile,
                                                    const std::string& offspringFile) {
    const std::pair<const std::optional<std::string>*, const char*> named[] = {
        {&outputs.markers, "--markers"},
        {&outputs.summary, "--summary"},
        {&outputs.report, "--report"}};
    const char* const reserved[] = {"Parent.out", "Fam.out", "Famgenotypes.out", "ErrLog.txt"};
    for (std::size_t i = 0; i < std::size(named); ++i) {
        const auto& [file, option] = named[i];
        if (!*file) continue;
        if ((*file)->empty()) return joined({option, " needs a file name"});
        if (sameFile(**file, parentsFile) || sameFile(**file, offspringFile)) {
            return joined({option, " names an input file; choose another name"});
        }
        for (const char* report : reserved) {
            if (sameFile(**file, report)) {
                return joined({option, " names a file the run writes itself (", report,
                               "); choose another name"});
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

std::optional<std::string> writeStatisticsOutputs(const StatisticsOutputs& outputs,
                                                  const Dataset& dataset,
                                                  const StatisticsRun& run) {
    RunOverview overview = overviewOfDataset(dataset);
    overview.version = PARENTMATCH_VERSION;
    overview.radius = run.radius;
    overview.threads = run.threads;
    overview.inputs = {{run.parentsFile, "parents", dataset.parents().individualCount()},
                       {run.offspringFile, "offspring", dataset.offspring().individualCount()}};

    std::vector<PlannedFile> planned;
    if (outputs.markers) {
        planned.push_back({*outputs.markers, [&overview](std::ostream& out) {
                               writeMarkerTable(out, overview.markers, overview.mismatchRates);
                           }});
    }
    if (outputs.summary) {
        planned.push_back(
            {*outputs.summary, [&overview](std::ostream& out) { writeRunSummary(out, overview); }});
    }
    if (outputs.report) {
        planned.push_back(
            {*outputs.report, [&overview](std::ostream& out) { writeHtmlReport(out, overview); }});
    }

    std::vector<fs::path> temporaries;
    for (const PlannedFile& file : planned) {
        const fs::path temporary = temporaryFor(file.name);
        temporaries.push_back(temporary);
        std::ofstream out(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
        if (out) file.write(out);
        out.close();
        if (!out) {
            removeAll(temporaries);
            return file.name;
        }
    }
    for (std::size_t i = 0; i < planned.size(); ++i) {
        std::error_code error;
        fs::rename(temporaries[i], planned[i].name, error);
        if (error) {
            removeAll({temporaries.begin() + static_cast<std::ptrdiff_t>(i), temporaries.end()});
            return planned[i].name;
        }
    }
    return std::nullopt;
}

}  // namespace parentmatch
