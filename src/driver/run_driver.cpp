#include "driver/run_driver.hpp"

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "driver/assignment_outputs.hpp"
#include "driver/directory_lock.hpp"
#include "driver/named_inputs.hpp"
#include "driver/output_set.hpp"
#include "driver/reading_warnings.hpp"
#include "input/genotype_table.hpp"
#include "model/legacy_dataset.hpp"
#include "reports/run_overview.hpp"

namespace parentmatch {

namespace {

// Shows the progress line in `progress`, when asked for, and returns what the
// search tells of the sons it has searched.
std::function<void(std::size_t)> progressCounter(std::optional<ProgressDisplay>& progress,
                                                 ProgressMode mode, std::ostream& err,
                                                 std::size_t sonCount) {
    if (mode == ProgressMode::Never) return {};
    progress.emplace(err, sonCount, mode, ProgressDisplay::Clock::now());
    return [&progress](std::size_t count) { progress->add(count, ProgressDisplay::Clock::now()); };
}

// Reads and checks the tables and searches them. The progress line, when
// asked for, is shown from the moment the sons are counted, so that it is
// also seen (and cleared) before a table is refused.
std::pair<AnalysisInput, std::vector<SonRecord>> analyse(const RunParameters& parameters,
                                                         ProgressMode mode, std::ostream& err) {
    GenotypeTable parents = readGenotypeTable("parents.PAR", parameters);
    GenotypeTable sons = readGenotypeTable("sons.PRO", parameters);
    writeReadingWarnings(parents, sons, err);
    std::optional<ProgressDisplay> progress;
    const auto sonsSearched = progressCounter(progress, mode, err, sons.rowCount());
    AnalysisInput input =
        legacyAnalysisInput(checkTables(std::move(parents), std::move(sons)), parameters);
    std::vector<SonRecord> records = findCandidateParents(input, parameters, sonsSearched);
    return {std::move(input), std::move(records)};
}

// The same on the two named files, which were read and checked in full.
std::pair<AnalysisInput, std::vector<SonRecord>> analyseNamed(const Dataset& data,
                                                              const RunParameters& parameters,
                                                              ProgressMode mode,
                                                              std::ostream& err) {
    AnalysisInput input = analysisInputFromDataset(data, parameters);
    std::optional<ProgressDisplay> progress;
    const auto sonsSearched = progressCounter(progress, mode, err, input.tables.sons().rowCount());
    std::vector<SonRecord> records = findCandidateParents(input, parameters, sonsSearched);
    return {std::move(input), std::move(records)};
}

// What is wrong when an input file is one of the reports, which the run
// would put in its place (a named input so called, or a link to one).
std::optional<std::string> inputReportClash(const RunSettings& settings) {
    // Each input with how the user gave it.
    std::vector<std::pair<std::string, std::string>> inputs = {{"parents.PAR", "parents.PAR"},
                                                               {"sons.PRO", "sons.PRO"}};
    if (settings.named.namedInput()) {
        inputs = {{*settings.named.parentsFile, "--parents " + *settings.named.parentsFile},
                  {*settings.named.offspringFile, "--offspring " + *settings.named.offspringFile}};
    }
    for (const auto& [file, given] : inputs) {
        for (const char* report : reportFileNames) {
            if (replacesFile(report, file)) {
                return given + " is the report " + report +
                       ", which the run writes over; keep the input in a file of its own";
            }
        }
    }
    return std::nullopt;
}

// What is wrong when a file named by an option is a device, FIFO or socket,
// or a link to one (/dev/null, /dev/stdout): the set would replace it with a
// regular file.
std::optional<std::string> specialOutputFile(const RunSettings& settings) {
    const std::pair<const std::optional<std::string>*, const char*> files[] = {
        {&settings.pedigreeFile, "--pedigree"},
        {&settings.pairsFile, "--pairs"},
        {&settings.statistics.markers, "--markers"},
        {&settings.statistics.summary, "--summary"},
        {&settings.statistics.report, "--report"}};
    for (const auto& [file, option] : files) {
        if (!*file) continue;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(**file, error);
        if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status) ||
            std::filesystem::is_fifo(status) || std::filesystem::is_socket(status)) {
            return std::string(option) + " " + **file +
                   " is not a regular file (a device, FIFO or socket); name a regular file";
        }
    }
    return std::nullopt;
}

