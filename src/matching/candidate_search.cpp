#include "matching/candidate_search.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "base/available_cores.hpp"
#include "driver/fatal_error.hpp"
#include "matching/parent_panel.hpp"

namespace parentmatch {

namespace {

void checkRowLengths(const GenotypeTable& table, std::size_t expected, const char* message) {
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        const std::size_t found = table.row(i).size();
        if (found == expected) continue;
        throw FatalError(message, table.fileName() + ":" + std::to_string(table.lineNumber(i)) +
                                      ": " + std::to_string(found) + " values, expected " +
                                      std::to_string(expected));
    }
}

std::vector<Individual> parentsWhere(const GenotypeTable& parents, bool mothers) {
    std::vector<Individual> chosen;
    for (std::size_t i = 0; i < parents.rowCount(); ++i) {
        Individual parent = individualFromRow(parents, i);
        if ((parent.id < motherIdLimit) != mothers) continue;
        parent.missingData = parents.rowHasMissingValue(i);
        chosen.push_back(std::move(parent));
    }
    return chosen;
}

// Files a copy of a parent at the given distance into the son's included or
// semi-included list, when it passes a test.
void fileCandidate(const Individual& candidate, const GenotypeDistance& distance,
                   const Locus& radius, std::vector<Individual>& included,
                   std::vector<Individual>& semiIncluded) {
    bool totalMatch = false;
    if (includedAt(distance, radius)) {
        Individual& filed = included.emplace_back(candidate);
        filed.included = true;
        filed.totalMatch = true;
    } else if (semiIncludedAt(distance, radius, totalMatch)) {
        Individual& filed = semiIncluded.emplace_back(candidate);
        filed.semiIncluded = true;
        filed.totalMatch = totalMatch;
    }
}

// The exact distance of every parent, for radii too large for the panel.
void fileCandidates(const Genotype& son, const std::vector<Individual>& candidates,
                    std::vector<Individual>& included, std::vector<Individual>& semiIncluded) {
    const std::int32_t limit = std::max(son.radius.first, son.radius.second);
    for (const Individual& candidate : candidates) {
        fileCandidate(candidate, genotypeDistanceUpTo(son.loci, candidate.genotype.loci, limit),
                      son.radius, included, semiIncluded);
    }
}

// The parents of one sex, as records and as a panel.
struct Candidates {
    std::vector<Individual> records;
    ParentPanel panel;
};

// One search thread's working memory, reused from son to son.
struct SearchScratch {
    PanelSon son;
    std::vector<std::size_t> matches;
};

// Only parents whose smaller distance sum is within the radius can pass a
// test; the panel finds them and the exact distance decides.
void fileFromPanel(const Genotype& son, const Candidates& candidates, SearchScratch& scratch,
                   std::vector<Individual>& included, std::vector<Individual>& semiIncluded) {
    preparePanelSon(candidates.panel, son.loci, missingValueCode(), scratch.son);
    if (!panelCanMatch(candidates.panel, scratch.son, son.radius.first)) {
        fileCandidates(son, candidates.records, included, semiIncluded);
        return;
    }
    const std::size_t found =
        findPanelMatches(candidates.panel, scratch.son, son.radius.first, scratch.matches.data());
    for (std::size_t i = 0; i < found; ++i) {
        const std::size_t parent = scratch.matches[i];
        fileCandidate(candidates.records[parent],
                      panelDistance(candidates.panel, scratch.son, parent), son.radius, included,
                      semiIncluded);
    }
}

}  // namespace

