#pragma once

// The parentmatch library: genotypes of candidate parents and offspring in,
// candidate lists, families, decisions and statistics out. Everything a client
// needs is declared here; nothing here touches files or the console unless it
// says so.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// (and for parents one sex, a value of Sex) per individual, and that there is at least one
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

// The limits a decision is held to. The scores are log10 likelihood ratios of
// "this pair (parent) begat the offspring" against "unrelated to it".
struct AssignmentThresholds {
    double minScore = 0;  // the best pair's score needed for any pair decision
    double minDelta = 0;  // the gap to the second pair needed to assign
    // What each parent of the best pair must add to the other's lone score to
    // assign: guards against a true parent paired with a stranger.
    double minParentEvidence = -std::numeric_limits<double>::infinity();
    // The same two for a best pair with mismatches (the two above are for one
    // without), as a stranger paired with a true parent mostly shows one.
    double minDeltaWithMismatches = 0;
    double minParentEvidenceWithMismatches = -std::numeric_limits<double>::infinity();
    double minSingleScore = 0;         // a lone parent's score needed for dam-only or sire-only
    std::int32_t maxMismatches = 0;    // pairs and parents with more are not weighed
    std::int32_t minLociCompared = 0;  // fewer compared loci: not assigned
};

struct AssignmentSummary {
    AssignmentThresholds thresholds;
    std::string method;  // how the thresholds were chosen, for the user
    std::size_t assigned = 0;
    std::size_t ambiguous = 0;
    std::size_t damOnly = 0;
    std::size_t sireOnly = 0;
    std::size_t unassigned = 0;
    // Estimated share of offspring with at least one parent not among the candidates.
    double unsampledShare = 0;
    // Per-allele typing error rate and per-locus share of sizing deviations
    // seen in the confident pairs, which the simulation reproduces.
    double typingErrorRate = 0;
    double deviationRate = 0;
    std::size_t simulatedOffspring = 0;
    // The expected shares of wrong and correct decisions among all offspring at
    // the chosen thresholds and the estimated unsampled share.
    double expectedWrongShare = 0;
    double expectedCorrectShare = 0;
};

struct Assignment {
    std::vector<OffspringAssignment> offspring;  // in the data set's order
    AssignmentSummary summary;
};

// One decision per offspring. Parents of unknown sex are tried as dam and as
// sire, never with themselves. The same result for any thread count. Throws
// Error for parameters out of range (negative mismatches, an error rate
// outside (0, 1)) and for a data set not made by makeDataset; a negative
// tolerance explains no allele.
// `offspringScored`, when set, is told the number of offspring (real, then
// simulated for the thresholds) of each finished block, from the thread that
// scored it; an exception it throws stops the run and leaves assignParents.
Assignment assignParents(const Dataset& data, const AssignmentParameters& parameters,
                         const std::function<void(std::size_t)>& offspringScored = {});

// Tab-separated, a header line, one row per offspring in order; "NA" where
// nothing applies. Both throw Error for an assignment of another data set.
void writePedigreeTable(std::ostream& out, const Dataset& data, const Assignment& assignment);
// Every ranked pair of every offspring, best first, with the same columns.
void writePairsTable(std::ostream& out, const Dataset& data, const Assignment& assignment);

// ---------------------------------------------------------------------------
// The candidate search and its three reports (Parent.out, Fam.out,
// Famgenotypes.out) on the two integer tables parents.PAR and sons.PRO
//
//   RunParameters parameters;  parameters.radius = 2;
//   AnalysisInput input = legacyAnalysisInput(
//       checkTables(readGenotypeTable("parents.PAR", parameters),
//                   readGenotypeTable("sons.PRO", parameters)), parameters);
//   std::vector<SonRecord> sons = findCandidateParents(input, parameters);
//   std::vector<Family> families = assembleFamilies(input, sons, parameters);
//   writeParentReport(out, input, sons, parameters);
//   writeFamilyReport(familyTable, genotypes, input, families, parameters);
//
// Every function here works on its arguments only: two analyses may run at
// once in one process. Bad input throws Error, whose what() is the program's
// message byte for byte and whose file() and line() say where.

