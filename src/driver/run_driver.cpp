#include "driver/run_driver.hpp"

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "driver/named_inputs.hpp"
#include "input/genotype_table.hpp"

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

// The report files, one after the other. Each is written on its own, so one
// file that cannot be written costs no data in the others. Returns the names
// of those that could not be written in full.
std::vector<std::string> writeReports(const AnalysisInput& input,
                                      const std::vector<SonRecord>& sons,
                                      const RunParameters& parameters) {
    std::vector<std::string> failed;
    const auto close = [&failed](std::ofstream& file, const char* name) {
        const bool written = file.is_open() && (file.close(), !file.fail());
        if (!written) failed.emplace_back(name);
    };
    std::ofstream parentReport("Parent.out", std::ios::out | std::ios::trunc);
    writeParentReport(parentReport, input, sons, parameters);
    close(parentReport, "Parent.out");

    const std::vector<Family> families = assembleFamilies(input, sons, parameters);
    std::ofstream familyTable("Fam.out", std::ios::out | std::ios::trunc);
    std::ofstream genotypes("Famgenotypes.out", std::ios::out | std::ios::trunc);
    writeFamilyReport(familyTable, genotypes, input, families, parameters);
    close(familyTable, "Fam.out");
    close(genotypes, "Famgenotypes.out");
    return failed;
}

}  // namespace

void reportFatal(const FatalError& error, Console console) {
    if (!error.diagnostic().empty()) console.err << "parentmatch: " << error.diagnostic() << '\n';
    console.out << error.what();
    console.out.flush();
}

std::int32_t readRadius(std::istream& in) {
    using Traits = std::istream::traits_type;
    while (in.peek() != Traits::eof() && std::isspace(in.peek())) in.get();
    // Take the sign and the digits only, so nothing after the number is read;
    // the table values' rule then converts and clamps them.
    std::string number;
    if (in.peek() == '+' || in.peek() == '-') number += static_cast<char>(in.get());
    while (in.peek() != Traits::eof() && std::isdigit(in.peek())) {
        number += static_cast<char>(in.get());
    }
    return convertValueText(number);
}

int runDriver(const RunSettings& settings, Console console) {
    RunParameters parameters;
    parameters.threads = settings.threads;
    parameters.radius = settings.radius;
    if (!settings.radiusGiven) {
        console.out << radiusPrompt;
        console.out.flush();
        parameters.radius = readRadius(console.in);
    }

    std::optional<std::pair<AnalysisInput, std::vector<SonRecord>>> analysis;
    if (settings.named.namedInput()) {
        const std::optional<Dataset> data = readNamedInput(settings.named, console);
        if (!data) return 1;
        analysis.emplace(analyseNamed(*data, parameters, settings.progress, console.err));
    } else {
        try {
            analysis.emplace(analyse(parameters, settings.progress, console.err));
        } catch (const FatalError& error) {
            reportFatal(error, console);
            return 1;
        }
    }

    const std::vector<std::string> failed =
        writeReports(analysis->first, analysis->second, parameters);
    for (const std::string& name : failed) {
        console.out << "can not write " << name << " output file\n";
    }
    if (!failed.empty()) {
        console.out.flush();
        return 1;
    }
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
