#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

using testing::copyLegacyTables;
using testing::ProgramRun;
using testing::readFile;
using testing::ScratchDirectory;

const std::filesystem::path shrimp =
    std::filesystem::path(PARENTMATCH_EXAMPLES) / "penaeus_monodon";

TEST(PedigreeRun, ShrimpPedigreeMatchesTheGoldenFileAndLeavesTheReportsAlone) {
    ScratchDirectory plain;
    copyLegacyTables(plain, shrimp);
    const auto plainRun =
        testing::runProgram(testing::parentmatchProgram(), {plain.path(), {"-r", "2"}, ""});
    ASSERT_EQ(0, plainRun.status) << plainRun.err;

    ScratchDirectory dir;
    copyLegacyTables(dir, shrimp);
    const auto run = testing::runProgram(
        testing::parentmatchProgram(),
        {dir.path(), {"-r", "2", "--pedigree", "ped.tsv", "--pairs", "pairs.tsv"}, ""});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        readFile(std::filesystem::path(PARENTMATCH_TEST_DATA) / "penaeus_monodon_pedigree.tsv"),
        dir.read("ped.tsv"));
    for (const char* report : {"Parent.out", "Fam.out", "Famgenotypes.out"}) {
        EXPECT_EQ(plain.read(report), dir.read(report)) << report;
    }
    EXPECT_EQ(plainRun.out, run.out);
    EXPECT_NE(std::string::npos, run.err.find("59 assigned, 0 ambiguous")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("thresholds: score >= ")) << run.err;
    const std::string pairs = dir.read("pairs.tsv");
    EXPECT_EQ(0u, pairs.rfind("offspring\trank\tdam\tsire\tscore\t", 0));
    // Son 4's three best pairs within the mismatch limit, best first.
    EXPECT_NE(std::string::npos, pairs.find("\n4\t1\t1001\t2001\t")) << pairs;
    EXPECT_NE(std::string::npos, pairs.find("\n4\t3\t")) << pairs;
}

TEST(PedigreeRun, EveryShrimpSonGetsHisKnownParentsAtEveryRadius) {
    const std::string truth = readFile(shrimp / "truth.tsv");
    for (const char* radius : {"0", "1", "2", "4", "6", "8"}) {
        ScratchDirectory dir;
        copyLegacyTables(dir, shrimp);
        const auto run =
            testing::runProgram(testing::parentmatchProgram(),
                                {dir.path(), {"-r", radius, "--pedigree", "ped.tsv"}, ""});
        ASSERT_EQ(0, run.status) << run.err;
        // truth: son, original id, mother, father; pedigree: son, dam, sire, status.
        std::istringstream truthLines(truth);
        std::istringstream pedigreeLines(dir.read("ped.tsv"));
        std::string t, p;
        std::getline(truthLines, t);
        std::getline(pedigreeLines, p);
        int sons = 0;
        while (std::getline(truthLines, t) && std::getline(pedigreeLines, p)) {
            std::istringstream tf(t), pf(p);
            std::string son, original, mother, father, pson, dam, sire, status;
            tf >> son >> original >> mother >> father;
            pf >> pson >> dam >> sire >> status;
            EXPECT_EQ(son, pson);
            EXPECT_EQ("assigned " + mother + " " + father, status + " " + dam + " " + sire)
                << "son " << son << " at radius " << radius;
            ++sons;
        }
        EXPECT_EQ(59, sons);
    }
}

TEST(PedigreeRun, AFileThatCannotBeWrittenKeepsEveryOutputOut) {
    ScratchDirectory dir;
    copyLegacyTables(dir, shrimp);
    const auto run =
        testing::runProgram(testing::parentmatchProgram(),
                            {dir.path(), {"-r", "2", "--pedigree", "missing/ped.tsv"}, ""});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.out.find("can not write missing/ped.tsv output file\n"))
        << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("DONE"));
    EXPECT_EQ("parentmatch: missing/ped.tsv: No such file or directory\n", run.err);
    // The pedigree belongs to the same set as the reports: none is written.
    EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), dir.entries());
}

TEST(PedigreeRun, RefusesToWriteOverATableOrAReport) {
    const char* const clashes[][4] = {
        {"--pedigree", "sons.PRO", "--pairs", "pairs.tsv"},
        {"--pedigree", "./Fam.out", "--pairs", "pairs.tsv"},
        {"--pedigree", "ped.tsv", "--pairs", "parents.PAR"},
        {"--pedigree", "same.tsv", "--pairs", "same.tsv"},
    };
    for (const auto& clash : clashes) {
        ScratchDirectory dir;
        copyLegacyTables(dir, shrimp);
        const auto run = testing::runProgram(
            testing::parentmatchProgram(),
            {dir.path(), {"-r", "2", clash[0], clash[1], clash[2], clash[3]}, ""});
        EXPECT_EQ(1, run.status) << clash[1];
        EXPECT_NE(std::string::npos, run.err.find("name ")) << run.err;
        // Nothing was written and the tables are as they were.
        EXPECT_EQ((std::vector<std::string>{"parents.PAR", "sons.PRO"}), dir.entries()) << clash[1];
        EXPECT_EQ(readFile(shrimp / "sons.PRO"), dir.read("sons.PRO"));
    }
}

}  // namespace
}  // namespace parentmatch
