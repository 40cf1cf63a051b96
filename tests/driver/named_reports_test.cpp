#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

namespace fs = std::filesystem;
using testing::parentmatchProgram;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDirectory;

const fs::path examples = PARENTMATCH_EXAMPLES;
const char* const reportNames[] = {"Parent.out", "Fam.out", "Famgenotypes.out"};

ProgramResult run(const ScratchDirectory& directory, const std::vector<std::string>& arguments) {
    ProgramRun request;
    request.workingDirectory = directory.path();
    request.arguments = arguments;
    return runProgram(parentmatchProgram(), request);
}

struct Reports {
    std::string parent, family, genotypes;
};

Reports reportsIn(const ScratchDirectory& directory) {
    return {directory.read("Parent.out"), directory.read("Fam.out"),
            directory.read("Famgenotypes.out")};
}

Reports legacyReports(const std::string& example, const std::string& radius) {
    ScratchDirectory directory;
    directory.write("parents.PAR", readFile(examples / example / "parents.PAR"));
    directory.write("sons.PRO", readFile(examples / example / "sons.PRO"));
    const ProgramResult result = run(directory, {"-r", radius});
    EXPECT_EQ(0, result.status);
    return reportsIn(directory);
}

Reports namedReports(const std::string& parents, const std::string& offspring,
                     const std::string& radius, std::vector<std::string> extra = {}) {
    ScratchDirectory directory;
    directory.write("p.csv", parents);
    directory.write("o.csv", offspring);
    std::vector<std::string> arguments = {"-r",    radius,        "--parents",
                                          "p.csv", "--offspring", "o.csv"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ProgramResult result = run(directory, arguments);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("\nDONE\n", result.out);
    EXPECT_EQ(
        (std::vector<std::string>{"Fam.out", "Famgenotypes.out", "Parent.out", "o.csv", "p.csv"}),
        directory.entries());
    return reportsIn(directory);
}

void expectSameReports(const Reports& expected, const Reports& found) {
    EXPECT_EQ(expected.parent, found.parent);
    EXPECT_EQ(expected.family, found.family);
    EXPECT_EQ(expected.genotypes, found.genotypes);
}

TEST(NamedReports, ShippedNamedExamplesGiveTheLegacyReports) {
    for (const std::string example : {"penaeus_monodon", "simulated"}) {
        for (const std::string radius : {"0", "2", "6"}) {
            SCOPED_TRACE(example + " at radius " + radius);
            expectSameReports(legacyReports(example, radius),
                              namedReports(readFile(examples / example / "parents.csv"),
                                           readFile(examples / example / "offspring.csv"), radius));
        }
    }
}

// The decisions, by name: the pedigree and pairs tables of the named copies
// are those of the legacy tables.
TEST(NamedReports, ShippedNamedExamplesGiveTheLegacyPedigree) {
    for (const std::string example : {"penaeus_monodon", "simulated"}) {
        SCOPED_TRACE(example);
        ScratchDirectory legacy;
        legacy.write("parents.PAR", readFile(examples / example / "parents.PAR"));
        legacy.write("sons.PRO", readFile(examples / example / "sons.PRO"));
        const std::vector<std::string> outputs = {"-r",      "2",       "--pedigree",
                                                  "ped.tsv", "--pairs", "pairs.tsv"};
        ASSERT_EQ(0, run(legacy, outputs).status);
        ScratchDirectory named;
        named.write("p.csv", readFile(examples / example / "parents.csv"));
        named.write("o.csv", readFile(examples / example / "offspring.csv"));
        std::vector<std::string> arguments = {"--parents", "p.csv", "--offspring", "o.csv"};
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());
        const ProgramResult result = run(named, arguments);
        ASSERT_EQ(0, result.status) << result.err;
        EXPECT_EQ(legacy.read("ped.tsv"), named.read("ped.tsv"));
        EXPECT_EQ(legacy.read("pairs.tsv"), named.read("pairs.tsv"));
    }
}

