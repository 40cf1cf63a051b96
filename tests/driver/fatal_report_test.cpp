#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "driver/fatal_error.hpp"
#include "driver/output_set.hpp"
#include "driver/run_driver.hpp"
#include "support/program_run.hpp"

namespace parentmatch {
namespace {

using testing::ScratchDirectory;

// Runs the test body inside a scratch directory, as the program runs in its
// current directory.
class FatalReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    ScratchDirectory directory_;
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
    PendingFiles pending_;

  private:
    std::filesystem::path previous_;
};

TEST_F(FatalReportTest, DimensionErrorGoesToTheErrorLogAndNotTheConsole) {
    // A longer log from an earlier run must not leave a tail.
    directory_.write("ErrLog.txt", std::string(500, 'x'));
    reportFatal(FatalError("Wrong space dimension\n\n", {}, FatalDestination::ErrorLog),
                {in_, out_, err_}, pending_);
    EXPECT_EQ("Wrong space dimension\n\n", directory_.read("ErrLog.txt"));
    EXPECT_EQ("", out_.str());
    EXPECT_EQ("", err_.str());
}

TEST_F(FatalReportTest, ErrorLogReplacesALinkInsteadOfWritingThroughIt) {
    directory_.write("parents.PAR", "100 104 1001\n");
    std::filesystem::create_symlink("parents.PAR", directory_.path() / "ErrLog.txt");
    reportFatal(FatalError("Wrong space dimension\n\n", {}, FatalDestination::ErrorLog),
                {in_, out_, err_}, pending_);
    EXPECT_FALSE(std::filesystem::is_symlink(directory_.path() / "ErrLog.txt"));
    EXPECT_EQ("Wrong space dimension\n\n", directory_.read("ErrLog.txt"));
    EXPECT_EQ("100 104 1001\n", directory_.read("parents.PAR"));
}

TEST_F(FatalReportTest, ErrorLogThatCannotBeCreatedIsPassedOverSilently) {
    std::filesystem::create_directory(directory_.path() / "ErrLog.txt");
    reportFatal(FatalError("Wrong space dimension\n\n", {}, FatalDestination::ErrorLog),
                {in_, out_, err_}, pending_);
    EXPECT_TRUE(std::filesystem::is_directory(directory_.path() / "ErrLog.txt"));
    EXPECT_EQ("", out_.str());
    EXPECT_EQ("", err_.str());
}

TEST_F(FatalReportTest, ConsoleErrorWritesTextAsIsAndDiagnosticAsALine) {
    reportFatal(FatalError("There was a problem", "parents.PAR:7: \"abc\" is not an allele size"),
                {in_, out_, err_}, pending_);
    EXPECT_EQ("There was a problem", out_.str());
    EXPECT_EQ("parentmatch: parents.PAR:7: \"abc\" is not an allele size\n", err_.str());
    EXPECT_FALSE(directory_.exists("ErrLog.txt"));

    std::ostringstream out;
    std::ostringstream err;
    reportFatal(FatalError("EMPTY SONS FILE\n"), {in_, out, err}, pending_);
    EXPECT_EQ("EMPTY SONS FILE\n", out.str());
    EXPECT_EQ("", err.str());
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
