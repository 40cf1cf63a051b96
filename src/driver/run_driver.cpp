#include "driver/run_driver.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/directory_lock.hpp"
#include "driver/fatal_error.hpp"
#include "driver/output_set.hpp"
#include "driver/reading_warnings.hpp"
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

void reportFatal(const FatalError& error, Console console, PendingFiles& pending) {
    if (!error.diagnostic().empty()) console.err << "parentmatch: " << error.diagnostic() << '\n';
    if (error.destination() == FatalDestination::ErrorLog) {
        // Like the reports, never written through a link; a log that cannot
        // be written is passed over, as the error itself ends the run.
        OutputSet log(pending);
        log.open("ErrLog.txt") << error.text();
        log.commit();
    } else {
        console.out << error.text();
    }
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

int runDriver(const RunSettings& settings, Console console, PendingFiles& pending) {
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

    std::int32_t radius = settings.radius;
    if (!settings.radiusGiven) {
        console.out << radiusPrompt;
        console.out.flush();
        radius = readRadius(console.in);
    }

    std::vector<SonRecord> sons;
    try {
        GenotypeTable parentsTable =
            readGenotypeTable("parents.PAR", tableMissingValueCode, commentMarker);
        GenotypeTable sonsTable =
            readGenotypeTable("sons.PRO", tableMissingValueCode, commentMarker);
        writeReadingWarnings(parentsTable, sonsTable, console.err);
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
        reportFatal(error, console, pending);
        return error.status();
    }

    // The reports are one set: all are replaced, or none.
    OutputSet reports(pending);
    writeParentReport(reports.open("Parent.out"), sons);

    std::vector<Family> families;
    assembleFamilies(std::move(sons), families);

    std::ostream& familyTable = reports.open("Fam.out");
    writeFamilyReport(familyTable, reports.open("Famgenotypes.out"), families);

    const std::vector<OutputFailure> failures = reports.commit();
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
