// "MultiThreading Utilities": indexed mutex sets, in the older and the newer entry set.
#pragma once

extern "C" {

typedef void* MutexSetID;

struct LWMTUtilFuncs {
  // Older set.
  MutexSetID (*create)(void);
  void (*destroy)(MutexSetID set);
  int (*lock)(MutexSetID set, int index);
  int (*unlock)(MutexSetID set, int index);
  // Newer set; create takes a flag word.
  MutexSetID (*newCreate)(int flags);
  void (*newDestroy)(MutexSetID set);
  int (*newLock)(MutexSetID set, int index);
  int (*newUnlock)(MutexSetID set, int index);
};

}  // extern "C"

namespace hostapi {

inline constexpr char kMTUtilGlobal[] = "MultiThreading Utilities";

}  // namespace hostapi
