// Runs the program on bad and odd input, end to end, and checks the exact
// standard output, the exit status, the files left behind, and that the input
// files are never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

// One mother, one father, one son and one locus: at radius 0 both parents are
// semi-included with a total match, at radius 4 both are included, and the
// trio is compatible at any radius of 0 or more.
const std::string parents = "100 104 1001\n104 108 2001\n";
// The son shares 100 with the mother and 108 with the father. Against the mother the distance is
// |100 - 100| + |108 - 104| = 4, and against the father it is 4 as well, hence the change from
// semi-included to included at radius 4.
const std::string sons = "100 108\n";

// The prompt has no line end, so whatever the program prints next follows on the same line.
const std::string prompt = "Input the radius value (0, 2, 4, 6,8 ...): ";
// These strings are built at program start in the order they are written, so each must stand after
// the ones it is made of.
const std::string done = prompt + "\nDONE\n";
// This message ends without a line end, unlike the other fatal ones.
const std::string conversionFailure =
    prompt +
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";
// Parentheses matter here: with braces the string would hold the two characters with codes 65 and
// '-'.
const std::string rule(65, '-');

std::string cannotFind(const std::string& name) {
    return prompt + "can not find " + name + " input file\n";
}

// One prompt, then one line for each report in the order given. The output is compared exactly, so
// callers must pass the names in the order in which the program reports them.
std::string cannotWrite(const std::vector<std::string>& names) {
    std::string out = prompt;
    for (const std::string& name : names) out += "can not write " + name + " output file\n";
    return out;
}

const std::string emptyParents = prompt + "EMPTY PARENTS FILE\n";
const std::string emptySons = prompt + "EMPTY SONS FILE\n";
const std::string sonsColumns = prompt + "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
const std::string parentsColumns = prompt + "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";

// The three report files of a complete run.
struct Reports {
    // The fields are filled by position below: Parent.out, Fam.out, then Famgenotypes.out.
    std::string parentReport;
    std::string familyTable;
    std::string familyGenotypes;
};

// The radius is passed as text because the report shows the value after conversion: an input of
// 99999999999 appears as 2147483647.
std::string parentReportHead(const std::string& radius) {
    return "Radius = " + radius + "\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + rule + "\n";
}

// This heading names no radius, so one constant serves all runs without a family.
const std::string noFamilyTable =
    "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n" + rule + "\n";

// The fixture's one family, with both parents matched as `matchWord`.
Reports oneFamily(const std::string& radius, const std::string& matchWord) {
    // Tabs and blank lines count, since reports are compared whole. matchWord goes to both
    // parents, which works because they lie equally far from the son.
    return {parentReportHead(radius) + "\n1\t\t1001(" + matchWord + ")\t\t2001(" + matchWord +
                ")\n" + rule + "\n",
            "1 sons with assigned family (R =" + radius + "):\n\nSON\t\tMOTHER\tFATHER\n" + rule +
                "\n1\t\t1001\t\t2001\n",
            "\nOFFSPRING 1   \t100 108 \n" + std::string(27, '_') +
                "\nMother 1001\t\t100 104 \nFather 2001\t\t104 108 \n\n"};
}

// At radius 0 both parents are 4 away and get the S- word; at radius 4 that distance is within the
// radius and they get the I- word. The family is the same in both.
const Reports atRadius0 = oneFamily("0", "S-TOTAL MATCH");
const Reports atRadius4 = oneFamily("4", "I-TOTAL MATCH");

// The family genotypes are expected as an empty file, not as a missing one: completeRun still
// lists its name and compares its content.
Reports noCandidates(const std::string& radius) {
    return {parentReportHead(radius), noFamilyTable, ""};
}

// What stands in the directory before the run, and the standard input.
struct Scene {
    // Names may lead into a subdirectory, as long as that directory is listed in directories too.
    std::map<std::string, std::string> files;
    std::vector<std::string> directories;
    std::map<std::string, std::string> links;  // name -> target
    // Files in this list lose all their permissions once their content has been written.
    std::vector<std::string> unreadable;
    bool readOnlyInputs = false;
    // Left empty, the program gets no radius and runs at radius 0, so most cases need not set it.
    std::string input;

