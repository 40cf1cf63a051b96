#include "driver/named_inputs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/fatal_error.hpp"
#include "base/shown_text.hpp"
#include "driver/directory_lock.hpp"
#include "driver/output_set.hpp"
#include "driver/reading_warnings.hpp"
#include "input/checked_tables.hpp"
#include "input/genotype_table.hpp"
#include "model/legacy_dataset.hpp"

namespace parentmatch {

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t legacyMissingCode = -99;

// Every line of a message as its own line on standard error.
void writeLines(std::ostream& err, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        err << "parentmatch: " << text.substr(0, end) << '\n';
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string wholeFile(const std::string& fileName) {
    const auto cannotRead = [&fileName](const std::string& reason) {
        return Error("cannot read " + fileName + ": " + reason, fileName);
    };
    std::error_code error;
    const auto status = fs::status(fileName, error);
    if (error) throw cannotRead(error.message());
    if (!fs::is_regular_file(status)) throw cannotRead("not a regular file");
    // Opened without waiting and looked at again: a FIFO put in the file's
    // place since it was looked at would wait for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw cannotRead(std::strerror(errno));
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) throw cannotRead(std::strerror(errno));
    if (!S_ISREG(opened.st_mode)) throw cannotRead("not a regular file");
    std::string content;
    content.reserve(static_cast<std::size_t>(opened.st_size));
    char piece[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw cannotRead(std::strerror(errno));
        if (got == 0) return content;
        content.append(piece, static_cast<std::size_t>(got));
    }
}

NamedTable readNamedFile(const std::string& fileName, NamedRole role,
                         const NamedInputOptions& options, Console console) {
    NamedTable table = parseNamedGenotypes(wholeFile(fileName), fileName, role, options);
    for (const std::string& note : table.notes()) writeLines(console.err, note);
    if (table.roundedSizes() != 0) {
        console.err << "parentmatch: " << fileName << ": " << table.roundedSizes()
                    << (table.roundedSizes() == 1 ? " size" : " sizes")
                    << " with decimals rounded to the nearest base pair\n";
    }
    return table;
}

// The legacy tables' row lengths, checked as the search checks them, with
// the line of the first row that does not fit.
void checkLegacyRows(const GenotypeTable& parents, const GenotypeTable& sons) {
    if (parents.rowCount() == 0) throw Error(parents.fileName() + ": no rows", parents.fileName());
    if (sons.rowCount() == 0) throw Error(sons.fileName() + ": no rows", sons.fileName());
    const std::size_t alleles = sons.row(0).size();
    const auto check = [&sons](const GenotypeTable& table, LegacyTable kind, std::size_t expected) {
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            if (table.row(i).size() == expected) continue;
            throw Error(rowLengthProblem(table, kind, i, expected, sons.lineNumber(0)),
                        table.fileName(), table.lineNumber(i));
        }
    };
    if (alleles % 2 != 0) {
        std::ostringstream message;
        message << sons.fileName() << ':' << sons.lineNumber(0) << ": " << alleles
                << " values, expected an even number (two per locus)";
        throw Error(message.str(), sons.fileName(), sons.lineNumber(0));
    }
    check(sons, LegacyTable::Sons, alleles);
    check(parents, LegacyTable::Parents, alleles + 1);
    std::unordered_map<std::int32_t, std::uint64_t> lineOfId;
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        const std::int32_t id = parents.row(i)[alleles];
        const auto [seen, fresh] = lineOfId.emplace(id, parents.lineNumber(i));
        if (fresh) continue;
        std::ostringstream message;
        message << parents.fileName() << ':' << parents.lineNumber(i) << ": identifier " << id
                << " is also on line " << seen->second
                << "; give every parent its own identifier before converting";
        throw Error(message.str(), parents.fileName(), parents.lineNumber(i));
    }
}

// Sizes the named reader would refuse, found where the user can mend them.
void checkSizesForNamed(const GenotypeTable& table, std::size_t alleles) {
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        const auto row = table.row(i);
        for (std::size_t v = 0; v < alleles; ++v) {
            if (row[v] <= largestNamedSize) continue;
            std::ostringstream message;
            message << table.fileName() << ':' << table.lineNumber(i) << ": value " << v + 1 << ": "
                    << row[v] << " is larger than " << largestNamedSize
                    << " bp, which named input does not take as a size; correct it, or write "
                    << legacyMissingCode << " if it is not known";
            throw Error(message.str(), table.fileName(), table.lineNumber(i), v + 1);
        }
    }
}

// Offspring are named by their son number, unless a parent already has such
// a number as identifier: then all get the prefix "S", so names stay unique.
std::vector<std::string> offspringNames(const Dataset& legacy, bool& prefixed) {
    std::vector<std::string> names = legacy.offspringNames();
    const std::unordered_set<std::string_view> parentNames(legacy.parentNames().begin(),
                                                           legacy.parentNames().end());
    prefixed = false;
    for (const std::string& name : names) prefixed = prefixed || parentNames.count(name) != 0;
    if (prefixed) {
        for (std::string& name : names) name.insert(name.begin(), 'S');
    }
    return names;
}

