// The module's holder of "Info Messages 2": created on the first activation, kept until
// process exit. Everything else reports through the static calls, which use the shared
// pointer; without the service the texts go to standard error.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/messages.h"

HKIT_GLOBAL_NAME(LWMessageFuncs, hostapi::kMessageGlobal);

namespace hkit {

class LWMessage : private GlobalBase<LWMessageFuncs> {
 public:
  LWMessage() = default;
  ~LWMessage() override = default;

  static void Info(const char* line1, const char* line2 = nullptr);
  static void Error(const char* line1, const char* line2 = nullptr);
  static void Warning(const char* line1, const char* line2 = nullptr);
  // 1 for yes, 0 for no; without the service the answer is no.
  static int YesNo(const char* title, const char* line1, const char* line2 = nullptr);

  static LWMessageFuncs* funcs() { return GlobalBase<LWMessageFuncs>::sharedGlobal(); }
};

}  // namespace hkit
