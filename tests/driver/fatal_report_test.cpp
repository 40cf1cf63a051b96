#include <gtest/gtest.h>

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

}  // namespace
}  // namespace parentmatch
