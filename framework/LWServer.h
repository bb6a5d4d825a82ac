// The server registry: server units add their records from static initialisers while
// the module loads; start-up hands the host the records ending in an all-zero record,
// shut-down frees that array.
#pragma once
#include <vector>

#include "hostapi/module.h"

extern "C" {
// The exported module descriptor the host reads by layout; start-up stores into it.
extern ModuleDescriptorRecord _mod_descrip;
}

namespace hkit {

using HookFunc = void (*)();

class LWServer {
 public:
  LWServer() = delete;

  // Appends one record; strings and table are the unit's constants and are not copied.
  static void AddPlugin(const char* className, const char* name, ActivationFunc* activate,
                        ServerTagInfo* tags);

  // Created on first use, never destroyed.
  static std::vector<ServerRecord>& pluginList();
  static std::vector<HookFunc>& startupList();
  static std::vector<HookFunc>& shutdownList();

  // Runs the start-up hooks, returns the n + 1 records (last all zero) and stores them
  // in the descriptor.
  static void* Startup();
  // Frees the array from Startup (when not null), then runs the shut-down hooks.
  static void Shutdown(void* data);
};

}  // namespace hkit
