// Feeds arbitrary bytes to the table reader, checks what every table it
// accepts must satisfy, and compares it with a plain character-by-character
// reading of the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "driver/fatal_error.hpp"
#include "input/genotype_table.hpp"

namespace {

constexpr std::int32_t missingCode = -99;

void require(bool condition) {
    if (!condition) std::abort();
}

// The C library's strtoll, clamped to 32 bits, as the reference for the
// value conversion.
std::int32_t referenceConversion(std::string_view text) {
    const std::string terminated(text);
    const long long value = std::strtoll(terminated.c_str(), nullptr, 10);
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

struct PlainTable {
    bool failed = false;
    std::vector<std::vector<std::int32_t>> rows;
    std::vector<bool> missing;
};

// The reading rules, one line and one character at a time.
PlainTable readPlainly(std::string_view content) {
    PlainTable table;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t feed = content.find('\n', pos);
        std::string line(content.substr(pos, feed == std::string_view::npos ? feed : feed - pos));
        pos = feed == std::string_view::npos ? content.size() : feed + 1;
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
        bool blank = true;
        for (const char c : line) blank = blank && isBlank(c);
        if (blank) continue;

        std::vector<std::int32_t> row;
        std::string value;
        bool carry = false;
        bool hasMissing = false;
        bool comment = false;
        for (std::size_t i = 0; i < line.size() && !comment; ++i) {
            const char c = line[i];
            if (isBlank(c)) continue;
            if (c == '#') {
                comment = true;
                continue;
            }
            value += c;
            if (i + 1 < line.size() && !isBlank(line[i + 1]) && line[i + 1] != '\0') continue;
            const std::int32_t r = referenceConversion(value);
            value.clear();
            if (r == 0) {
                table.failed = true;
                return table;
            }
            const bool bad = r < 0 && r != missingCode;
            const std::int32_t stored = carry || bad ? parentmatch::unusableValue : r;
            carry = bad;
            hasMissing = hasMissing || stored == missingCode;
            row.push_back(stored);
        }
        if (comment) continue;
        table.rows.push_back(row);
        table.missing.push_back(hasMissing);
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    if (size <= 64) require(parentmatch::convertValueText(content) == referenceConversion(content));
    const PlainTable plain = readPlainly(content);
    try {
        const parentmatch::GenotypeTable table =
            parentmatch::parseGenotypeTable(content, "parents.PAR", missingCode, "#");
        require(!plain.failed);
        require(table.rows() == plain.rows);
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            require(table.rowHasMissingValue(i) == plain.missing[i]);
        }
        std::uint64_t previousLine = 0;
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            const auto row = table.row(i);
            require(!row.empty());
            bool hasMissing = false;
            for (const std::int32_t value : row) {
                require(value != 0);
                require(value > 0 || value == missingCode || value == parentmatch::unusableValue);
                hasMissing = hasMissing || value == missingCode;
            }
            require(hasMissing == table.rowHasMissingValue(i));
            require(table.lineNumber(i) > previousLine);
            previousLine = table.lineNumber(i);
        }
        require(table.locusCount() == 0);
    } catch (const parentmatch::FatalError& error) {
        require(plain.failed);
        require(error.text() == parentmatch::conversionFailureText);
        require(error.status() == 1);
    }
    return 0;
}
