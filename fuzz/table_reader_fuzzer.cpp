// Feeds arbitrary bytes to the table reader, checks what every table it
// accepts must satisfy, and compares it with the reference model's reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.hpp"
#include "input/genotype_table.hpp"
#include "support/reference_model.hpp"

namespace {

constexpr std::int32_t missingCode = -99;

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    if (size <= 64) {
        require(parentmatch::convertValueText(content) ==
                parentmatch::model::convertValue(content));
    }
    const auto plain = parentmatch::model::readTable(content, missingCode);
    try {
        const parentmatch::GenotypeTable table =
            parentmatch::parseGenotypeTable(content, "parents.PAR", missingCode, "#");
        require(plain.has_value());
        require(table.rows() == plain->rows);
        for (std::size_t i = 0; i < table.rowCount(); ++i) {
            require(table.rowHasMissingValue(i) == plain->missing[i]);
            require(table.lineNumber(i) == plain->lines[i]);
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
    } catch (const parentmatch::FatalError& error) {
        require(!plain.has_value());
        require(error.what() == parentmatch::conversionFailureText);
    }
    return 0;
}
