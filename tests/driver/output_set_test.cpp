#include "driver/output_set.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace parentmatch {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

std::vector<std::string> temporariesIn(const fs::path& directory) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(temporaryPrefix)) found.push_back(name);
    }
    return found;
}

// A directory reached by a second path (a bind mount here; also a network
// share mounted twice) holds the same files: an output named through it
// would be renamed over an input or over another output of the set.
TEST(SameFile, SeesTheSameEntryThroughAnotherPathToItsDirectory) {
    const ScratchDirectory dir;
    const ScratchDirectory other;
    const fs::path view = other.path() / "view";
    fs::create_directory(view);
    if (::geteuid() != 0 ||
        ::mount(dir.path().c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a directory here";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{view};
    dir.write("parents.PAR", "1 2 1001\n");
    fs::create_hard_link(dir.path() / "parents.PAR", dir.path() / "linked.PAR");
    const std::string input = (dir.path() / "parents.PAR").string();
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {(view / "parents.PAR").string(), input, true},
        {(view / "new.tsv").string(), (dir.path() / "new.tsv").string(), true},
        {(view / "other.tsv").string(), (dir.path() / "new.tsv").string(), false},
        // A hard link is a name of its own: renamed over, it leaves the input.
        {(view / "linked.PAR").string(), input, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, sameFile(c.a, c.b)) << c.a << " and " << c.b;
        EXPECT_EQ(c.same, sameFile(c.b, c.a)) << c.b << " and " << c.a;
        EXPECT_EQ(c.same, replacesFile(c.a, c.b)) << c.a << " over " << c.b;
    }
    // A named input read through the second path is a report the run writes.
    EXPECT_TRUE(replacesFile((dir.path() / "Fam.out").string(), (view / "Fam.out").string()));
}

TEST(SameFile, TellsApartTheSameNameInTwoDirectories) {
    const ScratchDirectory dir;
    const ScratchDirectory other;
    dir.write("m.tsv", "1\n");
    other.write("m.tsv", "1\n");
    EXPECT_FALSE(sameFile((dir.path() / "m.tsv").string(), (other.path() / "m.tsv").string()));
    EXPECT_FALSE(sameFile((dir.path() / "new.tsv").string(), (other.path() / "new.tsv").string()));
    EXPECT_TRUE(sameFile((dir.path() / "m.tsv").string(), (dir.path() / "." / "m.tsv").string()));
}

TEST(OutputSet, PutsEveryOutputInPlaceFromATemporaryBesideIt) {
    const ScratchDirectory one;
    const ScratchDirectory other;
    PendingFiles pending;
    const mode_t previousMask = ::umask(027);
    {
        OutputSet set(pending);
        set.open(one.path() / "a.out") << "new a\n";
        set.open(other.path() / "b.out") << "new b\n";
        EXPECT_EQ(1u, temporariesIn(one.path()).size());
        EXPECT_EQ(1u, temporariesIn(other.path()).size());
        one.write("a.out", "old a\n");
        EXPECT_TRUE(set.commit().empty());
    }
    ::umask(previousMask);
    EXPECT_EQ("new a\n", one.read("a.out"));
    EXPECT_EQ("new b\n", other.read("b.out"));
    EXPECT_EQ((std::vector<std::string>{"a.out"}), one.entries());
    EXPECT_EQ((std::vector<std::string>{"b.out"}), other.entries());
    EXPECT_EQ(fs::perms(0640), fs::status(one.path() / "a.out").permissions() & fs::perms::mask);
    // Nothing of the set is pending any more: the watcher would remove nothing.
    const std::lock_guard hold(pending.mutex());
    pending.removeAll();
    EXPECT_TRUE(one.exists("a.out"));
    EXPECT_TRUE(other.exists("b.out"));
}

TEST(OutputSet, ReplacesNothingWhenOneOutputFails) {
    const ScratchDirectory dir;
    dir.write("a.out", "old a\n");
    dir.write("c.out", "old c\n");
    fs::create_directory(dir.path() / "b.out");
    PendingFiles pending;
    OutputSet set(pending);
    // A name that ends in a slash names the directory itself.
    for (const char* name : {"a.out", "b.out", "b.out/", "c.out", "d.out"}) {
        set.open(dir.path() / name) << "new\n";
    }
    // One that comes in the way after the set began counts too.
    fs::create_directory(dir.path() / "d.out");
    const std::vector<OutputFailure> failures = set.commit();
    ASSERT_EQ(3u, failures.size());
    EXPECT_EQ((dir.path() / "b.out").string(), failures[0].name);
    EXPECT_EQ("Is a directory", failures[0].reason);
    EXPECT_EQ((dir.path() / "b.out/").string(), failures[1].name);
    EXPECT_EQ("Is a directory", failures[1].reason);
    EXPECT_EQ((dir.path() / "d.out").string(), failures[2].name);
    EXPECT_EQ("old a\n", dir.read("a.out"));
    EXPECT_EQ("old c\n", dir.read("c.out"));
    EXPECT_EQ((std::vector<std::string>{"a.out", "b.out", "c.out", "d.out"}), dir.entries());
}

TEST(OutputSet, OutputsSyncedEarlyStillTakeWhatFollowsAndFailAsOne) {
    const ScratchDirectory dir;
    PendingFiles pending;
    {
        OutputSet set(pending);
        std::ostream& a = set.open(dir.path() / "a.out");
        a << "first\n";
        set.syncWritten();
        a << "later\n";
        set.open(dir.path() / "b.out") << "b\n";
        set.syncWritten();
        EXPECT_TRUE(set.commit().empty());
    }
    EXPECT_EQ("first\nlater\n", dir.read("a.out"));
    EXPECT_EQ("b\n", dir.read("b.out"));

    dir.write("a.out", "old a\n");
    OutputSet set(pending);
    set.open(dir.path() / "a.out") << "new a\n";
    set.syncWritten();
    set.open(dir.path() / "c.out") << "new c\n";
    fs::create_directory(dir.path() / "c.out");
    ASSERT_EQ(1u, set.commit().size());
    EXPECT_EQ("old a\n", dir.read("a.out"));
    EXPECT_EQ((std::vector<std::string>{"a.out", "b.out", "c.out"}), dir.entries());
}

// Writes are cut to the buffer's boundaries in the file: pieces of every
// length around them, with flushes between, must arrive whole and in order.
TEST(OutputSet, PiecesOfAnyLengthArriveWholeAcrossFlushes) {
    constexpr std::size_t buffer = std::size_t{1} << 16;
    const std::vector<std::size_t> lengths = {1, buffer - 1, buffer, buffer + 1, 26'000, 7,
                                              3 * buffer + 5, 0, buffer - 7, 2 * buffer, 100'003, 1,
                                              // after a flush off a boundary: a little, then more
                                              // than the buffer's room
                                              5, buffer};
    const ScratchDirectory dir;
    PendingFiles pending;
    std::string expected;
    {
        OutputSet set(pending);
        std::ostream& out = set.open(dir.path() / "a.out");
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            std::string piece(lengths[i], '\0');
            for (std::size_t k = 0; k < piece.size(); ++k) {
                piece[k] = static_cast<char>('a' + (expected.size() + k) % 23);
            }
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            expected += piece;
            if (i % 3 == 2) out.flush();
        }
        EXPECT_TRUE(set.commit().empty());
    }
    EXPECT_EQ(expected, dir.read("a.out"));
}

