#pragma once

// The parentmatch library: genotypes of candidate parents and offspring in,
// candidate lists, families, decisions and statistics out. Everything a client
// needs is declared here; nothing here touches files or the console unless it
// says so.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parentmatch {

// ---------------------------------------------------------------------------
// Errors

// The one exception type the library throws for input it cannot analyse: a
// message meant for the user, and where the problem is when that is known
// (file name, 1-based line and column; empty or 0 when unknown).
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message, std::string file = {}, std::uint64_t line = 0,
                   std::uint64_t column = 0);

    const std::string& file() const noexcept { return file_; }
    std::uint64_t line() const noexcept { return line_; }
    std::uint64_t column() const noexcept { return column_; }

  private:
    std::string file_;
    std::uint64_t line_;
    std::uint64_t column_;
};

// ---------------------------------------------------------------------------
// Genotypes for the analyses beyond the three legacy reports

// An allele size is a positive number of base pairs; this marks a missing one.
inline constexpr std::int32_t missingAllele = 0;

enum class Sex : std::uint8_t { Female, Male, Unknown };

// Two alleles per locus, locus after locus, individual after individual. A
// locus is typed in an individual when both its alleles are present. Built only
// by makeGenotypeMatrix, so every value is checked.
class GenotypeMatrix {
  public:
    GenotypeMatrix() = default;

    std::size_t individualCount() const noexcept {
        return locusCount_ == 0 ? 0 : alleles_.size() / (2 * locusCount_);
    }
    std::size_t locusCount() const noexcept { return locusCount_; }
    // The 2 x locusCount alleles of one individual.
    std::span<const std::int32_t> row(std::size_t individual) const noexcept {
        return {alleles_.data() + individual * 2 * locusCount_, 2 * locusCount_};
    }
    std::int32_t allele(std::size_t individual, std::size_t locus, unsigned copy) const noexcept {
        return alleles_[(individual * locusCount_ + locus) * 2 + copy];
    }
    bool typed(std::size_t individual, std::size_t locus) const noexcept {
        return allele(individual, locus, 0) != missingAllele &&
               allele(individual, locus, 1) != missingAllele;
    }

    friend GenotypeMatrix makeGenotypeMatrix(std::size_t locusCount,
                                             std::vector<std::int32_t> alleles);

  private:
    std::size_t locusCount_ = 0;
    std::vector<std::int32_t> alleles_;
};

// Checks that `alleles` holds whole rows of 2 x locusCount values (locusCount at
// least 1) and that every value is a size (> 0) or missingAllele. A locus with
// one allele missing is stored with both missing. Throws Error otherwise.
GenotypeMatrix makeGenotypeMatrix(std::size_t locusCount, std::vector<std::int32_t> alleles);

// Candidate parents and offspring typed at the same loci, each individual with
// its name as the user wrote it. Built only by makeDataset.
class Dataset {
  public:
    Dataset() = default;

    const std::vector<std::string>& locusNames() const noexcept { return locusNames_; }
    std::size_t locusCount() const noexcept { return locusNames_.size(); }

    const GenotypeMatrix& parents() const noexcept { return parents_; }
    const std::vector<std::string>& parentNames() const noexcept { return parentNames_; }
    const std::vector<Sex>& parentSex() const noexcept { return parentSex_; }

    const GenotypeMatrix& offspring() const noexcept { return offspring_; }
    const std::vector<std::string>& offspringNames() const noexcept { return offspringNames_; }

    friend Dataset makeDataset(std::vector<std::string> locusNames, GenotypeMatrix parents,
                               std::vector<std::string> parentNames, std::vector<Sex> parentSex,
                               GenotypeMatrix offspring, std::vector<std::string> offspringNames);

  private:
    std::vector<std::string> locusNames_;
    GenotypeMatrix parents_;
    std::vector<std::string> parentNames_;
    std::vector<Sex> parentSex_;
    GenotypeMatrix offspring_;
    std::vector<std::string> offspringNames_;
};

// Checks that both matrices have one locus per name, that there is one name
// (and for parents one sex) per individual, and that there is at least one
// parent and one offspring. Throws Error otherwise.
Dataset makeDataset(std::vector<std::string> locusNames, GenotypeMatrix parents,
                    std::vector<std::string> parentNames, std::vector<Sex> parentSex,
                    GenotypeMatrix offspring, std::vector<std::string> offspringNames);

// ---------------------------------------------------------------------------
// Assignment: one decision per offspring

enum class AssignmentStatus : std::uint8_t { Assigned, Ambiguous, DamOnly, SireOnly, Unassigned };

inline constexpr std::size_t noParent = std::numeric_limits<std::size_t>::max();

