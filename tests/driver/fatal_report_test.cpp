#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "base/fatal_error.hpp"
#include "driver/run_driver.hpp"

namespace parentmatch {
namespace {

TEST(FatalReportTest, ConsoleErrorWritesTextAsIsAndDiagnosticAsALine) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    reportFatal(FatalError("There was a problem", "parents.PAR:7: \"abc\" is not an allele size"),
                {in, out, err});
    EXPECT_EQ("There was a problem", out.str());
    EXPECT_EQ("parentmatch: parents.PAR:7: \"abc\" is not an allele size\n", err.str());

    std::ostringstream emptyOut;
    std::ostringstream emptyErr;
    reportFatal(FatalError("EMPTY SONS FILE\n"), {in, emptyOut, emptyErr});
    EXPECT_EQ("EMPTY SONS FILE\n", emptyOut.str());
    EXPECT_EQ("", emptyErr.str());
}

// The radius comes from the first 4 KiB of standard input, whatever follows.
TEST(ReadRadius, ReadsNoMoreThanItsLimit) {
    struct Case {
        std::string input;
        std::int32_t radius;
        std::size_t left;  // characters not read
    };
    const std::string limitOfBlanks(radiusInputLimit, ' ');
    const Case cases[] = {
        {" \n+12abc", 12, 3},
        {std::string(radiusInputLimit - 1, ' ') + "7", 7, 0},
        {limitOfBlanks + "7", 0, 1},
        {std::string(radiusInputLimit - 2, ' ') + "-34", -3, 1},
        {std::string(radiusInputLimit + 100, '9'), 2147483647, 100},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(c.radius, readRadius(in)) << c.input.size();
        const std::string rest{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(c.left, rest.size()) << c.input.size();
    }
}

}  // namespace
}  // namespace parentmatch
