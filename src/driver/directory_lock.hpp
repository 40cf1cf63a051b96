#pragma once

namespace parentmatch {

// An exclusive lock on a directory that leaves no file behind: flock on the
// directory itself, released when the process ends however it ends.
class DirectoryLock {
  public:
    enum class State {
        Held,
        Busy,      // another process holds it
        Unlocked,  // the directory cannot be opened or locked here; the run goes on
    };

    explicit DirectoryLock(const char* directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return state_; }

  private:
    int fd_ = -1;
    State state_ = State::Unlocked;
};

}  // namespace parentmatch
