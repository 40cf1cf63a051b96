#include "driver/command_line.hpp"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/shown_text.hpp"
#include "driver/named_inputs.hpp"

namespace parentmatch {

namespace {

enum class Option {
    Radius,
    Directory,
    Threads,
    Progress,
    NoProgress,
    Parents,
    Offspring,
    Missing,
    ConvertToNamed,
    LocusNames,
    Markers,
    Summary,
    Report,
    Pedigree,
    Pairs,
    ErrorRate,
    MaxMismatches,
    Sweep,
    Help,
    Version
};

// What an option's value is: a name may not be empty.
enum class Value { None, Text, FileName, DirectoryName };

struct KnownOption {
    char shortName;  // '\0': long form only
    std::string_view longName;
    Option option;
    Value value;
};

constexpr KnownOption knownOptions[] = {
    {'r', "radius", Option::Radius, Value::Text},
    {'C', "directory", Option::Directory, Value::DirectoryName},
    {'j', "threads", Option::Threads, Value::Text},
    {'\0', "progress", Option::Progress, Value::None},
    {'\0', "no-progress", Option::NoProgress, Value::None},
    {'\0', "parents", Option::Parents, Value::FileName},
    {'\0', "offspring", Option::Offspring, Value::FileName},
    {'\0', "missing", Option::Missing, Value::Text},
    {'\0', "convert-to-named", Option::ConvertToNamed, Value::DirectoryName},
    {'\0', "locus-names", Option::LocusNames, Value::Text},
    {'\0', "markers", Option::Markers, Value::FileName},
    {'\0', "summary", Option::Summary, Value::FileName},
    {'\0', "report", Option::Report, Value::FileName},
    {'\0', "pedigree", Option::Pedigree, Value::FileName},
    {'\0', "pairs", Option::Pairs, Value::FileName},
    {'\0', "error-rate", Option::ErrorRate, Value::Text},
    {'\0', "max-mismatches", Option::MaxMismatches, Value::Text},
    {'\0', "sweep", Option::Sweep, Value::Text},
    {'h', "help", Option::Help, Value::None},
    {'V', "version", Option::Version, Value::None},
};

const KnownOption* findLong(std::string_view name) {
    for (const KnownOption& known : knownOptions) {
        if (known.longName == name) return &known;
    }
    return nullptr;
}

const KnownOption* findShort(char name) {
    for (const KnownOption& known : knownOptions) {
        if (known.shortName != '\0' && known.shortName == name) return &known;
    }
    return nullptr;
}

// A whole decimal number (optional sign, digits only) within [low, high].
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low,
                                        std::int64_t high) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Past this magnitude the number is out of every range asked for.
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (magnitude < cap) magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A number strictly between 0 and 1, such as 0.01 or 1e-3.
std::optional<double> openUnitFraction(std::string_view text) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (!(value > 0 && value < 1)) return std::nullopt;
    return value;
}

constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

CommandLine rejected(std::string problem) {
    CommandLine line;
    line.action = CommandLine::Action::Reject;
    line.problem = std::move(problem);
    return line;
}

std::string singleQuoted(std::string_view text) { return '\'' + withControlsEscaped(text) + '\''; }

std::string invalidValue(std::string_view value, std::string_view written, std::string_view range) {
    return "invalid value " + singleQuoted(value) + " for option " + singleQuoted(written) + " (" +
           std::string(range) + ")";
}

// The comma-separated items of a list option, kept as written ("" included).
std::vector<std::string> listItems(std::string_view list) {
    std::vector<std::string> items;
    while (true) {
        const std::size_t comma = list.find(',');
        items.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        list.remove_prefix(comma + 1);
    }
}

// The options that only make sense together, checked once all are read.
std::optional<std::string> namedOptionsProblem(const NamedSettings& named) {
    if (named.parentsFile.has_value() != named.offspringFile.has_value()) {
        return named.parentsFile ? "option '--parents' needs '--offspring' as well"
                                 : "option '--offspring' needs '--parents' as well";
    }
    if (named.missingCodes && !named.parentsFile) {
        return "option '--missing' applies to named input ('--parents' and '--offspring')";
    }
    if (named.convertDirectory && named.parentsFile) {
        return "option '--convert-to-named' cannot be combined with '--parents'";
    }
    if (!named.locusNames.empty() && !named.convertDirectory) {
        return "option '--locus-names' applies to '--convert-to-named'";
    }
    return std::nullopt;
}