    // Like the other with... functions, this changes a copy and returns it, so calls can be
    // chained and shared scenes stay as they are. insert keeps the content of a name that is
    // already present; it does not replace it.
    Scene withFiles(const std::map<std::string, std::string>& more) const {
        Scene scene = *this;
        scene.files.insert(more.begin(), more.end());
        return scene;
    }
    Scene withDirectory(const std::string& name) const {
        Scene scene = *this;
        scene.directories.push_back(name);
        return scene;
    }
    Scene withLink(const std::string& name, const std::string& target) const {
        Scene scene = *this;
        // Unlike insert in withFiles, this replaces the target of a link that is already listed.
        scene.links[name] = target;
        return scene;
    }
    Scene withUnreadable(const std::string& name) const {
        Scene scene = *this;
        scene.unreadable.push_back(name);
        return scene;
    }
    Scene withReadOnlyInputs() const {
        Scene scene = *this;
        scene.readOnlyInputs = true;
        return scene;
    }
    Scene withInput(const std::string& text) const {
        Scene scene = *this;
        scene.input = text;
        return scene;
    }
};

// What the run must give. Every file of the setup that `files` does not name
// must be left exactly as it was.
struct Outcome {
    // Compared exactly with standard output. Standard error is not compared here, only shown when
    // the status is wrong.
    std::string out;
    // Failure is the default; completeRun sets 0.
    int status = 1;
    // Everything that must stand in the directory after the run, the inputs included. The order is
    // free, because expectOutcome sorts a copy.
    std::vector<std::string> entries;
    // Expected content of the files the run writes. Leaving a setup file out of this map is what
    // makes expectOutcome demand that it is untouched.
    std::map<std::string, std::string> files;
};

