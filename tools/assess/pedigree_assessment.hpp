#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parentmatch::assessment {

// A problem with one input file, at a line of it (0: the file as a whole).
class InputError : public std::runtime_error {
  public:
    InputError(std::string file, std::uint64_t line, const std::string& problem);
    const std::string& file() const noexcept { return file_; }
    std::uint64_t line() const noexcept { return line_; }

  private:
    std::string file_;
    std::uint64_t line_;
};

struct ParentPair {
    std::int32_t mother = 0;
    std::int32_t father = 0;
    bool operator==(const ParentPair&) const = default;
};

// One son's group of lines in a family table.
struct SonFamilies {
    std::int32_t son = 0;
    std::uint64_t line = 0;  // the group's first line
    bool missingData = false;
    std::vector<ParentPair> families;
    bool operator==(const SonFamilies&) const = default;
};

struct FamilyTable {
    std::optional<std::int32_t> radius;  // absent when no son has a family
    std::vector<SonFamilies> sons;       // in file order, ascending son numbers
};

// Reads a family table as the program writes it ("Fam.out"). Throws
// InputError naming `fileName` and the line on anything else.
FamilyTable parseFamilyTable(std::string_view content, const std::string& fileName);

// A son's known parents; 0 for a parent outside the candidates.
struct TrueParents {
    std::int32_t son = 0;
    std::int32_t mother = 0;
    std::int32_t father = 0;
    bool operator==(const TrueParents&) const = default;
};

// Reads a tab-separated truth table whose header line names the columns
// "son", "mother" and "father" in any order; other columns are ignored.
std::vector<TrueParents> parseTruthTable(std::string_view content, const std::string& fileName);

struct Assessment {
    std::int64_t sons = 0;
    // Sons whose true mother and father are both among the candidates.
    std::int64_t parentsPresent = 0;
    std::int64_t sonsWithFamily = 0;
    std::int64_t truePairListed = 0;
    std::int64_t uniqueTrue = 0;
    std::int64_t uniqueWrong = 0;
    // No family although neither true parent is outside the candidates.
    std::int64_t missedWithParentsPresent = 0;
    std::int64_t families = 0;
    std::int64_t maxFamilies = 0;

    double meanFamilies() const;
};

// Compares the families with the truth. Every son of the family table must be
// in the truth table; the error names the family table's line.
Assessment assess(const FamilyTable& table, const std::vector<TrueParents>& truth,
                  const std::string& familyFileName);

// The assessment as a table for people to read.
void writeAssessment(std::ostream& out, const Assessment& result,
                     std::optional<std::int32_t> radius);

// Column names, and one line of values, tab-separated, for scripts.
void writeAssessmentHeaderTsv(std::ostream& out);
void writeAssessmentTsv(std::ostream& out, const Assessment& result,
                        std::optional<std::int32_t> radius);

// The whole content of a file; InputError when it cannot be read.
std::string readTextFile(const std::string& path);

}  // namespace parentmatch::assessment
