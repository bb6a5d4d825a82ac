/*
 * Starts a module from a linked descriptor or a file, runs its servers and shuts it down. Both
 * ways of loading end in start(), which checks the descriptor, calls start-up and copies the
 * server records that find() searches. Started modules also stand in one process-wide list under
 * its own lock, which answerGlobal() walks for a server able to supply a global.
 */
#include "simhost/Module.h"

#include <cstdio>
#include <mutex>

#include "hostapi/globals.h"
#include "simhost/Host.h"

namespace simhost {

namespace {
// Modules between start-up and shut-down, in start order.
std::mutex& startedLock() {
  static std::mutex m;
  return m;
}
std::vector<const Module*>& started() {
  static std::vector<const Module*> list;
  return list;
}
}  // namespace

Module::~Module() { shutdown(); }

bool Module::loadLinked(ModuleDescriptorRecord* descriptor) {
  descriptor_ = descriptor;
  return start();
}

bool Module::loadFile(const std::string& path) {
  if (!bundle_.open(path)) {
    error_ = "cannot load module " + path + ": " + bundle_.error();
    return false;
  }
  descriptor_ = static_cast<ModuleDescriptorRecord*>(bundle_.symbol("_mod_descrip"));
  if (!descriptor_) {
    error_ = path + " is not a plug-in module: it exports no _mod_descrip";
    return false;
  }
  return start();
}

bool Module::start() {
  if (!descriptor_) {
    error_ = "no module descriptor";
    return false;
  }
  if (descriptor_->syncWord != hostapi::kModuleSync) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "bad synchronisation word 0x%08x", descriptor_->syncWord);
    error_ = buf;
    return false;
  }
  // A missing start-up function is reported with the same message as a wrong version.
  if (descriptor_->descriptorVersion != hostapi::kModuleVersion || !descriptor_->startup) {
    error_ = "unsupported module descriptor version";
    return false;
  }
  data_ = descriptor_->startup();
  started_ = true;
  servers_.clear();
  // A record with a null className ends the array. A null array leaves servers_ empty, yet the
  // module still counts as started.
  for (auto* r = static_cast<ServerRecord*>(data_); r && r->className; ++r) servers_.push_back(*r);
  std::lock_guard<std::mutex> g(startedLock());
  // Listed only once servers_ is filled, because answerGlobal() may read it from another thread as
  // soon as the lock is free.
  started().push_back(this);
  return true;
}

const ServerRecord* Module::find(const std::string& className, const std::string& name) const {
  // A record without a name matches the empty name.
  for (const auto& r : servers_)
    if (className == r.className && name == (r.name ? r.name : "")) return &r;
  return nullptr;
}

int Module::activate(const std::string& className, const std::string& name, int version, void* local,
                     void* serverData) const {
  const ServerRecord* r = find(className, name);
  // A server that has no activation function also gives -1.
  if (!r || !r->activate) return -1;
  return r->activate(version, &Host::globalLookup, local, serverData);
}

void Module::shutdown() {
  // Lets an explicit call be followed by the destructor's without running the module's shut-down
  // twice.
  if (!started_) return;
  {
    std::lock_guard<std::mutex> g(startedLock());
    // Leaves the list before the module's own shut-down runs, so a lookup that begins later does
    // not find its servers.
    std::erase(started(), this);
  }
  started_ = false;
  if (descriptor_->shutdown) descriptor_->shutdown(data_);
  data_ = nullptr;
  servers_.clear();
}

void* Module::answerGlobal(const std::string& name) {
  // The functions are gathered under the lock but called after its release: an activation may look
  // up another global and come back here, which would deadlock on a held lock.
  std::vector<ActivationFunc*> servers;
  {
    std::lock_guard<std::mutex> g(startedLock());
    for (const Module* m : started())
      if (const ServerRecord* r = m->find(hostapi::kGlobalServerClass, name); r && r->activate) servers.push_back(r->activate);
  }
  for (ActivationFunc* activate : servers) {
    GlobalServiceRecord record{name.c_str(), nullptr};
    // A server that fails, or succeeds but leaves data null, is passed over and the next one is
    // tried.
    if (activate(hostapi::kGlobalServerVersion, &Host::globalLookup, &record, nullptr) == hostapi::kActivated && record.data)
      return record.data;
  }
  return nullptr;
}

}  // namespace simhost
