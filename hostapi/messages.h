// "Info Messages 2": the host's message boxes and questions.
#pragma once

extern "C" {

struct LWMessageFuncs {
  void (*info)(const char* line1, const char* line2);
  void (*error)(const char* line1, const char* line2);
  void (*warning)(const char* line1, const char* line2);
  int (*okCancel)(const char* title, const char* line1, const char* line2);
  int (*yesNo)(const char* title, const char* line1, const char* line2);
  int (*yesNoCancel)(const char* title, const char* line1, const char* line2);
};

}  // extern "C"

namespace hostapi {

inline constexpr char kMessageGlobal[] = "Info Messages 2";

}  // namespace hostapi
