#include "framework/SendCommand.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "framework/LightWave.h"
#include "hostapi/globals.h"

namespace hkit {

namespace {
constexpr int kNoCommandInterface = 2;
constexpr int kMaxText = 511;

HostCommandFunc* lookupCommand() {
  return reinterpret_cast<HostCommandFunc*>(LookupGlobal(hostapi::kCommandGlobal, hostapi::kLookupTransient));
}
}  // namespace

// A null command text is sent as "": the host is never handed a null text.
int SendCommand(const char* command) {
  static HostCommandFunc* const cmd = lookupCommand();
  if (!cmd) return kNoCommandInterface;
  return cmd(command ? command : "");
}

int SendCommand(const char* command, const char* format, ...) {
  static HostCommandFunc* const cmd = lookupCommand();
  if (!cmd) return kNoCommandInterface;
  if (!format) return cmd(command ? command : "");

  char args[kMaxText + 1];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(args, sizeof args, format, ap);
  va_end(ap);

  // Cut at the limit on purpose; the joined text never exceeds it.
  std::string text = command ? command : "";
  text += ' ';
  text += args;
  if (text.size() > kMaxText) text.resize(kMaxText);
  return cmd(text.c_str());
}

}  // namespace hkit