// Writes the three reports into `outputs`, the set that every output file of
// the run belongs to.
void writeReports(OutputSet& outputs, const AnalysisInput& input,
                  const std::vector<SonRecord>& sons, const RunParameters& parameters) {
    writeParentReport(outputs.open("Parent.out"), input, sons, parameters);
    outputs.syncWritten();

    std::ostream& familyTable = outputs.open("Fam.out");
    writeFamilyReportFromSearch(familyTable, outputs.open("Famgenotypes.out"), input, sons,
                                parameters);
}

// Adds the outputs beyond the three reports to `outputs`, all from one
// decision: the pedigree and pairs, the statistics, summary and report. Sets
// `summary` when the decision is to be summed up on the console. Frees
// `analysis` once the data set is made. False after saying why the tables
// cannot be analysed.
bool writeDataSetOutputs(OutputSet& outputs, const RunSettings& settings,
                         std::optional<std::pair<AnalysisInput, std::vector<SonRecord>>>& analysis,
                         const std::optional<Dataset>& namedData, const RunParameters& parameters,
                         Console console, std::optional<AssignmentSummary>& summary) {
    const bool decide = wantsAssignment(settings) || settings.statistics.wantDecision();
    if (!decide && !settings.statistics.any()) return true;
    // The reports are complete: they reach the disk while the decision is made.
    outputs.syncWritten();
    const AssignmentParameters wanted = assignmentParameters(settings, parameters);
    // The named data set as read, or one made from the legacy tables.
    std::optional<Dataset> legacyData;
    const Dataset* dataset = namedData ? &*namedData : nullptr;
    std::optional<Assignment> assignment;
    std::vector<SweepPoint> sweep;
    try {
        if (!dataset) {
            dataset = &legacyData.emplace(datasetFromLegacyTables(analysis->first.tables.parents(),
                                                                  analysis->first.tables.sons(),
                                                                  parameters.motherIdLimit));
        }
        // The reports are written: the search's tables and records are not
        // needed again, and their room is what the decision needs.
        analysis.reset();
        if (decide) assignment = assignParents(*dataset, wanted);
        if (const auto& radii = settings.statistics.sweep) {
            sweep = sweepDecisions(*dataset, wanted, radii->first, radii->last);
        }
    } catch (const Error& error) {
        console.err << "parentmatch: cannot assign parents: " << error.what() << '\n';
        return false;
    }
    if (wantsAssignment(settings)) {
        writeAssignmentOutputs(outputs, settings, *dataset, *assignment);
        summary = assignment->summary;
    }
    if (!settings.statistics.any()) return true;
    StatisticsRun run;
    run.radius = parameters.radius;
    run.threads = parameters.threads;
    run.parentsFile = settings.named.parentsFile.value_or("parents.PAR");
    run.offspringFile = settings.named.offspringFile.value_or("sons.PRO");
    if (assignment) run.decision = StatisticsRun::Decision{&*assignment, wanted};
    run.sweep = std::move(sweep);
    writeStatisticsOutputs(outputs, settings.statistics, *dataset, run);
    return true;
}

// What a run reads and finds.
struct RunData {
    std::optional<std::pair<AnalysisInput, std::vector<SonRecord>>> analysis;
    // Kept for the assignment, which works on the names as written.
    std::optional<Dataset> namedData;
};

}  // namespace

void reportFatal(const FatalError& error, Console console) {
    if (!error.diagnostic().empty()) console.err << "parentmatch: " << error.diagnostic() << '\n';
    console.out << error.what();
    console.out.flush();
}

