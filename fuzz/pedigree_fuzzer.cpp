// Decodes bytes into a small data set and scores every offspring both by the
// pedigree's fast path and by trying every pair with the plain locus rule:
// the kept pairs, the lone dams and sires, their scores bit for bit and their
// order must agree. The whole assignment must also be the same on one thread
// and on three.
//
// The bytes, read in turn (0 once they run out):
//   loci (1..40, past the 16 and 32 factors a score folds at), tolerance
//   (0..20), mismatch limit (0..3) and pairs limit,
//   parents (1..24), offspring (1..4), extras;
//   per locus how its sizes are drawn: close together, from a few, over the
//   whole 32-bit range, next to its ends, or some close and some far;
//   per parent its sex (some typed at no locus), then per locus a
//   missing mark or two sizes;
//   per offspring a dam and a sire, then per locus a missing mark, two
//   fresh sizes, or an allele of each near the chosen parents' own.
// An extra asks for a crowd of parents typed at the first locus only, with
// more sizes there than a byte numbers. The whole assignment scores
// thousands of simulated offspring, which takes seconds here: it runs on one
// input in 128, picked by a hash of all the bytes, so that no line of inputs
// bred from one keeps paying for it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/pair_search.hpp"

namespace {

using namespace parentmatch;

constexpr std::int32_t largestSize = std::numeric_limits<std::int32_t>::max();

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t next16() {
        const std::uint32_t high = next();
        return high << 8 | next();
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

enum class SizeRange : std::uint8_t { Close, Few, Whole, NearEnds, CloseAndFar };
constexpr unsigned sizeRanges = 5;

std::int32_t drawSize(SizeRange range, Bytes& bytes) {
    switch (range) {
        case SizeRange::Close:
            return 100 + bytes.next() % 24;
        case SizeRange::Few:
            return 200 + 2 * (bytes.next() % 3);
        case SizeRange::Whole:
            return 1 + static_cast<std::int32_t>(bytes.next16()) * 32767;
        case SizeRange::NearEnds: {
            const std::uint8_t b = bytes.next();
            return b < 128 ? largestSize - b % 24 : 1 + b % 24;
        }
        case SizeRange::CloseAndFar: {
            const std::uint8_t b = bytes.next();
            return b % 2 == 0 ? 150 + (b >> 1) % 16 : 5000 + (b >> 1) * 4099;
        }
    }
    return 1;
}

// A size near `parent`, kept a size.
std::int32_t shifted(std::int32_t parent, int offset) {
    const std::int64_t size = std::int64_t{parent} + offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 1, largestSize));
}

struct Decoded {
    Dataset data;
    std::int32_t tolerance = 0;
    SearchLimits limits;
};

