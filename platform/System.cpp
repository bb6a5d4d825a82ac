#include "platform/System.h"

#include <errno.h>
#include <sched.h>

#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

int processorCount() {
  // The processors this process may run on: a host started on a subset of the machine
  // (taskset, a container's CPU set) must not be given more threads than it has.
  for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
    CPU_ZERO_S(bytes, set);
    const int got = sched_getaffinity(0, bytes, set);
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return count > 0 ? count : 1;
    if (errno != EINVAL) break;  // EINVAL: the kernel's set is larger than ours
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

bool trimMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
  return true;
#else
  return false;
#endif
}

}  // namespace platform
