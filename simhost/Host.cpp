/*
 * Answers a module's global lookups by name. Making a host runs the registered factories, and the
 * services they build put their tables into globals_ through provide. A lookup is first logged and
 * counted, then refused if the name is withheld, then answered from globals_, and only after that
 * passed on to the loaded modules. One mutex guards names, counts and log, and it is released
 * before a module is asked.
 */
#include "simhost/Host.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "hostapi/globals.h"
#include "simhost/Module.h"

namespace simhost {

namespace {
// A local static is built on first use, so factories registered during static initialisation find
// the list ready whatever order the source files start in.
std::vector<Host::Factory>& factories() {
  static std::vector<Host::Factory> list;
  return list;
}
}  // namespace

void Host::registerFactory(Factory f) { factories().push_back(f); }

Host::Host() {
  LiveInstances<Host>::add(this);
  setSystemID(kLayout);
  setProductInfo(productInfoFor(9, 6, 0x100));
  // Factories run once this host is current and its two facts are set, so a service's constructor
  // can already look them up.
  for (Factory f : factories()) services_.push_back(f(*this));
}

Host::~Host() {
  // Services go first, while lookups still reach this host.
  while (!services_.empty()) services_.pop_back();
  LiveInstances<Host>::remove(this);
}

Host* Host::current() { return LiveInstances<Host>::current(); }

void* Host::globalLookup(const char* name, int use) {
  Host* h = current();
  return h ? h->lookup(name, use) : nullptr;
}

void* Host::lookup(const char* name, int use) {
  std::string key = name ? name : "";
  {
    std::lock_guard<std::mutex> g(mutex_);
    log_.emplace_back(key, use);
    LookupCounts& c = counts_[key];
    if (use == hostapi::kLookupAcquire)
      ++c.acquire;
    else if (use == hostapi::kLookupRelease)
      ++c.release;
    else
      ++c.transient;
    if (withheld_.count(key)) return nullptr;
    auto it = globals_.find(key);
    // A provided name ends the search even when its value is null: system id kLayout is 0, so it
    // comes back as a null pointer and no module is asked.
    if (it != globals_.end()) return it->second;
  }
  // Not one of the host's own: a loaded module's "Global" server of that name answers,
  // activated without the host's lock (the activation looks globals up itself).
  if (use == hostapi::kLookupRelease) return nullptr;
  return Module::answerGlobal(key);
}

void Host::provide(const std::string& name, void* value) {
  std::lock_guard<std::mutex> g(mutex_);
  globals_[name] = value;
}

void Host::withhold(const std::string& name, bool withheld) {
  std::lock_guard<std::mutex> g(mutex_);
  if (withheld)
    withheld_.insert(name);
  else
    withheld_.erase(name);
}

bool Host::isWithheld(const std::string& name) const {
  std::lock_guard<std::mutex> g(mutex_);
  return withheld_.count(name) != 0;
}

LookupCounts Host::lookups(const std::string& name) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = counts_.find(name);
  return it == counts_.end() ? LookupCounts{} : it->second;
}

std::vector<std::pair<std::string, int>> Host::lookupLog() const {
  std::lock_guard<std::mutex> g(mutex_);
  return log_;
}

void Host::clearLookupLog() {
  std::lock_guard<std::mutex> g(mutex_);
  log_.clear();
  counts_.clear();
}

// The two facts are plain values handed back in place of a pointer.
void Host::setSystemID(std::uint32_t id) {
  provide(hostapi::kSystemIdGlobal, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

void Host::setProductInfo(std::uint32_t info) {
  provide(hostapi::kProductInfoGlobal, reinterpret_cast<void*>(static_cast<std::uintptr_t>(info)));
}

// Version 9.6 with build 0x100 gives 0x900000 | 0x60000 | 0x1000 = 0x961000. Bits beyond a field
// are cut off, so minor 16 becomes 0.
std::uint32_t Host::productInfoFor(int major, int minor, int build) {
  return (static_cast<std::uint32_t>(major & 0xF) << 20) | (static_cast<std::uint32_t>(minor & 0xF) << 16) |
         (static_cast<std::uint32_t>(build & 0xFFF) << 4);
}

}  // namespace simhost
