#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <parentmatch/parentmatch.hpp>
#include <span>
#include <string>
#include <vector>

#include "base/available_cores.hpp"
#include "families/family.hpp"
#include "input/checked_tables.hpp"
#include "reports/parallel_blocks.hpp"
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

void writeHeader(TextWriter& table, std::size_t sonCount, std::int32_t radius) {
    if (sonCount != 0) {
        table << static_cast<std::int32_t>(sonCount) << " sons with assigned family (R =" << radius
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
}

// Writes one son's families, all of the same son, in both files; what is
// written depends on that son alone.
class SonFamilyWriter {
  public:
    explicit SonFamilyWriter(const AnalysisInput& input)
        : input_(input),
          offspringRule_(17 + 10 * input.tables.locusCount(), '_'),
          motherEntries_("Mother ", input),
          fatherEntries_("Father ", input) {}

    void write(TextWriter& table, TextWriter& genotypes, std::span<const Family> families) {
        if (families.empty()) return;
        const CheckedTables& tables = input_.tables;
        const std::uint32_t son = families.front().son;
        const std::string& label = input_.sonLabels[son];
        if (son > 0) table << '\n';
        genotypes << "\nOFFSPRING ";
        genotypes.leftAligned(label, 4);
        genotypes << '\t';
        writeAlleles(genotypes, tables.sonAlleles(son));
        genotypes << '\n' << offspringRule_ << '\n';
        table << label;
        for (const Family& family : families) {
            if (tables.sons().rowHasMissingValue(family.son) ||
                tables.parents().rowHasMissingValue(family.mother) ||
                tables.parents().rowHasMissingValue(family.father)) {
                table << '*';
            }
            table << "\t\t" << input_.parentLabels[family.mother] << "\t\t"
                  << input_.parentLabels[family.father] << '\n';
            genotypes << motherEntries_.entry(family.mother) << fatherEntries_.entry(family.father)
                      << '\n';
        }
    }

  private:
    const AnalysisInput& input_;
    std::string offspringRule_;
    EntryCache motherEntries_;
    EntryCache fatherEntries_;
};

// One formatting slot: both files' text of one block and the parents' entries
// formatted so far, reused round after round.
struct BlockText {
    explicit BlockText(const AnalysisInput& input) : writer(input) {}
    SonFamilyWriter writer;
    BlockBuffer tableBuffer;
    BlockBuffer genotypeBuffer;
    std::ostream tableStream{&tableBuffer};
    std::ostream genotypeStream{&genotypeBuffer};
    TextWriter table{tableStream};
    TextWriter genotypes{genotypeStream};
};

// Blocks of consecutive sons, each of at most 64 sons and, unless it is one
// son, at most 2^16 candidate pairs: what one thread formats at a time.
std::vector<std::size_t> sonBlockStarts(const std::vector<SonRecord>& sons) {
    constexpr std::size_t sonsPerBlock = 64;
    constexpr std::size_t pairsPerBlock = std::size_t{1} << 16;
    std::vector<std::size_t> starts;
    std::size_t pairs = 0;
    for (std::size_t s = 0; s < sons.size(); ++s) {
        const std::size_t sonPairs =
            (sons[s].mothersIncluded.size() + sons[s].mothersSemiIncluded.size()) *
            (sons[s].fathersIncluded.size() + sons[s].fathersSemiIncluded.size());
        if (starts.empty() || s - starts.back() == sonsPerBlock ||
            pairs + sonPairs > pairsPerBlock) {
            starts.push_back(s);
            pairs = 0;
        }
        pairs += sonPairs;
    }
    starts.push_back(sons.size());
    return starts;
}

}  // namespace

void writeFamilyReport(std::ostream& familyStream, std::ostream& genotypeStream,
                       const AnalysisInput& input, const std::vector<Family>& families,
                       const RunParameters& parameters) {
    requireConsistent(input);
    TextWriter table(familyStream);
    TextWriter genotypes(genotypeStream);
    writeHeader(table, countFamilySons(families), parameters.radius);
    SonFamilyWriter writer(input);
    for (std::size_t f = 0; f < families.size();) {
        std::size_t end = f + 1;
        while (end < families.size() && families[end].son == families[f].son) ++end;
        writer.write(table, genotypes, std::span<const Family>(families).subspan(f, end - f));
        f = end;
    }
    table.flush();
    genotypes.flush();
}

void writeFamilyReportFromSearch(std::ostream& familyStream, std::ostream& genotypeStream,
                                 const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                 const RunParameters& parameters) {
    requireConsistent(input);
    const unsigned threads = parameters.threads == 0 ? availableCores() : parameters.threads;
    const std::vector<std::int32_t> spreads = parentSpreads(input.tables);
    const std::vector<std::size_t> starts = sonBlockStarts(sons);
    const std::size_t blocks = starts.size() - 1;

    // The header counts the sons with a family: a first pass that stops at
    // each son's first family and marks the sons the second pass can skip.
    std::vector<char> withFamily(sons.size(), 0);
    inParallel(blocks, threads, [&](std::size_t b) {
        for (std::size_t s = starts[b]; s < starts[b + 1]; ++s) {
            withFamily[s] = hasFamily(input, sons[s], parameters) ? 1 : 0;
        }
    });
    const auto sonCount =
        static_cast<std::size_t>(std::count(withFamily.begin(), withFamily.end(), char{1}));
    {
        TextWriter table(familyStream);
        writeHeader(table, sonCount, parameters.radius);
    }

    // Then the blocks, each formatted on a thread into its slot's buffers and
    // written in son order.
    const std::size_t slotCount = std::min(2 * static_cast<std::size_t>(threads), blocks);
    std::vector<std::unique_ptr<BlockText>> texts;
    for (std::size_t i = 0; i < slotCount; ++i) texts.push_back(std::make_unique<BlockText>(input));
    formatInOrder(
        blocks, threads, texts,
        [&](BlockText& text, std::size_t b) {
            for (std::size_t s = starts[b]; s < starts[b + 1]; ++s) {
                if (withFamily[s] == 0) continue;
                text.writer.write(text.table, text.genotypes,
                                  familiesOf(input, sons[s], spreads, parameters));
            }
            text.table.flush();
            text.genotypes.flush();
        },
        [&](BlockText& text, std::size_t) {
            familyStream.write(text.tableBuffer.text.data(),
                               static_cast<std::streamsize>(text.tableBuffer.text.size()));
            genotypeStream.write(text.genotypeBuffer.text.data(),
                                 static_cast<std::streamsize>(text.genotypeBuffer.text.size()));
            text.tableBuffer.text.clear();
            text.genotypeBuffer.text.clear();
        });
    familyStream.flush();
    genotypeStream.flush();
}

}  // namespace parentmatch
