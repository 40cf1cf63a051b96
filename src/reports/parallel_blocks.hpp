#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/parallel.hpp"

namespace parentmatch {

// Formats blocks 0 .. blocks-1 on up to `threads` worker threads, each into
// one of `slots` (block b into slot b % slots.size()), and hands them to
// `write` on the calling thread in block order. The workers run ahead by at
// most the number of slots, so no thread waits for a round to end; the first
// failure stops the others and is rethrown.
template <class Slot, class Format, class Write>
void formatInOrder(std::size_t blocks, unsigned threads,
                   const std::vector<std::unique_ptr<Slot>>& slots, const Format& format,
                   const Write& write) {
    constexpr std::size_t none = ~std::size_t{0};
    const std::size_t slotCount = slots.size();
    const std::size_t workers = std::min<std::size_t>(threads, blocks);
    if (workers <= 1 || slotCount == 0) {
        for (std::size_t b = 0; b < blocks; ++b) {
            format(*slots[0], b);
            write(*slots[0], b);
        }
        return;
    }
    // The writer waits on `formatted` for its next block; a worker waits on
    // its slot's `freed` for the block before it in that slot to be written,
    // so each change wakes the one thread it concerns.
    std::mutex mutex;
    std::condition_variable formatted;
    std::vector<std::condition_variable> freed(slotCount);
    std::vector<std::size_t> ready(slotCount, none);  // the block each slot holds
    std::size_t next = 0;
    std::size_t written = 0;
    bool failed = false;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr error) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failed) failure = std::move(error);
        failed = true;
        formatted.notify_all();
        for (std::condition_variable& slot : freed) slot.notify_all();
    };
    const auto work = [&] {
        for (;;) {
            std::size_t b = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                b = next++;
                if (b >= blocks || failed) return;
                freed[b % slotCount].wait(lock, [&] { return failed || b < written + slotCount; });
                if (failed) return;
            }
            try {
                format(*slots[b % slotCount], b);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            ready[b % slotCount] = b;
            formatted.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // The threads started so far share the work.
        } catch (...) {
            // Out of memory: the started threads must still be joined.
            fail(std::current_exception());
            break;
        }
    }
    if (pool.empty()) {
        if (failure) std::rethrow_exception(failure);
        for (std::size_t b = 0; b < blocks; ++b) {
            format(*slots[0], b);
            write(*slots[0], b);
        }
        return;
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            formatted.wait(lock, [&] { return failed || ready[b % slotCount] == b; });
            if (failed) break;
        }
        try {
            write(*slots[b % slotCount], b);
        } catch (...) {
            fail(std::current_exception());
            break;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ready[b % slotCount] = none;
        written = b + 1;
        // All: with fewer slots than workers, two may wait on one slot.
        freed[b % slotCount].notify_all();
    }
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
