#include "reports/text_writer.hpp"

#include <gtest/gtest.h>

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
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, fixedDecimals(c.value, c.decimals)) << c.value << " to " << c.decimals;
    }
}

}  // namespace
}  // namespace parentmatch
