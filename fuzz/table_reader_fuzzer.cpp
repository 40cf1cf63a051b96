// Feeds arbitrary bytes to the table reader and checks what every table it
// accepts must satisfy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    if (size <= 64) require(parentmatch::convertValueText(content) == referenceConversion(content));
    try {
        const parentmatch::GenotypeTable table =
            parentmatch::parseGenotypeTable(content, "parents.PAR", missingCode, "#");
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
        require(error.text() == parentmatch::conversionFailureText);
        require(error.status() == 1);
    }
    return 0;
}
