/*
 * Collects server records, then turns them into the array the host reads. AddPlugin keeps two
 * parallel lists sorted by unit; Startup runs its hooks, copies the records and publishes the copy
 * in _mod_descrip. Shutdown must be given the pointer Startup returned, since it frees that array.
 */
#include "framework/LWServer.h"

#include <algorithm>

extern "C" {
__attribute__((visibility("default"))) ModuleDescriptorRecord _mod_descrip = {
    hostapi::kModuleSync, hostapi::kModuleVersion, hostapi::kModuleMachine, 0,
    &hkit::LWServer::Startup, &hkit::LWServer::Shutdown, nullptr, {}};
}

namespace hkit {

// Made on first call, so a static initialiser in any source file can use the list whatever the
// link order.
std::vector<ServerRecord>& LWServer::pluginList() {
  static auto* list = new std::vector<ServerRecord>;
  return *list;
}

std::vector<HookFunc>& LWServer::startupList() {
  static auto* list = new std::vector<HookFunc>;
  return *list;
}

std::vector<HookFunc>& LWServer::shutdownList() {
  static auto* list = new std::vector<HookFunc>;
  return *list;
}

namespace {
// The unit of each record of pluginList, index for index. A list emptied by its user
// (tests do) counts as holding records of no listed unit.
std::vector<ServerUnit>& unitList() {
  static auto* list = new std::vector<ServerUnit>;
  return *list;
}
}  // namespace

void LWServer::AddPlugin(ServerUnit unit, const char* className, const char* name, ActivationFunc* activate,
                         ServerTagInfo* tags) {
  auto& records = pluginList();
  auto& units = unitList();
  units.resize(records.size(), ServerUnit::Other);
  // upper_bound lands after equal units, which keeps their order of arrival: with units 1, 5 and a
  // new 1, at is 1 and the units become 1, 1, 5.
  const auto at = std::upper_bound(units.begin(), units.end(), unit) - units.begin();
  records.insert(records.begin() + at, ServerRecord{className, name, activate, tags});
  units.insert(units.begin() + at, unit);
}

void LWServer::AddPlugin(const char* className, const char* name, ActivationFunc* activate, ServerTagInfo* tags) {
  AddPlugin(ServerUnit::Other, className, name, activate, tags);
}

void* LWServer::Startup() {
  for (HookFunc f : startupList()) f();
  // Read after the hooks, so records a hook adds are copied too.
  const auto& list = pluginList();
  auto* records = new ServerRecord[list.size() + 1];
  std::copy(list.begin(), list.end(), records);
  records[list.size()] = ServerRecord{nullptr, nullptr, nullptr, nullptr};
  _mod_descrip.servers = records;
  return records;
}

void LWServer::Shutdown(void* data) {
  delete[] static_cast<ServerRecord*>(data);
  for (HookFunc f : shutdownList()) f();
}

}  // namespace hkit
