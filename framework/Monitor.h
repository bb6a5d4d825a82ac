// The host's progress monitor ("LWLMonFuncs") as a BaseMonitor. Closed until Setup (or
// the titled constructor); without a host monitor, init and done do nothing and step
// reports no abort.
#pragma once
#include <string>

#include "framework/BaseMonitor.h"
#include "framework/GlobalBase.h"
#include "hostapi/monitor.h"

HKIT_GLOBAL_NAME(LWLMonFuncs, hostapi::kMonitorGlobal);

namespace hkit {

class Monitor : public BaseMonitor, private GlobalBase<LWLMonFuncs> {
 public:
  Monitor() = default;
  // Creates the host monitor and sets it up with the title, flags 8 and no history file.
  explicit Monitor(std::string title);
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
  // Destroys an open host monitor.
  ~Monitor() override;

  // Closes any open monitor, creates a new one and, when the host made it, sets it up.
  void Setup(std::string title, unsigned int flags, const char* historyFile) override;
  void init(unsigned int total, std::string text) override;
  // True exactly when the host answers 1 (the user pressed abort).
  bool step(unsigned int increment, std::string text) override;
  using BaseMonitor::step;
  void done() override;
  // Destroys an open host monitor and forgets it.
  void close() override;

  bool isOpen() const { return mon_ != nullptr; }

 private:
  LWLMonID mon_ = nullptr;
};

}  // namespace hkit