// A limit of the decision given where no decision is made would be ignored.
std::optional<std::string> decisionOptionsProblem(const RunSettings& settings,
                                                  std::optional<std::string_view> limitGiven) {
    if (!limitGiven || settings.pedigreeFile || settings.pairsFile ||
        settings.statistics.wantDecision()) {
        return std::nullopt;
    }
    return "option '--" + std::string(*limitGiven) +
           "' applies to a decision ('--pedigree', '--pairs', '--summary' or '--report')";
}

// The conversion writes its two files only: an output asked for beside it
// would never be written.
std::optional<std::string> conversionProblem(const RunSettings& settings) {
    if (!settings.named.convertDirectory) return std::nullopt;
    const std::pair<bool, const char*> outputs[] = {
        {settings.pedigreeFile.has_value(), "--pedigree"},
        {settings.pairsFile.has_value(), "--pairs"},
        {settings.statistics.markers.has_value(), "--markers"},
        {settings.statistics.summary.has_value(), "--summary"},
        {settings.statistics.report.has_value(), "--report"}};
    for (const auto& [given, option] : outputs) {
        if (given) {
            return std::string("option '--convert-to-named' cannot be combined with '") + option +
                   "'";
        }
    }
    return std::nullopt;
}

// One option as written: which it is, how the user spelled it (for
// messages) and its value, if it has one.
struct WrittenOption {
    const KnownOption* known = nullptr;
    std::string_view written;
    std::optional<std::string_view> value;
};

// A sweep runs the whole decision once per radius: at most 101 of them.
constexpr std::int64_t maxSweepRadii = 101;

// "A..B" with whole numbers 0 <= A <= B and at most maxSweepRadii radii.
std::optional<RadiusRange> radiusRange(std::string_view text) {
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    const auto first = wholeNumber(text.substr(0, dots), 0, int32Max);
    const auto last = wholeNumber(text.substr(dots + 2), 0, int32Max);
    if (!first || !last || *first > *last || *last - *first >= maxSweepRadii) return std::nullopt;
    return RadiusRange{static_cast<std::int32_t>(*first), static_cast<std::int32_t>(*last)};
}

// Reads the option at `arguments[i]`, and its value from the next argument
// when it takes one that is not joined to it (then `i` moves past it).
// Returns what is wrong instead when it cannot be read.
std::optional<std::string> readOption(const std::vector<std::string>& arguments, std::size_t& i,
                                      WrittenOption& option) {
    const std::string_view argument = arguments[i];
    if (argument.starts_with("--")) {
        const std::size_t equals = argument.find('=');
        option.written = argument.substr(0, equals);
        if (equals != std::string_view::npos) option.value = argument.substr(equals + 1);
        option.known = findLong(option.written.substr(2));
    } else {
        option.written = argument.substr(0, 2);
        option.known = findShort(argument[1]);
        if (argument.size() > 2) {
            if (option.known == nullptr || option.known->value == Value::None) {
                return "unknown option " + singleQuoted(argument);
            }
            option.value = argument.substr(2);
        }
    }
    if (option.known == nullptr) return "unknown option " + singleQuoted(option.written);
    if (option.known->value != Value::None && !option.value) {
        if (i + 1 == arguments.size()) {
            return "option " + singleQuoted(option.written) + " needs a value";
        }
        option.value = arguments[++i];
    }
    if (option.known->value == Value::None && option.value) {
        return "option " + singleQuoted(option.written) + " takes no value";
    }
    if (option.value && option.value->empty()) {
        if (option.known->value == Value::FileName)
            return "option " + singleQuoted(option.written) + " needs a file name";
        if (option.known->value == Value::DirectoryName)
            return "option " + singleQuoted(option.written) + " needs a directory name";
    }
    return std::nullopt;
}

