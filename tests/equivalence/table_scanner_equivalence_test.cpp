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

#include "driver/fatal_error.hpp"
#include "input/genotype_table.hpp"

namespace parentmatch {
namespace {

struct ModelTable {
    std::vector<std::vector<std::int32_t>> rows;
    std::vector<bool> missing;
    std::vector<std::uint64_t> lines;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::int32_t cConversion(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Empty when a value fails to convert.
std::optional<ModelTable> modelRead(const std::string& content) {
    ModelTable table;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t feed = content.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        std::string line = content.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = feed + 1;
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        if (std::all_of(line.begin(), line.end(), isBlank)) continue;
        std::vector<std::int32_t> row;
        bool carry = false;
        bool hasMissing = false;
        bool comment = false;
        std::string text;
        for (std::size_t i = 0; i < line.size() && !comment; ++i) {
            if (isBlank(line[i])) continue;
            if (line[i] == '#') {
                comment = true;
                continue;
            }
            text += line[i];
            if (i + 1 < line.size() && !isBlank(line[i + 1]) && line[i + 1] != '\0') continue;
            const std::int32_t r = cConversion(text);
            text.clear();
            if (r == 0) return std::nullopt;
            const bool bad = r < 0 && r != -99;
            const std::int32_t stored = carry || bad ? -100000 : r;
            carry = bad;
            hasMissing = hasMissing || stored == -99;
            row.push_back(stored);
        }
        if (comment) continue;
        table.rows.push_back(row);
        table.missing.push_back(hasMissing);
        table.lines.push_back(l + 1);
    }
    return table;
}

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
        const std::optional<ModelTable> expected = modelRead(content);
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
            ASSERT_EQ(std::string(conversionFailureText), error.text());
            ++failures;
        }
    }
    // Both outcomes must have been exercised.
    EXPECT_GT(failures, 100);
    EXPECT_LT(failures, 3900);
}

}  // namespace
}  // namespace parentmatch
