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

// The units that register servers, in the order the host must see their records. The
// loader runs static initialisers in link order, which the module does not control, so
// the registry keeps the records grouped by unit in this order, each unit's records in
// the order it added them.
//
// The registration unit's records are the browser, the shader, the texture layer and the
// converter, in that order. The two Layout tools live in the conversion folder, the
// texture layer and shader in the servers folder, so the tools register under keys of
// their own on either side of Registration.
enum class ServerUnit : int {
  RegistrationBrowser = 0,    // the image browser tool, first of the registration unit
  Registration = 1,           // texture layer and shader
  RegistrationConverter = 2,  // the batch converter tool, last of the registration unit
  CoreServices = 3,           // the "Global" core services
  NodeEx = 4,                 // extended node
  Node = 5,                   // image node
  NodeNMap = 6,               // normal-map node
  Other = 100,                // anything else: after every unit above
};

class LWServer {
 public:
  LWServer() = delete;

  // Adds one record after every record of its unit and of the units before it; strings
  // and table are the unit's constants and are not copied.
  static void AddPlugin(ServerUnit unit, const char* className, const char* name, ActivationFunc* activate,
                        ServerTagInfo* tags);
  // The same for a unit of no listed kind (ServerUnit::Other).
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
