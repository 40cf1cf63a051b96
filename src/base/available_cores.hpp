#pragma once

namespace parentmatch {

// The number of processors this thread may run on: the CPUs of its affinity
// mask (as set by taskset, a container or a batch scheduler), at least 1.
// Where the mask cannot be read, the number of hardware threads.
unsigned availableCores();

}  // namespace parentmatch