TEST(OutputSet, ASetThatIsNeverCommittedLeavesNothing) {
    const ScratchDirectory dir;
    PendingFiles pending;
    // Also when its outputs were handed to a sync that may still run.
    for (const bool synced : {false, true}) {
        {
            OutputSet set(pending);
            set.open(dir.path() / "a.out") << "new\n";
            if (synced) set.syncWritten();
        }
        EXPECT_TRUE(dir.entries().empty()) << synced;
    }
}

TEST(OutputSet, PendingTemporariesAreWhatTheWatcherRemoves) {
    const ScratchDirectory dir;
    PendingFiles pending;
    OutputSet set(pending);
    set.open(dir.path() / "a.out") << "new\n";
    ASSERT_EQ(1u, temporariesIn(dir.path()).size());
    {
        const std::lock_guard hold(pending.mutex());
        pending.removeAll();
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputSet, ATemporaryNameInUseIsPassedOver) {
    const ScratchDirectory dir;
    const std::string taken =
        std::string(temporaryPrefix) + std::to_string(::getpid()) + "-a.out.tmp";
    dir.write(taken, "someone else's\n");
    PendingFiles pending;
    OutputSet set(pending);
    set.open(dir.path() / "a.out") << "new\n";
    EXPECT_TRUE(set.commit().empty());
    EXPECT_EQ("new\n", dir.read("a.out"));
    EXPECT_EQ("someone else's\n", dir.read(taken));
}

// The temporary's name is longer than the target's: a target whose name the
// file system just takes must still get one, also beside another output whose
// name differs only at its end.
TEST(OutputSet, TargetsWithTheLongestNamesAllowedAreWritten) {
    const ScratchDirectory dir;
    const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 40);
    for (const std::size_t length : {std::size_t{200}, static_cast<std::size_t>(longest)}) {
        const std::string stem(length - 5, 'n');
        const std::vector<std::string> names = {stem + "a.out", stem + "b.out"};
        dir.write(names[0], "old\n");
        PendingFiles pending;
        {
            OutputSet set(pending);
            for (const std::string& name : names) set.open(dir.path() / name) << name << '\n';
            for (const std::string& temporary : temporariesIn(dir.path())) {
                EXPECT_LE(temporary.size(), static_cast<std::size_t>(longest));
            }
            EXPECT_TRUE(set.commit().empty()) << length;
        }
        for (const std::string& name : names) EXPECT_EQ(name + '\n', dir.read(name)) << length;
        EXPECT_EQ(names, dir.entries()) << length;
        for (const std::string& name : names) fs::remove(dir.path() / name);
    }
}

