#include <charconv>
#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <string>
#include <vector>

#include "input/checked_tables.hpp"
#include "reports/text_writer.hpp"

namespace parentmatch {

namespace {

void appendNumber(std::string& text, std::int32_t value) {
    char digits[16];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void writeAlleles(TextWriter& out, std::span<const std::int32_t> alleles) {
    for (const std::int32_t allele : alleles) out << allele << ' ';
}

// "<heading><label>\t\t<alleles>\n". A son's families follow his ranked
// mothers, so one mother's entry is written for many fathers in a row, and
// his fathers recur for every mother: entries are kept by parent, in a table
// where a newer parent takes an older one's slot, so each is formatted about
// once per son and no memory is allocated once the slots have grown.
class EntryCache {
  public:
    EntryCache(std::string_view heading, const AnalysisInput& input)
        : heading_(heading), input_(input), slots_(1024) {}

    const std::string& entry(std::uint32_t parent) {
        Slot& slot = slots_[parent % slots_.size()];
        if (!slot.filled || slot.parent != parent) {
            slot.filled = true;
            slot.parent = parent;
            formatEntry(slot.text, parent);
        }
        return slot.text;
    }

  private:
    struct Slot {
        bool filled = false;
        std::uint32_t parent = 0;
        std::string text;
    };

    void formatEntry(std::string& entry, std::uint32_t parent) const {
        entry = heading_;
        entry += input_.parentLabels[parent];
        entry += "\t\t";
        for (const std::int32_t allele : input_.tables.parentAlleles(parent)) {
            appendNumber(entry, allele);
            entry += ' ';
        }
        entry += '\n';
    }

    std::string_view heading_;
    const AnalysisInput& input_;
    std::vector<Slot> slots_;
};

// Families come grouped by son.
std::size_t countFamilySons(const std::vector<Family>& families) {
    std::size_t sons = 0;
    for (std::size_t f = 0; f < families.size(); ++f) {
        if (f == 0 || families[f].son != families[f - 1].son) ++sons;
    }
    return sons;
}

}  // namespace

void writeFamilyReport(std::ostream& familyStream, std::ostream& genotypeStream,
                       const AnalysisInput& input, const std::vector<Family>& families,
                       const RunParameters& parameters) {
    requireConsistent(input);
    TextWriter table(familyStream);
    TextWriter genotypes(genotypeStream);
    const CheckedTables& tables = input.tables;

    const std::size_t sonCount = countFamilySons(families);
    if (sonCount != 0) {
        table << static_cast<std::int32_t>(sonCount)
              << " sons with assigned family (R =" << parameters.radius << "):" << '\n';
    } else {
        table << "0"
              << " No sons with assigned family!" << '\n';
    }
    table << '\n'
          << "SON\t\t"
          << "MOTHER\t"
          << "FATHER" << '\n'
          << separatorLine << '\n';

    const std::string offspringRule = std::string(17 + 10 * tables.locusCount(), '_');

    bool anySon = false;
    std::uint32_t previousSon = 0;
    EntryCache motherEntries("Mother ", input);
    EntryCache fatherEntries("Father ", input);
    for (const Family& family : families) {
        const std::string& label = input.sonLabels[family.son];
        const bool newSon = !anySon || family.son != previousSon;
        if (newSon) {
            if (family.son > 0) table << '\n';
            anySon = true;
            previousSon = family.son;
            genotypes << "\nOFFSPRING ";
            genotypes.leftAligned(label, 4);
            genotypes << '\t';
            writeAlleles(genotypes, tables.sonAlleles(family.son));
            genotypes << '\n' << offspringRule << '\n';
        }
        if (newSon) table << label;
        if (tables.sons().rowHasMissingValue(family.son) ||
            tables.parents().rowHasMissingValue(family.mother) ||
            tables.parents().rowHasMissingValue(family.father)) {
            table << '*';
        }
        table << "\t\t" << input.parentLabels[family.mother] << "\t\t"
              << input.parentLabels[family.father] << '\n';

        genotypes << motherEntries.entry(family.mother) << fatherEntries.entry(family.father)
                  << '\n';
    }
    table.flush();
    genotypes.flush();
}

}  // namespace parentmatch
