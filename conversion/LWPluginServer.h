// One server of another plug-in module, held for one use: the module is opened and
// started, the server record of the wanted class and name found; the destructor shuts the
// module down with the data its start-up returned and releases it.
#pragma once
#include <string>

#include "hostapi/module.h"
#include "platform/Bundle.h"

class LWPluginServer {
 public:
  // Never fails: a module that cannot be opened, has no "_mod_descrip" or no such server
  // leaves getActivate() null.
  LWPluginServer(const std::string& serverName, const std::string& modulePath, std::string className);
  ~LWPluginServer();
  LWPluginServer(const LWPluginServer&) = delete;
  LWPluginServer& operator=(const LWPluginServer&) = delete;

  ModuleDescriptorRecord* getDescriptor() const { return descriptor; }
  ActivationFunc* getActivate() const { return activate; }
  void* getServerData() const { return serverData; }

 private:
  platform::Bundle bundle;
  ModuleDescriptorRecord* descriptor = nullptr;
  const ServerRecord* record = nullptr;
  ActivationFunc* activate = nullptr;
  void* serverData = nullptr;
  bool started = false;
};