// The name becomes part of the gtest name, so it must be unique and made of letters and digits.
struct BadInputCase {
    const char* name;
    Scene scene;
    Outcome outcome;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> inputsOnly = {"parents.PAR", "sons.PRO"};
// The reports are expected under these exact names, next to the inputs and with nothing else
// beside them.
const std::vector<std::string> inputsAndReports = {"Fam.out", "Famgenotypes.out", "Parent.out",
                                                   "parents.PAR", "sons.PRO"};

// Sets no radius input, so cases about the radius add withInput.
Scene tables(const std::string& parentsText, const std::string& sonsText) {
    Scene scene;
    scene.files = {{"parents.PAR", parentsText}, {"sons.PRO", sonsText}};
    return scene;
}

// For cases in which the other table is absent or is put there as a directory or a link.
Scene onlyFile(const std::string& name, const std::string& content) {
    Scene scene;
    scene.files = {{name, content}};
    return scene;
}

// Ties each report text to its file name; a mix-up here would fail all complete runs.
std::map<std::string, std::string> withReports(const Reports& reports) {
    return {{"Parent.out", reports.parentReport},
            {"Fam.out", reports.familyTable},
            {"Famgenotypes.out", reports.familyGenotypes}};
}

Outcome completeRun(const Reports& reports) {
    return {done, 0, inputsAndReports, withReports(reports)};
}

// With the default entries, no report may exist after the error, not even an empty one. The empty
// file map means that all setup files must be unchanged.
Outcome fatal(const std::string& out, std::vector<std::string> entries = inputsOnly) {
    return {out, 1, std::move(entries), {}};
}

// A run of the fixture with directories in the way of the named reports: the
// reports are one set, so none is written.
Outcome writeFailure(const std::vector<std::string>& failing) {
    // The failing names are in the listing because the scene made directories of them. For Fam.out
    // alone the directory must hold Fam.out, parents.PAR and sons.PRO, so a Parent.out left behind
    // fails the case even though nothing stood in its way.
    std::vector<std::string> entries = inputsOnly;
    entries.insert(entries.end(), failing.begin(), failing.end());
    return {cannotWrite(failing), 1, entries, {}};
}

// Reserves the full size first, as some texts run to ten million characters.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Built by count, because a literal "\0" turned into a string would stop at the zero and be empty.
const std::string nul(1, '\0');
// Two characters five million times: ten million blanks within one line.
const std::string tenMegabytesOfBlanks = repeated(" \t", 5'000'000);
// Half a million empty lines and half a million with only blanks and CR LF, one million lines in
// all.
const std::string millionBlankLines = repeated("\n", 500'000) + repeated(" \t\r\n", 500'000);
// 18 characters times 10,000 is 180,000, far longer than the real reports, so a report written
// over it without truncation would keep a stale tail.
const std::string staleText = repeated("stale report line\n", 10'000);
const std::map<std::string, std::string> staleReports = {
    {"Parent.out", staleText}, {"Fam.out", staleText}, {"Famgenotypes.out", staleText}};

// Each row gives a name, the scene before the run and the outcome after it. Values that look
// arbitrary are chosen so that one rule alone decides the result; where two errors compete, the
// expected text fixes which is reported first.
const BadInputCase cases[] = {
    // Table files that cannot be read.
    {"MissingParents", onlyFile("sons.PRO", sons), fatal(cannotFind("parents.PAR"), {"sons.PRO"})},
    {"MissingSons", onlyFile("parents.PAR", parents),
     fatal(cannotFind("sons.PRO"), {"parents.PAR"})},
    {"BothMissingNamesParentsOnly", Scene{}, fatal(cannotFind("parents.PAR"), {})},
    {"UnreadableParents", tables(parents, sons).withUnreadable("parents.PAR"),
     fatal(cannotFind("parents.PAR"))},
    {"UnreadableSons", tables(parents, sons).withUnreadable("sons.PRO"),
     fatal(cannotFind("sons.PRO"))},
    {"ReadOnlyTablesAreRead", tables(parents, sons).withReadOnlyInputs(), completeRun(atRadius0)},
    {"DirectoryAsParents", onlyFile("sons.PRO", sons).withDirectory("parents.PAR"),
     fatal(cannotFind("parents.PAR"))},
    {"DirectoryAsSons", onlyFile("parents.PAR", parents).withDirectory("sons.PRO"),
     fatal(cannotFind("sons.PRO"))},
    {"DanglingLinkAsParents", onlyFile("sons.PRO", sons).withLink("parents.PAR", "gone.PAR"),
     fatal(cannotFind("parents.PAR"))},
    {"DeviceAsSons", onlyFile("parents.PAR", parents).withLink("sons.PRO", "/dev/null"),
     fatal(cannotFind("sons.PRO"))},
    {"LinkedTablesAreRead",
     Scene{}
         .withDirectory("store")
         .withFiles({{"store/parents.PAR", parents}, {"store/sons.PRO", sons}})
         .withLink("parents.PAR", "store/parents.PAR")
         .withLink("sons.PRO", "store/sons.PRO"),
     {done,
      0,
      {"Fam.out", "Famgenotypes.out", "Parent.out", "parents.PAR", "sons.PRO", "store"},
      withReports(atRadius0)}},
    {"TableLinkedToAReportIsKept",
     onlyFile("sons.PRO", sons)
         .withFiles({{"Fam.out", parents}})
         .withLink("parents.PAR", "Fam.out"),
     fatal("", {"Fam.out", "parents.PAR", "sons.PRO"})},

    // Tables without rows, and rows of the wrong length.
    {"EmptyParents", tables("", sons), fatal(emptyParents)},
    {"CommentOnlyParents", tables("# mothers\n\n \t\n1 2 #3\n", sons), fatal(emptyParents)},
    {"EmptySons", tables(parents, ""), fatal(emptySons)},
    {"CommentOnlySons", tables(parents, "#100 108\n\r\n"), fatal(emptySons)},
    {"BothEmptyNamesParents", tables("", ""), fatal(emptyParents)},
    {"OddFirstSonsRow", tables(parents, "100 108 112\n"), fatal(sonsColumns)},
    {"ShortSonsRow", tables(parents, sons + "104\n"), fatal(sonsColumns)},
    {"LongSonsRow", tables(parents, sons + "100 108 104 104\n"), fatal(sonsColumns)},
    {"ShortParentsRow", tables("100 104\n104 108 2001\n", sons), fatal(parentsColumns)},
    {"LongParentsRow", tables(parents + "104 108 2002 7\n", sons), fatal(parentsColumns)},
    {"SonsRowsCheckedBeforeParentsRows", tables("100 104\n", sons + "104\n"), fatal(sonsColumns)},

    // Values that do not convert.
    {"Zero", tables("100 0 1001\n104 108 2001\n", sons), fatal(conversionFailure)},
    {"Word", tables(parents, "abc 108\n"), fatal(conversionFailure)},
    {"WordBeforeMarker", tables(parents, sons + "abc #x\n"), fatal(conversionFailure)},
    {"NulAfterValue", tables(parents, "100" + nul + " 108\n"), fatal(conversionFailure)},
    {"LoneMinus", tables(parents, "100 - 108\n"), fatal(conversionFailure)},
    {"LonePlus", tables("100 104 +\n104 108 2001\n", sons), fatal(conversionFailure)},
    {"NonUtf8Value", tables(parents, "100 108 \xff\xfe\n"), fatal(conversionFailure)},
    {"CarriageReturnLeftByDoubleCr", tables(parents, "100 108\n\r\r\n"), fatal(conversionFailure)},

    // Odd input that the rules accept.
    {"NulInsideACommentLine", tables(parents, sons + "5" + nul + "#x\n"), completeRun(atRadius0)},
    {"NonUtf8AfterDigitsIsIgnored", tables(parents, "100\xe9\xff 108\n# caf\xe9\n"),
     completeRun(atRadius0)},
    {"BeyondTheRangeIsClamped", tables("99999999999 104 1001\n104 108 2001\n", sons),
     // The mother (2147483647, 104) lies 4 from both son alleles: no test passes at radius 0.
     completeRun({parentReportHead("0") + "\n1\t\t\t\t\t\t\t2001(S-TOTAL MATCH)\n" + rule + "\n",
                  noFamilyTable, ""})},
    {"BelowTheRangeIsUnusable", tables(parents, "-99999999999 108\n"),
     // Both son alleles become -100000, far from every parent.
     completeRun(noCandidates("0"))},
    {"CrLfLineEnds", tables("100 104 1001\r\n104 108 2001\r\n", "100 108\r\n"),
     completeRun(atRadius0)},
    // "1001\r104" reads as 1001: the parents file is one row of five values.
    {"CrOnlyParentsAreOneLine", tables("100 104 1001\r104 108 2001\r", sons),
     fatal(parentsColumns)},
    // "108\r100" reads as 108: one sons row of three values.
    {"CrOnlySonsAreOneLine", tables(parents, "100 108\r100 108\r"), fatal(sonsColumns)},
    {"TenMegabyteLine", tables("100 104" + tenMegabytesOfBlanks + "1001\n104 108 2001\n", sons),
     completeRun(atRadius0)},
    {"TenMegabyteNumberIsClamped", tables(parents, std::string(10'000'000, '7') + "\n"),
     fatal(sonsColumns)},
    {"MillionBlankLinesAreEmpty", tables(parents, millionBlankLines), fatal(emptySons)},
    {"MillionBlankLinesBeforeRows", tables(millionBlankLines + parents, sons),
     completeRun(atRadius0)},

    // The radius.
    {"NoRadius", tables(parents, sons).withInput(""), completeRun(atRadius0)},
    {"WordRadius", tables(parents, sons).withInput("word\n"), completeRun(atRadius0)},
    {"RadiusWithTrailingText", tables(parents, sons).withInput("4abc\n"), completeRun(atRadius4)},
    {"RadiusAfterBlankLines", tables(parents, sons).withInput("\n \t\n+4\n"),
     completeRun(atRadius4)},
    {"NegativeRadius", tables(parents, sons).withInput("-3\n"), completeRun(noCandidates("-3"))},
    {"RadiusBeyondTheRange", tables(parents, sons).withInput("99999999999\n"),
     completeRun(oneFamily("2147483647", "I-TOTAL MATCH"))},

    // Report files that cannot be written.
    {"DirectoryAsParentReport", tables(parents, sons).withDirectory("Parent.out"),
     writeFailure({"Parent.out"})},
    {"DirectoryAsFamilyTable", tables(parents, sons).withDirectory("Fam.out"),
     writeFailure({"Fam.out"})},
    {"DirectoryAsFamilyGenotypes", tables(parents, sons).withDirectory("Famgenotypes.out"),
     writeFailure({"Famgenotypes.out"})},
    {"DirectoriesAsAllReports",
     tables(parents, sons)
         .withDirectory("Famgenotypes.out")
         .withDirectory("Fam.out")
         .withDirectory("Parent.out"),
     writeFailure({"Parent.out", "Fam.out", "Famgenotypes.out"})},
    {"StaleLongerReportsAreReplaced", tables(parents, sons).withFiles(staleReports),
     completeRun(atRadius0)},
};

// The effective user decides file access, so that is the one asked for.
bool runsAsRoot() { return ::geteuid() == 0; }

// Looks in fixed directories and not along PATH. Without this tool, the cases that need lower
// rights are skipped when the tests run as root.
bool hasSetpriv() {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        if (fs::exists(fs::path(dir) / "setpriv")) return true;
    }
    return false;
}

// Shows the texts only when they are short enough to read.
void expectSameText(const std::string& expected, const std::string& actual,
                    const std::string& name) {
    // Both texts must be short: a failed EXPECT_EQ prints them in full, and some inputs here have
    // millions of characters.
    if (expected.size() < 4096 && actual.size() < 4096) {
        EXPECT_EQ(expected, actual) << name;
    } else {
        EXPECT_TRUE(expected == actual) << name << " differs";
    }
}

// Runs the program in a fresh directory holding `setup` and checks `expected`.
void expectOutcome(const Scene& setup, const Outcome& expected, bool unprivileged) {
    // A new directory for each call, so the second run of a case starts without anything the first
    // one left.
    const ScratchDirectory dir;
    // Setup files are dated a year back, so a file written again with the same content still shows
    // by its time.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    // The order counts: directories first, because files may go inside them; then files, then
    // links; permissions last, because content could not be written after they are removed.
    for (const std::string& name : setup.directories) fs::create_directory(dir.path() / name);
    for (const auto& [name, content] : setup.files) {
        dir.write(name, content);
        fs::last_write_time(dir.path() / name, past);
    }
    // A relative target is resolved from the scratch directory. The target need not exist, which
    // is how the dangling link is made.
    for (const auto& [name, target] : setup.links) fs::create_symlink(target, dir.path() / name);
    for (const std::string& name : setup.unreadable) {
        fs::permissions(dir.path() / name, fs::perms::none);
    }
    if (setup.readOnlyInputs) {
        for (const char* name : {"parents.PAR", "sons.PRO"}) {
            fs::permissions(dir.path() / name,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
    }
    // The other user does not own the directory, and must be able to enter it and create reports
    // there.
    if (unprivileged) fs::permissions(dir.path(), fs::perms::all);

    testing::ProgramRun run;
    run.workingDirectory = dir.path();
    run.input = setup.input;
    run.unprivileged = unprivileged;
    const testing::ProgramResult result = testing::runProgram(testing::parentmatchProgram(), run);

    EXPECT_EQ(expected.out, result.out);
    EXPECT_EQ(expected.status, result.status) << result.err;
    std::vector<std::string> entries = expected.entries;
    std::sort(entries.begin(), entries.end());
    // The whole listing is compared, so a leftover temporary file fails the case as much as a
    // missing report does.
    EXPECT_EQ(entries, dir.entries());
    for (const auto& [name, content] : expected.files) {
        // ASSERT leaves this function before a missing file is read, but it does not end the
        // calling test.
        ASSERT_TRUE(fs::is_regular_file(dir.path() / name)) << name;
        expectSameText(content, dir.read(name), name);
    }
    for (const auto& [name, content] : setup.files) {
        // A stale report that the run replaces is in both maps; its new content has just been
        // checked, so it is not held to the old one.
        if (expected.files.count(name) != 0) continue;
        const fs::path path = dir.path() / name;
        // Gives the owner read access back so that an unreadable input can be compared. Changing
        // permissions does not alter the last write time, so the check after it still holds.
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
        expectSameText(content, dir.read(name), name);
        EXPECT_EQ(past, fs::last_write_time(path)) << name << " was written";
    }
    for (const std::string& name : setup.directories) {
        // A directory in the way of a report or a table must not be removed or replaced.
        EXPECT_TRUE(fs::is_directory(dir.path() / name)) << name;
    }
    for (const auto& [name, target] : setup.links) {
        // Looks at the link itself and not at its target, so a link replaced by a plain file is
        // noticed and a dangling link still passes.
        EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
    }
}

// A fatal input error that writes no report, in a directory without reports.
bool endsBeforeTheReports(const BadInputCase& c) {
    // Filters the cases that can be repeated with old reports in place: a complete run would
    // rightly replace them.
    if (c.outcome.status == 0 || !c.outcome.files.empty()) return false;
    for (const auto& [name, content] : staleReports) {
        // A report name already among the entries is a directory in the way, or a file that an
        // input links to, so a stale report cannot be put there as well.
        if (std::count(c.outcome.entries.begin(), c.outcome.entries.end(), name) != 0) {
            return false;
        }
    }
    return true;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, GivesTheExactOutcomeAndLeavesTheInputsAlone) {
    const BadInputCase& c = GetParam();
    // Root reads any file, so whatever depends on permissions runs as nobody.
    const bool unprivileged =
        runsAsRoot() && (!c.scene.unreadable.empty() || c.scene.readOnlyInputs);
    // Without a way to drop rights, root would read the unreadable files and the expected outcome
    // could not occur.
    if (unprivileged && !hasSetpriv()) GTEST_SKIP() << "running as root without setpriv";

    expectOutcome(c.scene, c.outcome, unprivileged);
    // The second run below makes sense only for errors found before any report is written.
    if (!endsBeforeTheReports(c)) return;
    // The same error must neither empty nor touch reports of an earlier run.
    SCOPED_TRACE("with the reports of an earlier run in place");
    // Only the listing grows. The stale reports are not added to the expected files, so
    // expectOutcome treats them as setup files and checks both their content and their write time.
    Outcome withOldReports = c.outcome;
    for (const auto& [name, content] : staleReports) withOldReports.entries.push_back(name);
    expectOutcome(c.scene.withFiles(staleReports), withOldReports, unprivileged);
}

// The case name serves as the test name, so a single case can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO that takes an input's place after the program looked at it and
// before it opens it: the program must neither wait for a writer nor read
// what one sends, but refuse it as any FIFO given as input.
TEST(InputSwappedForAFifo, IsRefusedWithoutWaiting) {
#ifdef PARENTMATCH_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime must come first, before a preloaded library";
#endif
    // Holds the file to swap, the arguments, and the exact text on each output stream.
    struct Case {
        const char* swapped;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    // Each way of giving input has its own form of the error: with the legacy tables a message
    // also goes to standard output, with the named files only standard error is used. The radius
    // comes from -r, so no prompt is expected.
    const Case cases[] = {
        {"sons.PRO",
         {"-r", "0"},
         "can not find sons.PRO input file\n",
         "parentmatch: sons.PRO: not a regular file\n"},
        {"o.csv",
         {"-r", "0", "--parents", "p.csv", "--offspring", "o.csv"},
         "",
         "parentmatch: cannot read o.csv: not a regular file\n"},
    };
    for (const Case& c : cases) {
        const ScratchDirectory dir;
        // Both kinds of input are written for both cases, so the directory listing at the end is
        // the same for either.
        dir.write("parents.PAR", parents);
        dir.write("sons.PRO", sons);
        // The same trio as in the legacy tables, so without the swap there would be nothing to
        // refuse.
        dir.write("p.csv", "id,sex,L_1,L_2\nF1,F,100,104\nM1,M,104,108\n");
        dir.write("o.csv", "id,L_1,L_2\nO1,100,108\n");
        testing::ProgramRun run;
        run.workingDirectory = dir.path();
        run.arguments = c.arguments;
        ::setenv("PARENTMATCH_FIFO_SWAP", c.swapped, 1);
        ::setenv("LD_PRELOAD", PARENTMATCH_FIFO_SWAP_SHIM, 1);
        // LD_PRELOAD is read when a program starts, so this process is unaffected while the one
        // started here can load the library. Both variables are cleared right after the run, or
        // programs started later would inherit them.
        const testing::ProgramResult result =
            testing::runProgram(testing::parentmatchProgram(), run);
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("PARENTMATCH_FIFO_SWAP");
        // Proves that the swap took place. Otherwise the program would have read a regular file,
        // and the checks below would fail without showing why.
        ASSERT_TRUE(fs::is_fifo(dir.path() / c.swapped)) << c.swapped << " was not swapped";
        EXPECT_EQ(1, result.status) << c.swapped;
        EXPECT_EQ(c.out, result.out) << c.swapped;
        EXPECT_EQ(c.err, result.err) << c.swapped;
        // The FIFO keeps the name of the file it replaced, so the listing is unchanged; a report
        // written before the refusal would show up here.
        EXPECT_EQ((std::vector<std::string>{"o.csv", "p.csv", "parents.PAR", "sons.PRO"}),
                  dir.entries());
    }
}

}  // namespace
}  // namespace parentmatch
