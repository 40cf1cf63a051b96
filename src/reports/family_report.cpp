#include "reports/family_report.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "reports/parent_report.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

void writeGenotypeLine(TextWriter& out, const GenotypedRecord& record) {
    for (const Locus& locus : record.genotype.loci) {
        out << locus.first << ' ' << locus.second << ' ';
    }
}

void appendNumber(std::string& text, std::int32_t value) {
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// "<heading><id>\t\t<alleles>\n". A son's families follow his ranked
// mothers, so one mother's entry is written for many fathers in a row, and
// his fathers recur for every mother: entries are kept by record, in a table
// where a newer record takes an older one's slot, so each is formatted about
// once per son and no memory is allocated once the slots have grown.
class EntryCache {
  public:
    explicit EntryCache(std::string_view heading) : heading_(heading), slots_(1024) {}

    const std::string& entry(const Individual& member) {
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(&member) / alignof(Individual)) %
                            slots_.size()];
        if (slot.member != &member) {
            slot.member = &member;
            formatEntry(slot.text, member);
        }
        return slot.text;
    }

  private:
    struct Slot {
        const Individual* member = nullptr;
        std::string text;
    };

    void formatEntry(std::string& entry, const Individual& member) const {
        entry = heading_;
        appendNumber(entry, member.id);
        entry += "\t\t";
        for (const Locus& locus : member.genotype.loci) {
            appendNumber(entry, locus.first);
            entry += ' ';
            appendNumber(entry, locus.second);
            entry += ' ';
        }
        entry += '\n';
    }

    std::string_view heading_;
    std::vector<Slot> slots_;
};

std::size_t countFamilySons(const std::vector<Family>& families) {
    std::unordered_set<std::int32_t> ids;
    for (const Family& family : families) ids.insert(family.son->id);
    return ids.size();
}

}  // namespace

void writeFamilyReport(std::ostream& familyStream, std::ostream& genotypeStream,
                       const std::vector<Family>& families) {
    TextWriter table(familyStream);
    TextWriter genotypes(genotypeStream);

    const std::size_t sonCount = countFamilySons(families);
    if (sonCount != 0) {
        const SonRecord& firstSon = *families.front().son;
        table << static_cast<std::int32_t>(sonCount)
              << " sons with assigned family (R =" << firstSon.genotype.radius.first
              << "):" << '\n';
    } else {
        table << "0"
              << " No sons with assigned family!" << '\n';
    }
    table << '\n'
          << "SON\t\t"
          << "MOTHER\t"
          << "FATHER" << '\n'
          << separatorLine << '\n';

    const std::string offspringRule =
        families.empty() ? std::string()
                         : std::string(17 + 10 * families.front().son->genotype.loci.size(), '_');

    std::int32_t previousSon = -1;
    EntryCache motherEntries("Mother ");
    EntryCache fatherEntries("Father ");
    for (const Family& family : families) {
        if (family.isParentUnassigned("madre") || family.isParentUnassigned("padre")) continue;
        const SonRecord& son = *family.son;
        const Individual& mother = *family.mother;
        const Individual& father = *family.father;

        std::string sonLabel;
        if (son.id != previousSon) {
            previousSon = son.id;
            sonLabel = intToText(son.id);
            if (son.id > 1) table << '\n';
            genotypes << "\nOFFSPRING ";
            genotypes.leftAligned(son.id, 4);
            genotypes << '\t';
            writeGenotypeLine(genotypes, son);
            genotypes << '\n' << offspringRule << '\n';
        }
        if (son.missingData || mother.missingData || father.missingData) sonLabel += '*';

        table << sonLabel << "\t\t" << mother.id << "\t\t" << father.id << '\n';

        genotypes << motherEntries.entry(mother) << fatherEntries.entry(father) << '\n';
    }
    table.flush();
    genotypes.flush();
}

}  // namespace parentmatch
