#include "base/available_cores.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace parentmatch {

unsigned availableCores() {
#if defined(__linux__)
    struct FreeSet {
        void operator()(cpu_set_t* set) const { CPU_FREE(set); }
    };
    // A set too small for the kernel's mask is refused with EINVAL: try
    // larger ones.
    for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
        const std::unique_ptr<cpu_set_t, FreeSet> set(CPU_ALLOC(cpus));
        if (!set) break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set.get());
        if (sched_getaffinity(0, size, set.get()) == 0) {
            return static_cast<unsigned>(std::max(1, CPU_COUNT_S(size, set.get())));
        }
        if (errno != EINVAL) break;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace parentmatch
