// The built module, loaded through bundle loading as the host loads it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "simhost/Host.h"
#include "simhost/Module.h"

namespace {

std::string run(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  status = pclose(p);
  return out;
}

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
  out = run(std::string(ZM_ZMHOST_PATH) + " servers /etc/hostname", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("zmhost: cannot load module /etc/hostname"), std::string::npos) << out;
}

}  // namespace