// The settings of one run, passed by value to each stage that needs them.
struct RunParameters {
    std::int32_t radius = 0;
    // A table value equal to it is a missing allele; it matches everything.
    std::int32_t missingValueCode = -99;
    // A line with this text's first character anywhere in a value is a
    // comment; empty for none.
    std::string commentMarker = "#";
    // In a legacy parents table, an identifier below it is a mother's.
    std::int32_t motherIdLimit = 2000;
    unsigned threads = 0;  // 0: one per available core (CPU affinity); results never depend on it
};

// Values that the table rules accept but read otherwise than written.
enum class LenientReading : std::uint8_t {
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
// and how many there were of each (indexed by LenientReading).
struct ReadingNotes {
    std::vector<ValueNote> shown;
    std::uint64_t counts[2] = {0, 0};
};

namespace detail {

// An allocator whose resize leaves the new numbers unset, so that the
// threads that fill a table joined from pieces are the first to touch it.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        std::construct_at(place, std::forward<Arguments>(arguments)...);
    }
};

}  // namespace detail

// The integer rows of one table file as read, one missing-data bit per row,
// the file line of each row. Rows are stored back to back and may differ in
// length; checkTables decides whether they can be analysed.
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

    // Room for `rows` rows of `values` values in all, so that appending that many copies nothing.
    void reserve(std::size_t rows, std::size_t values);
    void appendRow(std::span<const std::int32_t> values, bool hasMissing, std::uint64_t line);
    // Every row of the pieces after these, in order, as if appended one by
    // one; the copying is shared by up to `threads` threads.
    void appendRows(std::span<const GenotypeTable> pieces, unsigned threads = 1);

    // What the lenient reading of the data lines did.
    const ReadingNotes& notes() const { return notes_; }
    ReadingNotes& notes() { return notes_; }

  private:
    std::string fileName_;
    std::string commentMarker_;
    std::vector<bool> missingFlags_;
    std::vector<std::int32_t, detail::UnsetAllocator<std::int32_t>> values_;
    std::vector<std::size_t, detail::UnsetAllocator<std::size_t>> rowEnds_;
    std::vector<std::uint64_t, detail::UnsetAllocator<std::uint64_t>> lineNumbers_;
    ReadingNotes notes_;
};

// Builds a table from the contents of a table file, named `fileName` in
// messages. Throws Error when a value does not convert to a non-zero integer
// (the first such value in the file). A large table is read in pieces on up
// to `threads` threads, with the same result.
GenotypeTable parseGenotypeTable(std::string_view content, std::string fileName,
                                 std::int32_t missingValueCode, std::string commentMarker,
                                 unsigned threads = 1);
GenotypeTable parseGenotypeTable(std::string_view content, std::string fileName,
                                 const RunParameters& parameters);

// Opens `fileName` for reading only and parses it. Throws Error ("can not find
// <name> input file") when it is not a readable regular file.
GenotypeTable readGenotypeTable(const std::string& fileName, std::int32_t missingValueCode,
                                std::string commentMarker, unsigned threads = 1);
GenotypeTable readGenotypeTable(const std::string& fileName, const RunParameters& parameters);

// A parents table and a sons table that can be analysed together: neither is
// empty, every sons row holds the same even number 2 x L of values, every
// parents row those and an identifier. Built only by checkTables.
class CheckedTables {
  public:
    const GenotypeTable& parents() const noexcept { return parents_; }
    const GenotypeTable& sons() const noexcept { return sons_; }
    std::size_t locusCount() const noexcept { return locusCount_; }

    // The 2 x L alleles of a row, locus after locus.
    std::span<const std::int32_t> parentAlleles(std::size_t parent) const {
        return parents_.row(parent).first(2 * locusCount_);
    }
    std::span<const std::int32_t> sonAlleles(std::size_t son) const { return sons_.row(son); }
    std::int32_t parentIdentifier(std::size_t parent) const {
        return parents_.row(parent)[2 * locusCount_];
    }

    friend CheckedTables checkTables(GenotypeTable parents, GenotypeTable sons);

  private:
    CheckedTables(GenotypeTable parents, GenotypeTable sons, std::size_t locusCount);

    GenotypeTable parents_;
    GenotypeTable sons_;
    std::size_t locusCount_;
};

// Checks the sons table first, then the parents table: empty tables, then the
// row lengths. Throws Error with the program's message for the first broken check.
CheckedTables checkTables(GenotypeTable parents, GenotypeTable sons);

