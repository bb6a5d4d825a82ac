// A simulated host with the module loaded from its linked descriptor, and the core
// services table obtained as every server obtains it: by looking up the global, which
// the host answers by activating the module's "Global" server.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestImages.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "simhost/Directories.h"
#include "simhost/Host.h"
#include "simhost/Module.h"

namespace coretest {

class CoreServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loadLinked(&_mod_descrip)) << module.error();
    content = dir / "content/";
    images = dir / "images/";
    std::filesystem::create_directories(content);
    std::filesystem::create_directories(images);
    host.service<simhost::Directories>().setDirectory("Content", content);
    host.service<simhost::Directories>().setDirectory("Images", images);
    zc = lookup();
    ASSERT_NE(zc, nullptr);
  }
  // Every test closes what it opens, so the list is empty again.
  void TearDown() override {
    if (zc) {
      EXPECT_EQ(zc->zc_imageCount(), 0);
    }
  }

  // The table as a server gets it; looking it up again re-activates the server, which
  // reads the host facts afresh.
  static const zantoCoreFuncs* lookup() {
    return static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, hostapi::kLookupTransient));
  }

  // A tiled, mip-mapped RGB file of size x size (tiles of 16) whose value is `value` at
  // every texel of every level; returns its path.
  static std::string writeImage(const std::string& path, int size = 64, float value = 0.5f) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testimg::ExrLayout layout;
    layout.width = size;
    layout.height = size;
    layout.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}};
    testimg::writeTiled(path, layout, [value](int, int, int, int) { return value; });
    return path;
  }
  // What an opened image of n levels holds without tiles: 128 + 8 and 88 per level.
  static std::uint64_t fixedCharge(int levels) { return 128 + 96 * static_cast<std::uint64_t>(levels); }

  simhost::Host host;
  testimg::TempDir dir;
  simhost::Module module;
  std::string content;
  std::string images;
  const zantoCoreFuncs* zc = nullptr;
};

}  // namespace coretest
