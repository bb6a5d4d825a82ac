// The host's extension configuration: the file that lists every installed server with its
// class, name and module path, one "ENTR" block each holding "CLAS", "NAME" and "MODL"
// strings, in this host's block encoding (read through "File IO"). Tests and programs that
// install plug-ins (image loaders) write it where the "Settings" directory says.
#pragma once
#include <string>
#include <vector>

namespace simhost {

struct InstalledServer {
  std::string serverClass;
  std::string name;
  std::string module;
};

// False when the file cannot be written.
bool WriteExtensionConfiguration(const std::string& path, const std::vector<InstalledServer>& servers);

}  // namespace simhost
