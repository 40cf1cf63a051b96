#include "base/available_cores.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

namespace parentmatch {
namespace {

// The processors of the calling thread's affinity mask.
std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(0, sched_getaffinity(0, sizeof set, &set));
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    }
    return processors;
}

// Confines the calling thread to the given processors, as taskset does to a
// process, and restores its mask on leaving.
class Confined {
  public:
    explicit Confined(const std::vector<int>& processors) {
        EXPECT_EQ(0, sched_getaffinity(0, sizeof saved_, &saved_));
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : processors) CPU_SET(cpu, &set);
        EXPECT_EQ(0, sched_setaffinity(0, sizeof set, &set));
    }
    ~Confined() { sched_setaffinity(0, sizeof saved_, &saved_); }
    Confined(const Confined&) = delete;
    Confined& operator=(const Confined&) = delete;

  private:
    cpu_set_t saved_;
};

TEST(AvailableCores, CountsTheProcessorsOfTheAffinityMask) {
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(allowed.size(), availableCores());
    {
        const Confined one({allowed.front()});
        EXPECT_EQ(1u, availableCores());
    }
    if (allowed.size() >= 2) {
        const Confined two({allowed.front(), allowed.back()});
        EXPECT_EQ(2u, availableCores());
    }
    EXPECT_EQ(allowed.size(), availableCores());
}

}  // namespace
}  // namespace parentmatch
