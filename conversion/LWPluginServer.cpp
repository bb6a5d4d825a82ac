/*
 * Opens a plug-in module, starts it and looks up the server with the given name and class; the
 * destructor shuts the module down.
 */
#include "conversion/LWPluginServer.h"

LWPluginServer::LWPluginServer(const std::string& serverName, const std::string& modulePath, std::string className) {
  if (!bundle.open(modulePath)) return;
  descriptor = static_cast<ModuleDescriptorRecord*>(bundle.symbol("_mod_descrip"));
  if (!descriptor || !descriptor->startup) return;
  serverData = descriptor->startup();
  // Set only once startup has returned, so shutdown never runs for an unstarted module.
  started = true;
  for (const ServerRecord* r = descriptor->servers; r && r->className; ++r)
    if (r->name && serverName == r->name && className == r->className) {
      record = r;
      activate = r->activate;
      break;
    }
}

LWPluginServer::~LWPluginServer() {
  if (started && descriptor->shutdown) descriptor->shutdown(serverData);
}
