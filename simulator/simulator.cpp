#include "simulator.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace parentmatch::bench {

namespace {

// splitmix64: small, fast and the same everywhere, unlike the standard
// distributions, whose results differ between libraries.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n).
    int below(int n) { return static_cast<int>(unit() * n); }
    bool chance(double p) { return unit() < p; }

  private:
    std::uint64_t state_;
};

struct LocusModel {
    std::vector<int> sizes;
    std::vector<double> cumulative;  // ends at 1
    int step = 1;
    bool snp = false;  // a typing error reads the other allele

    int draw(Random& random) const {
        const double u = random.unit();
        for (std::size_t i = 0; i + 1 < cumulative.size(); ++i) {
            if (u < cumulative[i]) return sizes[i];
        }
        return sizes.back();
    }
};

LocusModel makeSnp(Random& random) {
    LocusModel locus;
    locus.sizes = {1, 2};
    locus.snp = true;
    locus.cumulative = {1.0 - (0.05 + 0.45 * random.unit()), 1.0};
    return locus;
}

LocusModel makeLocus(Random& random, int equalAlleles) {
    LocusModel locus;
    const int count = equalAlleles > 0 ? equalAlleles : 6 + random.below(20);
    locus.step = 1 + random.below(4);
    const int base = 80 + random.below(300);
    std::vector<double> weights(static_cast<std::size_t>(count));
    double total = 0;
    for (double& w : weights) {
        // Exponential weights give Dirichlet(1) frequencies: a few common
        // alleles and a tail of rare ones.
        w = equalAlleles > 0 ? 1.0 : -std::log(1.0 - random.unit());
        total += w;
    }
    double running = 0;
    for (int i = 0; i < count; ++i) {
        locus.sizes.push_back(base + i * locus.step);
        running += weights[static_cast<std::size_t>(i)] / total;
        locus.cumulative.push_back(running);
    }
    locus.cumulative.back() = 1.0;
    return locus;
}

using Genotype = std::vector<int>;  // two alleles per locus

Genotype drawGenotype(const std::vector<LocusModel>& model, Random& random) {
    Genotype g;
    g.reserve(2 * model.size());
    for (const LocusModel& locus : model) {
        g.push_back(locus.draw(random));
        g.push_back(locus.draw(random));
    }
    return g;
}

Genotype inherit(const Genotype& mother, const Genotype& father, Random& random) {
    Genotype g(mother.size());
    for (std::size_t k = 0; 2 * k < mother.size(); ++k) {
        const int fromMother = mother[2 * k + static_cast<std::size_t>(random.below(2))];
        const int fromFather = father[2 * k + static_cast<std::size_t>(random.below(2))];
        const bool motherFirst = random.chance(0.5);
        g[2 * k] = motherFirst ? fromMother : fromFather;
        g[2 * k + 1] = motherFirst ? fromFather : fromMother;
    }
    return g;
}

