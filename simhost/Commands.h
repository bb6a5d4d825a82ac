// "LW Command Interface" and "Instance Update": both recorded; the command result is settable.
#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/globals.h"
#include "simhost/Host.h"

namespace simhost {

class Commands : public Service {
 public:
  explicit Commands(Host& host);
  ~Commands() override;

  std::vector<std::string> commands() const;
  // Commands sent with a null text (a host would read through it): a fault.
  int nullTexts() const;
  // Server class and instance of every update request, in order.
  std::vector<std::pair<std::string, void*>> updates() const;
  void clear();
  void setResult(int result);
  // Called for every command, after it is recorded (zmhost prints status lines).
  void setListener(void (*listener)(const std::string&));

 private:
  static Commands* self();
  static int command(const char* text);
  static void update(const char* className, void* instance);

  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::pair<std::string, void*>> updates_;
  int result_ = 1;
  int nullTexts_ = 0;
  void (*listener_)(const std::string&) = nullptr;
};

}  // namespace simhost
