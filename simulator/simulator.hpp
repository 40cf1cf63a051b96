#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace parentmatch::bench {

// What to simulate. Rates are probabilities in [0, 1].
struct SimulationSettings {
    std::uint64_t seed = 1;
    int mothers = 20;  // at most 1999: mother identifiers stay below 2000
    int fathers = 20;
    int sons = 200;
    int loci = 10;
    // Per son, the chance that his mother (father) is not among the candidates.
    double unsampledMothers = 0.0;
    double unsampledFathers = 0.0;
    // Per individual and locus, the chance that the locus is written -99 -99.
    double missingRate = 0.0;
    // Per written allele, the chance that it is sized one repeat step off.
    double errorRate = 0.0;
    // 0: every locus has 6 to 25 alleles with uneven frequencies; otherwise
    // every locus has exactly this many alleles, all equally frequent.
    int equalAlleles = 0;
    // Every locus a SNP: two alleles written 1 and 2, allele 2 at a frequency
    // drawn per locus from [0.05, 0.5] (overrides equalAlleles).
    bool snps = false;
};

// The three files of one simulated data set, as text.
struct SimulatedData {
    std::string parents;  // "parents.PAR": mothers first, then fathers
    std::string sons;     // "sons.PRO"
    std::string truth;    // "son\tmother\tfather", 0 for a parent outside the candidates
};

// Deterministic for given settings, on every platform (own generator and
// distributions). Throws std::invalid_argument for settings out of range.
SimulatedData simulate(const SimulationSettings& settings);

// Writes "parents.PAR", "sons.PRO" and "truth.tsv" into `directory`, creating
// it. Throws std::runtime_error when a file cannot be written.
void writeSimulation(const SimulatedData& data, const std::filesystem::path& directory);

// The seed of replicate `index` (1-based) of a run started with `seed`.
std::uint64_t replicateSeed(std::uint64_t seed, int index);

}  // namespace parentmatch::bench
