// zmhost render: a small converted picture rendered through the built module's texture
// layer and shader with every projection they offer, from several render threads over
// two frames; no pixel is no number, and a known texel shows at a known pixel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "conversion/ConversionTestSupport.h"
#include "simhost/PictureFile.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using zmtest::run;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// 64 x 64 pixels in 4 x 4 blocks of 16, every block its own colour.
unsigned blockSample(int x, int y, int c) {
  const int i = x / 16, j = y / 16;
  const unsigned values[3] = {static_cast<unsigned>(30 + 60 * i), static_cast<unsigned>(30 + 60 * j),
                              (i + j) % 2 ? 200u : 50u};
  return values[c];
}

class ZmhostRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new zmtest::TempDir;
    convtest::PngSpec spec;
    spec.width = spec.height = 64;
    spec.sample = blockSample;
    convtest::WritePng(*dir / "blocks.png", spec);
    int status = -1;
    // Gamma 1 both ways: the file holds the picture's values as they are.
    const std::string out = run(std::string(ZM_ZMHOST_PATH) + " convert " + (*dir / "blocks.png") + " " +
                                    (*dir / "blocks.exr") + " --tile 32 --source-gamma 1 --target-gamma 1 --module " +
                                    ZM_MODULE_PATH,
                                status);
    ASSERT_EQ(status, 0) << out;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  static std::string render(const std::string& server, const std::string& projection, const std::string& out,
                            int& status, const std::string& extra = "") {
    return run(std::string(ZM_ZMHOST_PATH) + " render " + (*dir / "blocks.exr") + " " + out + " --server " + server +
                   " --projection " + projection + " --size 80x60 --threads 3 --frames 2 --module " + ZM_MODULE_PATH +
                   extra,
               status);
  }

  static inline zmtest::TempDir* dir = nullptr;
};

TEST_F(ZmhostRender, EveryProjectionOfBothServers) {
  const char* projections[] = {"planar", "cubic", "cylindrical", "spherical", "front", "uv"};
  for (const std::string server : {"texture", "shader"})
    for (const std::string projection : projections) {
      if (server == "texture" && projection == "uv") continue;  // not offered, below
      const std::string png = *dir / (server + "-" + projection + ".png");
      int status = -1;
      const std::string out = render(server, projection, png, status);
      ASSERT_EQ(status, 0) << server << " " << projection << "\n" << out;
      EXPECT_TRUE(contains(out, "frame 0: ")) << out;
      EXPECT_TRUE(contains(out, "frame 1: ")) << out;
      EXPECT_TRUE(contains(out, " 0 not a number")) << out;
      simhost::PictureData picture;
      ASSERT_TRUE(simhost::readPicture(png, picture)) << png;
      EXPECT_EQ(picture.width, 80);
      EXPECT_EQ(picture.height, 60);
      if (projection != "front") continue;
      // Front projection: screen point (u, v) shows texel (u, v). Pixel (29, 22) is on the
      // plane at (0.369, 0.375): block (1, 1).
      const float* p = &picture.rgba[(22 * 80 + 29) * 4];
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c] * 255.0f, static_cast<float>(blockSample(16, 16, c)), 1.5f) << server << " channel " << c;
    }
}

// A picture the core cannot open is converted when the first instance takes it; the
// other instance (the scene has two objects) takes the converted image, with no second
// conversion and no question about overwriting the first one's file.
TEST_F(ZmhostRender, APictureIsConvertedOnceForAllInstances) {
  convtest::PngSpec spec;
  spec.width = spec.height = 64;
  spec.sample = blockSample;
  convtest::WritePng(*dir / "fresh.png", spec);
  int status = -1;
  const std::string out = run(std::string(ZM_ZMHOST_PATH) + " render " + (*dir / "fresh.png") + " " +
                                  (*dir / "fresh-render.png") + " --size 40x30 --threads 2 --module " + ZM_MODULE_PATH,
                              status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_FALSE(contains(out, "overwrite")) << out;
  EXPECT_TRUE(contains(out, " 0 not a number")) << out;
  EXPECT_TRUE(std::filesystem::exists(*dir / "fresh.exr")) << out;
}

TEST_F(ZmhostRender, ChoicesThePanelDoesNotOfferAreRefused) {
  int status = -1;
  std::string out = render("texture", "uv", *dir / "uv.png", status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_TRUE(contains(out, "no projection \"uv\"; the panel offers Planar, Cylindrical, Spherical, Cubic, Front"))
      << out;
  out = run(std::string(ZM_ZMHOST_PATH) + " render " + (*dir / "missing.exr") + " " + (*dir / "m.png") +
                " --module " + ZM_MODULE_PATH,
            status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "the module did not take the image")) << out;
  // Sides the command takes, but more pixels than a frame's records may hold: refused
  // before anything is allocated.
  out = run(std::string(ZM_ZMHOST_PATH) + " render " + (*dir / "blocks.exr") + " " + (*dir / "huge.png") +
                " --size 16384x16384 --module " + ZM_MODULE_PATH,
            status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_TRUE(contains(out, "at most 4194304 pixels")) << out;
}

// Each node feeds its output into the surface: the image node's "Colour", the extended
// node's chosen output, the normal-map node's "Normal" (shown as 0.5 + 0.5 n).
TEST_F(ZmhostRender, EachNodeFeedsTheSurface) {
  const struct {
    std::string server, projection, extra;
  } runs[] = {{"node", "front", ""},          {"node", "uv", ""},
              {"nodeex", "front", ""},        {"nodeex", "spherical", " --output \"Colour(Normal)\""},
              {"nmap", "planar", ""},         {"nmap", "cubic", ""}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.server + " " + r.projection + r.extra);
    const std::string png = *dir / (r.server + "-" + r.projection + ".png");
    int status = -1;
    const std::string out = render(r.server, r.projection, png, status, r.extra);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(contains(out, "frame 1: ")) << out;
    EXPECT_TRUE(contains(out, " 0 not a number")) << out;
    simhost::PictureData picture;
    ASSERT_TRUE(simhost::readPicture(png, picture)) << png;
    EXPECT_EQ(picture.width, 80);
    if (r.projection == "front" && r.extra.empty()) {
      const float* p = &picture.rgba[(22 * 80 + 29) * 4];
      // The colour outputs show the texel under the pixel, as the texture layer does.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c] * 255.0f, static_cast<float>(blockSample(16, 16, c)), 1.5f) << c;
    }
  }
  int status = -1;
  const std::string out = render("nodeex", "planar", *dir / "none.png", status, " --output Nope");
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_TRUE(contains(out, "no output \"Nope\"; the node shows Colour, Colour(Normal), Colour(Bump)")) << out;
}

}  // namespace