// A dam and a sire (indices into Dataset::parents(); noParent for a single
// parent) scored against one offspring.
struct PairScore {
    std::size_t dam = noParent;
    std::size_t sire = noParent;
    double score = 0;  // higher is better
    std::int32_t mismatches = 0;
    std::int32_t deviation = 0;  // bp, summed over the compatible loci
    std::int32_t lociCompared = 0;
};

struct OffspringAssignment {
    AssignmentStatus status = AssignmentStatus::Unassigned;
    std::optional<PairScore> best;
    std::optional<PairScore> second;
    std::optional<double> delta;  // best score - second score
    // The pairs the decision weighed, best first (at least the best three).
    std::vector<PairScore> rankedPairs;
};

struct AssignmentParameters {
    std::int32_t tolerance = 2;  // bp per allele
    double errorRate = 0.01;     // wanted share of wrong assignments
    std::optional<std::int32_t> maxMismatches;
    unsigned threads = 1;  // 0: one per available core
};

// ---------------------------------------------------------------------------
// Named input: delimited text with a header row, as a spreadsheet exports it

enum class NamedRole : std::uint8_t { Parents, Offspring };

// The identifier is kept as written, up to this many bytes.
inline constexpr std::size_t maxNameBytes = 200;
// The strict reader lists this many problems of a file, then counts the rest.
inline constexpr std::size_t maxListedProblems = 20;

struct NamedInputOptions {
    // The cell texts that mean "allele missing" (compared exactly after the
    // blanks around a cell are dropped); "" is the empty cell.
    std::vector<std::string> missingCodes = {"", "NA", "0", "-9", "-99", "?"};
};

// One named file, checked: identifiers (unique, non-empty), the sex of each
// parent, locus names in column order and the alleles (missingAllele where
// missing). Built only by parseNamedGenotypes.
class NamedTable {
  public:
    NamedTable() = default;

    const std::string& fileName() const noexcept { return fileName_; }
    NamedRole role() const noexcept { return role_; }
    const std::vector<std::string>& locusNames() const noexcept { return locusNames_; }
    const std::vector<std::string>& names() const noexcept { return names_; }
    // One per individual for parents; empty for offspring.
    const std::vector<Sex>& sex() const noexcept { return sex_; }
    const GenotypeMatrix& genotypes() const noexcept { return genotypes_; }
    // The 1-based line each individual's row starts on.
    const std::vector<std::uint64_t>& lines() const noexcept { return lines_; }
    // Sizes written with decimals and rounded to whole base pairs.
    std::size_t roundedSizes() const noexcept { return roundedSizes_; }
    // What the user should know but need not mend: columns ignored, a sex with
    // no candidate. One line each, naming the file.
    const std::vector<std::string>& notes() const noexcept { return notes_; }

    friend NamedTable parseNamedGenotypes(std::string_view content, std::string fileName,
                                          NamedRole role, const NamedInputOptions& options);

  private:
    std::string fileName_;
    NamedRole role_ = NamedRole::Parents;
    std::vector<std::string> locusNames_;
    std::vector<std::string> names_;
    std::vector<Sex> sex_;
    GenotypeMatrix genotypes_;
    std::vector<std::uint64_t> lines_;
    std::size_t roundedSizes_ = 0;
    std::vector<std::string> notes_;
};

// Reads one named file from memory: a header row (after any "#" comment lines
// and a UTF-8 byte order mark), then one row per individual; comma, semicolon
// or tab as detected from the header; cells quoted as in RFC 4180; LF or CR LF
// line ends. The first column is the identifier; a parents file has a column
// named "sex"; loci are adjacent column pairs named X_1,X_2 or X.1,X.2 or
// Xa,Xb or X,X. Throws Error listing every problem found (file, line, column,
// value and what to do), located at the first.
NamedTable parseNamedGenotypes(std::string_view content, std::string fileName, NamedRole role,
                               const NamedInputOptions& options);

// F, M, U; female, male, unknown; dam, sire; hermaphrodite (U). Any case.
std::optional<Sex> parseSex(std::string_view text);

// The two files as one data set: the offspring's loci matched to the parents'
// by name and put in the parents' order. Throws Error listing every locus in
// one file only and every identifier used in both.
Dataset datasetFromNamedTables(const NamedTable& parents, const NamedTable& offspring);

// The data set as the two named files: identifier, (sex,) then X_1,X_2 per
// locus, comma-separated, missing alleles as NA, cells quoted where needed.
void writeNamedParents(std::ostream& out, const Dataset& data);
void writeNamedOffspring(std::ostream& out, const Dataset& data);

}  // namespace parentmatch
