/*
 * Checks that genotypes in delimited files with named columns load into the same Dataset as the
 * legacy tables. The example data sets are loaded through the legacy reader, written out by the
 * named writers, rewritten in other dialects and parsed again, and the result is compared with the
 * start. Further tests pin what the writer quotes, the exact error text when the two files
 * disagree, the order of loci after a merge, and the values that makeDataset and
 * analysisInputFromDataset refuse. The small text helpers work on unquoted cells and serve only
 * the rewriting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "input/genotype_table.hpp"
#include "model/legacy_dataset.hpp"
#include "support/program_run.hpp"

namespace parentmatch {
namespace {

// Flattens the matrix row by row, so that two matrices compare with one EXPECT_EQ. Row boundaries
// are lost in the result; expectSameData compares the locus and animal names as well.
std::vector<std::int32_t> allAlleles(const GenotypeMatrix& matrix) {
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < matrix.individualCount(); ++i) {
        const auto row = matrix.row(i);
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

// Uses EXPECT throughout, so one run lists all the parts that differ and not just the first.
void expectSameData(const Dataset& expected, const Dataset& found) {
    EXPECT_EQ(expected.locusNames(), found.locusNames());
    EXPECT_EQ(expected.parentNames(), found.parentNames());
    EXPECT_EQ(expected.parentSex(), found.parentSex());
    EXPECT_EQ(expected.offspringNames(), found.offspringNames());
    EXPECT_EQ(allAlleles(expected.parents()), allAlleles(found.parents()));
    EXPECT_EQ(allAlleles(expected.offspring()), allAlleles(found.offspring()));
}

// PARENTMATCH_EXAMPLES is a macro set outside this file; the slash is added here, so it needs none
// at its end.
Dataset legacyExample(const std::string& name) {
    const std::string dir = std::string(PARENTMATCH_EXAMPLES) + "/" + name + "/";
    const GenotypeTable parents = readGenotypeTable(dir + "parents.PAR", -99, "#");
    const GenotypeTable sons = readGenotypeTable(dir + "sons.PRO", -99, "#");
    return datasetFromLegacyTables(parents, sons, 2000);
}

using Cells = std::vector<std::vector<std::string>>;

// The cells of a comma-separated text without quotes.
Cells split(const std::string& text) {
    // The reference taken from emplace_back stays valid because rows does not grow again until the
    // next line is read.
    Cells rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
        // getline gives no cell after a final comma: "O1,1," yields "O1" and "1" only. The third,
        // empty cell is added here so that all rows keep their width.
        if (!line.empty() && line.back() == ',') row.emplace_back();
    }
    return rows;
}

// The delimiter goes between cells and the line end after each row, the last one included. Nothing
// is quoted, so no cell may hold the delimiter.
std::string join(const Cells& rows, char delimiter, const std::string& lineEnd) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c != 0) text += delimiter;
            text += row[c];
        }
        text += lineEnd;
    }
    return text;
}

// Loci in reverse order, the identifier kept first (offspring have no sex).
Cells reversedLoci(Cells rows) {
    for (auto& row : rows) {
        std::vector<std::string> reordered{row[0]};
        // Walks back by whole loci, keeping the two alleles of each in order. With 5 cells (id,
        // A_1, A_2, B_1, B_2), c = 5 takes cells 3 and 4, c = 3 takes 1 and 2, and c = 1 ends the
        // loop. The width must be odd: in a parents row the sex column would shift the pairs and
        // the identifier would be copied twice. The header row is turned the same way, so names
        // stay over their values.
        for (std::size_t c = row.size(); c > 1; c -= 2) {
            reordered.push_back(row[c - 2]);
            reordered.push_back(row[c - 1]);
        }
        row = std::move(reordered);
    }
    return rows;
}

// Replaces a cell only when all of it is "NA", so a name that merely contains those letters is
// kept.
Cells withMissingWritten(Cells rows, const std::string& code) {
    for (auto& row : rows) std::replace(row.begin(), row.end(), std::string("NA"), code);
    return rows;
}

// A pair of text changes, one for each file, that must not alter the data the files stand for.
struct Rewrite {
    const char* name;
    std::function<std::string(const std::string&)> parents;
    std::function<std::string(const std::string&)> offspring;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be shown as raw
// bytes.
void PrintTo(const Rewrite& r, std::ostream* out) { *out << r.name; }

class LegacyExamplesAsNamedFiles
    : public ::testing::TestWithParam<std::tuple<const char*, Rewrite>> {};

TEST_P(LegacyExamplesAsNamedFiles, GiveTheLegacyDataSet) {
    const auto& [example, rewrite] = GetParam();
    const Dataset legacy = legacyExample(example);
    std::ostringstream parentsText;
    std::ostringstream offspringText;
    writeNamedParents(parentsText, legacy);
    writeNamedOffspring(offspringText, legacy);
    // The parser is told neither the delimiter nor the missing code of the rewrite, so it has to
    // cope with each form from the text and default options alone.
    const NamedTable parents = parseNamedGenotypes(rewrite.parents(parentsText.str()),
                                                   "parents.csv", NamedRole::Parents, {});
    const NamedTable offspring = parseNamedGenotypes(rewrite.offspring(offspringText.str()),
                                                     "offspring.csv", NamedRole::Offspring, {});
    expectSameData(legacy, datasetFromNamedTables(parents, offspring));
}

// Two examples times three rewrites make six tests. The missing codes differ between the two files
// of a pair as well, so neither file can lean on the other.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, LegacyExamplesAsNamedFiles,
    ::testing::Combine(
        ::testing::Values("penaeus_monodon", "simulated"),
        ::testing::Values(Rewrite{"AsWritten", [](const std::string& t) { return t; },
                                  [](const std::string& t) { return t; }},
                          Rewrite{"SemicolonsCrLfAndQuestionMarks",
                                  [](const std::string& t) {
                                      return join(withMissingWritten(split(t), "?"), ';', "\r\n");
                                  },
                                  [](const std::string& t) {
                                      return join(withMissingWritten(split(t), "-99"), ';', "\r\n");
                                  }},
                          Rewrite{"TabsEmptyCellsAndOffspringLociReversed",
                                  [](const std::string& t) {
                                      // The three bytes in front are the UTF-8 byte order mark,
                                      // which must not become part of the first column's name.
                                      return "\xef\xbb\xbf" +
                                             join(withMissingWritten(split(t), ""), '\t', "\n");
                                  },
                                  [](const std::string& t) {
                                      // The result still has to equal the legacy data, so the
                                      // offspring loci must be matched by name and not by
                                      // position.
                                      return join(reversedLoci(withMissingWritten(split(t), "0")),
                                                  '\t', "\n");
                                  }})),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a test name and advises against
        // underscores, so penaeus_monodon becomes penaeusmonodon.
        std::string name = std::get<0>(info.param);
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        return name + std::get<1>(info.param).name;
    });

// Each name but the last needs quotes for its own reason: a comma, a quote, outer blanks, a
// leading comment mark. Accented letters alone need none.
TEST(NamedWriter, QuotesWhatWouldNotReadBack) {
    const std::vector<std::string> names = {"Dam, tank 3", "say \"hi\"", " padded ", "#7",
                                            "Mère Çà"};
    // One locus means two values for each animal, so the pair 0, 0 belongs to the second parent;
    // it is missing and comes out as NA,NA.
    const Dataset data =
        makeDataset({"Lm 1"}, makeGenotypeMatrix(1, {150, 152, 0, 0, 1, 2, 3, 4, 5, 6}), names,
                    {Sex::Female, Sex::Male, Sex::Unknown, Sex::Female, Sex::Male},
                    makeGenotypeMatrix(1, {150, 150}), {"off,1"});
    std::ostringstream parentsText;
    std::ostringstream offspringText;
    writeNamedParents(parentsText, data);
    writeNamedOffspring(offspringText, data);
    EXPECT_EQ(
        "id,sex,Lm 1_1,Lm 1_2\n\"Dam, tank 3\",F,150,152\n\"say \"\"hi\"\"\",M,NA,NA\n"
        "\" padded \",U,1,2\n\"#7\",F,3,4\nMère Çà,M,5,6\n",
        parentsText.str());
    // The exact text above covers the parents only; reading back also covers the offspring name
    // that holds a comma.
    const Dataset back = datasetFromNamedTables(
        parseNamedGenotypes(parentsText.str(), "p", NamedRole::Parents, {}),
        parseNamedGenotypes(offspringText.str(), "o", NamedRole::Offspring, {}));
    expectSameData(data, back);
}

// The file name given here is the one that error messages quote, so the expected texts below
// depend on it.
NamedTable parents(const std::string& content) {
    return parseNamedGenotypes(content, "parents.csv", NamedRole::Parents, {});
}

NamedTable offspring(const std::string& content) {
    return parseNamedGenotypes(content, "offspring.csv", NamedRole::Offspring, {});
}

TEST(NamedDataSet, ListsLociOfOneFileOnlyAndIdentifiersOfBoth) {
    try {
        // Locus "a" of the offspring is not locus "A" of the parents, which gives one error for
        // each file; F1 in both files gives the third.
        datasetFromNamedTables(parents("id,sex,A_1,A_2,B_1,B_2\nF1,F,1,2,3,4\nM1,M,1,2,3,4\n"),
                               offspring("id,B_1,B_2,a_1,a_2\nO1,1,2,3,4\nF1,1,2,3,4\n"));
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(
            "offspring.csv:1: locus \"A\" of parents.csv (columns 3 and 4) is missing here; "
            "type both files at the same loci, named alike (case matters)\n"
            "parents.csv:1: locus \"a\" of offspring.csv (columns 4 and 5) is missing here; "
            "type both files at the same loci, named alike (case matters)\n"
            "offspring.csv:3: column 1: identifier \"F1\" is also a parent (parents.csv:2); "
            "give every animal its own identifier",
            error.what());
        // The error carries all messages in one text, while its place is that of the first
        // message.
        EXPECT_EQ("offspring.csv", error.file());
        EXPECT_EQ(1u, error.line());
    }
}

// The pedigree and pairs tables write NA where there is no parent; an animal
// so named would read as none there.
TEST(NamedDataSet, RefusesTheIdentifierNAInEitherFile) {
    // NA stands in both files, so it is refused once in each and then a third time as an
    // identifier used twice.
    try {
        datasetFromNamedTables(parents("id,sex,A_1,A_2\nF1,F,1,2\nNA,M,1,2\n"),
                               offspring("id,A_1,A_2\nO1,1,2\nNA,1,2\n"));
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(
            "parents.csv:3: column 1: identifier \"NA\" is what the pedigree writes for no "
            "parent; give the animal another identifier\n"
            "offspring.csv:3: column 1: identifier \"NA\" is what the pedigree writes for no "
            "parent; give the animal another identifier\n"
            "offspring.csv:3: column 1: identifier \"NA\" is also a parent (parents.csv:3); "
            "give every animal its own identifier",
            error.what());
        EXPECT_EQ("parents.csv", error.file());
        EXPECT_EQ(3u, error.line());
        EXPECT_EQ(1u, error.column());
    }
}

TEST(NamedDataSet, PutsTheOffspringLociInTheParentsOrder) {
    const Dataset data =
        datasetFromNamedTables(parents("id,sex,A_1,A_2,B_1,B_2\nF1,F,1,2,3,4\n"),
                               offspring("id,B_1,B_2,A_1,A_2\nO1,30,40,10,20\nO2,NA,NA,11,21\n"));
    // The offspring file lists B first, but O1 comes out as 10, 20 for A and 30, 40 for B. The
    // missing B of O2 becomes 0, 0.
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), data.locusNames());
    EXPECT_EQ((std::vector<std::int32_t>{10, 20, 30, 40, 11, 21, 0, 0}),
              allAlleles(data.offspring()));
}

TEST(DataSet, RefusesASexOtherThanFemaleMaleOrUnknown) {
    // The search would try such a parent in no role, the assignment in both.
    const auto withSex = [](Sex sex) {
        // The first parent stays female, so the sex passed in is the only thing that can cause a
        // refusal.
        return makeDataset({"L1"}, makeGenotypeMatrix(1, {100, 102, 104, 106}), {"a", "b"},
                           {Sex::Female, sex}, makeGenotypeMatrix(1, {100, 104}), {"o"});
    };
    EXPECT_NO_THROW(withSex(Sex::Unknown));
    EXPECT_THROW(withSex(static_cast<Sex>(3)), Error);
}

TEST(DataSetAnalysis, RefusesAMissingValueCodeThatIsAnAlleleSize) {
    // Such an allele would be read as missing and match every parent.
    const Dataset data =
        makeDataset({"L1"}, makeGenotypeMatrix(1, {100, 102, 104, 106}), {"a", "b"},
                    {Sex::Female, Sex::Male}, makeGenotypeMatrix(1, {100, 104}), {"o"});
    RunParameters parameters;
    // 100 occurs in a parent and in the offspring, 106 only as the last allele of the parents.
    for (const std::int32_t code : {100, 106}) {
        parameters.missingValueCode = code;
        EXPECT_THROW(analysisInputFromDataset(data, parameters), Error) << code;
    }
    // 101 lies between the sizes in use but equals none of them, so it is allowed: only an exact
    // match counts.
    parameters.missingValueCode = 101;
    EXPECT_NO_THROW(analysisInputFromDataset(data, parameters));
}

}  // namespace
}  // namespace parentmatch
