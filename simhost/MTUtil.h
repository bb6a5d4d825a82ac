// "MultiThreading Utilities": indexed sets of real mutexes, in both entry sets. Each set
// remembers which entry set made it, so a test sees which one the module used.
#pragma once
#include <atomic>
#include <mutex>

#include "hostapi/mtutil.h"
#include "simhost/Host.h"

namespace simhost {

class MTUtil : public Service {
 public:
  static constexpr int kMutexes = 128;

  explicit MTUtil(Host& host);
  ~MTUtil() override;

  int liveSets() const { return live_.load(); }
  int createdOld() const { return createdOld_.load(); }
  int createdNew() const { return createdNew_.load(); }
  long locks() const { return locks_.load(); }
  long unlocks() const { return unlocks_.load(); }
  // Calls through the entry set that did not make the set (a module fault).
  long mismatches() const { return mismatches_.load(); }

 private:
  struct Set {
    bool newer;
    std::mutex mutexes[kMutexes];
  };
  static MTUtil* self();
  static MutexSetID create(bool newer);
  static void destroy(MutexSetID id, bool newer);
  static int lock(MutexSetID id, int index, bool newer, bool locking);

  std::atomic<int> live_{0}, createdOld_{0}, createdNew_{0};
  std::atomic<long> locks_{0}, unlocks_{0}, mismatches_{0};
};

}  // namespace simhost
