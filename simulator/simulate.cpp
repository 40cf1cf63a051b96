// parentmatch-simulate: writes simulated "parents.PAR", "sons.PRO" and "truth.tsv".
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "simulator.hpp"

namespace {

constexpr const char* usage = R"(usage: parentmatch-simulate [options] OUTPUT_DIRECTORY

Writes parents.PAR, sons.PRO and truth.tsv (son, mother, father; 0 for a
parent that is not among the candidates) into OUTPUT_DIRECTORY.

  --seed N               random seed (default 1); the same seed and options
                         always give the same files
  --mothers N            candidate mothers, 0 to 1999 (default 20); numbered
                         from 1001 when at most 999, else from 1
  --fathers N            candidate fathers (default 20), numbered from 2001
  --sons N               sons (default 200)
  --loci N               loci (default 10)
  --alleles N            every locus has N equally frequent alleles; without
                         it, 6 to 25 alleles with uneven frequencies
  --snps                 every locus a SNP with alleles written 1 and 2,
                         allele 2 at a frequency of 0.05 to 0.5 per locus;
                         a typing error reads the other allele
  --unsampled P          share of sons whose mother, and independently whose
                         father, is not among the candidates (default 0)
  --unsampled-mothers P  the same for mothers only
  --unsampled-fathers P  the same for fathers only
  --missing P            per individual and locus, chance of -99 -99 (default 0)
  --errors P             per allele, chance of a one-step sizing error (default 0)
  --replicates N         N data sets, each with freshly drawn loci, parents and
                         sons, in OUTPUT_DIRECTORY/001, 002, ...; replicate i
                         uses a seed derived from --seed and i, so replicate 7
                         is the same whatever N is
  --help                 this text

Alleles are sized in steps of 1 to 4 bp per locus; sons inherit one allele of
each parent at every locus (the order in a row is random). Missing loci and
sizing errors hit parents and sons alike.
)";

bool parseNumber(std::string_view text, long long& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool parseRate(std::string_view text, double& value) {
    char* end = nullptr;
    const std::string copy(text);
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size();
}

int fail(const std::string& message) {
    std::cerr << "parentmatch-simulate: " << message << "\n(see parentmatch-simulate --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using parentmatch::bench::SimulationSettings;
    SimulationSettings settings;
    long long replicates = 0;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--snps") {
            settings.snps = true;
            continue;
        }
        if (arg.substr(0, 2) != "--") {
            if (!output.empty()) return fail("more than one output directory");
            output = arg;
            continue;
        }
        if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        long long n = 0;
        double p = 0;
        const auto count = [&](int& field) {
            if (!parseNumber(value, n) || n < 0 || n > 100000000) return false;
            field = static_cast<int>(n);
            return true;
        };
        bool ok = true;
        if (arg == "--seed") {
            ok = parseNumber(value, n) && n >= 0;
            settings.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--mothers") {
            ok = count(settings.mothers);
        } else if (arg == "--fathers") {
            ok = count(settings.fathers);
        } else if (arg == "--sons") {
            ok = count(settings.sons);
        } else if (arg == "--loci") {
            ok = count(settings.loci);
        } else if (arg == "--alleles") {
            ok = count(settings.equalAlleles) && settings.equalAlleles > 0;
        } else if (arg == "--unsampled") {
            ok = parseRate(value, p);
            settings.unsampledMothers = settings.unsampledFathers = p;
        } else if (arg == "--unsampled-mothers") {
            ok = parseRate(value, settings.unsampledMothers);
        } else if (arg == "--unsampled-fathers") {
            ok = parseRate(value, settings.unsampledFathers);
        } else if (arg == "--missing") {
            ok = parseRate(value, settings.missingRate);
        } else if (arg == "--errors") {
            ok = parseRate(value, settings.errorRate);
        } else if (arg == "--replicates") {
            ok = parseNumber(value, replicates) && replicates > 0 && replicates <= 999999;
        } else {
            return fail("unknown option " + std::string(arg));
        }
        if (!ok) return fail("bad value for " + std::string(arg) + ": " + std::string(value));
    }
    if (output.empty()) return fail("no output directory");

    try {
        if (replicates == 0) {
            writeSimulation(simulate(settings), output);
            return 0;
        }
        for (int r = 1; r <= replicates; ++r) {
            SimulationSettings replicate = settings;
            replicate.seed = parentmatch::bench::replicateSeed(settings.seed, r);
            std::string name = std::to_string(r);
            if (name.size() < 3) name.insert(0, 3 - name.size(), '0');
            writeSimulation(simulate(replicate), std::filesystem::path(output) / name);
        }
    } catch (const std::exception& error) {
        std::cerr << "parentmatch-simulate: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
