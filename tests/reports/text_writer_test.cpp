#include "reports/text_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace parentmatch {
namespace {

TEST(FixedDecimals, RoundsAndWritesNoSignOnAZero) {
    const struct {
        double value;
        int decimals;
        const char* written;
    } cases[] = {
        {-0.00004, 4, "0.0000"}, {-0.00006, 4, "-0.0001"}, {-0.4, 0, "0"},    {0.3, 0, "0"},
        {-1.25, 1, "-1.2"},      {2.0, 2, "2.00"},         {0.0, 3, "0.000"}, {-0.0, 3, "0.000"},
    };
    // Every digit of the largest values, not a cut-off buffer.
    EXPECT_EQ(313u, fixedDecimals(1.7e308, 3).size());  // 309 digits and ".000"
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, fixedDecimals(c.value, c.decimals)) << c.value << " to " << c.decimals;
    }
}

// Against printf on hand-picked values (halves of a thousandth, which the
// binary value lies just above or below, the limits of the short path, what is
// not a number) and on a million drawn over many sizes and near halves.
TEST(Thousandths, WritesWhatFixedDecimalsWrites) {
    const auto check = [](double value) {
        std::ostringstream text;
        {
            TextWriter out(text);
            writeThousandths(out, value);
        }
        return text.str() == fixedDecimals(value, 3);
    };
    const double cases[] = {0.0005,
                            0.0015,
                            2.0005,
                            -0.0005,
                            -0.0004,
                            1.2345,
                            -1.2345,
                            999.9995,
                            0.0625,  // exact halves, which printf rounds to even
                            -0.3125,
                            1.0625,
                            0.0,
                            -0.0,
                            1e-310,
                            -1e-310,
                            0x1p50 / 1000,
                            -0x1p50 / 1000,
                            0x1p50 / 1000 - 0.001,
                            1e15 + 0.5,
                            1e300,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const double value : cases) EXPECT_TRUE(check(value)) << value;

    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_int_distribution<std::int64_t> thousandth(-2'000'000, 2'000'000);
    int wrong = 0;
    for (int i = 0; i < 1'000'000 && wrong < 5; ++i) {
        const double value = i % 2 == 0 ? std::ldexp(unit(random), exponent(random) * 3)
                                        : (static_cast<double>(thousandth(random)) + 0.5) / 1000 +
                                              unit(random) * 1e-12;
        if (!check(value)) {
            ++wrong;
            ADD_FAILURE() << std::hexfloat << value;
        }
    }
}

// Whatever the buffer's size, the bytes are those of the appends in turn,
// numbers as wide as the buffer or wider among them; with 12 bytes the
// widest number comes when one byte fewer than it needs is left.
TEST(TextWriter, WritesTheAppendsWhateverTheCapacity) {
    const std::string expected = "ab-2147483648c123456 longer than any small buffer7";
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{4}, std::size_t{10},
                                       std::size_t{11}, std::size_t{12}, std::size_t{64}}) {
        std::ostringstream text;
        {
            TextWriter out(text, capacity);
            out << "ab" << std::numeric_limits<std::int32_t>::min() << 'c' << std::int32_t{123456}
                << " longer than any small buffer" << std::int32_t{7};
        }
        EXPECT_EQ(expected, text.str()) << capacity << " bytes";
    }
}

}  // namespace
}  // namespace parentmatch
