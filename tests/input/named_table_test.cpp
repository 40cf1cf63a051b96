/*
 * Feeds small genotype tables, written as string literals, to the named-table reader and checks
 * what comes back. Layouts that should be accepted are turned into a Dataset and compared with one
 * built from a plain reference pair, so each format only has to agree with that pair. The
 * NamedReader tests pin down absolute values: names, sizes, line numbers, notes and locus names.
 * Refused input is checked through the thrown Error, whose full text is compared, so a change of
 * wording in the reader has to be repeated here. The two table-driven suites take their cases from
 * the lists after them, and a new format or problem is added there as one more entry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <parentmatch/parentmatch.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace parentmatch {
namespace {

// The fixed file name is what the reader puts in front of its notes and errors, so the expected
// texts that start with "parents.csv" depend on it.
NamedTable parents(const std::string& content, const NamedInputOptions& options = {}) {
    return parseNamedGenotypes(content, "parents.csv", NamedRole::Parents, options);
}

// Same as parents() but for the offspring role, where no sex column is required; the expected
// messages below rely on the name "offspring.csv".
NamedTable offspring(const std::string& content, const NamedInputOptions& options = {}) {
    return parseNamedGenotypes(content, "offspring.csv", NamedRole::Offspring, options);
}

// Flattens the matrix animal by animal, keeping the order of loci and of the two alleles within a
// locus, so two matrices can be compared with one EXPECT_EQ. Missing alleles show up as 0, and a
// locus with one missing allele gives two zeros: M_114 with 150,152,NA,203 becomes 150, 152, 0, 0.
std::vector<std::int32_t> allAlleles(const GenotypeMatrix& matrix) {
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < matrix.individualCount(); ++i) {
        const auto row = matrix.row(i);
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

// The same three parents written many ways: a dam, a sire and one of unknown
// sex, two loci, the sire missing one allele at Lm2.
const std::string referenceParents =
    "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n"
    "F_023,F,152,156,201,205\n"
    "M_114,M,150,152,NA,203\n"
    "X 7,U,160,160,199,211\n";

// One accepted way of writing the reference animals. Both texts must describe the same animals,
// loci and alleles as the reference pair, in the same order of animals; only the notation may
// differ.
struct VariantCase {
    const char* name;
    std::string parents;
    std::string offspring;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of VariantCase. The cases are instantiated without a name generator and are numbered in the test
// names, so this is what makes a failure show "Semicolons" instead of just an index and raw bytes.
void PrintTo(const VariantCase& c, std::ostream* out) { *out << c.name; }

// OFF_1 has its larger allele first at Lm1 and Lm2 (152,150 and 205,203), and OFF_2 lacks both
// alleles of Lm1. Every variant has to reproduce that pattern.
const std::string referenceOffspring =
    "id,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n"
    "OFF_1,152,150,205,203\n"
    "OFF_2,NA,NA,201,211\n";

// Needs no state of its own; the fixture only ties the test body to the parameter type.
class NamedVariants : public ::testing::TestWithParam<VariantCase> {};

// Both sides go through the same reader, so this proves agreement with the reference notation and
// not that the reference itself is read correctly. A mistake made alike on both sides would pass
// here; the NamedReader tests compare with literal values for that reason.
TEST_P(NamedVariants, ReadAsTheReferenceFiles) {
    const VariantCase& c = GetParam();
    const Dataset expected =
        datasetFromNamedTables(parents(referenceParents), offspring(referenceOffspring));
    // Parents and offspring of one case may use different delimiters, suffix styles and column
    // orders, because each text is parsed by itself before the two tables are joined.
    const Dataset found = datasetFromNamedTables(parents(c.parents), offspring(c.offspring));
    // Locus names are compared as well as alleles, since the suffixes differ between cases: Lm1_1,
    // Lm1a, Lm1.1 and a repeated Lm1 all have to end up as Lm1.
    EXPECT_EQ(expected.locusNames(), found.locusNames());
    EXPECT_EQ(expected.parentNames(), found.parentNames());
    EXPECT_EQ(expected.parentSex(), found.parentSex());
    EXPECT_EQ(expected.offspringNames(), found.offspringNames());
    EXPECT_EQ(allAlleles(expected.parents()), allAlleles(found.parents()));
    // In ColumnsInAnotherOrderAndOtherColumns the offspring text lists Lm2 before Lm1 while the
    // parents list Lm1 first. This comparison holds only if offspring alleles are lined up with
    // the parents' loci by name and not by position.
    EXPECT_EQ(allAlleles(expected.offspring()), allAlleles(found.offspring()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NamedVariants,
    ::testing::Values(
        VariantCase{"Reference", referenceParents, referenceOffspring},
        VariantCase{"Semicolons",
                    "id;sex;Lm1_1;Lm1_2;Lm2_1;Lm2_2\n"
                    "F_023;F;152;156;201;205\nM_114;M;150;152;NA;203\nX 7;U;160;160;199;211\n",
                    "id;Lm1_1;Lm1_2;Lm2_1;Lm2_2\nOFF_1;152;150;205;203\nOFF_2;NA;NA;201;211\n"},
        VariantCase{"TabsAndBlanksAroundCells",
                    "id\tsex\tLm1_1\tLm1_2\tLm2_1\tLm2_2\n"
                    "F_023 \tF\t152\t 156\t201\t205\nM_114\tM\t150\t152\t\t203\n"
                    "X 7\tU\t160\t160\t199\t211\n",
                    "id\tLm1_1\tLm1_2\tLm2_1\tLm2_2\nOFF_1\t152\t150\t205\t203\n"
                    "OFF_2\t\t\t201\t211\n"},
        VariantCase{"QuotedCells",
                    "\"id\",\"sex\",\"Lm1_1\",\"Lm1_2\",\"Lm2_1\",\"Lm2_2\"\n"
                    "\"F_023\", \"F\" ,\"152\",156,201,205\n\"M_114\",M,150,152,\"NA\",203\n"
                    "\"X 7\",U,160,160,199,211\n",
                    "id,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n\"OFF_1\",152,150,205,203\nOFF_2,,,201,211\n"},
        VariantCase{"ByteOrderMarkCrLfAndComments",
                    "\xef\xbb\xbf# exported from the hatchery sheet\r\n#\r\n"
                    "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\r\n"
                    "F_023,F,152,156,201,205\r\nM_114,M,150,152,NA,203\r\n"
                    "X 7,U,160,160,199,211\r\n,,,,,\r\n",
                    "\xef\xbb\xbfid,Lm1_1,Lm1_2,Lm2_1,Lm2_2\r\nOFF_1,152,150,205,203\r\n\r\n"
                    "OFF_2,NA,NA,201,211"},
        VariantCase{"ExcelSepLineNamingTheHeadersDelimiter",
                    "sep=;\r\nid;sex;Lm1_1;Lm1_2;Lm2_1;Lm2_2\r\n"
                    "F_023;F;152;156;201;205\r\nM_114;M;150;152;NA;203\r\n"
                    "X 7;U;160;160;199;211\r\n",
                    "\xef\xbb\xbfsep=,\nid,Lm1_1,Lm1_2,Lm2_1,Lm2_2\nOFF_1,152,150,205,203\n"
                    "OFF_2,NA,NA,201,211\n"},
        VariantCase{"LettersAndDotsAndRepeatedNames",
                    "id,sex,Lm1a,Lm1b,Lm2.1,Lm2.2\n"
                    "F_023,F,152,156,201,205\nM_114,M,150,152,NA,203\nX 7,U,160,160,199,211\n",
                    "id,Lm1,Lm1,Lm2,Lm2\nOFF_1,152,150,205,203\nOFF_2,NA,NA,201,211\n"},
        VariantCase{"EveryDefaultMissingCode",
                    "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n"
                    "F_023,F,152,156,201,205\nM_114,M,150,152,?,203\nX 7,U,160,160,199,211\n",
                    "id,Lm1_1,Lm1_2,Lm2_1,Lm2_2\nOFF_1,152,150,205,203\nOFF_2,0,-9,201,211\n"},
        VariantCase{"OneAlleleMissingMakesTheLocusMissing",
                    "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n"
                    "F_023,F,152,156,201,205\nM_114,M,150,152,203,-99\nX 7,U,160,160,199,211\n",
                    "id,Lm1_1,Lm1_2,Lm2_1,Lm2_2\nOFF_1,152,150,205,203\nOFF_2,151,,201,211\n"},
        VariantCase{"ColumnsInAnotherOrderAndOtherColumns",
                    "name,Lm1_1,Lm1_2,tank,Lm2_1,Lm2_2,SEX\n"
                    "F_023,152,156,T1,201,205,female\nM_114,150,152,T1,NA,203,Sire\n"
                    "X 7,160,160,T2,199,211,hermaphrodite\n",
                    "id,Lm2_1,Lm2_2,Lm1_1,Lm1_2,sex\nOFF_1,205,203,152,150,M\n"
                    "OFF_2,201,211,NA,NA,F\n"},
        // A formatted sheet leaves spaces, no-break spaces (U+00A0; the byte 0xA0
        // in Windows-1252) and quotes around numbers.
        VariantCase{"BlanksAndNoBreakSpacesAroundSizesAndSex",
                    "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\r\n"
                    "F_023,\"F \",\"152 \",156\xc2\xa0,201,\"\xc2\xa0"
                    "205\"\r\n"
                    "M_114,M\xa0,150,152,\" NA\",203\xa0\r\n"
                    "X 7,U,\"160\",\"160\",199,211\r\n",
                    "id,Lm1_1,Lm1_2,Lm2_1,Lm2_2\nOFF_1,152,150,205,203\nOFF_2,\" \",NA,201,211\n"},
        VariantCase{
            "DecimalSizesRounded",
            "id,sex,Lm1_1,Lm1_2,Lm2_1,Lm2_2\n"
            "F_023,F,151.5,156.2,201,205\nM_114,M,150,152.49,NA,203\n"
            "X 7,unknown,160,160,199,211\n",
            "id;Lm1_1;Lm1_2;Lm2_1;Lm2_2\nOFF_1;152,37;150;205;203\nOFF_2;NA;NA;201;211\n"}));

// The first column is called Animal, not id: it is taken as the identifier by its position.
TEST(NamedReader, ReadsNamesWithCommasQuotesAndNonAsciiLetters) {
    const NamedTable table = parents(
        "Animal,sex,Lm1_1,Lm1_2\n"
        "\"Dam, tank 3\",F,152.6,153\n"
        "\"He said \"\"hi\"\"\",M,150,150\n"
        "  Mère Çà 🦐  ,U,151,152.5\n");
    // Inside quotes a comma belongs to the name and a doubled quote stands for one. The blanks
    // around the unquoted third name are dropped, while the ones between its words stay.
    EXPECT_EQ((std::vector<std::string>{"Dam, tank 3", "He said \"hi\"", "Mère Çà 🦐"}),
              table.names());
    EXPECT_EQ((std::vector<Sex>{Sex::Female, Sex::Male, Sex::Unknown}), table.sex());
    // Halves round up and not to the nearest even number: 152.5 gives 153. The first animal is
    // homozygous only after rounding, as 152.6 meets 153.
    EXPECT_EQ((std::vector<std::int32_t>{153, 153, 150, 150, 151, 153}),
              allAlleles(table.genotypes()));
    // Two cells were changed by rounding, 152.6 and 152.5; the whole sizes are not counted.
    EXPECT_EQ(2u, table.roundedSizes());
    EXPECT_EQ((std::vector<std::uint64_t>{2, 3, 4}), table.lines());
}

// Three decimals read with the decimal mark of the file's locale, as before
// thousands separators were told apart.
TEST(NamedReader, ThreeDecimalsAreDecimalsWhereTheMarkIsTheLocalesDecimal) {
    // With commas between cells the point is the decimal mark, so 99.500 is 99.5 and rounds to
    // 100, and 1.523 rounds to 2. It must not be taken for 1523.
    const NamedTable comma = offspring("id,L_1,L_2\nA,99.500,1.523\n");
    EXPECT_EQ((std::vector<std::int32_t>{100, 2}), allAlleles(comma.genotypes()));
    // The mirror image: with semicolons between cells the decimal mark is the comma. A point in
    // the same place, 1.523, is refused as ambiguous in the SizesWithThousandsSeparators case
    // below.
    const NamedTable semicolon = offspring("id;L_1;L_2\nA;99,500;1,523\n");
    EXPECT_EQ((std::vector<std::int32_t>{100, 2}), allAlleles(semicolon.genotypes()));
}

// Line numbers have to match what a text editor shows, or the places given in messages would be
// useless.
TEST(NamedReader, LineNumbersCountCommentsAndQuotedLineBreaks) {
    const NamedTable table =
        offspring("# one\n# two\nid,note,Lm1_1,Lm1_2\nA,\"two\nlines\",1,2\n\nC,,3,4\n");
    EXPECT_EQ((std::vector<std::uint64_t>{4, 7}), table.lines());
}

TEST(NamedReader, AnUnnamedFirstColumnOfIdentifiersIsRead) {
    // R's write.csv of a data frame whose row names are the identifiers.
    const NamedTable table = offspring("\"\",\"L_1\",\"L_2\"\n\"1\",150,152\n\"3\",150,150\n");
    // The identifiers here skip a number (1, 3 and below 0, 2), and no id column follows. The
    // RowNumbers cases of NamedBadFiles hold the opposite: an unbroken run from 1 or 0 in front of
    // a real id column, which is refused. A change to that check has to keep both results.
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), table.names());
    EXPECT_EQ((std::vector<std::string>{"0", "2"}), offspring(",L_1,L_2\n0,1,2\n2,1,2\n").names());
}

// Notes do not stop the reading: the table is returned and carries them, in contrast to problems,
// which are thrown.
TEST(NamedReader, NotesIgnoredColumnsAndSexesWithoutCandidates) {
    // The trailing comma of the header makes a sixth column without a name, which is allowed and
    // noted. The only parent is F, so there is a possible dam but nobody who could be a sire; a U
    // would have been enough to prevent the warning, since it can be either.
    const NamedTable table = parents("id,tank,sex,Lm1_1,Lm1_2,\nA,1,F,150,152,\n");
    EXPECT_EQ((std::vector<std::string>{
                  "parents.csv: column \"tank\" is ignored (not the identifier, sex or an "
                  "allele column)",
                  "parents.csv: column 6 has no name and is ignored",
                  "parents.csv: warning: no parent is M or U, so no offspring can be given a "
                  "sire"}),
              table.notes());
}

// An identifier such as #12 (or Excel's #N/A), saved unquoted, makes its row a
// comment: the row is skipped as before, but not in silence.
TEST(NamedReader, NotesCommentLinesShapedLikeRows) {
    const NamedTable table = offspring(
        "# from the hatchery sheet\nid,L_1,L_2\nA,150,152\n#12,150,150\n#N/A,,\n"
        "# two, words\n\"#13\",152,152\n");
    // The quotes around "#13" keep it from being a comment, and the name comes back without them.
    // This is the remedy the warning offers, so the two must keep matching.
    EXPECT_EQ((std::vector<std::string>{"A", "#13"}), table.names());
    EXPECT_EQ((std::vector<std::string>{
                  "offspring.csv:4: warning: this line starts with # and is skipped as a "
                  "comment, though it holds the 3 cells of a row; to read it as an animal, "
                  "quote its identifier (\"#12\")",
                  "offspring.csv:5: warning: this line starts with # and is skipped as a "
                  "comment, though it holds the 3 cells of a row; to read it as an animal, "
                  "quote its identifier (\"#N/A\")"}),
              table.notes());
}

TEST(NamedReader, ALocusNameEndingInALetterNeedsSuffixedOrRepeatedColumns) {
    // DTLP110a,DTLP110b is locus DTLP110 in the letter style; a locus really
    // named DTLP110a is written DTLP110a_1,DTLP110a_2 or DTLP110a,DTLP110a.
    EXPECT_EQ(std::vector<std::string>{"DTLP110"},
              offspring("id,DTLP110a,DTLP110b\nA,1,2\n").locusNames());
    // Only the last suffix is taken off: _1 and _2 go, and the letter before them stays in the
    // name.
    EXPECT_EQ(std::vector<std::string>{"DTLP110a"},
              offspring("id,DTLP110a_1,DTLP110a_2\nA,1,2\n").locusNames());
    // Two identical names form a pair as they are, so the final letter is not treated as an allele
    // suffix.
    EXPECT_EQ(std::vector<std::string>{"DTLP110a"},
              offspring("id,DTLP110a,DTLP110a\nA,1,2\n").locusNames());
    // The point in the middle of the name must not be mistaken for the separator of the
    // Lm1.1,Lm1.2 style; the suffix is looked for at the end only.
    EXPECT_EQ(std::vector<std::string>{"ZUXP4.82"},
              offspring("id,ZUXP4.82_1,ZUXP4.82_2\nA,1,2\n").locusNames());
    // Quoted blanks kept alike on both names are part of the locus name.
    EXPECT_EQ(std::vector<std::string>{" L"},
              offspring("id,\" L_1\",\" L_2\"\nA,1,2\n").locusNames());
}

// The given codes are the whole list and are not added to the defaults, so a user can make NA an
// error.
TEST(NamedReader, MissingListReplacesTheDefaults) {
    NamedInputOptions options;
    options.missingCodes = {"-1", "x"};
    const NamedTable table = offspring("id,L_1,L_2,M_1,M_2\nA,-1,150,x,x\n", options);
    // L has one missing code and one real size, 150. The size is dropped too, which is why four
    // zeros are expected and not three.
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 0}), allAlleles(table.genotypes()));
    try {
        // The result is not used, because the call is expected to throw. Should it return, FAIL()
        // ends the test at once, so a missing exception cannot pass unnoticed.
        offspring("id,L_1,L_2\nA,NA,\n", options);
        FAIL() << "NA and the empty cell are sizes no more";
    } catch (const Error& error) {
        // Both cells of the row are reported in one Error, joined by a line break. The empty cell
        // has its own wording, as there is no text to quote, and both texts name the options in
        // use instead of NA.
        EXPECT_STREQ(
            "offspring.csv:2: column \"L_1\": \"NA\": sizes are base pairs such as 152; this "
            "cell holds text (write missing alleles as -1 or x, the codes of --missing)\n"
            "offspring.csv:2: column \"L_2\": the cell is empty; write a size, or one of the "
            "missing codes of --missing",
            error.what());
    }
}

TEST(NamedReader, AdviceOnMissingAllelesNamesTheCodesInUse) {
    // With NA and the empty cell no missing codes, telling the user to write
    // those sends them back to the same error.
    NamedInputOptions options;
    options.missingCodes = {"-1", "x"};
    // The two cells take different paths to an error: NA is refused as text and -5 as a size that
    // is not positive. Each message carries its own advice on missing alleles, so both have to be
    // checked.
    for (const std::string cell : {"NA", "-5"}) {
        try {
            offspring("id,L_1,L_2\nA," + cell + ",150\n", options);
            FAIL() << cell;
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_EQ(std::string::npos, message.find("as NA or leave the cell empty")) << message;
            // Neither cell nor the column name L_1 contains "-1", so finding it shows that the
            // message lists the configured codes.
            EXPECT_NE(std::string::npos, message.find("-1")) << message;
        }
    }
}

// Many groups must not overflow into a value that passes as a size.
TEST(NamedReader, ASizeWithManyThousandsGroupsIsText) {
    // Read as groups of thousands, this number is far beyond the 64-bit limit of about 1.8e19, and
    // an unchecked multiplication could wrap round to something between 1 and 100000. The cell is
    // expected to be reported as text, not as a size with a thousands separator.
    try {
        offspring("id;L_1;L_2\nA;1.000.000.000.000.000.000.000.000;150\n");
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(
            "offspring.csv:2: column \"L_1\": \"1.000.000.000.000.000.000.000.000\": "
            "sizes are base pairs such as 152; this cell holds text (write missing "
            "alleles as NA or leave the cell empty)",
            error.what());
    }
}

// Words have to match as a whole: f and female are known, but fem is not. An unrecognised or empty
// word gives nullopt, which is kept apart from Sex::Unknown so that a typing error is reported
// instead of quietly making the animal a candidate for both roles.
TEST(SexWords, AreReadInAnyCase) {
    EXPECT_EQ(Sex::Female, parseSex("f"));
    EXPECT_EQ(Sex::Female, parseSex("DAM"));
    EXPECT_EQ(Sex::Male, parseSex("Male"));
    EXPECT_EQ(Sex::Male, parseSex("sire"));
    EXPECT_EQ(Sex::Unknown, parseSex("U"));
    EXPECT_EQ(Sex::Unknown, parseSex("Hermaphrodite"));
    EXPECT_EQ(std::nullopt, parseSex(""));
    EXPECT_EQ(std::nullopt, parseSex("FM"));
    EXPECT_EQ(std::nullopt, parseSex("fem"));
}

// One refused text with the complete error it must cause.
struct BadCase {
    const char* name;
    NamedRole role;
    // Held as std::string because the workbook case contains zero bytes, which a plain C string
    // could not carry.
    std::string content;
    // The whole text of the Error: when a file has several problems they appear in the order of
    // the file, joined by line breaks and without one at the end.
    std::string message;
    // Line of the first problem listed, counted from 1; 0 when the problem concerns the file as a
    // whole.
    std::uint64_t line;
    // Column of the first problem, counted from 1 in cells and not in characters; 0 when no single
    // cell is to blame, as with a missing sex column.
    std::uint64_t column;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// Like NamedVariants, it adds nothing to the base class and exists to carry the BadCase parameter.
class NamedBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(NamedBadFiles, ListEveryProblemWithItsPlaceAndFix) {
    const BadCase& c = GetParam();
    // Has to agree with the prefix in the expected messages, which is written out in every case.
    const std::string file = c.role == NamedRole::Parents ? "parents.csv" : "offspring.csv";
    try {
        // Calls the parser directly, since the role comes from the case, and with default options,
        // so the advice in these messages speaks of NA and the empty cell.
        parseNamedGenotypes(c.content, file, c.role, {});
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(c.message, error.what());
        EXPECT_EQ(file, error.file());
        EXPECT_EQ(c.line, error.line());
        EXPECT_EQ(c.column, error.column());
    }
}

const std::string pHeader = "id,sex,Lm1_1,Lm1_2\n";

// Gives exactly one problem per row: the identifiers A0, A1, ... are all different, the x is no
// size and 150 is valid. Any second fault in a row would upset the count that
// manyTextCellsMessage() expects.
std::string manyTextCells(int count) {
    std::string content = "id,L_1,L_2\n";
    for (int i = 0; i < count; ++i)
        content.append("A").append(std::to_string(i)).append(",x,150\n");
    return content;
}

// Builds the text expected for manyTextCells() with the same count. It holds only for counts above
// 20, as it writes out 20 entries and then a closing line with the rest.
std::string manyTextCellsMessage(int count) {
    std::string message;
    // The 20 is the number of problems the reader lists before it merely counts them; if that
    // limit changes, this loop, the subtraction below and the name of the case that uses it must
    // follow.
    for (int i = 0; i < 20; ++i) {
        if (!message.empty()) message += '\n';
        message += "offspring.csv:" + std::to_string(i + 2) +
                   ": column \"L_1\": \"x\": sizes are base pairs such as 152; this cell holds "
                   "text (write missing alleles as NA or leave the cell empty)";
    }
    // With 23 bad cells, 20 are listed and "3 more problems not listed" follows. This closing line
    // names the file without a line number.
    return message + "\noffspring.csv: " + std::to_string(count - 20) + " more problems not listed";
}

INSTANTIATE_TEST_SUITE_P(
    Problems, NamedBadFiles,
    ::testing::Values(
        BadCase{"Empty", NamedRole::Parents, "# only a comment\n\n",
                "parents.csv: the file is empty; it needs a header row naming the columns, then "
                "one row per animal",
                0, 0},
        BadCase{"Workbook", NamedRole::Parents, std::string("PK\x03\x04\0\0", 6),
                "parents.csv: this is a spreadsheet workbook (such as .xlsx), not delimited "
                "text; save the sheet as CSV (comma-separated values)",
                0, 0},
        BadCase{"Utf16", NamedRole::Offspring, "\xff\xfei\0d\0",
                "offspring.csv: this text is in UTF-16; save it as UTF-8 CSV", 0, 0},
        BadCase{"NoDelimiter", NamedRole::Offspring, "#\nid Lm1_1 Lm1_2\nA 1 2\n",
                "offspring.csv:2: cannot tell the delimiter from the header row; separate its "
                "cells with commas, semicolons or tabs (one kind)",
                2, 0},
        BadCase{"SepLineNamingAnotherDelimiter", NamedRole::Offspring,
                "sep=,\r\nid;Lm1_1;Lm1_2\r\nA;1;2\r\n",
                "offspring.csv:1: the first line \"sep=,\" names the comma as the delimiter, "
                "but the header row on line 2 uses semicolons; delete the first line, or make "
                "it sep=;",
                1, 0},
        BadCase{"SepLineNamingNoDelimiterReadHere", NamedRole::Offspring,
                "sep=|\nid|Lm1_1|Lm1_2\nA|1|2\n",
                "offspring.csv:1: the first line \"sep=|\" names a delimiter this program does "
                "not read; save the sheet with commas, semicolons or tabs",
                1, 0},
        // R's write.csv and pandas' to_csv put the row numbers first, so they
        // would be read as the identifiers.
        BadCase{"RowNumbersOfRWriteCsv", NamedRole::Parents,
                "\"\",\"id\",\"sex\",\"Lm1_1\",\"Lm1_2\"\n\"1\",\"A\",\"F\",152,156\n"
                "\"2\",\"B\",\"M\",NA,152\n",
                "parents.csv:1: column 1: the first column has no name and holds the row "
                "numbers 1, 2, ...; the first column must hold the identifiers: write the file "
                "without row names (in R write.csv(x, row.names = FALSE), in pandas "
                "to_csv(index=False)) or delete the column",
                1, 1},
        BadCase{"RowNumbersOfPandasToCsv", NamedRole::Offspring,
                "Unnamed: 0,id,Lm1_1,Lm1_2\n0,A,152.0,156.0\n1,B,,152.0\n2,C,150.0,150.0\n",
                "offspring.csv:1: column \"Unnamed: 0\": the first column has no name and holds "
                "the row numbers 0, 1, ...; the first column must hold the identifiers: write "
                "the file without row names (in R write.csv(x, row.names = FALSE), in pandas "
                "to_csv(index=False)) or delete the column",
                1, 1},
        // R quotes the names it writes, blanks included; a no-break space stays
        // on an unquoted cell. Without them these would be the sex and a locus.
        BadCase{"BlanksAroundHeaderNames", NamedRole::Parents,
                "\"id\",\"sex \",\"Lm1_1 \",\"Lm1_2 \",Lm2_1\xc2\xa0,Lm2_2,\" notes\"\n"
                "A,F,1,2,3,4,x\n",
                "parents.csv:1: column \"sex \": the column name has blanks around it; remove "
                "them, so that it is read as sex\n"
                "parents.csv:1: column \"Lm1_1 \": the column name has blanks around it; remove "
                "them, so that it is read as an allele column\n"
                "parents.csv:1: column \"Lm1_2 \": the column name has blanks around it; remove "
                "them, so that it is read as an allele column\n"
                "parents.csv:1: column \"Lm2_1\xc2\xa0\": the column name has blanks around it; "
                "remove them, so that it is read as an allele column",
                1, 2},
        BadCase{"NoSexColumn", NamedRole::Parents, "id,Lm1_1,Lm1_2\nA,1,2\n",
                "parents.csv:1: no column named sex; add one with F (dam), M (sire) or U "
                "(either) for every parent",
                1, 0},
        BadCase{"NoLoci", NamedRole::Offspring, "id,weight\nA,12\n",
                "offspring.csv:1: no locus columns found; the header row names the identifier, "
                "then the two columns of each locus like Lm1_1,Lm1_2 (also Lm1a,Lm1b, "
                "Lm1.1,Lm1.2 or Lm1,Lm1); the first row that is no # comment is the header, "
                "and it is the only one: no title row, and no row of locus names above it",
                1, 0},
        // Other layouts a user may try: a title row, locus names over two columns
        // (as GenAlEx lays them out) or in a row of their own, two header rows.
        // Such a parents file is told the layout, not also that it lacks sex.
        BadCase{"TitleRowAndLocusNamesOverTwoColumns", NamedRole::Parents,
                "1,2,1\r\nhatchery 2024,,\r\nid,pop,Lm1,\r\nA,1,152,156\r\n",
                "parents.csv:1: no locus columns found; the header row names the identifier, "
                "sex, then the two columns of each locus like Lm1_1,Lm1_2 (also Lm1a,Lm1b, "
                "Lm1.1,Lm1.2 or Lm1,Lm1); the first row that is no # comment is the header, "
                "and it is the only one: no title row, and no row of locus names above it",
                1, 0},
        BadCase{"LocusNamesInARowAbove", NamedRole::Parents,
                ",,Lm1,,Lm2,\nid,sex,a,b,a,b\nA,F,152,156,201,205\n",
                "parents.csv:1: no locus columns found; the header row names the identifier, "
                "sex, then the two columns of each locus like Lm1_1,Lm1_2 (also Lm1a,Lm1b, "
                "Lm1.1,Lm1.2 or Lm1,Lm1); the first row that is no # comment is the header, "
                "and it is the only one: no title row, and no row of locus names above it",
                1, 0},
        BadCase{"SecondHeaderRow", NamedRole::Parents,
                "id,sex,Lm1_1,Lm1_2\nname,sex,allele one,allele two\nA,F,152,156\n"
                "B,M,150,x\n",
                "parents.csv:2: this row reads as a second header row (\"name\", ..., "
                "\"allele one\", ...); the file has one header row: delete this row, or merge "
                "its names into the header\n"
                "parents.csv:4: column \"Lm1_2\": \"x\": sizes are base pairs such as 152; this "
                "cell holds text (write missing alleles as NA or leave the cell empty)",
                2, 0},
        BadCase{"UnpairedAlleleColumn", NamedRole::Offspring, "id,Lm1_1,Lm2_1,Lm2_2\nA,1,2,3\n",
                "offspring.csv:1: column \"Lm1_1\": one allele column of a locus without its "
                "partner; put the two columns of a locus side by side, named like Lm1_1,Lm1_2",
                1, 2},
        BadCase{"AlleleColumnsSwapped", NamedRole::Offspring, "id,Lm1_2,Lm1_1\nA,1,2\n",
                "offspring.csv:1: column \"Lm1_2\": the two allele columns of locus \"Lm1\" "
                "are in the wrong order; put Lm1_1 before Lm1_2",
                1, 2},
        BadCase{"LocusTwice", NamedRole::Offspring, "id,L_1,L_2,La,Lb\nA,1,2,3,4\n",
                "offspring.csv:1: column \"La\": locus \"L\" is also in columns 2 and 3; give "
                "each locus one pair of columns",
                1, 4},
        BadCase{"TwoSexColumns", NamedRole::Parents, "id,sex,L_1,L_2,Sex\nA,F,1,2,F\n",
                "parents.csv:1: column \"Sex\": a second sex column (the first is column 2); "
                "keep only one",
                1, 5},
        BadCase{"HeaderButNoRows", NamedRole::Offspring, "id,L_1,L_2\n,,\n",
                "offspring.csv: the file has a header but no rows; add one row per offspring", 0,
                0},
        BadCase{"CellProblemsAllListed", NamedRole::Parents,
                pHeader + "A,F,304bp,304.6\nB,X,-5,0.2\nC,M,123456789,\n",
                "parents.csv:2: column \"Lm1_1\": \"304bp\": sizes are base pairs such as 152; "
                "this cell holds text (write missing alleles as NA or leave the cell empty)\n"
                "parents.csv:3: column \"sex\": \"X\": sex must be F, M or U (also female, "
                "male, unknown, dam, sire)\n"
                "parents.csv:3: column \"Lm1_1\": \"-5\": sizes are positive base pairs such as "
                "152; write missing alleles as NA or leave the cell empty\n"
                "parents.csv:3: column \"Lm1_2\": \"0.2\": a size of 0 bp; write missing "
                "alleles as NA or leave the cell empty\n"
                "parents.csv:4: column \"Lm1_1\": \"123456789\": larger than 100000 bp, so not "
                "an allele size; check that the column holds sizes",
                2, 3},
        BadCase{"SizesInScientificNotation", NamedRole::Offspring, "id,L_1,L_2\nA,1.52E+02,1.5e2\n",
                "offspring.csv:2: column \"L_1\": \"1.52E+02\": a size in scientific notation, "
                "which can have lost digits; format the allele columns as Number and save "
                "again\n"
                "offspring.csv:2: column \"L_2\": \"1.5e2\": a size in scientific notation, "
                "which can have lost digits; format the allele columns as Number and save again",
                2, 2},
        // In a semicolon file 1.523 may be 1523 bp written with the thousands
        // separator of its locale, or 1.523 bp (while 1,523 and 100,000 are
        // decimals there); 152.375 cannot be 152375 bp, so it is a decimal.
        BadCase{"SizesWithThousandsSeparators", NamedRole::Offspring,
                "id;L_1;L_2;M_1;M_2\nA;1.523;1,523;152.375;100,000\n"
                "B;1\xc2\xa0"
                "523;\"1 523\";1.523,5;1'523\n",
                "offspring.csv:2: column \"L_1\": \"1.523\": 1523 with a thousands separator, or "
                "1.523 bp? write sizes without thousands separators, and decimals with at most "
                "two digits\n"
                "offspring.csv:3: column \"L_1\": \"1\xc2\xa0"
                "523\": a size with a thousands "
                "separator; write sizes without one (format the allele columns as Number without "
                "the 1000 separator)\n"
                "offspring.csv:3: column \"L_2\": \"1 523\": a size with a thousands separator; "
                "write sizes without one (format the allele columns as Number without the 1000 "
                "separator)\n"
                "offspring.csv:3: column \"M_1\": \"1.523,5\": a size with a thousands "
                "separator; write sizes without one (format the allele columns as Number without "
                "the 1000 separator)\n"
                "offspring.csv:3: column \"M_2\": \"1'523\": a size with a thousands separator; "
                "write sizes without one (format the allele columns as Number without the 1000 "
                "separator)",
                2, 2},
        // In a comma or tab file the comma is the thousands separator and 1.523 a decimal.
        BadCase{"CommaGroupedSizesInACommaFile", NamedRole::Offspring,
                "id,L_1,L_2\nA,\"1,523\",1.523\n",
                "offspring.csv:2: column \"L_1\": \"1,523\": 1523 with a thousands separator, or "
                "1.523 bp? write sizes without thousands separators, and decimals with at most "
                "two digits",
                2, 2},
        BadCase{"WrongCellCount", NamedRole::Parents, pHeader + "A,F,1\nB,M,1,2,3\n",
                "parents.csv:2: column \"Lm1_2\": the row has 3 cells, the header 4; check for "
                "a missing or extra delimiter, and quote cells that hold one\n"
                "parents.csv:3: column 5: the row has 5 cells, the header 4; check for a missing "
                "or extra delimiter, and quote cells that hold one",
                2, 4},
        BadCase{"DuplicateIdentifier", NamedRole::Parents, pHeader + "A,F,1,2\nB,M,1,2\nA,M,1,2\n",
                "parents.csv:4: column \"id\": \"A\": the identifier is also used on line 2; "
                "give every animal its own identifier",
                4, 1},
        // A byte order mark inside the quotes would be part of the column's name.
        BadCase{"ByteOrderMarkInsideTheQuotedFirstCell", NamedRole::Offspring,
                "\xef\xbb\xbf\"\xef\xbb\xbfid\",L_1,L_2\nA,1,2\nA,1,2\n",
                "offspring.csv:3: column \"id\": \"A\": the identifier is also used on line 2; "
                "give every animal its own identifier",
                3, 1},
        BadCase{"EmptyAndLongIdentifiers", NamedRole::Offspring,
                "Name,L_1,L_2\n,1,2\n" + std::string(201, 'x') + ",1,2\n\"a\tb\",1,2\n",
                "offspring.csv:2: column \"Name\": the identifier is empty; give every animal a "
                "name in the first column\n"
                "offspring.csv:3: column \"Name\": \"" +
                    std::string(60, 'x') +
                    "\"...: the identifier is 201 bytes long; shorten it to at most 200 bytes\n"
                    "offspring.csv:4: column \"Name\": \"a\\x09b\": the identifier holds a line "
                    "break, tab or other control character; remove it",
                2, 1},
        BadCase{"ControlCharacterInLocusName", NamedRole::Offspring,
                "id,\"L\tx_1\",\"L\tx_2\"\nA,1,2\n",
                "offspring.csv:1: column \"L\\x09x_1\": the locus name holds a line break, tab "
                "or other control character; remove it",
                1, 2},
        BadCase{"UnclosedQuote", NamedRole::Offspring, "id,L_1,L_2\nA,1,2\n\"B,1,2\nC,1,2\n",
                "offspring.csv:3: column 1: a quoted cell is never closed; end it with a double "
                "quote (\")",
                3, 1},
        BadCase{"TextAfterClosingQuote", NamedRole::Offspring, "id,L_1,L_2\n\"A\"x,1,2\n",
                "offspring.csv:2: column 1: text after the closing quote of a quoted cell; "
                "inside quotes write a double quote as two (\"\")",
                2, 1},
        BadCase{"MoreThanTwentyProblems", NamedRole::Offspring, manyTextCells(23),
                manyTextCellsMessage(23), 2, 2}));

}  // namespace
}  // namespace parentmatch