// The checked tables, who each parent is tried as (Female: as a mother, Male:
// as a father, Unknown: as both, never paired with itself) and the text each
// parent and son is written as in the reports.
struct AnalysisInput {
    CheckedTables tables;
    std::vector<Sex> parentRoles;
    std::vector<std::string> parentLabels;
    std::vector<std::string> sonLabels;
};

// The legacy reading of the tables: a parent whose identifier is below
// `parameters.motherIdLimit` is a mother, every other a father; parents are
// written as their identifier, sons as their number (1, 2, ... in table order).
AnalysisInput legacyAnalysisInput(CheckedTables tables, const RunParameters& parameters);

// How a candidate passed: within the radius on one distance sum with the other
// 0 (Included), or within it on one sum with (TotalMatch) or without a 0 sum
// (PartialMatch), both semi-included.
enum class MatchKind : std::uint8_t { Included, TotalMatch, PartialMatch };

// A candidate parent of one son: its row in the parents table, how it passed
// and the smaller and larger of its two summed allele distances to the son.
struct Candidate {
    std::uint32_t parent = 0;
    MatchKind kind = MatchKind::Included;
    std::int32_t smallerDistance = 0;
    std::int32_t largerDistance = 0;
    bool operator==(const Candidate&) const = default;
};

// One son (his row in the sons table) and his candidates, each list in parents
// table order.
struct SonRecord {
    std::uint32_t son = 0;
    std::vector<Candidate> mothersIncluded;
    std::vector<Candidate> mothersSemiIncluded;
    std::vector<Candidate> fathersIncluded;
    std::vector<Candidate> fathersSemiIncluded;
    bool operator==(const SonRecord&) const = default;
};

// A son and a mother-father pair of his candidates that explains his genotype
// locus by locus: rows of the sons and parents tables.
struct Family {
    std::uint32_t son = 0;
    std::uint32_t mother = 0;
    std::uint32_t father = 0;
    bool operator==(const Family&) const = default;
};

// One SonRecord per son, in table order. `sonsSearched`, when set, is told
// the number of sons of each finished block, from the thread that searched it.
std::vector<SonRecord> findCandidateParents(
    const AnalysisInput& input, const RunParameters& parameters,
    const std::function<void(std::size_t)>& sonsSearched = {});

// Every compatible pair of every son: by son, then mother, then father, the
// candidates of each ranked by ascending allele spread (included first on ties).
std::vector<Family> assembleFamilies(const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                     const RunParameters& parameters);

// Parent.out: every son with a candidate, mothers and fathers side by side.
// The writers neither open, close nor check their streams. They, and
// assembleFamilies, throw Error for records or families that name a son or a
// parent `input` lacks.
void writeParentReport(std::ostream& out, const AnalysisInput& input,
                       const std::vector<SonRecord>& sons, const RunParameters& parameters);

// Fam.out to `familyTable` and Famgenotypes.out to `genotypes`.
void writeFamilyReport(std::ostream& familyTable, std::ostream& genotypes,
                       const AnalysisInput& input, const std::vector<Family>& families,
                       const RunParameters& parameters);

// The same two files from the search's records: the families are assembled
// son by son, blocks of sons on parameters.threads threads, and written in son
// order, so no list of families is held; the bytes are those of the writer
// above on assembleFamilies.
void writeFamilyReportFromSearch(std::ostream& familyTable, std::ostream& genotypes,
                                 const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                 const RunParameters& parameters);

// ---------------------------------------------------------------------------
// Named input: delimited text with a header row, as a spreadsheet exports it

enum class NamedRole : std::uint8_t { Parents, Offspring };

// The identifier is kept as written, up to this many bytes.
inline constexpr std::size_t maxNameBytes = 200;
// The strict reader lists this many problems of a file, then counts the rest.
inline constexpr std::size_t maxListedProblems = 20;

// The largest allele size named input takes, in bp: a larger number is no
// fragment length, most likely a wrong column.
inline constexpr std::int32_t largestNamedSize = 100000;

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
    // The line of the header, and the 1-based column of each locus's first
    // allele column.
    std::uint64_t headerLine() const noexcept { return headerLine_; }
    const std::vector<std::size_t>& locusColumns() const noexcept { return locusColumns_; }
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
    std::uint64_t headerLine_ = 0;
    std::vector<std::size_t> locusColumns_;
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

// A data set as the input of the candidate search and its three reports:
// each parent tried as its sex says and written by its name, each offspring
// written by its name. Missing alleles are given `parameters.missingValueCode`;
// Error when that code is an allele size of the data set.
AnalysisInput analysisInputFromDataset(const Dataset& data, const RunParameters& parameters);

