// The table reader's hand-written scanner against the reading rules followed
// literally, on random bytes: lines split at line feeds (a carriage return
// before one dropped), blank lines skipped, a line with the marker anywhere
// before its first bad value dropped, values converted by the C library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal_error.hpp"
#include "input/genotype_table.hpp"
#include "support/reference_model.hpp"

namespace parentmatch {
namespace {

// Bytes drawn mostly from what tables hold, with every odd byte possible.
std::string randomContent(std::uint64_t& state, std::size_t length) {
    static const std::string pieces[] = {"1",           "7",
                                         "42",          "152",
                                         "-99",         "-5",
                                         "+3",          " ",
                                         "\t",          "\n",
                                         "\r",          "\r\n",
                                         "#",           "0",
                                         "-",           "x",
                                         "\v",          "\f",
                                         "99999999999", "2147483648",
                                         "-2147483649", "000000000012",
                                         "-0000000099"};
    constexpr std::size_t pieceCount = sizeof pieces / sizeof pieces[0];
    std::string content;
    while (content.size() < length) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t pick = state >> 33;
        if (pick % 16 == 0) {
            content += static_cast<char>((pick >> 8) & 0xff);
        } else {
            content += pieces[(pick >> 8) % pieceCount];
        }
    }
    return content;
}

TEST(TableScanner, ReadsRandomBytesAsTheRulesSay) {
    std::uint64_t state = 2024;
    int failures = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string content = randomContent(state, 1 + round % 97);
        const std::optional<model::Table> expected = model::readTable(content, -99);
        try {
            const GenotypeTable table = parseGenotypeTable(content, "t", -99, "#");
            ASSERT_TRUE(expected.has_value()) << "accepted: " << ::testing::PrintToString(content);
            ASSERT_EQ(expected->rows, table.rows()) << ::testing::PrintToString(content);
            for (std::size_t i = 0; i < table.rowCount(); ++i) {
                ASSERT_EQ(expected->missing[i], table.rowHasMissingValue(i));
                ASSERT_EQ(expected->lines[i], table.lineNumber(i));
            }
        } catch (const FatalError& error) {
            ASSERT_FALSE(expected.has_value()) << "rejected: " << ::testing::PrintToString(content);
            ASSERT_EQ(std::string(conversionFailureText), error.what());
            ++failures;
        }
    }
    // Both outcomes must have been exercised.
    EXPECT_GT(failures, 100);
    EXPECT_LT(failures, 3900);
}

}  // namespace
}  // namespace parentmatch
