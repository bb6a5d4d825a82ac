// "LWLMonFuncs": the host's progress monitor with an abort button.
#pragma once

extern "C" {

typedef struct HostMonitor* LWLMonID;

struct LWLMonFuncs {
  LWLMonID (*create)(void);
  // Title, display flags, history file name (may be null).
  void (*setup)(LWLMonID mon, const char* title, unsigned int flags, const char* histFile);
  // Starts counting towards `total` steps.
  void (*init)(LWLMonID mon, unsigned int total, const char* text);
  // Advances by `increment`; answers 1 when the user asked to abort.
  int (*step)(LWLMonID mon, unsigned int increment, const char* text);
  void (*done)(LWLMonID mon);
  void (*destroy)(LWLMonID mon);
};

}  // extern "C"

namespace hostapi {

inline constexpr char kMonitorGlobal[] = "LWLMonFuncs";

// The flag word the module's monitors are set up with; its meaning is the host's.
inline constexpr unsigned kMonitorFlags = 8u;

}  // namespace hostapi
