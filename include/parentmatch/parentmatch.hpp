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
    double nullAlleleFrequency = 0;            // Chakraborty et al. (1992): (He - Ho)/(1 + He)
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
// `mismatchRates` holds one rate per locus, or nothing without a decision; NA
// stands where nothing applies.
void writeMarkerTable(std::ostream& out, std::span<const MarkerStatistics> loci,
                      std::span<const std::optional<double>> mismatchRates);

}  // namespace parentmatch
