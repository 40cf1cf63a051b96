#include <algorithm>
#include <array>
#include <cstddef>
#include <parentmatch/parentmatch.hpp>
#include <vector>

#include "base/available_cores.hpp"
#include "base/parallel.hpp"
#include "input/checked_tables.hpp"
#include "matching/genotype.hpp"
#include "matching/parent_panel.hpp"

namespace parentmatch {

namespace {

// The parents tried in one role, as table rows and, when the radius lets the
// panel answer, as a panel.
struct Candidates {
    std::vector<std::uint32_t> rows;
    ParentPanel panel;
};

// The lists of one role in a son's record.
struct Lists {
    std::vector<Candidate>& included;
    std::vector<Candidate>& semiIncluded;
};

// One search thread's working memory, reused from son to son.
struct SearchScratch {
    PanelSon son;
    std::vector<std::size_t> matches;
};

std::vector<std::uint32_t> parentsTriedAs(const AnalysisInput& input, Sex role) {
    std::vector<std::uint32_t> rows;
    for (std::size_t p = 0; p < input.parentRoles.size(); ++p) {
        const Sex sex = input.parentRoles[p];
        if (sex == role || sex == Sex::Unknown) rows.push_back(static_cast<std::uint32_t>(p));
    }
    return rows;
}

Candidates candidatesTriedAs(const AnalysisInput& input, Sex role, bool usePanel,
                             const RunParameters& parameters, unsigned threads) {
    Candidates candidates{parentsTriedAs(input, role), {}};
    if (!usePanel) return candidates;
    candidates.panel = makeParentPanel(input.tables, candidates.rows, parameters.missingValueCode);
    if (slicedScreenPays(candidates.panel, parameters.radius)) {
        candidates.panel.sliced = makeSlicedScreen(candidates.panel, parameters.radius, threads);
    }
    return candidates;
}

// Files a parent at the given distance into the son's included or
// semi-included list, when it passes a test.
void fileCandidate(std::uint32_t parent, const GenotypeDistance& distance, std::int32_t radius,
                   Lists lists) {
    const std::optional<MatchKind> kind = matchKindAt(distance, radius);
    if (!kind) return;
    auto& list = *kind == MatchKind::Included ? lists.included : lists.semiIncluded;
    list.push_back({parent, *kind, distance.smaller, distance.larger});
}

// The exact distance of every parent, for radii too large for the panel.
void fileByExactDistance(const AnalysisInput& input, std::size_t son, const Candidates& candidates,
                         const RunParameters& parameters, Lists lists) {
    const auto sonAlleles = input.tables.sonAlleles(son);
    for (const std::uint32_t parent : candidates.rows) {
        fileCandidate(parent,
                      genotypeDistance(sonAlleles, input.tables.parentAlleles(parent),
                                       parameters.missingValueCode, parameters.radius),
                      parameters.radius, lists);
    }
}

// Only parents whose smaller distance sum is within the radius can pass a
// test; the panel finds them and the exact distance decides.
void fileFromPanel(const AnalysisInput& input, std::size_t son, const Candidates& candidates,
                   const RunParameters& parameters, SearchScratch& scratch, Lists lists) {
    preparePanelSon(candidates.panel, input.tables.sonAlleles(son), parameters.missingValueCode,
                    scratch.son);
    if (!panelCanMatch(candidates.panel, scratch.son, parameters.radius)) {
        fileByExactDistance(input, son, candidates, parameters, lists);
        return;
    }
    const std::size_t found =
        findPanelMatches(candidates.panel, scratch.son, parameters.radius, scratch.matches.data());
    for (std::size_t i = 0; i < found; ++i) {
        const std::size_t at = scratch.matches[i];
        fileCandidate(candidates.rows[at], panelDistance(candidates.panel, scratch.son, at),
                      parameters.radius, lists);
    }
}

// Runs `searchBlock` on every block, spread over the threads; the first
// failure stops the others and is rethrown.
template <class SearchBlock>
void searchInParallel(std::size_t blocks, unsigned threads, std::size_t matchRoom,
                      const SearchBlock& searchBlock) {
    const auto makeScratch = [matchRoom] {
        SearchScratch scratch;
        scratch.matches.resize(matchRoom);
        return scratch;
    };
    inParallelWithScratch(blocks, threads == 0 ? availableCores() : threads, makeScratch,
                          searchBlock);
}

}  // namespace

std::vector<SonRecord> findCandidateParents(const AnalysisInput& input,
                                            const RunParameters& parameters,
                                            const std::function<void(std::size_t)>& sonsSearched) {
    requireConsistent(input);
    // A negative radius lets no parent pass: every son keeps empty lists.
    const bool usePanel = parameters.radius >= 0;
    // The two panels are built side by side: on many parents that is a
    // noticeable share of a run on many threads.
    std::array<Candidates, 2> panels;
    const unsigned threads = parameters.threads == 0 ? availableCores() : parameters.threads;
    // Each gets half the threads for its screen.
    inParallel(2, threads, [&](std::size_t i) {
        panels[i] = candidatesTriedAs(input, i == 0 ? Sex::Female : Sex::Male, usePanel, parameters,
                                      std::max(1u, threads / 2));
    });
    const Candidates& mothers = panels[0];
    const Candidates& fathers = panels[1];

    const std::size_t sonCount = input.tables.sons().rowCount();
    std::vector<SonRecord> records(sonCount);
    const auto searchSon = [&](std::size_t s, SearchScratch& scratch) {
        SonRecord& son = records[s];
        son.son = static_cast<std::uint32_t>(s);
        const Lists motherLists{son.mothersIncluded, son.mothersSemiIncluded};
        const Lists fatherLists{son.fathersIncluded, son.fathersSemiIncluded};
        if (usePanel) {
            fileFromPanel(input, s, mothers, parameters, scratch, motherLists);
            fileFromPanel(input, s, fathers, parameters, scratch, fatherLists);
        } else {
            fileByExactDistance(input, s, mothers, parameters, motherLists);
            fileByExactDistance(input, s, fathers, parameters, fatherLists);
        }
    };

    constexpr std::size_t sonsPerBlock = 64;
    const std::size_t blocks = (sonCount + sonsPerBlock - 1) / sonsPerBlock;
    const auto searchBlock = [&](std::size_t b, SearchScratch& scratch) {
        const std::size_t end = std::min(sonCount, (b + 1) * sonsPerBlock);
        for (std::size_t s = b * sonsPerBlock; s < end; ++s) searchSon(s, scratch);
        if (sonsSearched) sonsSearched(end - b * sonsPerBlock);
    };
    searchInParallel(blocks, parameters.threads, std::max(mothers.rows.size(), fathers.rows.size()),
                     searchBlock);
    return records;
}

}  // namespace parentmatch