void appendNumber(std::string& out, long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The genotype as typed: whole loci lost, single alleles sized a step off.
void appendTyped(std::string& out, const Genotype& g, const std::vector<LocusModel>& model,
                 const SimulationSettings& settings, Random& random) {
    for (std::size_t k = 0; k < model.size(); ++k) {
        if (k != 0) out += '\t';
        if (random.chance(settings.missingRate)) {
            out += "-99\t-99";
            continue;
        }
        for (std::size_t a = 0; a < 2; ++a) {
            int size = g[2 * k + a];
            if (random.chance(settings.errorRate)) {
                if (model[k].snp) {
                    size = 3 - size;
                } else {
                    size += random.chance(0.5) ? model[k].step : -model[k].step;
                }
            }
            if (a != 0) out += '\t';
            appendNumber(out, size);
        }
    }
}

void check(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

bool isRate(double p) { return p >= 0.0 && p <= 1.0; }

}  // namespace

SimulatedData simulate(const SimulationSettings& s) {
    check(s.mothers >= 0 && s.mothers <= 1999, "mothers must be 0 to 1999");
    check(s.fathers >= 0 && s.fathers <= 1000000, "fathers must be 0 to 1000000");
    check(s.sons >= 1 && s.sons <= 10000000, "sons must be 1 to 10000000");
    check(s.loci >= 1 && s.loci <= 1000, "loci must be 1 to 1000");
    check(isRate(s.unsampledMothers) && isRate(s.unsampledFathers) && isRate(s.missingRate) &&
              isRate(s.errorRate),
          "rates must lie between 0 and 1");
    check(s.equalAlleles >= 0 && s.equalAlleles <= 1000, "alleles must be 0 to 1000");
    check(s.mothers > 0 || s.unsampledMothers == 1.0,
          "sons need candidate mothers unless every mother is unsampled");
    check(s.fathers > 0 || s.unsampledFathers == 1.0,
          "sons need candidate fathers unless every father is unsampled");

    Random random(s.seed);
    std::vector<LocusModel> model;
    for (int k = 0; k < s.loci; ++k) {
        model.push_back(s.snps ? makeSnp(random) : makeLocus(random, s.equalAlleles));
    }

    std::vector<Genotype> mothers;
    std::vector<Genotype> fathers;
    for (int i = 0; i < s.mothers; ++i) mothers.push_back(drawGenotype(model, random));
    for (int i = 0; i < s.fathers; ++i) fathers.push_back(drawGenotype(model, random));
    // Up to 999 mothers are numbered from 1001, as breeders often do; more from 1.
    const int firstMotherId = s.mothers <= 999 ? 1001 : 1;
    const int firstFatherId = 2001;

    SimulatedData data;
    for (int i = 0; i < s.mothers; ++i) {
        appendTyped(data.parents, mothers[static_cast<std::size_t>(i)], model, s, random);
        data.parents += '\t';
        appendNumber(data.parents, firstMotherId + i);
        data.parents += '\n';
    }
    for (int i = 0; i < s.fathers; ++i) {
        appendTyped(data.parents, fathers[static_cast<std::size_t>(i)], model, s, random);
        data.parents += '\t';
        appendNumber(data.parents, firstFatherId + i);
        data.parents += '\n';
    }

    data.truth = "son\tmother\tfather\n";
    for (int son = 1; son <= s.sons; ++son) {
        int motherId = 0;
        int fatherId = 0;
        Genotype mother;
        Genotype father;
        if (s.mothers > 0 && !random.chance(s.unsampledMothers)) {
            const int m = random.below(s.mothers);
            mother = mothers[static_cast<std::size_t>(m)];
            motherId = firstMotherId + m;
        } else {
            mother = drawGenotype(model, random);
        }
        if (s.fathers > 0 && !random.chance(s.unsampledFathers)) {
            const int f = random.below(s.fathers);
            father = fathers[static_cast<std::size_t>(f)];
            fatherId = firstFatherId + f;
        } else {
            father = drawGenotype(model, random);
        }
        appendTyped(data.sons, inherit(mother, father, random), model, s, random);
        data.sons += '\n';
        appendNumber(data.truth, son);
        data.truth += '\t';
        appendNumber(data.truth, motherId);
        data.truth += '\t';
        appendNumber(data.truth, fatherId);
        data.truth += '\n';
    }
    return data;
}

void writeSimulation(const SimulatedData& data, const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    const auto put = [&directory](const char* name, const std::string& text) {
        const std::filesystem::path path = directory / name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) throw std::runtime_error("cannot write " + path.string());
    };
    put("parents.PAR", data.parents);
    put("sons.PRO", data.sons);
    put("truth.tsv", data.truth);
}

std::uint64_t replicateSeed(std::uint64_t seed, int index) {
    Random random(seed ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(index)));
    return random.next();
}

}  // namespace parentmatch::bench
