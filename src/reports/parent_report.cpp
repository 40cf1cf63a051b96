#include <parentmatch/parentmatch.hpp>

#include "input/checked_tables.hpp"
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

}  // namespace

void writeParentReport(std::ostream& stream, const AnalysisInput& input,
                       const std::vector<SonRecord>& sons, const RunParameters& parameters) {
    requireConsistent(input);
    TextWriter out(stream);
    if (!sons.empty()) out << "Radius = " << parameters.radius << '\n';
    out << '\n';
    out << "SONS\t\t"
        << "MOTHERS\t\t\t\t"
        << "FATHERS\t" << '\n';
    out << separatorLine << '\n';
    for (const SonRecord& son : sons) {
        if (son.mothersIncluded.empty() && son.mothersSemiIncluded.empty() &&
            son.fathersIncluded.empty() && son.fathersSemiIncluded.empty()) {
            continue;
        }
        writeBlock(out, input, son);
    }
    out.flush();
}

}  // namespace parentmatch
