#include "reports/family_report.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
        openSon(table, genotypes, families.front().son);
        writeFamilies(table, genotypes, families);
    }

    // The son's lines before his first family.
    void openSon(TextWriter& table, TextWriter& genotypes, std::uint32_t son) {
        const std::string& label = input_.sonLabels[son];
        if (son > 0) table << '\n';
        genotypes << "\nOFFSPRING ";
        genotypes.leftAligned(label, 4);
        genotypes << '\t';
        writeAlleles(genotypes, input_.tables.sonAlleles(son));
        genotypes << '\n' << offspringRule_ << '\n';
        table << label;
    }

    // Families of the son opened last.
    void writeFamilies(TextWriter& table, TextWriter& genotypes, std::span<const Family> families) {
        const CheckedTables& tables = input_.tables;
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
    // Small: the block's text is collected in the buffers above.
    TextWriter table{tableStream, std::size_t{1} << 14};
    TextWriter genotypes{genotypeStream, std::size_t{1} << 14};
    std::size_t sonsWithFamily = 0;  // of the block formatted last
};

// At least the most bytes one family can take in the two files: a block's
// text is bounded by its candidate pairs before it is formatted. From the
// longest label and the widest allele, as every parent has as many.
std::size_t familyBytesBound(const AnalysisInput& input) {
    std::size_t label = 0;
    for (const std::string& parent : input.parentLabels) label = std::max(label, parent.size());
    std::int32_t low = 0;
    std::int32_t high = 0;
    const std::size_t parents = input.tables.parents().rowCount();
    for (std::size_t p = 0; p < parents; ++p) {
        for (const std::int32_t allele : input.tables.parentAlleles(p)) {
            low = std::min(low, allele);
            high = std::max(high, allele);
        }
    }
    char digits[16];
    const auto width = [&digits](std::int32_t value) {
        return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr -
                                        digits);
    };
    const std::size_t alleles = parents == 0 ? 0 : input.tables.parentAlleles(0).size();
    const std::size_t entry = label + alleles * (std::max(width(low), width(high)) + 1);
    // "Mother <label>\t\t<alleles>\n", the father's the same and "\n";
    // "*\t\t<mother>\t\t<father>\n".
    return 2 * (entry + 10) + 1 + 2 * label + 6;
}

// What one thread formats at a time: consecutive whole sons, or, when one
// son's would not fit in a block, his candidate pairs firstPair .. endPair-1.
struct SonBlock {
    static constexpr std::size_t wholeSons = ~std::size_t{0};
    std::size_t firstSon = 0;
    std::size_t endSon = 0;
    std::size_t firstPair = 0;
    std::size_t endPair = 0;
    std::size_t split = wholeSons;  // which split son, for his shared ranking
};

// A son written in several blocks: his candidates ranked once, by whichever
// of his blocks starts first, and let go by the last to finish.
struct SplitSon {
    std::once_flag ranked;
    RankedCandidates candidates;
    std::atomic<std::size_t> blocksLeft{0};
};

// Blocks of at most 64 sons and about a megabyte of text, so that the slots
// of many threads hold a few tens of MB however many families a son has.
std::vector<SonBlock> sonBlocks(const std::vector<SonRecord>& sons, std::size_t familyBytes) {
    constexpr std::size_t sonsPerBlock = 64;
    constexpr std::size_t bytesPerBlock = std::size_t{1} << 20;
    const std::size_t pairsPerBlock = std::max<std::size_t>(1, bytesPerBlock / familyBytes);
    std::vector<SonBlock> blocks;
    std::size_t splitSons = 0;
    std::size_t pairs = 0;
    for (std::size_t s = 0; s < sons.size(); ++s) {
        const std::size_t sonPairs =
            (sons[s].mothersIncluded.size() + sons[s].mothersSemiIncluded.size()) *
            (sons[s].fathersIncluded.size() + sons[s].fathersSemiIncluded.size());
        if (sonPairs > pairsPerBlock) {
            for (std::size_t p = 0; p < sonPairs; p += pairsPerBlock) {
                blocks.push_back({s, s + 1, p, std::min(p + pairsPerBlock, sonPairs), splitSons});
            }
            ++splitSons;
            continue;
        }
        const bool startsBlock = blocks.empty() || blocks.back().split != SonBlock::wholeSons ||
                                 s - blocks.back().firstSon == sonsPerBlock ||
                                 pairs + sonPairs > pairsPerBlock;
        if (startsBlock) {
            blocks.push_back({s, s + 1});
            pairs = 0;
        }
        blocks.back().endSon = s + 1;
        pairs += sonPairs;
    }
    return blocks;
}

// The families of one block of a split son.
std::vector<Family> splitFamilies(SplitSon& split, const SonBlock& block,
                                  const AnalysisInput& input, const SonRecord& son,
                                  const std::vector<std::int32_t>& spreads,
                                  const RunParameters& parameters) {
    std::call_once(split.ranked,
                   [&] { split.candidates = rankedCandidates(input, son, spreads, parameters); });
    std::vector<Family> families = familiesOf(split.candidates, son.son, input.tables.locusCount(),
                                              block.firstPair, block.endPair);
    if (split.blocksLeft.fetch_sub(1) == 1) split.candidates = {};
    return families;
}

}  // namespace