// Names that would not read back as the same loci, said as the option's
// problem rather than as one of the files not yet written.
void checkLocusNames(const std::vector<std::string>& names) {
    std::unordered_set<std::string_view> seen;
    for (std::size_t l = 0; l < names.size(); ++l) {
        const std::string& name = names[l];
        const std::string number = std::to_string(l + 1);
        if (name.empty()) {
            throw Error("--locus-names: name " + number + " is empty; give every locus a name");
        }
        if (hasControlCharacter(name)) {
            throw Error("--locus-names: name " + number +
                        " holds a line break, tab or other control character; remove it");
        }
        if (!seen.insert(name).second) {
            throw Error("--locus-names: \"" + name +
                        "\" is given twice; give every locus its own name");
        }
    }
}

Dataset convertedDataset(const fs::path& directory, const NamedSettings& named, Console console) {
    const GenotypeTable parents =
        readGenotypeTable((directory / "parents.PAR").string(), legacyMissingCode, "#");
    const GenotypeTable sons =
        readGenotypeTable((directory / "sons.PRO").string(), legacyMissingCode, "#");
    checkLegacyRows(parents, sons);
    // Read as a run reads them, so the same warnings say what was read otherwise.
    writeReadingWarnings(parents, sons, console.err);
    checkSizesForNamed(parents, sons.row(0).size());
    checkSizesForNamed(sons, sons.row(0).size());
    const Dataset legacy = datasetFromLegacyTables(parents, sons, RunParameters{}.motherIdLimit);
    std::vector<std::string> loci = legacy.locusNames();
    if (!named.locusNames.empty()) {
        if (named.locusNames.size() != loci.size()) {
            throw Error("--locus-names gives " + std::to_string(named.locusNames.size()) +
                        " names, the tables hold " + std::to_string(loci.size()) + " loci");
        }
        checkLocusNames(named.locusNames);
        loci = named.locusNames;
    }
    bool prefixed = false;
    std::vector<std::string> names = offspringNames(legacy, prefixed);
    if (prefixed) {
        console.err << "parentmatch: a parent's identifier is also a son number, so the "
                       "offspring are named S1, S2, ...\n";
    }
    return makeDataset(std::move(loci), legacy.parents(), legacy.parentNames(), legacy.parentSex(),
                       legacy.offspring(), std::move(names));
}

}  // namespace

std::optional<Dataset> readNamedInput(const NamedSettings& named, Console console) {
    NamedInputOptions options;
    if (named.missingCodes) options.missingCodes = *named.missingCodes;
    try {
        // Both files are checked before giving up, so one run shows all problems.
        std::optional<NamedTable> parents;
        std::optional<NamedTable> offspring;
        bool failed = false;
        for (const NamedRole role : {NamedRole::Parents, NamedRole::Offspring}) {
            const std::string& file =
                role == NamedRole::Parents ? *named.parentsFile : *named.offspringFile;
            try {
                (role == NamedRole::Parents ? parents : offspring) =
                    readNamedFile(file, role, options, console);
            } catch (const Error& error) {
                writeLines(console.err, error.what());
                failed = true;
            }
        }
        if (failed) return std::nullopt;
        return datasetFromNamedTables(*parents, *offspring);
    } catch (const Error& error) {
        writeLines(console.err, error.what());
        return std::nullopt;
    }
}

int convertToNamed(const NamedSettings& named, Console console, PendingFiles& pending) {
    const fs::path directory = *named.convertDirectory;
    const fs::path parentsPath = directory / "parents.csv";
    const fs::path offspringPath = directory / "offspring.csv";
    // As for a run: a second conversion at once would replace these files.
    const DirectoryLock lock(directory.empty() ? "." : directory.c_str());
    if (lock.state() == DirectoryLock::State::Busy) {
        console.err << "parentmatch: another run is writing in " << directory.string()
                    << "; this run read and wrote nothing\n";
        return 1;
    }
    try {
        for (const fs::path& target : {parentsPath, offspringPath}) {
            std::error_code error;
            if (fs::exists(fs::symlink_status(target, error))) {
                throw Error(target.string() + " exists already; move it away, then convert again",
                            target.string());
            }
        }
        const Dataset data = convertedDataset(directory, named, console);
        std::ostringstream parentsText;
        std::ostringstream offspringText;
        writeNamedParents(parentsText, data);
        writeNamedOffspring(offspringText, data);
        // What is written must read back as named input, or nothing is written.
        datasetFromNamedTables(
            parseNamedGenotypes(parentsText.str(), parentsPath.string(), NamedRole::Parents, {}),
            parseNamedGenotypes(offspringText.str(), offspringPath.string(), NamedRole::Offspring,
                                {}));
        OutputSet files(pending);
        files.open(parentsPath) << parentsText.str();
        files.open(offspringPath) << offspringText.str();
        const std::vector<OutputFailure> failures = files.commit();
        for (const OutputFailure& failure : failures) {
            console.err << "parentmatch: cannot write " << failure.name << ": " << failure.reason
                        << '\n';
        }
        if (!failures.empty()) return 1;
    } catch (const FatalError& error) {
        writeLines(console.err, error.diagnostic().empty() ? error.what() : error.diagnostic());
        return 1;
    } catch (const Error& error) {
        writeLines(console.err, error.what());
        return 1;
    }
    console.err << "parentmatch: wrote " << parentsPath.string() << " and "
                << offspringPath.string() << '\n';
    return 0;
}

}  // namespace parentmatch
