#include "base/parallel.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "reports/parallel_blocks.hpp"

// Allocation on the calling thread fails at the n-th operator new once armed,
// so that every point where the thread helpers allocate can be made to fail.
namespace {
thread_local long allocationsBeforeFailure = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// Not inlined: where GCC sees this free() beside a new it warns of a mismatch
// that this pair of replacements does not have.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace parentmatch {
namespace {

// Fails the calling thread's n-th allocation (from 0) while it lives.
struct FailingAllocation {
    explicit FailingAllocation(long n) { allocationsBeforeFailure = n; }
    ~FailingAllocation() { allocationsBeforeFailure = -1; }
};

// While it lives no thread can be started: the default stack of a new thread
// is larger than any address space, so its creation fails as when the system
// has no more threads to give.
class NoThreadStarts {
  public:
    NoThreadStarts() {
        EXPECT_EQ(0, pthread_getattr_default_np(&saved_));
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        EXPECT_EQ(0, pthread_attr_setstacksize(&huge, std::size_t{1} << 48));
        EXPECT_EQ(0, pthread_setattr_default_np(&huge));
        pthread_attr_destroy(&huge);
    }
    ~NoThreadStarts() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    NoThreadStarts(const NoThreadStarts&) = delete;
    NoThreadStarts& operator=(const NoThreadStarts&) = delete;

  private:
    pthread_attr_t saved_;
};

struct Slot {
    std::size_t block = 0;
};

TEST(Parallel, WithoutAThreadToStartTheCallingThreadDoesAllTheWork) {
    std::vector<int> inSequence;
    {
        const NoThreadStarts none;
        ASSERT_THROW(std::thread([] {}).join(), std::system_error);
        inParallel(100, 8, [&](std::size_t i) { inSequence.push_back(static_cast<int>(i)); });

        std::vector<std::unique_ptr<Slot>> slots;
        for (int i = 0; i < 16; ++i) slots.push_back(std::make_unique<Slot>());
        std::vector<std::size_t> written;
        formatInOrder(
            100, 8, slots, [](Slot& slot, std::size_t b) { slot.block = b; },
            [&](Slot& slot, std::size_t) { written.push_back(slot.block); });
        ASSERT_EQ(written.size(), 100u);
        for (std::size_t b = 0; b < written.size(); ++b) EXPECT_EQ(written[b], b);
    }
    ASSERT_EQ(inSequence.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(inSequence[static_cast<std::size_t>(i)], i);
}

// Starting a worker can fail for want of memory as well as of threads: the
// run then either ends with bad_alloc, the started workers joined, or does all
// the work; it never ends the process.
TEST(Parallel, AnAllocationFailureOnTheCallingThreadIsThrownOrTheWorkIsDone) {
    constexpr std::size_t tasks = 8;
    for (long n = 0; n < 12; ++n) {
        std::vector<std::atomic<int>> runs(tasks);
        bool thrown = false;
        try {
            const FailingAllocation failing(n);
            inParallel(tasks, 4, [&](std::size_t i) { ++runs[i]; });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        for (std::size_t i = 0; i < tasks; ++i) {
            EXPECT_LE(runs[i], 1) << "failing allocation " << n << ", task " << i;
            if (!thrown) {
                EXPECT_EQ(runs[i], 1) << "failing allocation " << n << ", task " << i;
            }
        }
    }
}

TEST(FormatInOrder, AnAllocationFailureOnTheCallingThreadIsThrownOrTheBlocksAreWritten) {
    constexpr std::size_t blocks = 8;
    for (long n = 0; n < 16; ++n) {
        std::vector<std::unique_ptr<Slot>> slots;
        for (int i = 0; i < 4; ++i) slots.push_back(std::make_unique<Slot>());
        std::vector<std::size_t> written;
        written.reserve(blocks);
        bool thrown = false;
        try {
            const FailingAllocation failing(n);
            formatInOrder(
                blocks, 4, slots, [](Slot& slot, std::size_t b) { slot.block = b; },
                [&](Slot& slot, std::size_t) { written.push_back(slot.block); });
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], i);
        if (!thrown) {
            EXPECT_EQ(written.size(), blocks) << "failing allocation " << n;
        }
    }
}

}  // namespace
}  // namespace parentmatch
