#include <algorithm>
#include <memory>
#include <ostream>
#include <parentmatch/parentmatch.hpp>
#include <vector>

#include "base/available_cores.hpp"
#include "input/checked_tables.hpp"
#include "reports/parallel_blocks.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

std::string_view matchWord(MatchKind kind) {
    switch (kind) {
        case MatchKind::Included:
            return "I-TOTAL MATCH";
        case MatchKind::TotalMatch:
            return "S-TOTAL MATCH";
        case MatchKind::PartialMatch:
            break;
    }
    return "NON-TOTAL MATCH";
}

void writeCell(TextWriter& out, const AnalysisInput& input, const Candidate& candidate) {
    out << input.parentLabels[candidate.parent] << '(' << matchWord(candidate.kind) << ')';
}

// Walks the included fathers, then the semi-included ones.
struct FatherCursor {
    const std::vector<Candidate>& included;
    const std::vector<Candidate>& semiIncluded;
    std::size_t next = 0;

    bool done() const { return next >= included.size() + semiIncluded.size(); }

    void writeNext(TextWriter& out, const AnalysisInput& input) {
        if (next < included.size()) {
            writeCell(out, input, included[next++]);
        } else if (next < included.size() + semiIncluded.size()) {
            writeCell(out, input, semiIncluded[next++ - included.size()]);
        }
    }
};

void writeBlock(TextWriter& out, const AnalysisInput& input, const SonRecord& son) {
    out << '\n' << input.sonLabels[son.son];
    FatherCursor fathers{son.fathersIncluded, son.fathersSemiIncluded};
    for (const auto* mothers : {&son.mothersIncluded, &son.mothersSemiIncluded}) {
        for (const Candidate& mother : *mothers) {
            out << "\t\t";
            writeCell(out, input, mother);
            out << "\t\t";
            fathers.writeNext(out, input);
            out << '\n';
        }
    }
    while (!fathers.done()) {
        out << "\t\t\t\t\t\t\t";
        fathers.writeNext(out, input);
        out << '\n';
    }
    out << separatorLine << '\n';
}

bool hasCandidates(const SonRecord& son) {
    return !son.mothersIncluded.empty() || !son.mothersSemiIncluded.empty() ||
           !son.fathersIncluded.empty() || !son.fathersSemiIncluded.empty();
}

// Blocks of consecutive sons, each of at most 256 sons and, unless it is one
// son, at most 2^16 candidates: what one thread formats at a time.
std::vector<std::size_t> sonBlockStarts(const std::vector<SonRecord>& sons) {
    constexpr std::size_t sonsPerBlock = 256;
    constexpr std::size_t candidatesPerBlock = std::size_t{1} << 16;
    std::vector<std::size_t> starts;
    std::size_t candidates = 0;
    for (std::size_t s = 0; s < sons.size(); ++s) {
        const std::size_t sonCandidates =
            sons[s].mothersIncluded.size() + sons[s].mothersSemiIncluded.size() +
            sons[s].fathersIncluded.size() + sons[s].fathersSemiIncluded.size();
        if (starts.empty() || s - starts.back() == sonsPerBlock ||
            candidates + sonCandidates > candidatesPerBlock) {
            starts.push_back(s);
            candidates = 0;
        }
        candidates += sonCandidates;
    }
    starts.push_back(sons.size());
    return starts;
}

// One formatting slot, reused round after round.
struct BlockText {
    BlockBuffer buffer;
    std::ostream stream{&buffer};
    TextWriter writer{stream};
};

}  // namespace

void writeParentReport(std::ostream& stream, const AnalysisInput& input,
                       const std::vector<SonRecord>& sons, const RunParameters& parameters) {
    requireConsistent(input);
    requireRowsOf(input, sons);
    TextWriter out(stream);
    if (!sons.empty()) out << "Radius = " << parameters.radius << '\n';
    out << '\n';
    out << "SONS\t\t"
        << "MOTHERS\t\t\t\t"
        << "FATHERS\t" << '\n';
    out << separatorLine << '\n';
    out.flush();

    // Blocks formatted on the threads into their slots, written in son order.
    const unsigned threads = parameters.threads == 0 ? availableCores() : parameters.threads;
    const std::vector<std::size_t> starts = sonBlockStarts(sons);
    const std::size_t blocks = starts.size() - 1;
    std::vector<std::unique_ptr<BlockText>> texts;
    const std::size_t slotCount = std::min(2 * static_cast<std::size_t>(threads), blocks);
    for (std::size_t i = 0; i < slotCount; ++i) texts.push_back(std::make_unique<BlockText>());
    formatInOrder(
        blocks, threads, texts,
        [&](BlockText& text, std::size_t b) {
            for (std::size_t s = starts[b]; s < starts[b + 1]; ++s) {
                if (hasCandidates(sons[s])) writeBlock(text.writer, input, sons[s]);
            }
            text.writer.flush();
        },
        [&](BlockText& text, std::size_t) {
            stream.write(text.buffer.text.data(),
                         static_cast<std::streamsize>(text.buffer.text.size()));
            text.buffer.text.clear();
        });
    stream.flush();
}

}  // namespace parentmatch