void writeFamilyReport(std::ostream& familyStream, std::ostream& genotypeStream,
                       const AnalysisInput& input, const std::vector<Family>& families,
                       const RunParameters& parameters) {
    requireConsistent(input);
    requireRowsOf(input, families);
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
    writeFamilyReportFromSearch(familyStream, genotypeStream, input, sons, parameters,
                                heldFamilyTableBytes);
}

void writeFamilyReportFromSearch(std::ostream& familyStream, std::ostream& genotypeStream,
                                 const AnalysisInput& input, const std::vector<SonRecord>& sons,
                                 const RunParameters& parameters, std::size_t heldTableBytes) {
    requireConsistent(input);
    requireRowsOf(input, sons);
    const unsigned threads = parameters.threads == 0 ? availableCores() : parameters.threads;
    const std::vector<std::int32_t> spreads = parentSpreads(input.tables);
    const std::vector<SonBlock> blockList = sonBlocks(sons, familyBytesBound(input));
    const std::size_t blocks = blockList.size();
    std::size_t splitCount = 0;
    for (const SonBlock& block : blockList) {
        if (block.split != SonBlock::wholeSons) splitCount = block.split + 1;
    }
    std::vector<SplitSon> splits(splitCount);
    for (const SonBlock& block : blockList) {
        if (block.split != SonBlock::wholeSons) ++splits[block.split].blocksLeft;
    }

    // The header counts the sons with a family. Fam.out's text is held until
    // every block has been formatted, which counts them on the way; should it
    // outgrow heldTableBytes, the sons of the blocks still to come are
    // counted ahead (a pass that stops at each son's first family), and the
    // header and the text held go out at once.
    std::string heldTable;
    std::size_t heldSons = 0;
    bool headerWritten = false;
    const auto writeHeaderAndHeld = [&](std::size_t sonCount) {
        {
            TextWriter table(familyStream);
            writeHeader(table, sonCount, parameters.radius);
        }
        familyStream.write(heldTable.data(), static_cast<std::streamsize>(heldTable.size()));
        std::string().swap(heldTable);
        headerWritten = true;
    };
    const auto sonsWithFamilyAfter = [&](std::size_t written) {
        std::vector<char> withFamily(sons.size(), 0);
        inParallel(blocks - written, threads, [&](std::size_t k) {
            const SonBlock& block = blockList[written + k];
            if (block.firstPair != 0) return;
            for (std::size_t s = block.firstSon; s < block.endSon; ++s) {
                withFamily[s] = hasFamily(input, sons[s], parameters) ? 1 : 0;
            }
        });
        return static_cast<std::size_t>(std::count(withFamily.begin(), withFamily.end(), char{1}));
    };

    // The blocks, each formatted on a thread into its slot's buffers and
    // written in son order.
    const std::size_t slotCount = std::min(2 * static_cast<std::size_t>(threads), blocks);
    std::vector<std::unique_ptr<BlockText>> texts;
    for (std::size_t i = 0; i < slotCount; ++i) texts.push_back(std::make_unique<BlockText>(input));
    formatInOrder(
        blocks, threads, texts,
        [&](BlockText& text, std::size_t b) {
            const SonBlock& block = blockList[b];
            text.sonsWithFamily = 0;
            for (std::size_t s = block.firstSon; s < block.endSon; ++s) {
                if (block.split == SonBlock::wholeSons) {
                    const std::vector<Family> families =
                        familiesOf(input, sons[s], spreads, parameters);
                    if (families.empty()) continue;
                    ++text.sonsWithFamily;
                    text.writer.write(text.table, text.genotypes, families);
                    continue;
                }
                // A split son is opened, and counted, by his first block.
                if (block.firstPair == 0) {
                    if (!hasFamily(input, sons[s], parameters)) continue;
                    ++text.sonsWithFamily;
                    text.writer.openSon(text.table, text.genotypes, sons[s].son);
                }
                text.writer.writeFamilies(
                    text.table, text.genotypes,
                    splitFamilies(splits[block.split], block, input, sons[s], spreads, parameters));
            }
            text.table.flush();
            text.genotypes.flush();
        },
        [&](BlockText& text, std::size_t b) {
            const std::string& tableText = text.tableBuffer.text;
            if (headerWritten) {
                familyStream.write(tableText.data(),
                                   static_cast<std::streamsize>(tableText.size()));
            } else {
                heldTable += tableText;
                heldSons += text.sonsWithFamily;
                if (heldTable.size() > heldTableBytes) {
                    writeHeaderAndHeld(heldSons + sonsWithFamilyAfter(b + 1));
                }
            }
            genotypeStream.write(text.genotypeBuffer.text.data(),
                                 static_cast<std::streamsize>(text.genotypeBuffer.text.size()));
            text.tableBuffer.text.clear();
            text.genotypeBuffer.text.clear();
        });
    if (!headerWritten) writeHeaderAndHeld(heldSons);
    familyStream.flush();
    genotypeStream.flush();
}

}  // namespace parentmatch
