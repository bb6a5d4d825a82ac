// Stand-ins for the platform's processor count and full memory barrier.
#pragma once
#include <atomic>

namespace platform {

// Number of processors this process may run on (its CPU affinity; at least 1).
int processorCount();

// Full barrier: orders every earlier load and store before every later one.
inline void memoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace platform
