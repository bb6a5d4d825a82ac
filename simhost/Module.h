// Loads a module the way the host does: from a linked descriptor or from a file through
// bundle loading; checks the synchronisation word, calls start-up, finds servers by
// class and name, activates them with a handler record, and calls shut-down.
#pragma once
#include <string>
#include <vector>

#include "hostapi/module.h"
#include "platform/Bundle.h"

namespace simhost {

class Module {
 public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // False with error() set when the descriptor is missing or malformed.
  bool loadLinked(ModuleDescriptorRecord* descriptor);
  bool loadFile(const std::string& path);
  const std::string& error() const { return error_; }

  ModuleDescriptorRecord* descriptor() const { return descriptor_; }
  // The records start-up returned, without the terminator.
  const std::vector<ServerRecord>& servers() const { return servers_; }
  // What start-up returned (the terminated array).
  void* serverData() const { return data_; }
  const ServerRecord* find(const std::string& className, const std::string& name) const;

  // Calls the server's activation with this host's lookup; -1 when there is no such server.
  int activate(const std::string& className, const std::string& name, int version, void* local,
               void* serverData = nullptr) const;

  // Calls shut-down once with start-up's array.
  void shutdown();

  // What the host answers a lookup of a global it does not provide: every started
  // module's "Global" server of that name is activated, in start order, with a service
  // record for the name; the first non-null answer is returned (null when none).
  static void* answerGlobal(const std::string& name);

 private:
  bool start();

  platform::Bundle bundle_;
  ModuleDescriptorRecord* descriptor_ = nullptr;
  void* data_ = nullptr;
  bool started_ = false;
  std::vector<ServerRecord> servers_;
  std::string error_;
};

}  // namespace simhost