Decoded decode(const std::uint8_t* input, std::size_t size) {
    Bytes bytes(input, size);
    const std::size_t loci = 1 + bytes.next() % 40;
    Decoded decoded;
    decoded.tolerance = bytes.next() % 21;
    const std::uint8_t limits = bytes.next();
    constexpr std::size_t pairedChoices[] = {8, 1, 2, 3, 0, 5, 8, 2};
    decoded.limits.maxMismatches = limits % 4;
    decoded.limits.pairedParents = pairedChoices[(limits >> 2) % 8];
    const std::size_t parents = 1 + bytes.next() % 24;
    const std::size_t offspring = 1 + bytes.next() % 4;
    const std::uint8_t extras = bytes.next();
    std::vector<SizeRange> ranges;
    for (std::size_t l = 0; l < loci; ++l) {
        ranges.push_back(static_cast<SizeRange>(bytes.next() % sizeRanges));
    }

    std::vector<std::int32_t> parentAlleles;
    std::vector<Sex> sex;
    for (std::size_t p = 0; p < parents; ++p) {
        const std::uint8_t kind = bytes.next();
        sex.push_back(static_cast<Sex>(kind % 3));
        const bool blank = kind >= 240;
        for (std::size_t l = 0; l < loci; ++l) {
            if (blank || bytes.next() % 8 == 0) {
                parentAlleles.insert(parentAlleles.end(), {missingAllele, missingAllele});
                continue;
            }
            const std::int32_t a = drawSize(ranges[l], bytes);
            parentAlleles.insert(parentAlleles.end(), {a, drawSize(ranges[l], bytes)});
        }
    }
    if ((extras & 1) != 0) {
        // Typed at the first locus only, two sizes each just above the close
        // ones: 240 to 278 sizes and more, near enough to be tabled, so that
        // the locus has its rows up to 256 sizes and none beyond.
        const std::size_t crowd = 120 + (extras >> 1) % 20;
        for (std::size_t k = 0; k < crowd; ++k) {
            const auto size = static_cast<std::int32_t>(124 + 3 * k);
            parentAlleles.insert(parentAlleles.end(), {size, size + 1});
            parentAlleles.insert(parentAlleles.end(), 2 * (loci - 1), missingAllele);
            sex.push_back(static_cast<Sex>(k % 3));
        }
    }
    const std::size_t allParents = sex.size();

    std::vector<std::int32_t> young;
    for (std::size_t o = 0; o < offspring; ++o) {
        const std::size_t dam = bytes.next() % allParents;
        const std::size_t sire = bytes.next() % allParents;
        for (std::size_t l = 0; l < loci; ++l) {
            const std::uint8_t how = bytes.next();
            const std::int32_t* fromDam = &parentAlleles[(dam * loci + l) * 2];
            const std::int32_t* fromSire = &parentAlleles[(sire * loci + l) * 2];
            if (how % 8 == 0) {
                young.insert(young.end(), {missingAllele, missingAllele});
            } else if (how % 8 >= 6 || fromDam[0] == missingAllele ||
                       fromSire[0] == missingAllele) {
                const std::int32_t a = drawSize(ranges[l], bytes);
                young.insert(young.end(), {a, drawSize(ranges[l], bytes)});
            } else {
                const std::uint8_t offsets = bytes.next();
                const std::int32_t a = shifted(fromDam[(how >> 3) & 1], offsets % 7 - 3);
                const std::int32_t b = shifted(fromSire[(how >> 4) & 1], (offsets / 7) % 7 - 3);
                if ((how >> 5) & 1) {
                    young.insert(young.end(), {b, a});
                } else {
                    young.insert(young.end(), {a, b});
                }
            }
        }
    }

    std::vector<std::string> locusNames;
    for (std::size_t l = 0; l < loci; ++l) locusNames.push_back("L" + std::to_string(l + 1));
    std::vector<std::string> parentNames;
    for (std::size_t p = 0; p < allParents; ++p) parentNames.push_back("p" + std::to_string(p));
    std::vector<std::string> offspringNames;
    for (std::size_t o = 0; o < offspring; ++o) offspringNames.push_back("o" + std::to_string(o));
    decoded.data =
        makeDataset(std::move(locusNames), makeGenotypeMatrix(loci, std::move(parentAlleles)),
                    std::move(parentNames), std::move(sex),
                    makeGenotypeMatrix(loci, std::move(young)), std::move(offspringNames));
    return decoded;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same(const PairScore& a, const PairScore& b) {
    return a.dam == b.dam && a.sire == b.sire && sameBits(a.score, b.score) &&
           a.mismatches == b.mismatches && a.deviation == b.deviation &&
           a.lociCompared == b.lociCompared;
}

template <typename List>
bool sameScores(const List& a, const List& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

void print(const char* what, std::span<const PairScore> scores) {
    std::fprintf(stderr, "%s:\n", what);
    for (const PairScore& s : scores) {
        std::fprintf(stderr, "  dam %zd sire %zd score %a mismatches %d deviation %d loci %d\n",
                     s.dam == noParent ? -1 : static_cast<std::ptrdiff_t>(s.dam),
                     s.sire == noParent ? -1 : static_cast<std::ptrdiff_t>(s.sire), s.score,
                     s.mismatches, s.deviation, s.lociCompared);
    }
}

void requireSame(const OffspringScores& fast, const OffspringScores& plain, std::size_t offspring) {
    const bool alone = plain.pairAlone.size() == fast.pairAlone.size() &&
                       std::equal(plain.pairAlone.begin(), plain.pairAlone.end(),
                                  fast.pairAlone.begin(), [](const auto& a, const auto& b) {
                                      return sameBits(a[0], b[0]) && sameBits(a[1], b[1]);
                                  });
    if (sameScores(fast.pairs, plain.pairs) && sameScores(fast.dams, plain.dams) &&
        sameScores(fast.sires, plain.sires) && alone && fast.lociTyped == plain.lociTyped) {
        return;
    }
    std::fprintf(stderr, "offspring %zu: the fast path differs from trying every pair\n",
                 offspring);
    print("fast pairs", fast.pairs);
    print("plain pairs", plain.pairs);
    print("fast dams", {fast.dams.begin(), fast.dams.end()});
    print("plain dams", {plain.dams.begin(), plain.dams.end()});
    print("fast sires", {fast.sires.begin(), fast.sires.end()});
    print("plain sires", {plain.sires.begin(), plain.sires.end()});
    std::abort();
}

bool assignThisInput(const std::uint8_t* input, std::size_t size) {
    std::uint64_t hash = 0xcbf2'9ce4'8422'2325;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ input[i]) * 0x100'0000'01b3;
    return hash % 128 == 0;
}

std::string assignmentText(const Dataset& data, const AssignmentParameters& parameters) {
    const Assignment assignment = assignParents(data, parameters);
    std::ostringstream out;
    writePedigreeTable(out, data, assignment);
    writePairsTable(out, data, assignment);
    const AssignmentSummary& s = assignment.summary;
    const AssignmentThresholds& t = s.thresholds;
    out << std::hexfloat << s.method << ' ' << t.minScore << ' ' << t.minDelta << ' '
        << t.minParentEvidence << ' ' << t.minDeltaWithMismatches << ' '
        << t.minParentEvidenceWithMismatches << ' ' << t.minSingleScore << ' ' << t.maxMismatches
        << ' ' << t.minLociCompared << ' ' << s.assigned << ' ' << s.ambiguous << ' ' << s.damOnly
        << ' ' << s.sireOnly << ' ' << s.unassigned << ' ' << s.unsampledShare << ' '
        << s.typingErrorRate << ' ' << s.deviationRate << ' ' << s.simulatedOffspring << ' '
        << s.expectedWrongShare << ' ' << s.expectedCorrectShare;
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const Decoded decoded = decode(input, size);
    const Dataset& data = decoded.data;
    const PairSearch search =
        makePairSearch(data, makeScoreModel(data.parents(), decoded.tolerance), decoded.limits);
    SearchWorkspace workspace;
    for (std::size_t o = 0; o < data.offspring().individualCount(); ++o) {
        const auto row = data.offspring().row(o);
        requireSame(scoreOffspring(search, row, workspace),
                    scoreOffspringAllPairs(search, data.parents(), row), o);
    }

    if (!assignThisInput(input, size)) return 0;
    AssignmentParameters parameters;
    parameters.tolerance = decoded.tolerance;
    parameters.maxMismatches = decoded.limits.maxMismatches;
    parameters.threads = 1;
    const std::string one = assignmentText(data, parameters);
    parameters.threads = 3;
    if (assignmentText(data, parameters) != one) {
        std::fprintf(stderr, "the assignment differs between one thread and three\n");
        std::abort();
    }
    return 0;
}