void findCandidateParents(GenotypeTable& parents, GenotypeTable& sons,
                          std::vector<SonRecord>& records, std::int32_t radius, unsigned threads,
                          const std::function<void(std::size_t)>& sonsSearched) {
    if (parents.rowCount() == 0) throw FatalError("EMPTY PARENTS FILE\n");
    if (sons.rowCount() == 0) throw FatalError("EMPTY SONS FILE\n");
    const std::size_t valuesPerSon = sons.row(0).size();
    if (valuesPerSon % 2 != 0) {
        throw FatalError("WRONG NUMBER OF COLUMNS IN SONS FILE\n",
                         sons.fileName() + ":" + std::to_string(sons.lineNumber(0)) + ": " +
                             std::to_string(valuesPerSon) +
                             " values, expected an even number (two per locus)");
    }
    checkRowLengths(sons, valuesPerSon, "WRONG NUMBER OF COLUMNS IN SONS FILE\n");
    checkRowLengths(parents, valuesPerSon + 1, "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n");

    // A row holds at most a few billion values, so L fits; the row length is
    // bounded by memory long before 2^32.
    const auto locusCount = static_cast<std::int32_t>(valuesPerSon / 2);
    parents.setLocusCount(locusCount);
    sons.setLocusCount(locusCount);

    // A negative radius lets no parent pass: every son keeps empty lists.
    const bool usePanel = radius >= 0;
    const auto candidatesWhere = [&](bool mothers) {
        Candidates candidates{parentsWhere(parents, mothers), {}};
        if (usePanel) {
            candidates.panel =
                makeParentPanel(candidates.records, valuesPerSon / 2, missingValueCode());
            if (slicedScreenPays(candidates.panel, radius)) {
                candidates.panel.sliced = makeSlicedScreen(candidates.panel, radius);
            }
        }
        return candidates;
    };
    const Candidates mothers = candidatesWhere(true);
    const Candidates fathers = candidatesWhere(false);

    const std::size_t sonCount = sons.rowCount();
    const std::size_t firstRecord = records.size();
    records.resize(firstRecord + sonCount);

    const auto searchSon = [&](std::size_t s, SearchScratch& scratch) {
        SonRecord son = sonFromRow(sons, s);
        son.missingData = sons.rowHasMissingValue(s);
        son.genotype.radius = makeLocus(radius, radius);
        son.id = static_cast<std::int32_t>(s + 1);
        if (usePanel) {
            fileFromPanel(son.genotype, mothers, scratch, son.mothersIncluded,
                          son.mothersSemiIncluded);
            fileFromPanel(son.genotype, fathers, scratch, son.fathersIncluded,
                          son.fathersSemiIncluded);
        } else {
            fileCandidates(son.genotype, mothers.records, son.mothersIncluded,
                           son.mothersSemiIncluded);
            fileCandidates(son.genotype, fathers.records, son.fathersIncluded,
                           son.fathersSemiIncluded);
        }
        records[firstRecord + s] = std::move(son);
    };
    const auto makeScratch = [&] {
        SearchScratch scratch;
        scratch.matches.resize(std::max(mothers.records.size(), fathers.records.size()));
        return scratch;
    };

    constexpr std::size_t sonsPerBlock = 64;
    const std::size_t blocks = (sonCount + sonsPerBlock - 1) / sonsPerBlock;
    const auto searchBlock = [&](std::size_t b, SearchScratch& scratch) {
        const std::size_t end = std::min(sonCount, (b + 1) * sonsPerBlock);
        for (std::size_t s = b * sonsPerBlock; s < end; ++s) searchSon(s, scratch);
        if (sonsSearched) sonsSearched(end - b * sonsPerBlock);
    };
    if (threads == 0) threads = availableCores();
    const std::size_t workers = std::min<std::size_t>(threads, blocks);
    if (workers <= 1) {
        SearchScratch scratch = makeScratch();
        for (std::size_t b = 0; b < blocks; ++b) searchBlock(b, scratch);
        return;
    }
    std::atomic<std::size_t> nextBlock{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto work = [&] {
        try {
            SearchScratch scratch = makeScratch();
            for (std::size_t b = nextBlock++; b < blocks && !failed; b = nextBlock++) {
                searchBlock(b, scratch);
            }
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // The threads started so far, and this one, share the work.
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace parentmatch
