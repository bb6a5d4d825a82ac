/*
 * Each operation fetches the host's function table afresh and skips the call when the table, the
 * entry or the monitor is missing. The one piece of state is mon_, which Setup fills and close
 * empties.
 */
#include "framework/Monitor.h"

#include <utility>

namespace hkit {

Monitor::Monitor(std::string title) { Setup(std::move(title), hostapi::kMonitorFlags, nullptr); }

Monitor::~Monitor() { close(); }

void Monitor::Setup(std::string title, unsigned int flags, const char* historyFile) {
  close();
  LWLMonFuncs* f = getGlobal();
  if (!f || !f->create) return;
  mon_ = f->create();
  if (mon_ && f->setup) f->setup(mon_, title.c_str(), flags, historyFile);
}

void Monitor::init(unsigned int total, std::string text) {
  if (LWLMonFuncs* f = getGlobal(); mon_ && f && f->init) f->init(mon_, total, text.c_str());
}

bool Monitor::step(unsigned int increment, std::string text) {
  LWLMonFuncs* f = getGlobal();
  if (!mon_ || !f || !f->step) return false;
  return f->step(mon_, increment, text.c_str()) == 1;
}

void Monitor::done() {
  if (LWLMonFuncs* f = getGlobal(); mon_ && f && f->done) f->done(mon_);
}

void Monitor::close() {
  LWLMonID m = mon_;
  // Cleared before destroy runs, so a second close, such as the destructor's, finds null and
  // destroys nothing.
  mon_ = nullptr;
  if (LWLMonFuncs* f = getGlobal(); m && f && f->destroy) f->destroy(m);
}

}  // namespace hkit
