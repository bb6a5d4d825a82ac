// The simulated host: one object per test (or per zmhost run) owns every service and
// answers the module's global lookups. Service areas are classes derived from
// simhost::Service that register themselves with SIMHOST_SERVICE; the host creates one
// of each when it is made, and each provides its globals by name.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "hostapi/module.h"

namespace simhost {

class Host;

// The live objects of one type, in the order they were made: the current one is the
// latest still alive, whatever order they go in. One per live host for each service, so
// a service's static host tables reach the current host's service. Reads take no lock.
template <class S>
class LiveInstances {
 public:
  static S* current() { return current_.load(std::memory_order_acquire); }
  static void add(S* s) {
    std::lock_guard<std::mutex> g(lock_);
    list_.push_back(s);
    current_.store(s, std::memory_order_release);
  }
  static void remove(S* s) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = list_.end(); it != list_.begin();)
      if (*--it == s) {
        list_.erase(it);
        break;
      }
    current_.store(list_.empty() ? nullptr : list_.back(), std::memory_order_release);
  }

 private:
  static inline std::mutex lock_;
  static inline std::vector<S*> list_;
  static inline std::atomic<S*> current_{nullptr};
};

class Service {
 public:
  virtual ~Service() = default;
};

// Counts of lookups of one global name, by use.
struct LookupCounts {
  int transient = 0;
  int acquire = 0;
  int release = 0;
  // Acquires not yet given back.
  int held() const { return acquire - release; }
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host that answers lookups now: the latest one made and not yet destroyed (hosts
  // may go in any order).
  static Host* current();
  // The global-lookup function handed to every activation.
  static void* globalLookup(const char* name, int use);
  GlobalLookupFunc* lookupFunction() const { return &Host::globalLookup; }

  // Makes `name` answer with `value` (a table, a function or a plain value).
  void provide(const std::string& name, void* value);
  template <class F>
  void provideFunction(const std::string& name, F* f) {
    provide(name, reinterpret_cast<void*>(f));
  }
  // A withheld global answers null, as a host without that service would.
  void withhold(const std::string& name, bool withheld = true);
  bool isWithheld(const std::string& name) const;

  LookupCounts lookups(const std::string& name) const;
  // Every lookup in order: name and use.
  std::vector<std::pair<std::string, int>> lookupLog() const;
  void clearLookupLog();

  // Host facts.
  void setSystemID(std::uint32_t id);
  void setProductInfo(std::uint32_t info);
  // Product info for version major.minor with a build number (bits 4 to 15).
  static std::uint32_t productInfoFor(int major, int minor, int build = 0);
  static constexpr std::uint32_t kLayout = 0x00000000u;
  static constexpr std::uint32_t kModeler = 0x10000000u;
  static constexpr std::uint32_t kRenderNode = 0x20000000u;

  // The service area of type S, created with the host.
  template <class S>
  S& service() {
    for (auto& s : services_)
      if (auto* p = dynamic_cast<S*>(s.get())) return *p;
    throw std::logic_error("simhost: no such service");
  }

  using Factory = std::unique_ptr<Service> (*)(Host&);
  static void registerFactory(Factory f);

 private:
  void* lookup(const char* name, int use);

  mutable std::mutex mutex_;
  std::map<std::string, void*> globals_;
  std::set<std::string> withheld_;
  std::map<std::string, LookupCounts> counts_;
  std::vector<std::pair<std::string, int>> log_;
  std::vector<std::unique_ptr<Service>> services_;
};

template <class S>
struct ServiceRegistration {
  ServiceRegistration() {
    Host::registerFactory([](Host& h) -> std::unique_ptr<Service> { return std::make_unique<S>(h); });
  }
};

}  // namespace simhost

// Registers a service area: every Host made afterwards has one S, built as S(Host&).
#define SIMHOST_SERVICE(S) static ::simhost::ServiceRegistration<S> simhost_registration_##S
