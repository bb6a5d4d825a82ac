// A settings directory of one zmhost run only: every option not given takes the module's
// default, whatever an earlier run chose. Removed with everything in it at the end.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/zantoCoreFuncs.h"
#include "simhost/Directories.h"
#include "simhost/FileIO.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Module.h"
#include "simhost/Monitors.h"

namespace zmhost {

struct RunDirectory {
  RunDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zmhost-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern + "/";
  }
  ~RunDirectory() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  std::string path;
};

// The host of one run as a user at a terminal has it: the content directory is the
// current one, settings and files of the run's own directory, the module's progress
// monitors drawn as a bar and its messages printed on standard error.
inline void useRunDirectory(simhost::Host& host, const RunDirectory& run) {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  host.service<simhost::Directories>().setDirectory("Content", cwd.string() + "/");
  host.service<simhost::Directories>().setDirectory("Settings", run.path);
  host.service<simhost::FileIO>().setBaseDirectory(run.path);
  host.service<simhost::Monitors>().drawTo(stderr);
  host.service<simhost::Messages>().setEcho(true);
}

// The core services table the loaded module publishes, as every server of it finds it;
// null (the reason printed) when it offers none of this version.
inline const zantoCoreFuncs* coreServices(const std::string& modulePath) {
  const auto* zc = static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, 0));
  if (!zc || zc->zc_version() != ZANTOCORE_VERSION) {
    std::fprintf(stderr, "zmhost: %s offers no core services of version 0x%x\n", modulePath.c_str(),
                 ZANTOCORE_VERSION);
    return nullptr;
  }
  return zc;
}

// Loads the module from the file and finds its core services table; null (the reason
// printed) when either fails.
inline const zantoCoreFuncs* loadCoreModule(simhost::Module& module, const std::string& path) {
  if (!module.loadFile(path)) {
    std::fprintf(stderr, "zmhost: %s\n", module.error().c_str());
    return nullptr;
  }
  return coreServices(path);
}

}  // namespace zmhost
