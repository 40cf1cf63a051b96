#include "driver/interrupt_watch.hpp"

#include <signal.h>
#include <unistd.h>

#include <system_error>

namespace parentmatch {

namespace {

// The signals that end the run. One ignored when the program starts (under
// nohup, or SIGINT for a background job) stays ignored, as without the watch.
sigset_t watchedSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, signal);
    }
    return signals;
}

}  // namespace

InterruptWatch::InterruptWatch(PendingFiles& pending)
    : pending_(pending), signals_(watchedSignals()) {
    // Nothing to watch when all three are ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (sigismember(&signals_, signal) == 1) wake_ = signal;
    }
    if (wake_ == 0) return;
    if (const int error = pthread_sigmask(SIG_BLOCK, &signals_, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category());
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The thread only waits and removes files; a small stack keeps it
    // startable under a tight address-space limit.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    const int error = pthread_create(&thread_, &attributes, &InterruptWatch::watch, this);
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category());
}

InterruptWatch::~InterruptWatch() {
    if (wake_ == 0) return;
    stopping_ = true;
    // Wakes the thread with one of its own signals; it sees `stopping_` and ends.
    pthread_kill(thread_, wake_);
    pthread_join(thread_, nullptr);
}

void* InterruptWatch::watch(void* self) {
    auto& watch = *static_cast<InterruptWatch*>(self);
    int signal = 0;
    while (sigwait(&watch.signals_, &signal) != 0) {
    }
    if (watch.stopping_) return nullptr;
    // The lock is never given back: no set may create or rename a file after this.
    watch.pending_.mutex().lock();
    watch.pending_.removeAll();
    _exit(128 + signal);
}

}  // namespace parentmatch
