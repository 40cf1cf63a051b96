#include "driver/reading_warnings.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace parentmatch {

namespace {

enum Kind : std::size_t { TrailingText, NegativeValue, IdentifierNotPositive, IdentifierTwice };
constexpr std::size_t kindCount = 4;

constexpr const char* countWords[kindCount] = {
    "values with trailing text", "negative values read as unusable",
    "parent identifiers that are not positive", "parent identifiers listed twice"};

struct Warnings {
    std::ostream& err;
    std::uint64_t shown[kindCount] = {};
    std::uint64_t counts[kindCount] = {};

    bool shows(Kind kind) { return shown[kind]++ < notesShownPerKind; }
    void line(const std::string& file, std::uint64_t lineNumber, const std::string& text) {
        err << "parentmatch: warning: " << file << ':' << lineNumber << ": " << text << '\n';
    }
};

void writeValueNotes(const GenotypeTable& table, Warnings& warnings) {
    for (const ValueNote& note : table.notes().shown) {
        if (note.kind == LenientReading::TrailingText) {
            if (!warnings.shows(TrailingText)) continue;
            warnings.line(table.fileName(), note.line,
                          '"' + note.text + "\" read as " + std::to_string(note.readAs));
        } else {
            if (!warnings.shows(NegativeValue)) continue;
            std::string text = '"' + note.text + "\" is negative: read as unusable (";
            text += std::to_string(note.readAs);
            text += note.nextValueToo ? "), and so is the value after it" : ")";
            warnings.line(table.fileName(), note.line, text);
        }
    }
    warnings.counts[TrailingText] += table.notes().counts[0];
    warnings.counts[NegativeValue] += table.notes().counts[1];
}

// The identifier is the value after the alleles, where the search takes it.
void writeIdentifierNotes(const GenotypeTable& parents, const GenotypeTable& sons,
                          Warnings& warnings) {
    if (sons.rowCount() == 0 || sons.row(0).size() % 2 != 0) return;
    const std::size_t idColumn = sons.row(0).size();
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        if (parents.row(i).size() != idColumn + 1) return;
    }
    std::unordered_map<std::int32_t, std::uint64_t> firstLine;
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        const std::int32_t id = parents.row(i)[idColumn];
        const std::uint64_t line = parents.lineNumber(i);
        if (id <= 0) {
            ++warnings.counts[IdentifierNotPositive];
            if (warnings.shows(IdentifierNotPositive)) {
                warnings.line(
                    parents.fileName(), line,
                    "the identifier is read as " + std::to_string(id) + ", which is not positive");
            }
        }
        const auto [known, isNew] = firstLine.try_emplace(id, line);
        if (isNew) continue;
        ++warnings.counts[IdentifierTwice];
        if (warnings.shows(IdentifierTwice)) {
            warnings.line(parents.fileName(), line,
                          "identifier " + std::to_string(id) + " is listed twice, first on line " +
                              std::to_string(known->second));
        }
    }
}

}  // namespace

void writeReadingWarnings(const GenotypeTable& parents, const GenotypeTable& sons,
                          std::ostream& err) {
    Warnings warnings{err};
    writeValueNotes(parents, warnings);
    writeValueNotes(sons, warnings);
    writeIdentifierNotes(parents, sons, warnings);
    for (std::size_t kind = 0; kind < kindCount; ++kind) {
        if (warnings.counts[kind] <= notesShownPerKind) continue;
        err << "parentmatch: warning: " << warnings.counts[kind] << ' ' << countWords[kind]
            << " in all, the first " << notesShownPerKind << " shown\n";
    }
    err.flush();
}

}  // namespace parentmatch
