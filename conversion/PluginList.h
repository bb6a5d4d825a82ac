// The installed servers of one class (the image loaders), read from the host's extension
// configuration. Where that configuration lies comes from the "Settings" directory and the
// host's major version ("Extensions 9"), or from "zantoMapExt.cfg" in the same directory,
// which remembers a configuration file the user picked once. Interface thread only.
#pragma once
#include <map>
#include <string>

#include "framework/LoadState.h"

// One installed server: the path of its module.
struct PluginEntry {
  std::string module;
};

class PluginList {
 public:
  explicit PluginList(std::string className);

  // Fills the list afresh. When no configuration is found the user is asked whether to
  // pick one; a readable pick is remembered in "zantoMapExt.cfg" and read at once. Every
  // failure leaves the list empty; the boxes shown are the only report.
  void CreateList();
  // Finds the extension configuration; path holds it, or the last path tried.
  bool getLWExt(std::string& path);
  // Reads one "ENTR" block (the state is inside it): an entry of this list's class is
  // inserted unless its name is listed already. A relative module path is taken in the
  // host's "Install" directory when the host offers "LW Server Info".
  void AddEntry(const hkit::LoadState& state);

  // By server name, in byte-wise order: the order in which loaders are tried.
  const std::map<std::string, PluginEntry>& getEntries() const { return entries; }
  const PluginEntry* find(const std::string& name) const;
  const std::string& getClassName() const { return className; }

 private:
  // Every "ENTR" block of the file; false when it does not open.
  bool readConfiguration(const std::string& path);
  // Writes "zantoMapExt.cfg" naming the chosen configuration.
  void remember(const std::string& settingsDir, const std::string& chosen);

  std::map<std::string, PluginEntry> entries;
  std::string className;
  // What relative module paths are prefixed with, settled by CreateList.
  std::string installPrefix;
};
