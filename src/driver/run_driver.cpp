#include "driver/run_driver.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/fatal_error.hpp"
#include "driver/named_inputs.hpp"
#include "families/family.hpp"
#include "input/genotype_table.hpp"
#include "matching/candidate_search.hpp"
#include "reports/family_report.hpp"
#include "reports/parent_report.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

constexpr std::int32_t tableMissingValueCode = -99;
const std::string commentMarker = "#";

}  // namespace

void reportFatal(const FatalError& error, Console console) {
    if (!error.diagnostic().empty()) console.err << "parentmatch: " << error.diagnostic() << '\n';
    if (error.destination() == FatalDestination::ErrorLog) {
        std::ofstream log("ErrLog.txt", std::ios::out | std::ios::trunc);
        log << error.text();
        log.flush();
    } else {
        console.out << error.text();
    }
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
    std::int32_t radius = settings.radius;
    if (!settings.radiusGiven) {
        console.out << radiusPrompt;
        console.out.flush();
        radius = readRadius(console.in);
    }
    if (settings.named.namedInput()) return runNamedDriver(settings, radius, console);

    std::vector<SonRecord> sons;
    try {
        GenotypeTable parentsTable =
            readGenotypeTable("parents.PAR", tableMissingValueCode, commentMarker);
        GenotypeTable sonsTable =
            readGenotypeTable("sons.PRO", tableMissingValueCode, commentMarker);
        setMissingValueCode(tableMissingValueCode);
        std::optional<ProgressDisplay> progress;
        std::function<void(std::size_t)> sonsSearched;
        if (settings.progress != ProgressMode::Never) {
            progress.emplace(console.err, sonsTable.rowCount(), settings.progress,
                             ProgressDisplay::Clock::now());
            sonsSearched = [&progress](std::size_t count) {
                progress->add(count, ProgressDisplay::Clock::now());
            };
        }
        findCandidateParents(parentsTable, sonsTable, sons, radius, settings.threads, sonsSearched);
    } catch (const FatalError& error) {
        reportFatal(error, console);
        return error.status();
    }

    // Each report is written on its own, so one file that cannot be written
    // costs no data in the others.
    std::ofstream parentReport("Parent.out", std::ios::out | std::ios::trunc);
    writeParentReport(parentReport, sons);
    const bool parentReportWritten = closeReportFile(parentReport);

    std::vector<Family> families;
    assembleFamilies(std::move(sons), families);

    std::ofstream familyTable("Fam.out", std::ios::out | std::ios::trunc);
    const bool genotypesWritten = writeFamilyReport(familyTable, families);
    const bool familyTableWritten = closeReportFile(familyTable);

    const std::pair<bool, const char*> outcomes[] = {{parentReportWritten, "Parent.out"},
                                                     {familyTableWritten, "Fam.out"},
                                                     {genotypesWritten, "Famgenotypes.out"}};
    bool allWritten = true;
    for (const auto& [written, name] : outcomes) {
        if (written) continue;
        allWritten = false;
        console.out << "can not write " << name << " output file\n";
    }
    if (!allWritten) {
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