std::int32_t readRadius(std::istream& in) {
    using Traits = std::istream::traits_type;
    std::size_t left = radiusInputLimit;
    const auto next = [&in, &left] { return left == 0 ? Traits::eof() : in.peek(); };
    const auto take = [&in, &left] {
        --left;
        return static_cast<char>(in.get());
    };
    while (next() != Traits::eof() && std::isspace(next())) take();
    // Take the sign and the digits only, so nothing after the number is read;
    // the table values' rule then converts and clamps them.
    std::string number;
    if (next() == '+' || next() == '-') number += take();
    while (next() != Traits::eof() && std::isdigit(next())) number += take();
    return convertValueText(number);
}

int runDriver(const RunSettings& settings, Console console, PendingFiles& pending,
              RunLeftovers& leftovers) {
    // Before anything is read, so that a second run reads nothing either.
    const DirectoryLock lock(".");
    if (lock.state() == DirectoryLock::State::Busy) {
        std::error_code ignored;
        console.err << "parentmatch: another run is writing reports in "
                    << std::filesystem::current_path(ignored).string()
                    << "; this run read and wrote nothing\n";
        console.err.flush();
        return 1;
    }

    if (const auto clash = inputReportClash(settings)) {
        console.err << "parentmatch: " << *clash << '\n';
        return 1;
    }
    if (const auto clash = assignmentFileClash(settings)) {
        console.err << "parentmatch: " << *clash << '\n';
        return 1;
    }
    if (const auto special = specialOutputFile(settings)) {
        console.err << "parentmatch: " << *special << '\n';
        return 1;
    }
    if (settings.statistics.any()) {
        std::vector<NamedOutput> others;
        if (settings.pedigreeFile) others.push_back({"--pedigree", *settings.pedigreeFile});
        if (settings.pairsFile) others.push_back({"--pairs", *settings.pairsFile});
        if (const auto problem = statisticsOutputsProblem(
                settings.statistics, settings.named.parentsFile.value_or("parents.PAR"),
                settings.named.offspringFile.value_or("sons.PRO"), others)) {
            console.err << "parentmatch: " << *problem << '\n';
            return 1;
        }
    }
    RunParameters parameters;
    parameters.threads = settings.threads;
    parameters.radius = settings.radius;
    if (!settings.radiusGiven) {
        console.out << radiusPrompt;
        console.out.flush();
        parameters.radius = readRadius(console.in);
    }

    // Held for the caller, who frees them or leaves them to the process end.
    const auto held = std::make_shared<RunData>();
    leftovers = held;
    std::optional<std::pair<AnalysisInput, std::vector<SonRecord>>>& analysis = held->analysis;
    std::optional<Dataset>& namedData = held->namedData;
    if (settings.named.namedInput()) {
        namedData = readNamedInput(settings.named, console);
        if (!namedData) return 1;
        analysis.emplace(analyseNamed(*namedData, parameters, settings.progress, console.err));
    } else {
        try {
            analysis.emplace(analyse(parameters, settings.progress, console.err));
        } catch (const FatalError& error) {
            reportFatal(error, console);
            return 1;
        }
    }

    // All outputs of the run are one set: every one is replaced, or none.
    OutputSet outputs(pending);
    writeReports(outputs, analysis->first, analysis->second, parameters);
    std::optional<AssignmentSummary> assignmentSummary;
    if (!writeDataSetOutputs(outputs, settings, analysis, namedData, parameters, console,
                             assignmentSummary)) {
        console.out.flush();
        return 1;
    }
    const std::vector<OutputFailure> failures = outputs.commit();
    for (const OutputFailure& failure : failures) {
        console.out << "can not write " << failure.name << " output file\n";
    }
    if (!failures.empty()) {
        console.out.flush();
        for (const OutputFailure& failure : failures) {
            console.err << "parentmatch: " << failure.name << ": " << failure.reason << '\n';
        }
        console.err.flush();
        return 1;
    }
    if (assignmentSummary) writeAssignmentSummary(console.err, *assignmentSummary);
    console.out << "\nDONE\n";
    console.out.flush();
    // A closing word that never reached the user is no complete run.
    if (!console.out) {
        console.err << "parentmatch: cannot write to standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace parentmatch
