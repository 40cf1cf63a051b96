#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace parentmatch {

// Runs task(i, scratch) for every i below `tasks` on up to `threads` threads
// (the calling thread among them), each thread with its own scratch from
// makeScratch(). The first failure stops the others and is rethrown, also
// one in starting a thread other than the system's refusal. When no more
// threads can be started, those running share the work.
template <class MakeScratch, class Task>
void inParallelWithScratch(std::size_t tasks, unsigned threads, const MakeScratch& makeScratch,
                           const Task& task) {
    const std::size_t workers = std::min<std::size_t>(threads, tasks);
    if (workers <= 1) {
        auto scratch = makeScratch();
        for (std::size_t i = 0; i < tasks; ++i) task(i, scratch);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            auto scratch = makeScratch();
            for (std::size_t i = next++; i < tasks && !failed; i = next++) task(i, scratch);
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        } catch (...) {
            // Out of memory: the started threads must still be joined.
            if (!failed.exchange(true)) failure = std::current_exception();
            break;
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

// The same without scratch: task(i) for every i below `tasks`.
template <class Task>
void inParallel(std::size_t tasks, unsigned threads, const Task& task) {
    struct NoScratch {};
    inParallelWithScratch(
        tasks, threads, [] { return NoScratch{}; },
        [&task](std::size_t i, NoScratch&) { task(i); });
}

}  // namespace parentmatch
