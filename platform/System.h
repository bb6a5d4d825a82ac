// Stand-ins for the platform's processor count, full memory barrier and returning freed
// heap memory to the system.
#pragma once
#include <atomic>

namespace platform {

// Number of processors this process may run on (its CPU affinity; at least 1).
int processorCount();

// Hands the heap's free memory back to the system (what a purge or a large eviction pass
// released stays with the allocator otherwise); false where the allocator cannot.
bool trimMemory();

// Full barrier: orders every earlier load and store before every later one.
inline void memoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace platform
