#include "driver/output_set.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <streambuf>
#include <system_error>
#include <utility>

namespace parentmatch {

void PendingFiles::add(int directory, const std::string& name) {
    files_.push_back({directory, name});
}

void PendingFiles::drop(int directory, const std::string& name) {
    const auto found = std::find_if(files_.begin(), files_.end(), [&](const File& file) {
        return file.directory == directory && file.name == name;
    });
    if (found != files_.end()) files_.erase(found);
}

void PendingFiles::removeAll() const noexcept {
    for (const File& file : files_) ::unlinkat(file.directory, file.name.c_str(), 0);
}

namespace {

std::filesystem::path directoryOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Where a path leads, the existing part resolved; the path itself when that fails.
std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path result = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : result;
}

// Whether two resolved paths name one entry: the same name in the same
// directory, which a second path (a bind mount) may reach too.
bool sameEntry(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a == b) return true;
    if (a.filename() != b.filename()) return false;
    struct stat first {};
    struct stat second {};
    return ::stat(directoryOf(a).c_str(), &first) == 0 &&
           ::stat(directoryOf(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    return sameEntry(resolvedPath(a), resolvedPath(b));
}

bool replacesFile(const std::string& target, const std::string& file) {
    // The entry itself: a link there is replaced, not what it leads to.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    if (error) return sameFile(target, file);
    return sameEntry(resolvedPath(absolute.parent_path()) / absolute.filename(),
                     resolvedPath(file));
}

namespace {

// A stream buffer that writes to a file descriptor and keeps the first error.
class DescriptorBuffer : public std::streambuf {
  public:
    void attach(int fd) {
        fd_ = fd;
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    int error() const { return error_; }
    std::uint64_t written() const { return written_; }

  protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        buffer_[0] = traits_type::to_char_type(c);
        setp(buffer_, buffer_ + sizeof buffer_);
        pbump(1);
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (size < epptr() - pptr()) {
            std::memcpy(pptr(), data, static_cast<std::size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        // Every write ends where a buffer's worth of the file does: the page
        // cache takes whole pages at about half the cost of writes that end
        // within one (the reports hand over blocks of any length). Whole
        // buffers' worth of a large block go straight through.
        constexpr std::size_t chunk = sizeof buffer_;
        auto left = static_cast<std::size_t>(size);
        const auto done = [&] { return size - static_cast<std::streamsize>(left); };
        while (left > 0) {
            const auto pending = static_cast<std::size_t>(pptr() - pbase());
            const std::size_t toBoundary = chunk - (written_ + pending) % chunk;
            if (pending == 0 && left >= toBoundary) {
                const std::size_t direct = toBoundary + (left - toBoundary) / chunk * chunk;
                if (!writeAll(data, direct)) return done();
                data += direct;
                left -= direct;
                continue;
            }
            const auto room = static_cast<std::size_t>(epptr() - pptr());
            const std::size_t taken = std::min({left, room, toBoundary});
            std::memcpy(pptr(), data, taken);
            pbump(static_cast<int>(taken));
            data += taken;
            left -= taken;
            if ((taken == toBoundary || taken == room) && !drain()) return done();
        }
        return size;
    }
    // A flushed stream is often a finished report: its write-back starts now.
    int sync() override {
        if (!drain()) return -1;
        startWriteBack(0);
        return 0;
    }

  private:
    bool drain() {
        if (fd_ < 0) {
            if (error_ == 0) error_ = EBADF;
            return false;
        }
        const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return written;
    }
    bool writeAll(const char* data, std::size_t size) {
        if (error_ != 0) return false;
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
            written_ += static_cast<std::uint64_t>(written);
        }
        startWriteBack(writeBackStep);
        return true;
    }
    // Hands what was written to the disk as it comes, once at least `step`
    // bytes wait, so that the sync at the end finds little left to do.
    static constexpr std::uint64_t writeBackStep = std::uint64_t{1} << 20;
    void startWriteBack([[maybe_unused]] std::uint64_t step) {
#ifdef SYNC_FILE_RANGE_WRITE
        if (fd_ < 0 || written_ == handedOver_ || written_ - handedOver_ < step) return;
        ::sync_file_range(fd_, static_cast<off_t>(handedOver_),
                          static_cast<off_t>(written_ - handedOver_), SYNC_FILE_RANGE_WRITE);
        handedOver_ = written_;
#endif
    }

    int fd_ = -1;
    int error_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t handedOver_ = 0;
    char buffer_[1 << 16];
};

std::string reasonOf(int error) { return std::strerror(error); }

// Whether a directory entry stands at `name` in `directory` that a file
// cannot replace.
int replaceError(int directory, const std::string& name) {
    // No name: the target ends in a slash and is the directory itself.
    if (name.empty()) return EISDIR;
    struct stat status {};
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

// A target's directory is opened to name files in, not to read them.
#ifdef O_PATH
constexpr int directoryAccess = O_PATH;
#else
constexpr int directoryAccess = O_RDONLY;
#endif

// The longest file name `directory` takes.
std::size_t longestName(int directory) {
    const long longest = ::fpathconf(directory, _PC_NAME_MAX);
    return longest >= 64 ? static_cast<std::size_t>(longest) : std::size_t{NAME_MAX};
}

// At most `size` bytes of `name`, cut before a UTF-8 sequence, not within one.
std::string shortened(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
    return name.substr(0, size);
}

// Moved: nothing stood at the target; Replaced: what stood there is gone.
enum class Placed { No, Exchanged, Moved, Replaced };

// Moves `from` to `to`, both in `directory`. An existing `to` is swapped with
// `from`, so that it can be swapped back; where the system cannot swap, it is
// replaced for good.
Placed place(int directory, const std::string& from, const std::string& to, int& error) {
#ifdef RENAME_EXCHANGE
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) {
            return Placed::Moved;
        }
        if (errno != EEXIST) break;
        if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_EXCHANGE) == 0) {
            return Placed::Exchanged;
        }
        if (errno != ENOENT) break;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return Placed::No;
    }
#endif
    struct stat status {};
    const bool existed = ::fstatat(directory, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (::renameat(directory, from.c_str(), directory, to.c_str()) == 0)
        return existed ? Placed::Replaced : Placed::Moved;
    error = errno;
    return Placed::No;
}

// Syncs a directory after renames in it. A directory that cannot be opened, or
// a file system that cannot sync directories, is no failure (as for SQLite).
int syncDirectory(int directory) {
    const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
    ::close(fd);
    return error;
}

}  // namespace

struct OutputSet::Output {
    std::filesystem::path target;
    // The target's directory, held by the set, and the names in it: a path
    // to the temporary may be longer than the system takes.
    int directory = -1;
    std::string name;
    std::string temporary;  // empty when none was created
    int fd = -1;
    int error = 0;
    Placed placed = Placed::No;
    // What a sync on another thread covered, and its error: both read only
    // once that thread has ended.
    std::uint64_t synced = 0;
    int syncError = 0;
    DescriptorBuffer buffer;
    std::ostream stream{&buffer};
};

OutputSet::OutputSet(PendingFiles& pending) : pending_(pending) {}

OutputSet::~OutputSet() {
    waitForSyncs();
    removeTemporaries();
    // Nothing is pending in them any more, so the watcher does not use them.
    for (const auto& [path, fd] : directories_) ::close(fd);
}

int OutputSet::openDirectory(const std::filesystem::path& path) {
    for (const auto& [opened, fd] : directories_) {
        if (opened == path) return fd;
    }
    const int fd = ::open(path.c_str(), directoryAccess | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) directories_.emplace_back(path, fd);
    return fd;
}

void OutputSet::syncWritten() {
    std::vector<Output*> handed;
    for (; handedToSync_ < outputs_.size(); ++handedToSync_) {
        Output& output = *outputs_[handedToSync_];
        if (output.fd < 0) continue;
        output.stream.flush();
        if (output.buffer.error() != 0 || !output.stream) continue;
        output.synced = output.buffer.written();
        handed.push_back(&output);
    }
    if (handed.empty()) return;
    try {
        syncs_.emplace_back([handed] {
            for (Output* output : handed) {
                if (::fsync(output->fd) != 0) output->syncError = errno;
            }
        });
    } catch (const std::system_error&) {
        // Without a thread commit syncs them, as it does any other output.
        for (Output* output : handed) output->synced = 0;
    }
}

void OutputSet::waitForSyncs() {
    for (std::thread& sync : syncs_) sync.join();
    syncs_.clear();
}

std::ostream& OutputSet::open(const std::filesystem::path& target) {
    Output& output = *outputs_.emplace_back(std::make_unique<Output>());
    output.target = target;
    output.name = target.filename().string();
    output.directory = openDirectory(directoryOf(target));
    output.error = output.directory < 0 ? errno : replaceError(output.directory, output.name);
    if (output.error != 0) {
        output.stream.setstate(std::ios::badbit);
        return output.stream;
    }
    const std::size_t longest = longestName(output.directory);
    const std::string stem = temporaryPrefix + std::to_string(::getpid()) + "-";
    const std::lock_guard hold(pending_.mutex());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        if (attempt > 0) suffix.append(".").append(std::to_string(attempt));
        suffix.append(".tmp");
        const std::string candidate =
            stem + shortened(output.name, longest - stem.size() - suffix.size()) + suffix;
        // Exclusive creation never follows a link nor opens what stands there.
        const int fd = ::openat(output.directory, candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            output.fd = fd;
            output.temporary = candidate;
            output.buffer.attach(fd);
            pending_.add(output.directory, candidate);
            return output.stream;
        }
        if (errno != EEXIST) break;
    }
    output.error = errno;
    output.stream.setstate(std::ios::badbit);
    return output.stream;
}

