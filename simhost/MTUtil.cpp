/*
 * Hands a module numbered sets of mutexes through a static table. The old and the new entries run
 * the same three functions and differ only in the newer flag they pass, which is compared with the
 * flag stored in the set to count mixed use. Counters go to the current host's service.
 */
#include "simhost/MTUtil.h"

namespace simhost {

namespace {
// Static storage: the module may keep the pointer beyond one host's life.
LWMTUtilFuncs table_{};
}

MTUtil* MTUtil::self() { return LiveInstances<MTUtil>::current(); }

MTUtil::MTUtil(Host& host) {
  table_.create = [] { return create(false); };
  table_.destroy = [](MutexSetID id) { destroy(id, false); };
  table_.lock = [](MutexSetID id, int i) { return lock(id, i, false, true); };
  table_.unlock = [](MutexSetID id, int i) { return lock(id, i, false, false); };
  table_.newCreate = [](int) { return create(true); };
  table_.newDestroy = [](MutexSetID id) { destroy(id, true); };
  table_.newLock = [](MutexSetID id, int i) { return lock(id, i, true, true); };
  table_.newUnlock = [](MutexSetID id, int i) { return lock(id, i, true, false); };
  LiveInstances<MTUtil>::add(this);
  host.provide(hostapi::kMTUtilGlobal, &table_);
}

MTUtil::~MTUtil() {
  LiveInstances<MTUtil>::remove(this);
}

MutexSetID MTUtil::create(bool newer) {
  MTUtil* m = self();
  if (!m) return nullptr;
  auto* set = new Set;
  set->newer = newer;
  ++m->live_;
  ++(newer ? m->createdNew_ : m->createdOld_);
  return set;
}

void MTUtil::destroy(MutexSetID id, bool newer) {
  auto* set = static_cast<Set*>(id);
  MTUtil* m = self();
  if (!set) return;
  if (m) {
    if (set->newer != newer) ++m->mismatches_;
    --m->live_;
  }
  // The set is freed even when no host is alive; only the counting needs one.
  delete set;
}

int MTUtil::lock(MutexSetID id, int index, bool newer, bool locking) {
  auto* set = static_cast<Set*>(id);
  MTUtil* m = self();
  if (!set || index < 0 || index >= kMutexes) return 0;
  // A mismatch is only counted; the mutex is still locked or unlocked.
  if (m && set->newer != newer) ++m->mismatches_;
  if (locking) {
    set->mutexes[index].lock();
    // Counted once the mutex is held, so a thread still waiting is not included.
    if (m) ++m->locks_;
  } else {
    set->mutexes[index].unlock();
    if (m) ++m->unlocks_;
  }
  return 1;
}

SIMHOST_SERVICE(MTUtil);

}  // namespace simhost
