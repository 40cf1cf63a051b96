#include "reports/parent_report.hpp"

#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

std::string_view semiMatchWord(const Individual& candidate) {
    return candidate.totalMatch ? "S-TOTAL MATCH" : "NON-TOTAL MATCH";
}

void writeCell(TextWriter& out, const Individual& candidate, std::string_view matchWord) {
    out << candidate.id << '(' << matchWord << ')';
}

// Walks the included fathers, then the semi-included ones.
struct FatherCursor {
    const std::vector<Individual>& included;
    const std::vector<Individual>& semiIncluded;
    std::size_t next = 0;

    bool done() const { return next >= included.size() + semiIncluded.size(); }

    bool writeNext(TextWriter& out) {
        if (next < included.size()) {
            writeCell(out, included[next++], "I-TOTAL MATCH");
            return true;
        }
        if (next < included.size() + semiIncluded.size()) {
            const Individual& father = semiIncluded[next++ - included.size()];
            writeCell(out, father, semiMatchWord(father));
            return true;
        }
        return false;
    }
};

void writeBlock(TextWriter& out, const SonRecord& son, std::size_t number) {
    out << '\n' << static_cast<std::int32_t>(number);
    FatherCursor fathers{candidateList(son, "PIncluded"), candidateList(son, "PSemiIncluded")};
    for (const Individual& mother : candidateList(son, "MIncluded")) {
        out << "\t\t";
        writeCell(out, mother, "I-TOTAL MATCH");
        out << "\t\t";
        fathers.writeNext(out);
        out << '\n';
    }
    for (const Individual& mother : candidateList(son, "MSemiIncluded")) {
        out << "\t\t";
        writeCell(out, mother, semiMatchWord(mother));
        out << "\t\t";
        fathers.writeNext(out);
        out << '\n';
    }
    while (!fathers.done()) {
        out << "\t\t\t\t\t\t\t";
        fathers.writeNext(out);
        out << '\n';
    }
    out << separatorLine << '\n';
}

}  // namespace

void writeParentReport(std::ostream& stream, const std::vector<SonRecord>& sons) {
    TextWriter out(stream);
    if (!sons.empty()) out << "Radius = " << sons.front().genotype.radius.first << '\n';
    out << '\n';
    out << "SONS\t\t"
        << "MOTHERS\t\t\t\t"
        << "FATHERS\t" << '\n';
    out << separatorLine << '\n';
    for (std::size_t i = 0; i < sons.size(); ++i) {
        const SonRecord& son = sons[i];
        if (son.mothersIncluded.empty() && son.mothersSemiIncluded.empty() &&
            son.fathersIncluded.empty() && son.fathersSemiIncluded.empty()) {
            continue;
        }
        writeBlock(out, son, i + 1);
    }
    out.flush();
}

}  // namespace parentmatch