void OutputSet::removeTemporaries() {
    const std::lock_guard hold(pending_.mutex());
    for (const auto& output : outputs_) {
        if (output->fd >= 0) ::close(output->fd);
        output->fd = -1;
        if (!output->temporary.empty()) {
            ::unlinkat(output->directory, output->temporary.c_str(), 0);
            pending_.drop(output->directory, output->temporary);
            output->temporary.clear();
        }
    }
}

std::vector<OutputFailure> OutputSet::commit() {
    waitForSyncs();
    for (const auto& output : outputs_) {
        if (output->fd < 0) continue;
        output->stream.flush();
        if (output->error == 0 && output->buffer.error() != 0)
            output->error = output->buffer.error();
        if (output->error == 0 && !output->stream) output->error = EIO;
        if (output->error == 0) output->error = output->syncError;
        const bool synced = output->synced > 0 && output->synced == output->buffer.written();
        if (output->error == 0 && !synced && ::fsync(output->fd) != 0) output->error = errno;
        if (::close(output->fd) != 0 && output->error == 0) output->error = errno;
        output->fd = -1;
        if (output->error == 0) output->error = replaceError(output->directory, output->name);
    }

    const auto failures = [this] {
        std::vector<OutputFailure> failed;
        for (const auto& output : outputs_) {
            if (output->error != 0) {
                failed.push_back({output->target.string(), reasonOf(output->error)});
            }
        }
        return failed;
    };
    const auto anyFailed = [this] {
        return std::any_of(outputs_.begin(), outputs_.end(),
                           [](const auto& output) { return output->error != 0; });
    };
    if (anyFailed()) {
        removeTemporaries();
        return failures();
    }

    {
        const std::lock_guard hold(pending_.mutex());
        const auto rollBack = [this] {
            for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
                Output& o = **output;
                if (o.placed == Placed::Exchanged) {
                    int ignored = 0;
                    place(o.directory, o.name, o.temporary, ignored);
                } else if (o.placed == Placed::Moved) {
                    ::renameat(o.directory, o.name.c_str(), o.directory, o.temporary.c_str());
                }
                // A target replaced for good stays as it is now.
                if (o.placed != Placed::Replaced) o.placed = Placed::No;
            }
        };
        for (const auto& output : outputs_) {
            output->placed =
                place(output->directory, output->temporary, output->name, output->error);
            if (output->placed == Placed::No) break;
        }
        if (!anyFailed()) {
            std::vector<std::filesystem::path> synced;
            for (const auto& output : outputs_) {
                const std::filesystem::path directory = directoryOf(output->target);
                if (std::find(synced.begin(), synced.end(), directory) != synced.end()) continue;
                synced.push_back(directory);
                if (const int error = syncDirectory(output->directory); error != 0) {
                    for (const auto& inDirectory : outputs_) {
                        if (directoryOf(inDirectory->target) == directory) {
                            inDirectory->error = error;
                        }
                    }
                }
            }
        }
        if (anyFailed()) rollBack();
        // What stands at the temporaries now is an old report or, after a
        // roll-back, a new one: neither is kept.
        for (const auto& output : outputs_) {
            if (output->placed == Placed::Exchanged || output->placed == Placed::No)
                ::unlinkat(output->directory, output->temporary.c_str(), 0);
            pending_.drop(output->directory, output->temporary);
            output->temporary.clear();
        }
    }
    return failures();
}

}  // namespace parentmatch
