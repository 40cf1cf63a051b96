#pragma once

// The parentmatch library: genotypes of candidate parents and offspring in,
// candidate lists, families, decisions and statistics out. Everything a client
// needs is declared here; nothing here touches files or the console unless it
// says so.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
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

// The limits a decision is held to. The scores are log10 likelihood ratios of
// "this pair (parent) begat the offspring" against "unrelated to it".
struct AssignmentThresholds {
    double minScore = 0;               // the best pair's score needed for any pair decision
    double minDelta = 0;               // the gap to the second pair needed to assign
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
// Error for parameters out of range (negative tolerance or mismatches, an
// error rate outside (0, 1)).
Assignment assignParents(const Dataset& data, const AssignmentParameters& parameters);

// Tab-separated, a header line, one row per offspring in order; "NA" where
// nothing applies.
void writePedigreeTable(std::ostream& out, const Dataset& data, const Assignment& assignment);
// Every ranked pair of every offspring, best first, with the same columns.
void writePairsTable(std::ostream& out, const Dataset& data, const Assignment& assignment);

}  // namespace parentmatch