// A file with its loci in reverse order and, below the header, the two
// alleles of every locus swapped; the first `fixed` cells stay in place.
std::string lociReversed(const std::string& text, std::size_t fixed) {
    std::istringstream lines(text);
    std::string out;
    bool header = true;
    for (std::string line; std::getline(lines, line); header = false) {
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
        std::string row = cells[0];
        for (std::size_t c = 1; c < fixed; ++c) row += "," + cells[c];
        for (std::size_t c = cells.size(); c > fixed; c -= 2) {
            row += header ? "," + cells[c - 2] + "," + cells[c - 1]
                          : "," + cells[c - 1] + "," + cells[c - 2];
        }
        out += row + "\n";
    }
    return out;
}

// The decisions depend on what the loci hold, not on where they stand.
TEST(NamedReports, LociInAnotherOrderGiveTheSameDecisions) {
    const fs::path example = examples / "simulated";
    const auto decide = [](const std::string& parents, const std::string& offspring,
                           const std::string& radius) {
        ScratchDirectory directory;
        directory.write("p.csv", parents);
        directory.write("o.csv", offspring);
        const ProgramResult result =
            run(directory, {"-r", radius, "--parents", "p.csv", "--offspring", "o.csv",
                            "--pedigree", "ped.tsv", "--pairs", "pairs.tsv"});
        EXPECT_EQ(0, result.status) << result.err;
        return std::pair{directory.read("ped.tsv"), directory.read("pairs.tsv")};
    };
    const std::string parents = readFile(example / "parents.csv");
    const std::string offspring = readFile(example / "offspring.csv");
    for (const std::string radius : {"0", "2", "4"}) {
        SCOPED_TRACE("radius " + radius);
        EXPECT_EQ(decide(parents, offspring, radius),
                  decide(lociReversed(parents, 2), lociReversed(offspring, 1), radius));
    }
}

// The shipped shrimp files rewritten: semicolons and CR LF, the sex column
// last and in words, the offspring's loci in reverse order, missing alleles
// as "?" and as an empty cell.
TEST(NamedReports, RewrittenShrimpFilesGiveTheLegacyReports) {
    const std::string parents = readFile(examples / "penaeus_monodon" / "parents.csv");
    const std::string offspring = readFile(examples / "penaeus_monodon" / "offspring.csv");
    std::string rewrittenParents;
    {
        std::istringstream lines(parents);
        for (std::string line; std::getline(lines, line);) {
            // id,sex,rest -> id;rest;sex
            const std::size_t a = line.find(',');
            const std::size_t b = line.find(',', a + 1);
            std::string sex = line.substr(a + 1, b - a - 1);
            if (sex == "F") sex = "Dam";
            if (sex == "M") sex = "male";
            std::string row = line.substr(0, a) + "," + line.substr(b + 1) + "," + sex;
            row = std::regex_replace(row, std::regex(","), ";");
            row = std::regex_replace(row, std::regex("NA"), "?");
            rewrittenParents += row + "\r\n";
        }
    }
    std::string rewrittenOffspring;
    {
        std::istringstream lines(offspring);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            std::istringstream split(line);
            for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
            std::string row = cells[0];
            for (std::size_t c = cells.size(); c > 1; c -= 2) {
                row += "\t" + cells[c - 2] + "\t" + cells[c - 1];
            }
            rewrittenOffspring += std::regex_replace(row, std::regex("NA"), "") + "\n";
        }
    }
    expectSameReports(legacyReports("penaeus_monodon", "2"),
                      namedReports(rewrittenParents, rewrittenOffspring, "2"));
}

