#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/progress_display.hpp"
#include "driver/statistics_outputs.hpp"

namespace parentmatch {

inline constexpr std::string_view radiusPrompt = "Input the radius value (0, 2, 4, 6,8 ...): ";

// The most characters the radius is read from: past them, the number read so
// far stands, whatever follows.
inline constexpr std::size_t radiusInputLimit = 4096;

// Reads a decimal integer the way the radius is read: white space skipped, an
// optional sign, digits up to the first non-digit, clamped to the 32-bit range.
// 0 when no number can be read. Reads nothing past the number, and no more
// than `radiusInputLimit` characters.
std::int32_t readRadius(std::istream& in);

// Named input instead of the two legacy tables, and the conversion of legacy
// tables into named files.
struct NamedSettings {
    std::optional<std::string> parentsFile;
    std::optional<std::string> offspringFile;
    // Replaces the default missing codes when given.
    std::optional<std::vector<std::string>> missingCodes;
    // Directory whose legacy tables --convert-to-named turns into named files.
    std::optional<std::string> convertDirectory;
    // Locus names for the converted files; L1, L2, ... when empty.
    std::vector<std::string> locusNames;

    bool namedInput() const { return parentsFile.has_value(); }
};

struct RunSettings {
    // Prompt for the radius and read it from `console.in` unless it is given.
    bool radiusGiven = false;
    std::int32_t radius = 0;
    unsigned threads = 0;  // 0: one per available core
    // A progress line on `console.err` during the search.
    ProgressMode progress = ProgressMode::Never;
    NamedSettings named;
    // Marker statistics, summary and report, when asked for.
    StatisticsOutputs statistics;
    // One decision per son, written when a file is named.
    std::optional<std::string> pedigreeFile;
    std::optional<std::string> pairsFile;
    double errorRate = 0.01;
    std::optional<std::int32_t> maxMismatches;
};

struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

class FatalError;

// Writes a fatal error: its text to `console.out`, its diagnostic as a line on
// `console.err`.
void reportFatal(const FatalError& error, Console console);

class PendingFiles;

// The large structures of a run (tables, candidates), which the run hands to
// its caller instead of freeing them: a process about to end leaves them to
// the system.
using RunLeftovers = std::shared_ptr<const void>;

// The whole run in the current directory: reads "parents.PAR" and "sons.PRO",
// writes "Parent.out", "Fam.out" and "Famgenotypes.out" as one set, their
// temporaries recorded in `pending` until they are in place. Ends at once
// when another run holds the directory. Returns the exit status; the tables
// and candidates are left in `leftovers`.
int runDriver(const RunSettings& settings, Console console, PendingFiles& pending,
              RunLeftovers& leftovers);

}  // namespace parentmatch
