#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace parentmatch {

// Runs task(i) for every i below `tasks` on up to `threads` threads; the
// first failure stops the others and is rethrown.
template <class Task>
void inParallel(std::size_t tasks, unsigned threads, const Task& task) {
    const std::size_t workers = std::min<std::size_t>(threads, tasks);
    if (workers <= 1) {
        for (std::size_t i = 0; i < tasks; ++i) task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < tasks && !failed; i = next++) task(i);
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
            break;  // The threads started so far, and this one, share the work.
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

// Collects what a block writes, keeping its room from block to block.
class BlockBuffer : public std::streambuf {
  public:
    std::string text;

  protected:
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        text.append(data, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
};

}  // namespace parentmatch
