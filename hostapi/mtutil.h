// "MultiThreading Utilities": indexed mutex sets, in the older and the newer entry set.
#pragma once

extern "C" {

typedef void* LWMTUtilID;

struct LWMTUtilFuncs {
  // Older set.
  LWMTUtilID (*create)(void);
  void (*destroy)(LWMTUtilID set);
  int (*lock)(LWMTUtilID set, int index);
  int (*unlock)(LWMTUtilID set, int index);
  // Newer set; create takes a flag word.
  LWMTUtilID (*newCreate)(int flags);
  void (*newDestroy)(LWMTUtilID set);
  int (*newLock)(LWMTUtilID set, int index);
  int (*newUnlock)(LWMTUtilID set, int index);
};

}  // extern "C"

#define LWMTUTILFUNCS_GLOBAL "MultiThreading Utilities"