// ---------------------------------------------------------------------------
// Marker statistics: how informative each locus is, from the candidate parents

// One locus, from the candidate parents typed there (both alleles present),
// each allele size its own allele. With p the allele frequencies, n the typed
// parents and a_k the sum of p^k; every figure but `typed` and `alleles` is 0
// when no parent is typed at the locus.
struct MarkerStatistics {
    std::string locus;
    std::size_t typed = 0;
    std::size_t alleles = 0;
    double observedHeterozygosity = 0;         // share of typed parents that are heterozygous
    double expectedHeterozygosity = 0;         // Nei (1978), unbiased: 2n/(2n-1) (1 - a_2)
    double polymorphicInformationContent = 0;  // Botstein et al. (1980)
    double nullAlleleFrequency = 0;            // Brookfield (1996): (He - Ho)/(1 + He)
    // Jamieson and Taylor (1997): a first parent, neither parent known; a
    // second parent, the other known; a parent pair.
    double exclusionFirstParent = 0;
    double exclusionSecondParent = 0;
    double exclusionParentPair = 0;
};

// The exclusion probabilities of all loci together, 1 - product of (1 - E).
struct CombinedExclusion {
    double firstParent = 0;
    double secondParent = 0;
    double parentPair = 0;
};

std::vector<MarkerStatistics> markerStatistics(const Dataset& dataset);

CombinedExclusion combinedExclusion(std::span<const MarkerStatistics> loci);

// The theoretical share of offspring that exclusion assigns to their one true
// pair in a design of `dams` x `sires` candidates (Vandeputte 2012, equation 7):
// Q1^(dams + sires - 2) x Q3^((dams - 1)(sires - 1)), with Q1 and Q3 the combined
// second-parent and parent-pair exclusion probabilities. Empty without a dam or
// a sire.
std::optional<double> assignmentPower(const CombinedExclusion& exclusion, std::size_t dams,
                                      std::size_t sires);

// Candidate dams and sires of a data set; a parent of unknown sex counts as both.
struct DesignSize {
    std::size_t dams = 0;
    std::size_t sires = 0;
};
DesignSize designSize(const Dataset& dataset);

// The assignment power of the data set's own design, its dams and sires as
// designSize counts them. Empty when its parents make no pair: without a dam
// or a sire, or with one parent of unknown sex alone (never paired with itself).
std::optional<double> designAssignmentPower(const Dataset& dataset,
                                            const CombinedExclusion& exclusion);

// Per locus, among the offspring assigned to a pair whose trio is compared at
// the locus (offspring, dam and sire typed), the share whose trio mismatches
// there: no way puts one offspring allele within `tolerance` bp of a dam
// allele and the other within `tolerance` of a sire allele. Empty for a locus
// no assigned trio is compared at. `assignments` are in offspring order.
std::vector<std::optional<double>> locusMismatchRates(
    const Dataset& dataset, std::span<const OffspringAssignment> assignments,
    std::int32_t tolerance);

// Loci whose mismatch rate is far above the others: above
// `suspiciousMismatchFactor` x the median rate of the loci and above
// `suspiciousMismatchFloor`.
inline constexpr double suspiciousMismatchFactor = 2.0;
inline constexpr double suspiciousMismatchFloor = 0.05;
std::vector<bool> suspiciousMismatchLoci(std::span<const std::optional<double>> mismatchRates);

// A null-allele estimate above this biases parentage by exclusion (Dakin and
// Avise 2004).
inline constexpr double likelyNullAlleleFrequency = 0.20;

// The allele sizes seen at each locus in the parents and the offspring typed
// there, as (size, copies) by size.
std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> alleleSizeCounts(
    const Dataset& dataset);

// The marker table: a header line, one tab-separated row per locus (`locus
// typed alleles Ho He PIC null_freq excl1 excl2 excl_pair mismatch_rate`, four
// decimals) and a row `combined` with the combined exclusion probabilities.
// `mismatchRates` holds one rate per locus, or nothing without a decision
// (Error otherwise); NA stands where nothing applies.
void writeMarkerTable(std::ostream& out, std::span<const MarkerStatistics> loci,
                      std::span<const std::optional<double>> mismatchRates);

}  // namespace parentmatch
