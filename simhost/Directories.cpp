/*
 * Keeps a table from type name to directory text and answers the directory queries made through
 * the registered global function. The callback captures nothing, so it finds the table through the
 * current instance and answers null without one. Each method below takes the mutex, so queries and
 * changes may come from different threads.
 */
#include "simhost/Directories.h"

#include <algorithm>
#include <atomic>

namespace simhost {

namespace {
}  // namespace

SIMHOST_SERVICE(Directories);

Directories* Directories::self() { return LiveInstances<Directories>::current(); }

Directories::Directories(Host& host) {
  LiveInstances<Directories>::add(this);
  DirectoryInfoFunc* f = [](const char* type) -> const char* { return self() ? self()->directory(type) : nullptr; };
  host.provideFunction(hostapi::kDirectoryInfoGlobal, f);
}

Directories::~Directories() { LiveInstances<Directories>::remove(this); }

void Directories::setDirectory(const std::string& type, const std::string& dir) {
  std::lock_guard<std::mutex> g(mutex_);
  // Texts handed out stay valid for the host's life; a text given again is shared.
  auto same = std::find(texts_.begin(), texts_.end(), dir);
  // A list never moves its elements on insertion, so the c_str() pointers already in dirs_ or with
  // a caller stay good.
  if (same == texts_.end()) same = texts_.insert(texts_.end(), dir);
  dirs_[type] = same->c_str();
}

void Directories::removeDirectory(const std::string& type) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = dirs_.find(type);
  if (it != dirs_.end()) it->second = nullptr;
}

std::vector<std::string> Directories::queries() const {
  std::lock_guard<std::mutex> g(mutex_);
  return queries_;
}

void Directories::clearQueries() {
  std::lock_guard<std::mutex> g(mutex_);
  queries_.clear();
}

const char* Directories::directory(const char* type) {
  std::lock_guard<std::mutex> g(mutex_);
  // A null type is answered before it is recorded, because a std::string cannot be built from
  // null.
  if (!type) return nullptr;
  queries_.emplace_back(type);
  auto it = dirs_.find(type);
  return it != dirs_.end() ? it->second : nullptr;
}

}  // namespace simhost
