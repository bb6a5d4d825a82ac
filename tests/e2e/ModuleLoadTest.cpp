// The built module, loaded through bundle loading as the host loads it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "simhost/Host.h"
#include "simhost/Module.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using zmtest::run;

TEST(ModuleLoad, DescriptorBytesAndTerminatedServerList) {
  simhost::Host host;
  simhost::Module module;
  ASSERT_TRUE(module.loadFile(ZM_MODULE_PATH)) << module.error();
  const auto* bytes = reinterpret_cast<const unsigned char*>(module.descriptor());
  std::uint32_t words[3];
  std::memcpy(words, bytes, sizeof words);
  EXPECT_EQ(words[0], 0x04121994u);
  EXPECT_EQ(words[1], 3u);
  EXPECT_EQ(words[2], 0x400u);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 40; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Start-up stored its array in the descriptor and it ends with an all-zero record.
  ASSERT_EQ(module.descriptor()->servers, module.serverData());
  const ServerRecord* r = module.descriptor()->servers;
  size_t n = module.servers().size();
  EXPECT_EQ(r[n].className, nullptr);
  EXPECT_EQ(r[n].name, nullptr);
  EXPECT_EQ(r[n].activate, nullptr);
  EXPECT_EQ(r[n].tags, nullptr);
  for (const ServerRecord& s : module.servers()) {
    EXPECT_NE(s.name, nullptr);
    EXPECT_NE(s.activate, nullptr);
  }
  module.shutdown();
}

TEST(ModuleLoad, ZmhostListsServersAndRefusesNonModules) {
  int status = 0;
  std::string out = run(std::string(ZM_ZMHOST_PATH) + " servers " + ZM_MODULE_PATH, status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("server(s) in"), std::string::npos) << out;
  EXPECT_NE(out.find("\nGlobal\tzantoMapCoreServices\n"), std::string::npos) << out;
  out = run(std::string(ZM_ZMHOST_PATH) + " servers /etc/hostname", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("zmhost: cannot load module /etc/hostname"), std::string::npos) << out;
}

// Runs the rest of a scope in another working directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// A name without a "/" is a file of the current directory, with or without "./"; a
// system library's bare name is not looked up on the library path (loading it would
// run its initialisers in the host).
TEST(ModuleLoad, BareNamesAreFilesOfTheCurrentDirectory) {
  zmtest::TempDir dir;
  std::filesystem::copy_file(ZM_MODULE_PATH, dir / "zantoMap.so");
  simhost::Host host;
  InDirectory in(dir.path());
  for (const char* name : {"zantoMap.so", "./zantoMap.so"}) {
    SCOPED_TRACE(name);
    simhost::Module module;
    ASSERT_TRUE(module.loadFile(name)) << module.error();
    EXPECT_NE(module.serverData(), nullptr);
    module.shutdown();
  }
  simhost::Module system;
  EXPECT_FALSE(system.loadFile("libbz2.so.1.0"));
  EXPECT_NE(system.error().find("./libbz2.so.1.0"), std::string::npos) << system.error();

  int status = 0;
  std::string out = run(std::string(ZM_ZMHOST_PATH) + " servers zantoMap.so", status);
  EXPECT_EQ(status, 0) << out;
  out = run(std::string(ZM_ZMHOST_PATH) + " servers libbz2.so.1.0", status);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("zmhost: cannot load module libbz2.so.1.0"), std::string::npos) << out;
}

// Files that are not good modules are refused before anything of theirs is called (their
// start-up and shut-down abort the process).
TEST(ModuleLoad, BrokenModulesAreRefused) {
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {ZM_BAD_SYNC_MODULE, "bad synchronisation word 0x19941204"},
      {ZM_BAD_VERSION_MODULE, "unsupported module descriptor version"},
      {ZM_NO_DESCRIPTOR_MODULE, "it exports no _mod_descrip"},
  };
  simhost::Host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    simhost::Module module;
    EXPECT_FALSE(module.loadFile(c.path));
    EXPECT_NE(module.error().find(c.error), std::string::npos) << module.error();
    int status = 0;
    std::string out = run(std::string(ZM_ZMHOST_PATH) + " servers " + c.path, status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find(c.error), std::string::npos) << out;
  }
}

// The module's dynamic symbol table defines _mod_descrip and nothing else.
TEST(ModuleLoad, ModuleExportsOnlyItsDescriptor) {
  int status = 0;
  std::string out = run(std::string("nm -D --defined-only ") + ZM_MODULE_PATH, status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    names.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"_mod_descrip"})) << out;
}

}  // namespace
