#include "input/genotype_table.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "support/program_run.hpp"

namespace parentmatch {
namespace {

using Row = std::vector<std::int32_t>;

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

GenotypeTable parse(const std::string& content) {
    return parseGenotypeTable(content, "sons.PRO", -99, "#");
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<Row> rows;
    std::vector<bool> missing;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class ReaderAccepts : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReaderAccepts, StoresRowsAndMissingBits) {
    const LineCase& c = GetParam();
    const GenotypeTable table = parse(c.content);
    EXPECT_EQ(c.rows, table.rows());
    ASSERT_EQ(c.missing.size(), table.rowCount());
    for (std::size_t i = 0; i < c.missing.size(); ++i) {
        EXPECT_EQ(c.missing[i], table.rowHasMissingValue(i)) << "row " << i;
    }
}

const std::string nul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Lines, ReaderAccepts,
    ::testing::Values(
        LineCase{"EmptyFile", "", {}, {}},
        LineCase{"OnlyBlankAndCommentLines", "\n  \t\n# note\n\r\n", {}, {}},
        LineCase{"LastLineWithoutFeed", "152 160\n170 174", {{152, 160}, {170, 174}}, {0, 0}},
        LineCase{"CrLfLikeLf", "152 160\r\n170 174\r\n", {{152, 160}, {170, 174}}, {0, 0}},
        LineCase{"BlanksAnywhere", " \t152 \t  160\t \n", {{152, 160}}, {0}},
        LineCase{"ValuesBeforeMarkerDropped", "12 34 #x\n5 6\n", {{5, 6}}, {0}},
        LineCase{"MarkerInsideValue", "12#34\n", {}, {}},
        LineCase{"MarkerBeforeZero", "#0\n", {}, {}},
        LineCase{"ZeroBeforeMarkerGlued", "0#\n", {}, {}},
        LineCase{"LeadingNumberIsRead", "12abc 7 3.7 1e5 +152\n", {{12, 7, 3, 1, 152}}, {0}},
        LineCase{"MissingCodeSetsBit", "-99 150\n150 160\n", {{-99, 150}, {150, 160}}, {1, 0}},
        LineCase{"BadNegativeAndNextReplaced",
                 "152 -99 160 -7 170 174 181 183\n",
                 {{152, -99, 160, -100000, -100000, 174, 181, 183}},
                 {1}},
        LineCase{"ReplacementCarriesOnlyOnce", "-5 150 160\n", {{-100000, -100000, 160}}, {0}},
        LineCase{"TwoBadValuesInARow", "-5 -7 150 160\n", {{-100000, -100000, -100000, 160}}, {0}},
        LineCase{"ReplacedMissingCodeSetsNoBit", "-5 -99 160\n", {{-100000, -100000, 160}}, {0}},
        LineCase{"CarryEndsWithTheLine", "150 -5\n150 160\n", {{150, -100000}, {150, 160}}, {0, 0}},
        LineCase{"ClampedHigh", "99999999999 5\n", {{int32Max, 5}}, {0}},
        LineCase{"ClampedLowIsABadValue", "-99999999999 5 6\n", {{-100000, -100000, 6}}, {0}},
        LineCase{"Int32Limits", "2147483647 -2147483648 7\n", {{int32Max, -100000, -100000}}, {0}},
        LineCase{"NulBeforeMarkerIsAComment", "12" + nul + "#x\n5 6\n", {{5, 6}}, {0}},
        LineCase{"LeadingCSpaceInsideValue", "\v5 \f6 \r7\n", {{5, 6, 7}}, {0}},
        LineCase{"FinalCarriageReturnWithoutFeed", "5 6\r", {{5, 6}}, {0}},
        LineCase{"CarriageReturnsAloneMakeOneLine", "5\r6 7\r8\n", {{5, 7}}, {0}},
        LineCase{"RowsOfDifferentLengths", "1 2 3\n4\n", {{1, 2, 3}, {4}}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    std::string content;
    std::string diagnostic;
};

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class ReaderRejects : public ::testing::TestWithParam<RejectCase> {};

const std::string sizeAdvice =
    "; write sizes as whole numbers above 0, and -99 for a missing allele";

TEST_P(ReaderRejects, WithTheConversionMessageAndTheLine) {
    const RejectCase& c = GetParam();
    try {
        parse(c.content);
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(std::string(conversionFailureText), error.what());
        EXPECT_EQ(c.diagnostic + sizeAdvice, error.diagnostic());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReaderRejects,
    ::testing::Values(
        RejectCase{"Word", "5 6\n# c\nabc 7\n",
                   "sons.PRO:3: value 1: \"abc\" is not an allele size"},
        RejectCase{"Zero", "0\n", "sons.PRO:1: value 1: \"0\" is not an allele size"},
        RejectCase{"ZeroBeforeMarker", "0 #\n", "sons.PRO:1: value 1: \"0\" is not an allele size"},
        RejectCase{"WordBeforeMarker", "abc #\n",
                   "sons.PRO:1: value 1: \"abc\" is not an allele size"},
        RejectCase{"NegativeZero", "5 -0\n", "sons.PRO:1: value 2: \"-0\" is not an allele size"},
        RejectCase{"LoneSign", "5 +\n", "sons.PRO:1: value 2: \"+\" is not an allele size"},
        RejectCase{"LoneVerticalTab", "5 \v\n",
                   "sons.PRO:1: value 2: \"\\x0b\" is not an allele size"},
        RejectCase{"NulStartsAValue", nul + "5\n",
                   "sons.PRO:1: value 1: \"\\x005\" is not an allele size"},
        RejectCase{"NulBeforeValue", nul + " 12\n",
                   "sons.PRO:1: value 1: \"\\x00\" is not an allele size"},
        RejectCase{"CarriageReturnLeftByDoubleCr", "5 6\n\r\r\n",
                   "sons.PRO:2: value 1: \"\\x0d\" is not an allele size"},
        RejectCase{"NonUtf8Bytes", "5 \xff\xfe\n",
                   "sons.PRO:1: value 2: \"\\xff\\xfe\" is not an allele size"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertValueText, FollowsTheCLibraryRule) {
    EXPECT_EQ(152, convertValueText("+152"));
    EXPECT_EQ(-7, convertValueText("-7x"));
    EXPECT_EQ(int32Max, convertValueText("2147483648"));
    EXPECT_EQ(int32Min, convertValueText("-2147483649"));
    EXPECT_EQ(int32Max, convertValueText("99999999999999999999999999"));
    EXPECT_EQ(0, convertValueText("- 5"));
    EXPECT_EQ(12, convertValueText(std::string("12") + nul + "9"));
    // Only the text viewed counts, not what follows it in memory.
    EXPECT_EQ(12, convertValueText(std::string_view("1234").substr(0, 2)));
}

// What a note says, as one comparable text.
std::string describe(const ValueNote& note) {
    return std::to_string(note.line) +
           (note.kind == LenientReading::TrailingText ? " trail " : " neg ") + note.text + " " +
           std::to_string(note.readAs) + (note.nextValueToo ? " +next" : "");
}

TEST(ReadingNotes, NameEveryValueReadOtherwiseThanWrittenOnDataLines) {
    const GenotypeTable table = parse(
        "304.6 304bp +152 99999999999\n"  // a sign or a clamp is no trailing text
        "-7 150 -5\n"
        "-5 -7 150 -99 -99.5\n"
        "1.5 2.5 # a comment line is not read\n"
        "\r152\n");  // white space before the number is part of the rule
    std::vector<std::string> notes;
    for (const ValueNote& note : table.notes().shown) notes.push_back(describe(note));
    EXPECT_EQ(
        (std::vector<std::string>{
            "1 trail 304.6 304", "1 trail 304bp 304", "2 neg -7 -100000 +next", "2 neg -5 -100000",
            "3 neg -5 -100000 +next", "3 neg -7 -100000 +next", "3 trail -99.5 -99"}),
        notes);
    EXPECT_EQ(3u, table.notes().counts[0]);
    EXPECT_EQ(4u, table.notes().counts[1]);
}

TEST(ReadingNotes, ShowAFewPerKindShortAndEscapedAndCountTheRest) {
    std::string content;
    for (int i = 0; i < 25; ++i) content += "1.5 -3\n";
    content += std::string(100, '7') + "x\"\x01\n";
    const GenotypeTable table = parse(content);
    ASSERT_EQ(2 * notesShownPerKind, table.notes().shown.size());
    EXPECT_EQ(26u, table.notes().counts[0]);
    EXPECT_EQ(25u, table.notes().counts[1]);
    const GenotypeTable longValue = parse(std::string(100, '7') + "x\"\x01\n");
    ASSERT_EQ(1u, longValue.notes().shown.size());
    EXPECT_EQ(std::string(40, '7') + "...", longValue.notes().shown[0].text);
    // Forty characters are still shown whole.
    const std::string forty = std::string(39, '7') + "x";
    EXPECT_EQ(forty, parse(forty + "\n").notes().shown[0].text);
    EXPECT_EQ("7x\\x22\\x01", parse("7x\"\x01\n").notes().shown[0].text);
}

// Some 6 MiB of lines of every kind, with values read otherwise than written
// spread over the whole file: read in pieces on several threads.
std::string largeTable() {
    std::string content;
    for (int i = 0; content.size() < (std::size_t{6} << 20); ++i) {
        const std::string id = std::to_string(1000 + i);
        switch (i % 7) {
            case 0:
                content += "# " + id + "\n";
                break;
            case 1:
                content += "\n";
                break;
            case 2:
                content += "152 154 -99 -99 " + id + "\r\n";
                break;
            case 3:
                content += i % 900 == 3 ? "152.5 -7 160 " + id + "\n" : "152 160 " + id + "\n";
                break;
            default:
                content += "\t150  152 158 160 170 " + id + "\n";
        }
    }
    return content + "7 8";  // the last line without a line feed
}

TEST(GenotypeTable, IsTheSameReadInPiecesOnThreads) {
    const std::string content = largeTable();
    const GenotypeTable whole = parseGenotypeTable(content, "sons.PRO", -99, "#", 1);
    ASSERT_GT(whole.notes().counts[0], notesShownPerKind);
    for (const unsigned threads : {2u, 5u, 16u}) {
        const GenotypeTable pieces = parseGenotypeTable(content, "sons.PRO", -99, "#", threads);
        ASSERT_EQ(whole.rowCount(), pieces.rowCount()) << threads;
        for (std::size_t i = 0; i < whole.rowCount(); ++i) {
            ASSERT_TRUE(std::ranges::equal(whole.row(i), pieces.row(i))) << threads << " row " << i;
            ASSERT_EQ(whole.lineNumber(i), pieces.lineNumber(i)) << threads << " row " << i;
            ASSERT_EQ(whole.rowHasMissingValue(i), pieces.rowHasMissingValue(i)) << threads;
        }
        std::vector<std::string> expected;
        std::vector<std::string> got;
        for (const ValueNote& note : whole.notes().shown) expected.push_back(describe(note));
        for (const ValueNote& note : pieces.notes().shown) got.push_back(describe(note));
        EXPECT_EQ(expected, got) << threads;
        EXPECT_EQ(whole.notes().counts[0], pieces.notes().counts[0]) << threads;
        EXPECT_EQ(whole.notes().counts[1], pieces.notes().counts[1]) << threads;
    }
}

TEST(GenotypeTable, ReadInPiecesNamesTheFirstBadValueOfTheFile) {
    std::string content = largeTable();
    // One bad value past the middle and one near the end: the later piece
    // may fail first, but the earlier value is the one reported.
    const std::size_t middle = content.find('\n', content.size() / 2) + 1;
    const std::size_t nearEnd = content.find('\n', content.size() - 1000) + 1;
    content.insert(nearEnd, "late 1\n");
    content.insert(middle, "5 x5\n");
    const auto line = 1 + std::count(content.begin(), content.begin() + middle, '\n');
    for (const unsigned threads : {1u, 4u}) {
        try {
            parseGenotypeTable(content, "sons.PRO", -99, "#", threads);
            FAIL() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ("sons.PRO:" + std::to_string(line) +
                          ": value 2: \"x5\" is not an allele size" + sizeAdvice,
                      error.diagnostic())
                << threads;
        }
    }
}

TEST(GenotypeTable, WithoutACommentMarkerNoByteMakesALineAComment) {
    // Byte 0xff is no marker when there is none: its value is refused.
    try {
        parseGenotypeTable("1 2\n3 \xff\n", "sons.PRO", -99, "", 1);
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ("sons.PRO:2: value 2: \"\\xff\" is not an allele size" + sizeAdvice,
                  error.diagnostic());
    }
}

// The address space this process holds now, in bytes.
std::size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

// The rows of `content` read on one thread with only `room` bytes of address
// space to spare.
int rowsReadWithinRoom(const std::string& content, std::size_t room) {
    const rlim_t limit = addressSpaceInUse() + room;
    const rlimit capped{limit, limit};
    setrlimit(RLIMIT_AS, &capped);
    return static_cast<int>(parseGenotypeTable(content, "sons.PRO", -99, "#", 1).rowCount());
}

TEST(GenotypeTable, RoomReservedAfterTheFirstRowIsNoMoreThanTheRestCanHold) {
    // One row, then 20 MB of blank lines: at most 10 M values or rows would
    // fit in those bytes, and none are there; reading it must not ask for
    // room for 20 M rows and 30 M values (some 440 MB).
    const std::string content = "1 2\n" + std::string(std::size_t{20} << 20, '\n');
    if (addressSpaceInUse() == 0) GTEST_SKIP() << "no /proc/self/status here";
    EXPECT_EXIT(std::_Exit(rowsReadWithinRoom(content, std::size_t{320} << 20)),
                ::testing::ExitedWithCode(1), "");
}

TEST(GenotypeTable, KeepsTheLineOfEachRow) {
    const GenotypeTable table = parse("# header\n\n1 2\n\n3 4\n");
    ASSERT_EQ(2u, table.rowCount());
    EXPECT_EQ(3u, table.lineNumber(0));
    EXPECT_EQ(5u, table.lineNumber(1));
}

TEST(ReadGenotypeTable, NamesTheFileWhenItCannotBeFound) {
    try {
        readGenotypeTable("no-such-file.PAR", -99, "#");
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ("can not find no-such-file.PAR input file\n", std::string(error.what()));
        EXPECT_EQ("no-such-file.PAR", error.file());
    }
}

TEST(ReadGenotypeTable, ReadsALargeFileInPiecesOnThreadsAsWritten) {
    const testing::ScratchDirectory dir;
    const std::string content = largeTable();
    dir.write("sons.PRO", content);
    const GenotypeTable whole = parseGenotypeTable(content, "sons.PRO", -99, "#", 1);
    // No thread count (0) reads it on one, as the parser does.
    for (const unsigned threads : {0u, 1u, 3u, 8u}) {
        const GenotypeTable read =
            readGenotypeTable((dir.path() / "sons.PRO").string(), -99, "#", threads);
        ASSERT_EQ(whole.rowCount(), read.rowCount()) << threads;
        for (std::size_t i = 0; i < whole.rowCount(); ++i) {
            ASSERT_TRUE(std::ranges::equal(whole.row(i), read.row(i))) << threads << " row " << i;
        }
    }
}

TEST(ReadGenotypeTable, ReadsAFileWhoseSizeSaysNothing) {
    // A kernel file: size 0, content a number and a line feed.
    const std::string path = "/proc/sys/kernel/pid_max";
    std::ifstream in(path);
    std::int32_t value = 0;
    if (!(in >> value)) GTEST_SKIP() << path << " cannot be read here";
    for (const unsigned threads : {1u, 4u}) {
        EXPECT_EQ((std::vector<Row>{{value}}), readGenotypeTable(path, -99, "#", threads).rows())
            << threads;
    }
}

TEST(ReadGenotypeTable, GivesTheSystemsReasonWhenAReadFails) {
    // Reading this process's memory at address 0 fails with EIO.
    const std::string path = "/proc/self/mem";
    if (!std::filesystem::is_regular_file(path) || !std::ifstream(path))
        GTEST_SKIP() << path << " cannot be opened here";
    try {
        readGenotypeTable(path, -99, "#");
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ("can not find " + path + " input file\n", std::string(error.what()));
        EXPECT_EQ(path + ": " + std::strerror(EIO), error.diagnostic());
    }
}

TEST(ReadGenotypeTable, RefusesADirectory) {
    EXPECT_THROW(readGenotypeTable(".", -99, "#"), FatalError);
}

}  // namespace
}  // namespace parentmatch