// Names with blanks, commas, quotes and letters beyond ASCII take the place
// of the numbers; nothing else in the reports changes.
TEST(NamedReports, NamesAsWrittenTakeThePlaceOfNumbers) {
    const auto nameOf = [](const std::string& id) {
        return id < "2000" ? "Mère " + id + ", tank \"B\"" : "Père Ø " + id;
    };
    std::string parents;
    std::istringstream lines(readFile(examples / "penaeus_monodon" / "parents.csv"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        const std::string id = line.substr(0, comma);
        if (id == "id") {
            parents += line + "\n";
            continue;
        }
        std::string quotedName =
            "\"" + std::regex_replace(nameOf(id), std::regex("\""), "\"\"") + "\"";
        parents += quotedName + line.substr(comma) + "\n";
    }
    std::string offspring =
        std::regex_replace(readFile(examples / "penaeus_monodon" / "offspring.csv"),
                           std::regex("\n([0-9]+),"), "\nOFF $1,");
    const auto renamed = [](const std::string& text) {
        const std::string mothers =
            std::regex_replace(text, std::regex("\\b(1[0-9]{3})\\b"), "Mère $1, tank \"B\"");
        return std::regex_replace(mothers, std::regex("\\b(2[0-9]{3})\\b"), "Père Ø $1");
    };
    Reports expected = legacyReports("penaeus_monodon", "2");
    expected.parent =
        std::regex_replace(renamed(expected.parent), std::regex("\n([0-9]+)\t"), "\nOFF $1\t");
    expected.family = std::regex_replace(renamed(expected.family), std::regex("\n([0-9]+)(\\*?)\t"),
                                         "\nOFF $1$2\t");
    expected.genotypes = std::regex_replace(
        renamed(expected.genotypes), std::regex("OFFSPRING ([0-9]+) *\t"), "OFFSPRING OFF $1\t");
    expectSameReports(expected, namedReports(parents, offspring, "2"));
}

// A parent of unknown sex is tried as a dam and as a sire, never with itself:
// O2 fits U1 alone, and gets no family.
TEST(NamedReports, UnknownSexIsTriedAsBothNeverWithItself) {
    const Reports reports = namedReports("id,sex,A_1,A_2\nU1,U,100,100\nU2,U,104,104\n",
                                         "id,A_1,A_2\nO1,100,104\nO2,100,100\n", "0");
    const std::string separator(65, '-');
    EXPECT_EQ("Radius = 0\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + separator +
                  "\n\nO1\t\tU1(S-TOTAL MATCH)\t\tU1(S-TOTAL MATCH)\n"
                  "\t\tU2(S-TOTAL MATCH)\t\tU2(S-TOTAL MATCH)\n" +
                  separator + "\n\nO2\t\tU1(I-TOTAL MATCH)\t\tU1(I-TOTAL MATCH)\n" + separator +
                  "\n",
              reports.parent);
    EXPECT_EQ("1 sons with assigned family (R =0):\n\nSON\t\tMOTHER\tFATHER\n" + separator +
                  "\nO1\t\tU1\t\tU2\n\t\tU2\t\tU1\n",
              reports.family);
}

// More dams than the legacy identifiers allow mothers: each offspring is
// given its own dam and sire, the dams numbered past 2000.
TEST(NamedReports, ThreeThousandDams) {
    constexpr int dams = 3000;
    constexpr int sires = 40;
    constexpr int loci = 10;
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % 40);
    };
    std::vector<std::vector<int>> genotype(dams + sires);
    std::string header = "id,sex";
    for (int l = 0; l < loci; ++l) {
        header += ",Loc" + std::to_string(l) + "_1,Loc" + std::to_string(l) + "_2";
    }
    std::string parents = header + "\n";
    for (int p = 0; p < dams + sires; ++p) {
        const bool dam = p < dams;
        parents += (dam ? "Dam_" + std::to_string(p) : "Sire_" + std::to_string(p - dams)) +
                   (dam ? ",F" : ",M");
        for (int a = 0; a < 2 * loci; ++a) {
            genotype[p].push_back(100 + 3 * next());
            parents.append(",").append(std::to_string(genotype[p].back()));
        }
        parents += "\n";
    }
    std::string offspring = std::regex_replace(header, std::regex(",sex"), "") + "\n";
    std::vector<std::pair<int, int>> truth;
    for (int o = 0; o < 60; ++o) {
        const int dam = dams - 1 - o * 37;
        const int sire = dams + o % sires;
        truth.emplace_back(dam, sire);
        offspring.append("Off_").append(std::to_string(o));
        for (int l = 0; l < loci; ++l) {
            offspring.append(",").append(std::to_string(genotype[dam][2 * l + next() % 2]));
            offspring.append(",").append(std::to_string(genotype[sire][2 * l + next() % 2]));
        }
        offspring += "\n";
    }
    const Reports reports = namedReports(parents, offspring, "0");
    for (int o = 0; o < 60; ++o) {
        const std::string family = "Dam_" + std::to_string(truth[o].first) + "\t\tSire_" +
                                   std::to_string(truth[o].second - dams) + "\n";
        EXPECT_NE(std::string::npos, reports.family.find(family)) << family;
    }
}

}  // namespace
}  // namespace parentmatch
