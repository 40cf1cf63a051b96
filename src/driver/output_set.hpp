#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace parentmatch {

// The reports, written where the run stands under these names.
inline constexpr std::array<const char*, 3> reportFileNames = {"Parent.out", "Fam.out",
                                                               "Famgenotypes.out"};

// Whether two names lead to the same file from the current directory, links
// followed as far as the files exist.
bool sameFile(const std::string& a, const std::string& b);
// Whether a file renamed onto `target` takes the place of the file that
// `file` leads to (a link at `target` is itself replaced; a hard link leaves
// the other name).
bool replacesFile(const std::string& target, const std::string& file);

// The temporaries of the output sets of a run that are not in place yet, so
// that whoever cuts the run short (the signal watcher) can remove them. Every
// change happens under `mutex`; a set holds it while it renames, so a run is
// never cut short halfway through putting its set in place.
class PendingFiles {
  public:
    std::mutex& mutex() { return mutex_; }
    // The file `name` in the directory open as `directory`, which stays open
    // while the file is pending. With `mutex` held.
    void add(int directory, const std::string& name);
    void drop(int directory, const std::string& name);
    // Removes every pending file. Async-signal-safe apart from the lock: it
    // only calls unlinkat. With `mutex` held.
    void removeAll() const noexcept;

  private:
    struct File {
        int directory;
        std::string name;
    };
    std::mutex mutex_;
    std::vector<File> files_;
};

// An output file that could not be written, and why.
struct OutputFailure {
    std::string name;    // the target as it was given
    std::string reason;  // such as "Is a directory"
};

// A set of output files written as one: each is written to a fresh temporary
// in the directory of its target, created exclusively (never through a link,
// mode 0666 less the umask), and only when all were written, synced and closed
// are they renamed over their targets, the directories synced after. When
// anything fails no target is replaced and no temporary is left.
class OutputSet {
  public:
    explicit OutputSet(PendingFiles& pending);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Starts the output `target`; the stream lives as long as the set. When
    // the temporary cannot be created, the stream is failed and drops all that
    // is written to it, and `commit` names the target.
    std::ostream& open(const std::filesystem::path& target);

    // Hands every output opened so far to a thread that syncs them, so the
    // run goes on while the disk catches up. What is written to them later is
    // synced by `commit`, which waits for that thread.
    void syncWritten();

    // Puts the set in place. Returns the outputs that could not be written, in
    // the order they were opened; empty when the whole set is in place.
    std::vector<OutputFailure> commit();

    struct Output;

  private:
    void waitForSyncs();
    void removeTemporaries();
    // The directory at `path`, opened once for all outputs in it; -1 with
    // errno set when it cannot be.
    int openDirectory(const std::filesystem::path& path);

    PendingFiles& pending_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::size_t handedToSync_ = 0;  // outputs_ before this were handed to a sync
    std::vector<std::thread> syncs_;
    std::vector<std::pair<std::filesystem::path, int>> directories_;
};

// The prefix of every temporary: a file whose name starts with it is the
// leftover of a run that was killed.
inline constexpr const char* temporaryPrefix = ".parentmatch-";

}  // namespace parentmatch