// Cut short for the file system, the temporary still names its report by as
// much of the name as fits, cut between characters, not within one.
TEST(OutputSet, ATemporaryKeepsTheStartOfALongNameUpToAWholeCharacter) {
    const ScratchDirectory dir;
    const auto longest = static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    const std::string stem = std::string(temporaryPrefix) + std::to_string(::getpid()) + "-";
    const std::size_t room = longest - stem.size() - std::string(".tmp").size();
    // Two-byte characters after none or one ASCII byte: one of the two is cut within one.
    for (const std::string lead : {"", "a"}) {
        std::string name = lead;
        while (name.size() + 2 <= longest) name += "\xc3\xa9";
        PendingFiles pending;
        OutputSet set(pending);
        set.open(dir.path() / name) << "new\n";
        const std::vector<std::string> temporaries = temporariesIn(dir.path());
        ASSERT_EQ(1u, temporaries.size());
        const std::string& temporary = temporaries[0];
        ASSERT_TRUE(temporary.starts_with(stem) && temporary.ends_with(".tmp")) << temporary;
        const std::string kept = temporary.substr(stem.size(), temporary.size() - stem.size() - 4);
        EXPECT_TRUE(name.starts_with(kept)) << lead;
        EXPECT_GE(kept.size() + 1, room) << lead;
        EXPECT_NE(0x80, static_cast<unsigned char>(name[kept.size()]) & 0xC0) << lead;
        EXPECT_TRUE(set.commit().empty());
        EXPECT_EQ("new\n", dir.read(name));
        fs::remove(dir.path() / name);
    }
}

// The temporary's path is longer than the target's: a target whose path is
// as long as the system takes must still be written, and its temporary still
// removed by the watcher.
TEST(OutputSet, ATargetWithTheLongestPathAllowedIsWritten) {
    const ScratchDirectory dir;
    const long longestPath = ::pathconf(dir.path().c_str(), _PC_PATH_MAX);
    ASSERT_GT(longestPath, 300);
    // The longest path is that many bytes with the closing NUL.
    const auto length = static_cast<std::size_t>(longestPath - 1);
    fs::path directory = dir.path();
    while (directory.string().size() + 1 + 200 + 1 + 40 < length)
        directory /= std::string(200, 'd');
    fs::create_directories(directory);
    const std::size_t nameLength = length - directory.string().size() - 1;
    const fs::path target = directory / (std::string(nameLength - 4, 'n') + ".out");
    ASSERT_EQ(length, target.string().size());
    PendingFiles pending;
    {
        OutputSet set(pending);
        set.open(target) << "new\n";
        EXPECT_TRUE(set.commit().empty());
    }
    EXPECT_EQ("new\n", testing::readFile(target));
    fs::remove(target);
    OutputSet set(pending);
    set.open(target) << "new\n";
    ASSERT_EQ(1u, temporariesIn(directory).size());
    {
        const std::lock_guard hold(pending.mutex());
        pending.removeAll();
    }
    EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace parentmatch
