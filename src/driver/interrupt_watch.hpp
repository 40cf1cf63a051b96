#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "driver/output_set.hpp"

namespace parentmatch {

// Ends the run on SIGINT, SIGTERM or SIGHUP (those not ignored when it
// starts): removes the pending temporaries
// and exits with 128 + the signal number, so an interrupted run leaves the
// reports of the run before it as they were. Made by the program's entry
// before any other thread: it blocks the signals in the calling thread,
// so every thread started later inherits the mask, and takes them on a thread
// of its own with sigwait, where removing files is safe.
class InterruptWatch {
  public:
    // Throws std::system_error when the watching thread cannot be started.
    explicit InterruptWatch(PendingFiles& pending);
    // Stops watching; the signals stay blocked until the process ends.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

  private:
    static void* watch(void* self);

    PendingFiles& pending_;
    sigset_t signals_;
    int wake_ = 0;  // a watched signal, 0 when none is
    std::atomic<bool> stopping_{false};
    pthread_t thread_{};
};

}  // namespace parentmatch
