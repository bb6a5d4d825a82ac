// A proxy of a converted picture, written through the host's PNG saver: its pixels are
// the converted file's level that the proxy is read from.
#include <gtest/gtest.h>

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfTiledInputFile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "ConversionTestSupport.h"
#include "conversion/zantoMapConverter.h"
#include "mapping/PanelCommands.h"
#include "mapping/PluginFixture.h"
#include "mapping/Proxy.h"
#include "simhost/FileIO.h"
#include "simhost/Images.h"
#include "simhost/PictureFile.h"

namespace {

namespace fs = std::filesystem;
using plugintest::PluginTest;
using plugintest::TestPlugin;

class ProxyOfConverted : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    const std::string settings = dir / "settings/";
    fs::create_directories(settings);
    host.service<simhost::FileIO>().setBaseDirectory(settings);
  }
};

TEST_F(ProxyOfConverted, ThePNGProxyShowsTheLevelItIsReadFrom) {
  // A 300 x 200 picture, converted as the user converts one.
  convtest::PngSpec png;
  png.width = 300;
  png.height = 200;
  png.sample = [](int x, int y, int c) { return unsigned((x * 3 + y * 5 + c * 70) & 0xFF); };
  const std::string source = content + "photo.png";
  convtest::WritePng(source, png);
  panels().scriptSession([](simhost::XPanels::Panel&) { return 1; });
  std::string converted;
  ASSERT_TRUE(zantoMapConverter::Convert(source, converted));

  TestPlugin p(zantoMapPlugin::Shader);
  p.instance.loadImage(converted);
  ASSERT_NE(p.instance.getImage(), nullptr);
  constexpr int kWidth = 64, kHeight = 48;
  // Beside the image the proxy would be named as the source picture: another name.
  const std::string proxy = content + "photo_proxy.png";
  panels().scriptSession([&](simhost::XPanels::Panel& f) {
    f.setText(PX_FILE_NAME, proxy);
    f.setInt(PX_WIDTH, kWidth);
    f.setInt(PX_HEIGHT, kHeight);
    f.setInt(PX_LOAD_BACK, 0);
    return 1;
  });
  createProxy(p.instance.getImage());
  ASSERT_EQ(host.service<simhost::Images>().saves().size(), 1u);
  const simhost::Images::Saved saved = host.service<simhost::Images>().saves()[0];
  ASSERT_TRUE(saved.ok);
  simhost::PictureData picture;
  ASSERT_TRUE(simhost::readPicture(saved.fileName, picture));
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);

  // The coarsest level still larger than the proxy both ways: 75 x 50, read whole and
  // sampled at the nearest texel.
  Imf::TiledInputFile file(converted.c_str(), convtest::kReadBackThreads);
  const int level = 2;
  ASSERT_EQ(file.levelWidth(level), 75);
  ASSERT_EQ(file.levelHeight(level), 50);
  ASSERT_LT(file.levelWidth(level + 1), kWidth);  // the next level is too small
  const int lw = file.levelWidth(level), lh = file.levelHeight(level);
  Imf::Array2D<float> channel[3];
  Imf::FrameBuffer frame;
  const char* names[3] = {"R", "G", "B"};
  const Imath::Box2i window = file.dataWindowForLevel(level, level);
  for (int c = 0; c < 3; ++c) {
    channel[c].resizeErase(lh, lw);
    frame.insert(names[c], Imf::Slice::Make(Imf::FLOAT, &channel[c][0][0], window, sizeof(float), sizeof(float) * lw));
  }
  file.setFrameBuffer(frame);
  file.readTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int sx = std::min(static_cast<int>(static_cast<float>(x) * (75.0f / kWidth)), lw - 1);
      const int sy = std::min(static_cast<int>(static_cast<float>(y) * (50.0f / kHeight)), lh - 1);
      for (int c = 0; c < 3; ++c) {
        const float expected = std::clamp(channel[c][sy][sx], 0.0f, 1.0f);
        const float got = picture.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4 + c];
        wrong += std::fabs(got - expected) > 0.5f / 255 + 1e-4f;
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(saved.fileName, proxy);
}

}  // namespace