// Records what a read option asks for in `line`; returns what is wrong with
// its value, if anything.
std::optional<std::string> applyOption(const WrittenOption& option, CommandLine& line) {
    switch (option.known->option) {
        case Option::Radius: {
            const auto radius = wholeNumber(*option.value, int32Min, int32Max);
            if (!radius) {
                return invalidValue(*option.value, option.written,
                                    "a whole number from -2147483648 to 2147483647");
            }
            line.settings.radiusGiven = true;
            line.settings.radius = static_cast<std::int32_t>(*radius);
            break;
        }
        case Option::Directory:
            line.directories.emplace_back(*option.value);
            break;
        case Option::Threads: {
            const auto threads = wholeNumber(*option.value, 1, int32Max);
            if (!threads) {
                return invalidValue(*option.value, option.written,
                                    "a whole number from 1 to 2147483647");
            }
            line.settings.threads = static_cast<unsigned>(*threads);
            break;
        }
        case Option::Progress:
            line.settings.progress = ProgressMode::Always;
            break;
        case Option::NoProgress:
            line.settings.progress = ProgressMode::Never;
            break;
        case Option::Parents:
            line.settings.named.parentsFile.emplace(*option.value);
            break;
        case Option::Offspring:
            line.settings.named.offspringFile.emplace(*option.value);
            break;
        case Option::Missing:
            line.settings.named.missingCodes = listItems(*option.value);
            break;
        case Option::ConvertToNamed:
            line.settings.named.convertDirectory.emplace(*option.value);
            break;
        case Option::LocusNames:
            line.settings.named.locusNames = listItems(*option.value);
            break;
        case Option::Markers:
            line.settings.statistics.markers = std::string(*option.value);
            break;
        case Option::Summary:
            line.settings.statistics.summary = std::string(*option.value);
            break;
        case Option::Report:
            line.settings.statistics.report = std::string(*option.value);
            break;
        case Option::Pedigree:
            line.settings.pedigreeFile = std::string(*option.value);
            break;
        case Option::Pairs:
            line.settings.pairsFile = std::string(*option.value);
            break;
        case Option::ErrorRate: {
            const auto rate = openUnitFraction(*option.value);
            if (!rate)
                return invalidValue(*option.value, option.written, "a number between 0 and 1");
            line.settings.errorRate = *rate;
            break;
        }
        case Option::MaxMismatches: {
            const auto most = wholeNumber(*option.value, 0, int32Max);
            if (!most) {
                return invalidValue(*option.value, option.written,
                                    "a whole number from 0 to 2147483647");
            }
            line.settings.maxMismatches = static_cast<std::int32_t>(*most);
            break;
        }
        case Option::Sweep: {
            const auto range = radiusRange(*option.value);
            if (!range) {
                return invalidValue(*option.value, option.written,
                                    "two radii A..B with 0 <= A <= B <= A + 100");
            }
            line.settings.statistics.sweep = *range;
            break;
        }
        case Option::Help:
            line.action = CommandLine::Action::ShowHelp;
            break;
        case Option::Version:
            line.action = CommandLine::Action::ShowVersion;
            break;
    }
    return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.settings.progress = ProgressMode::WhenSlow;
    bool optionsEnded = false;
    std::optional<std::string_view> decisionLimit;  // the long name of one given
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            return rejected("unexpected argument " + singleQuoted(argument));
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        WrittenOption option;
        if (auto problem = readOption(arguments, i, option)) return rejected(std::move(*problem));
        if (auto problem = applyOption(option, line)) return rejected(std::move(*problem));
        if (option.known->option == Option::ErrorRate ||
            option.known->option == Option::MaxMismatches) {
            decisionLimit = option.known->longName;
        }
        // Help and version are acted on where they stand.
        if (line.action != CommandLine::Action::Run) return line;
    }
    if (const auto problem = namedOptionsProblem(line.settings.named)) return rejected(*problem);
    if (const auto problem = conversionProblem(line.settings)) return rejected(*problem);
    // The sweep's decisions are shown in the summary and the report only.
    if (line.settings.statistics.sweep && !line.settings.statistics.wantDecision()) {
        return rejected("option '--sweep' needs '--summary' or '--report' to show it");
    }
    if (const auto problem = decisionOptionsProblem(line.settings, decisionLimit)) {
        return rejected(*problem);
    }
    return line;
}

