#include "platform/System.h"

#include <thread>

namespace platform {

int processorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

}  // namespace platform
