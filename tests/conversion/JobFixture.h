// A simulated host with the module loaded and activated (its core services draw the
// logo and give it the host's lookup), a content directory, a settings directory for the
// files the module opens by bare name and the host's extension configuration (listing the
// PNM test loader), and small pictures under "Content".
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "simhost/Directories.h"
#include "simhost/Extensions.h"
#include "simhost/FileIO.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Module.h"
#include "support/TempDir.h"

namespace convtest {

namespace fs = std::filesystem;

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Job : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loadLinked(&_mod_descrip)) << module.error();
    content = dir / "content/";
    settings = dir / "settings/";
    fs::create_directories(content);
    fs::create_directories(settings);
    host.service<simhost::Directories>().setDirectory("Content", content);
    host.service<simhost::Directories>().setDirectory("Settings", settings);
    host.service<simhost::FileIO>().setBaseDirectory(settings);
    // The host's image loaders: the PNM test loader, in the configuration of a host of
    // major version 9 (the simulated host's).
    ASSERT_TRUE(simhost::WriteExtensionConfiguration(settings + "Extensions 9",
                                                     {{"ImageLoader", "TestPNMLoader", ZM_PNM_LOADER}}));
    if (kRaceChecked) Imf::setGlobalThreadCount(0);
    zc = static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, hostapi::kLookupTransient));
    ASSERT_NE(zc, nullptr);
  }

  // An 8-bit RGB picture under the content directory; returns its full name.
  std::string picture(const std::string& name, int width = 40, int height = 30) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.sample = [](int x, int y, int c) { return unsigned((x * 5 + y * 3 + c * 40) & 0xFF); };
    const std::string path = content + name;
    fs::create_directories(fs::path(path).parent_path());
    WritePng(path, spec);
    return path;
  }

  // A binary 8-bit PPM under the content directory, which only the loader reads: sample
  // (x, y, c) is (x * 20 + y * 7 + c * 60) mod 256.
  std::string pnm(const std::string& name, int width, int height) {
    const std::string path = content + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) out.put(static_cast<char>((x * 20 + y * 7 + c * 60) & 0xFF));
    return path;
  }

  std::vector<simhost::Message> errors() { return host.service<simhost::Messages>().ofKind("error"); }
  std::vector<simhost::Message> questions() { return host.service<simhost::Messages>().ofKind("yesno"); }

  simhost::Host host;
  simhost::Module module;
  zmtest::TempDir dir;
  std::string content;
  std::string settings;
  const zantoCoreFuncs* zc = nullptr;
  RecordingMonitor monitor;
};

}  // namespace convtest
