// A progress display with abort: counted steps towards a total, a text per step.
#pragma once
#include <string>
#include <utility>

namespace hkit {

class BaseMonitor {
 public:
  virtual ~BaseMonitor() = default;
  // Replaces any display by a new one with this title, flags and history file.
  virtual void Setup(std::string title, unsigned int flags, const char* historyFile) = 0;
  // Starts counting towards `total` with the text.
  virtual void init(unsigned int total, std::string text) = 0;
  // Advances by `increment` and shows the text; true when the user asked to abort.
  virtual bool step(unsigned int increment, std::string text) = 0;
  virtual bool step(std::string text) { return step(0, std::move(text)); }
  virtual void done() = 0;
  virtual void close() = 0;
};

}  // namespace hkit