std::string usageText() {
    return "Usage: parentmatch [OPTION]...\n"
           "Parentage analysis with microsatellite markers: finds for every son (offspring)\n"
           "the candidate mothers and fathers whose genotypes are compatible with his within\n"
           "an allele-size tolerance, the radius, and every mother-father pair that explains\n"
           "his genotype locus by locus.\n"
           "\n"
           "Reads parents.PAR and sons.PRO and writes Parent.out, Fam.out and\n"
           "Famgenotypes.out, all in the current directory. Without --radius it asks for\n"
           "the radius and reads it from standard input.\n"
           "\n"
           "Options:\n"
           "  -r, --radius N       use the radius N and do not ask for it\n"
           "  -C, --directory DIR  change to DIR first, then read and write the files there\n"
           "  -j, --threads N      search with N threads (default: one per available core)\n"
           "      --progress       show the progress of the search on standard error\n"
           "      --no-progress    do not show it (default: shown on a terminal once the\n"
           "                       search has taken a second)\n"
           "      --markers FILE   write per-locus marker statistics (heterozygosity, PIC,\n"
           "                       null alleles, exclusion probabilities) to FILE\n"
           "      --summary FILE   write a JSON summary of the run to FILE\n"
           "      --report FILE    write a self-contained HTML report with plots to FILE\n"
           "      --pedigree FILE  also decide the parents of every son and write the\n"
           "                       pedigree, one row per son, to FILE (tab-separated)\n"
           "      --pairs FILE     also write the best-ranked pairs of every son to FILE\n"
           "      --error-rate E   the share of wrong assignments the thresholds aim at\n"
           "                       (default 0.01)\n"
           "      --max-mismatches K  assign no pair or parent with more than K\n"
           "                       mismatching loci (default: a sixth of the loci, at\n"
           "                       least 2)\n"
           "      --sweep A..B     also decide at each radius from A to B: the counts per\n"
           "                       status in the summary, the shares of offspring assigned,\n"
           "                       ambiguous and unassigned in the report (needs --summary\n"
           "                       or --report)\n"
           "\n"
           "Named input (delimited text with a header row, as a spreadsheet saves it):\n"
           "      --parents FILE   read the candidate parents from FILE: an identifier\n"
           "                       column, a sex column (F, M or U) and two columns per\n"
           "                       locus, such as Lm1_1,Lm1_2\n"
           "      --offspring FILE read the offspring from FILE (identifier and loci);\n"
           "                       needed with --parents, and the other way round\n"
           "      --missing LIST   the cell texts that mean a missing allele, separated by\n"
           "                       commas (default: empty cell,NA,0,-9,-99,?)\n"
           "      --convert-to-named DIR\n"
           "                       write DIR/parents.csv and DIR/offspring.csv from the\n"
           "                       legacy tables in DIR, then exit\n"
           "      --locus-names LIST\n"
           "                       name the converted loci, comma-separated (default L1,...)\n"
           "\n"
           "  -h, --help           show this help and exit\n"
           "  -V, --version        show the version and exit\n"
           "\n"
           "Exit status: 0 after a complete run, 1 after an error in the input files or\n"
           "the directory or a report that could not be written, 2 after a usage error.\n"
           "See parentmatch(1) for the file formats.\n";
}

std::string versionText() { return std::string("parentmatch ") + PARENTMATCH_VERSION + "\n"; }

int runCommandLine(const std::vector<std::string>& arguments, Console console, bool errorIsTerminal,
                   PendingFiles& pending, RunLeftovers& leftovers) {
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::Reject:
            console.err << "parentmatch: " << line.problem << "; try 'parentmatch --help'\n";
            console.err.flush();
            return 2;
        case CommandLine::Action::ShowHelp:
        case CommandLine::Action::ShowVersion:
            console.out << (line.action == CommandLine::Action::ShowHelp ? usageText()
                                                                         : versionText());
            console.out.flush();
            if (!console.out) {
                console.err << "parentmatch: cannot write to standard output\n";
                return 1;
            }
            return 0;
        case CommandLine::Action::Run:
            break;
    }
    for (const std::string& directory : line.directories) {
        std::error_code error;
        std::filesystem::current_path(directory, error);
        if (error) {
            console.err << "parentmatch: cannot change to directory " << singleQuoted(directory)
                        << ": " << error.message() << '\n';
            console.err.flush();
            return 1;
        }
    }
    if (line.settings.named.convertDirectory)
        return convertToNamed(line.settings.named, console, pending);
    RunSettings settings = line.settings;
    if (settings.progress == ProgressMode::WhenSlow && !errorIsTerminal) {
        settings.progress = ProgressMode::Never;
    }
    return runDriver(settings, console, pending, leftovers);
}

}  // namespace parentmatch
