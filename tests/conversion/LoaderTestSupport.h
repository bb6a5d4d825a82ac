// A simulated host with the test image loaders installed: a "Settings" directory holding
// "Extensions 9" (the extension configuration of a host of major version 9) that lists
// the PNM loader and the two scripted loaders by absolute path, $TMPDIR pointed at a
// directory of the test's own (where spool files go), and helpers to write scripts,
// configurations and to read what the scripted loader logged.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/File.h"
#include "framework/LightWave.h"
#include "framework/SaveState.h"
#include "simhost/Directories.h"
#include "simhost/Extensions.h"
#include "simhost/FileIO.h"
#include "simhost/FileRequests.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "support/TempDir.h"

namespace loadertest {

using ConfigEntry = simhost::InstalledServer;

inline const LWBlockIdent kVers{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
inline const LWBlockIdent kExtp{hostapi::fourCC('E', 'X', 'T', 'P'), "lwExtPath"};

inline void stringBlock(const hkit::SaveState& s, const LWBlockIdent& id, const std::string& text) {
  s.beginBlk(id, true);
  s.writeStr(text.c_str());
  s.endBlk();
}

inline void WriteConfiguration(const std::string& path, const std::vector<ConfigEntry>& entries) {
  ASSERT_TRUE(simhost::WriteExtensionConfiguration(path, entries)) << path;
}

// "zantoMapExt.cfg" as the module writes it, with the version given.
inline void WriteRemembered(const std::string& path, int version, const std::string& extPath) {
  hkit::File file(path, hkit::File::Write, hostapi::kTextIO);
  ASSERT_TRUE(file.isOpen()) << path;
  hkit::SaveState s(file.getSaveState());
  s.beginBlk(kVers, true);
  s.writeI4(&version, 1);
  s.endBlk();
  stringBlock(s, kExtp, extPath);
}

inline std::vector<ConfigEntry> InstalledLoaders() {
  return {{"ImageLoader", "TestPNMLoader", ZM_PNM_LOADER},
          {"ImageLoader", "TestScriptA", ZM_SCRIPT_LOADER},
          {"ImageLoader", "TestScriptB", ZM_SCRIPT_LOADER}};
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Start-up and shut-down counts of the scripted loader's module, read from the module
// itself (it stays loaded once opened).
struct ScriptCounts {
  int startups;
  int shutdowns;
};

inline ScriptCounts ScriptLoaderCounts() {
  void* handle = dlopen(ZM_SCRIPT_LOADER, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {-1, -1};
  const auto* up = static_cast<const int*>(dlsym(handle, "zmtest_script_startups"));
  const auto* down = static_cast<const int*>(dlsym(handle, "zmtest_script_shutdowns"));
  ScriptCounts counts{up ? *up : -1, down ? *down : -1};
  dlclose(handle);
  return counts;
}

class LoaderHost : public ::testing::Test {
 protected:
  void SetUp() override {
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    std::filesystem::create_directories(settings());
    std::filesystem::create_directories(spoolDir());
    directories.setDirectory("Settings", settings());
    const char* old = std::getenv("TMPDIR");
    hadTmp = old != nullptr;
    if (old) oldTmp = old;
    setenv("TMPDIR", spoolDir().c_str(), 1);
    WriteConfiguration(extensions(), InstalledLoaders());
  }
  void TearDown() override {
    if (hadTmp)
      setenv("TMPDIR", oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string settings() const { return dir / "Settings"; }
  std::string extensions() const { return settings() + "/Extensions 9"; }
  std::string remembered() const { return settings() + "/zantoMapExt.cfg"; }
  std::string spoolDir() const { return dir / "spool"; }
  std::string logPath() const { return dir / "loader.log"; }

  // A script for the scripted loaders, logging to logPath().
  std::string script(const std::string& body, const std::string& name = "picture.zms") const {
    const std::string path = dir / name;
    std::ofstream(path) << "zmscript\nlog " << logPath() << "\n" << body << "\n";
    return path;
  }
  std::vector<std::string> logged() const { return Lines(ReadText(logPath())); }
  // Names of the files in the spool directory.
  std::vector<std::string> spoolFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(spoolDir())) names.push_back(e.path().string());
    return names;
  }

  zmtest::TempDir dir;
  simhost::Host host;
  simhost::Directories& directories = host.service<simhost::Directories>();
  simhost::Messages& messages = host.service<simhost::Messages>();
  simhost::FileRequests& requests = host.service<simhost::FileRequests>();
  simhost::FileIO& fileIO = host.service<simhost::FileIO>();
  bool hadTmp = false;
  std::string oldTmp;
};

}  // namespace loadertest
