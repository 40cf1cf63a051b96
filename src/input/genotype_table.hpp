#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parentmatch {

// Stored in place of a negative value that is not the missing-value code, and
// of the value right after it.
inline constexpr std::int32_t unusableValue = -100000;

// The message for a value that does not convert to a non-zero integer.
inline constexpr std::string_view conversionFailureText =
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";

// Values that the table rules accept but read otherwise than written.
enum class LenientReading {
    TrailingText,   // "304.6" read as 304
    NegativeValue,  // read as unusable, with the value after it
};

// One such value, for a warning.
struct ValueNote {
    LenientReading kind;
    std::uint64_t line;
    std::string text;  // as written, escaped and shortened for a console line
    std::int32_t readAs;
    bool nextValueToo;  // NegativeValue: a value after it on the line was read as unusable
};

// The notes a warning shows per kind; the rest are only counted.
inline constexpr std::size_t notesShownPerKind = 10;

// The first `notesShownPerKind` notes of each kind of a table, in file order,
// and how many there were of each.
struct ReadingNotes {
    std::vector<ValueNote> shown;
    std::uint64_t counts[2] = {0, 0};
};

// The integer rows of one table file, one missing-data bit per row, and the
// locus count that the candidate search sets. Rows are stored back to back.
class GenotypeTable {
  public:
    GenotypeTable(std::string fileName, std::string commentMarker);
    GenotypeTable(GenotypeTable&&) = default;
    GenotypeTable& operator=(GenotypeTable&&) = default;
    GenotypeTable(const GenotypeTable&) = delete;
    GenotypeTable& operator=(const GenotypeTable&) = delete;

    const std::string& fileName() const { return fileName_; }
    const std::string& commentMarker() const { return commentMarker_; }

    std::size_t rowCount() const { return missingFlags_.size(); }
    std::span<const std::int32_t> row(std::size_t index) const;
    // A copy of all rows.
    std::vector<std::vector<std::int32_t>> rows() const;
    bool rowHasMissingValue(std::size_t index) const { return missingFlags_[index]; }
    // The 1-based line of the file that a row was read from.
    std::uint64_t lineNumber(std::size_t index) const { return lineNumbers_[index]; }

    std::int32_t locusCount() const { return locusCount_; }
    void setLocusCount(std::int32_t count) { locusCount_ = count; }

    void appendRow(std::span<const std::int32_t> values, bool hasMissing, std::uint64_t line);

    // What the lenient reading of the data lines did.
    const ReadingNotes& notes() const { return notes_; }
    ReadingNotes& notes() { return notes_; }

  private:
    std::string fileName_;
    std::string commentMarker_;
    std::vector<bool> missingFlags_;
    std::vector<std::int32_t> values_;
    std::vector<std::size_t> rowEnds_;
    std::vector<std::uint64_t> lineNumbers_;
    std::int32_t locusCount_ = 0;
    ReadingNotes notes_;
};

// The C library's base-10 rule on a value text read as a C string (it ends at
// the first NUL): leading white space, an optional sign, digits up to the first
// non-digit, the result clamped to the 32-bit range; 0 when there is no number.
std::int32_t convertValueText(std::string_view text);

// Builds a table from the contents of a table file. Throws FatalError with the
// conversion message when a value converts to 0.
GenotypeTable parseGenotypeTable(std::string_view content, std::string fileName,
                                 std::int32_t missingValueCode, std::string commentMarker);

// Opens `fileName` for reading only and parses it. Throws FatalError with
// "can not find <name> input file\n" when it is not a readable regular file.
GenotypeTable readGenotypeTable(const std::string& fileName, std::int32_t missingValueCode,
                                std::string commentMarker);

}  // namespace parentmatch
