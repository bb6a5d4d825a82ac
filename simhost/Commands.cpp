/*
 * Records the command texts and instance updates a module sends, and answers commands with a
 * settable result. The host gets static functions without an instance argument, so both find the
 * current service through self(); with none, a command answers 0 and an update is dropped.
 */
#include "simhost/Commands.h"

#include <atomic>

namespace simhost {

Commands* Commands::self() { return LiveInstances<Commands>::current(); }

Commands::Commands(Host& host) {
  LiveInstances<Commands>::add(this);
  host.provideFunction(hostapi::kCommandGlobal, &Commands::command);
  host.provideFunction(hostapi::kInstanceUpdateGlobal, &Commands::update);
}

Commands::~Commands() {
  LiveInstances<Commands>::remove(this);
}

int Commands::command(const char* text) {
  Commands* c = self();
  if (!c) return 0;
  void (*listener)(const std::string&);
  int result;
  std::string t = text ? text : "";
  {
    std::lock_guard<std::mutex> g(c->mutex_);
    if (!text) ++c->nullTexts_;
    c->commands_.push_back(t);
    listener = c->listener_;
    result = c->result_;
  }
  // Called after the lock is released: mutex_ is not recursive, so a listener that reads
  // commands() or sends another command would otherwise block itself.
  if (listener) listener(t);
  return result;
}

void Commands::update(const char* className, void* inst) {
  Commands* c = self();
  if (!c) return;
  std::lock_guard<std::mutex> g(c->mutex_);
  c->updates_.emplace_back(className ? className : "", inst);
}

std::vector<std::string> Commands::commands() const {
  std::lock_guard<std::mutex> g(mutex_);
  return commands_;
}

int Commands::nullTexts() const {
  std::lock_guard<std::mutex> g(mutex_);
  return nullTexts_;
}

std::vector<std::pair<std::string, void*>> Commands::updates() const {
  std::lock_guard<std::mutex> g(mutex_);
  return updates_;
}

void Commands::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  // The null text count, the result and the listener survive a clear.
  commands_.clear();
  updates_.clear();
}

void Commands::setResult(int result) {
  std::lock_guard<std::mutex> g(mutex_);
  result_ = result;
}

void Commands::setListener(void (*listener)(const std::string&)) {
  std::lock_guard<std::mutex> g(mutex_);
  listener_ = listener;
}

SIMHOST_SERVICE(Commands);

}  // namespace simhost
