/*
 * Checks the path from an image file to the pixels of a preview control. A panel in a simulated
 * host asks the image's preview to draw; the preview reads the picture as floats once for each
 * size, keeps it, and turns it into bytes for each combination of channel group and colour
 * corrector. The tests follow both stages: the bytes drawn, how often the source is read, and what
 * makes kept pictures go stale. Sources in memory count their reads and can be told to fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SimpleColourCorrector.h"
#include "core/zantoCoreImage.h"
#include "core/zantoCorePreview.h"
#include "framework/LightWave.h"
#include "framework/XPanelHint.h"
#include "framework/XPanelInterface.h"
#include "simhost/Drawing.h"
#include "simhost/Host.h"
#include "simhost/XPanels.h"
#include "TestImages.h"

namespace {

// Used in the control table, in the draw hint and by the fixture's draw call; the three have to
// agree.
constexpr unsigned long kPreviewId = 0x9003;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct RGB {
  float r, g, b;
};

// A panel with one "Preview" control whose draw callback draws an image's preview, as the
// image panels do through the core services.
struct PreviewPanel : hkit::XPanelInterface {
  // The panel borrows these pointers. Without an image or a group ControlDraw does nothing, while
  // a null corrector means drawing without correction.
  zantoCoreImage* image = nullptr;
  // Belongs to the image's source, so it has to be fetched again after another source is adopted.
  ChannelGroup* group = nullptr;
  SimpleColourCorrector* corrector = nullptr;

  PreviewPanel() {
    static const LWXPanelControl controls[] = {{kPreviewId, "Preview", "dThumbnail"}, {0, nullptr, nullptr}};
    static const LWXPanelDataDesc data[] = {{0, nullptr, nullptr}};
    static const XPanelHintWord hints[] = {hkit::xpWord(hostapi::kHintDraw), hkit::xpWord(kPreviewId),
                                         hkit::xpFunc(&hkit::XPanelInterface::LWXPanelControlDrawFunc), nullptr};
    CreateViewXPanel(controls, data, hints, true);
  }
  void ControlDraw(unsigned int, hkit::XPDrawArea& area) override {
    if (image && group) image->GetPreview().Draw(area, group, corrector);
  }
};

// An in-memory source whose whole-picture reads are counted and can throw.
class CountingProvider : public testimg::MemoryProvider {
 public:
  // The picture is given row by row and needs width x height entries. The base class is
  // constructed before picture_ is filled, so the callback it receives must not be called until
  // construction has finished.
  CountingProvider(int width, int height, std::vector<RGB> pixels)
      : MemoryProvider(width, height, 4, 4, 1, {{"R", Pixel::Float}, {"G", Pixel::Float}, {"B", Pixel::Float}},
                       [this](int c, int, int x, int y) { return valueAt(c, x, y); }),
        pictureWidth_(width),
        picture_(std::move(pixels)) {}

  bool ReadPixmap(float* pixels, int width, int height) override {
    // Counted before anything can fail, so refused and throwing reads are included in the number.
    ++pixmapReads;
    if (throwOnRead) throw std::runtime_error("damaged file");
    return MemoryProvider::ReadPixmap(pixels, width, height);
  }

  int pixmapReads = 0;
  bool throwOnRead = false;

 private:
  float valueAt(int c, int x, int y) const {
    // Channels 0, 1 and 2 are R, G and B, the order handed to the base class. In a picture 4 wide,
    // (1, 1) is entry 5.
    const RGB& p = picture_[static_cast<std::size_t>(y * pictureWidth_ + x)];
    return c == 0 ? p.r : c == 1 ? p.g : p.b;
  }
  int pictureWidth_;
  std::vector<RGB> picture_;
};

ChannelGroup* groupNamed(const ImageProvider& source, const std::string& name) {
  // The first group with the name wins, whichever layer it is in. The pointer stays owned by the
  // source, and null means there is no such group.
  for (const Layer& layer : source.GetLayers(false))
    for (const auto& group : layer)
      if (group->GetName() == name) return group.get();
  return nullptr;
}

using Bytes = std::vector<simhost::Colour>;

Bytes pixelsOf(const simhost::Drawing& d, int width, int height) {
  Bytes out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(d.at(x, y).value_or(simhost::Colour{-1, -1, -1, -1}));
  return out;
}

simhost::Colour grey(int v) { return {v, v, v}; }

// A 4 x 2 picture: primaries, values above 1, below 0, a NaN.
const std::vector<RGB> kPicture = {
    {1, 0, 0},      {0, 1, 0},    {0, 0, 1},          {0.5f, 0.25f, 2},
    {0.5f, kNaN, 0.5f}, {-1, -2, -3}, {0.2f, 0.4f, 0.6f}, {0, 0, 0},
};

class Preview : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  // The preview never draws past its control's area.
  void TearDown() override { EXPECT_EQ(xpanels().outOfAreaDraws(), 0); }

  // Opens a new memory source of the picture in the image and returns it.
  CountingProvider* adopt(zantoCoreImage& image, int width, int height, std::vector<RGB> picture) {
    auto source = std::make_unique<CountingProvider>(width, height, std::move(picture));
    // Taken before the move empties `source`. The pointer is good until the image adopts another
    // source.
    CountingProvider* raw = source.get();
    image.Adopt(std::move(source));
    return raw;
  }
  const simhost::Drawing& draw(PreviewPanel& panel, int width, int height) {
    return xpanels().find(panel.getXPanel().getID())->draw(kPreviewId, width, height);
  }
  simhost::XPanels& xpanels() { return host.service<simhost::XPanels>(); }

  simhost::Host host;
};

TEST_F(Preview, DrawsTheBytesOfAKnownTiledFile) {
  testimg::TempDir dir;
  const std::string path = dir / "known.exr";
  testimg::ExrLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.channels = {{"R", Imf::FLOAT}, {"G", Imf::FLOAT}, {"B", Imf::FLOAT}};
  // Channels in the file's order: B, G, R.
  testimg::writeTiled(path, layout, [](int c, int, int x, int y) {
    const RGB& p = kPicture[static_cast<std::size_t>(y * 4 + x)];
    return c == 0 ? p.b : c == 1 ? p.g : p.r;
  });
  ASSERT_TRUE(zantoCoreImage::ValidFile(path.c_str()));
  zantoCoreImage image(path.c_str());
  ASSERT_NE(image.GetSource(), nullptr);

  // The average is taken over the unclamped floats: (0.5 + 0.25 + 2) / 3 x 255 is 233.75, drawn as
  // 233, where clamping 2 to 1 first would give 148. NaN counts as 0, so (0.5, NaN, 0.5) averages
  // to 85. For Luminance the three primaries show the weights: 76, 149 and 29 of 255.
  struct Case {
    const char* group;
    Bytes expected;
  } cases[] = {
      {"RGB",
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {127, 63, 255}, {127, 0, 127}, {0, 0, 0}, {51, 102, 153}, {0, 0, 0}}},
      {"Average", {grey(85), grey(85), grey(85), grey(233), grey(85), grey(0), grey(102), grey(0)}},
      {"Luminance", {grey(76), grey(149), grey(29), grey(133), grey(52), grey(0), grey(92), grey(0)}},
      {"G", {grey(0), grey(255), grey(0), grey(63), grey(0), grey(0), grey(102), grey(0)}},
  };
  PreviewPanel panel;
  panel.image = &image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    panel.group = groupNamed(*image.GetSource(), c.group);
    ASSERT_NE(panel.group, nullptr);
    const simhost::Drawing& d = draw(panel, 4, 2);
    EXPECT_EQ(d.count(simhost::DrawOp::Pixel), 8u) << "one call per pixel";
    // No operation besides the eight pixels, so nothing is painted beneath the picture.
    EXPECT_EQ(d.ops().size(), 8u);
    EXPECT_EQ(pixelsOf(d, 4, 2), c.expected);
  }
  ASSERT_EQ(image.GetPreview().GetPreviews().size(), 1u) << "one float picture for every group";
  // One set of bytes for each of the four groups, all made from the same floats.
  EXPECT_EQ(image.GetPreview().GetPreviews().front().GetDrawBuffers().size(), 4u);
}

TEST_F(Preview, AReducedSizeSamplesTheLevelNearest) {
  zantoCoreImage image;
  testimg::TempDir dir;
  const std::string path = dir / "ramp.exr";
  testimg::ExrLayout layout;
  layout.width = 4;
  layout.height = 4;
  layout.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}};
  testimg::writeTiled(path, layout, [&](int c, int level, int x, int y) {
    // Level 0 rises with x in red and with y in green. Coarser levels are 1.0 throughout, so a
    // sample taken from one of them would show as 255.
    return level == 0 ? (c == 2 ? x / 4.0f : c == 1 ? y / 4.0f : 0.0f) : 1.0f;
  });
  ASSERT_TRUE(image.Open(path.c_str()));
  PreviewPanel panel;
  panel.image = &image;
  panel.group = groupNamed(*image.GetSource(), "RGB");
  // 2 x 2 from level 0 (no coarser level is larger): every second texel.
  const simhost::Drawing& d = draw(panel, 2, 2);
  // Texels 0 and 2 of each row and column are used; texel 2 holds 2 / 4 = 0.5, which becomes 127.
  EXPECT_EQ(pixelsOf(d, 2, 2), (Bytes{{0, 0, 0}, {127, 0, 0}, {0, 127, 0}, {127, 127, 0}}));
}

TEST_F(Preview, AColourCorrectorIsAppliedAndItsChangesRedrawn) {
  zantoCoreImage image;
  adopt(image, 2, 1, {{1, 0.5f, 0}, {0.7f, 0.7f, 0.7f}});
  SimpleColourCorrector corrector(nullptr, "zantoMap", true);
  corrector.GetBrightness().SetValue(0.5);
  corrector.NewTime(0.0);

  PreviewPanel panel;
  panel.image = &image;
  panel.corrector = &corrector;
  panel.group = groupNamed(*image.GetSource(), "RGB");
  // Brightness halves the floats before they become bytes: 0.5 x 0.5 x 255 = 63.75 gives 63, and
  // 0.7 x 0.5 x 255 = 89.25 gives 89.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{{127, 63, 0}, grey(89)}));

  panel.group = groupNamed(*image.GetSource(), "Average");
  // The grey is formed first and corrected afterwards: (1 + 0.5 + 0) / 3 = 0.5, halved to 0.25,
  // gives 63.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{grey(63), grey(89)})) << "the value correction on grey";

  // Ticking Invert in the panel: the next draw of every picture shows it, with no new time.
  int on = 1;
  corrector.DataSet(SimpleColourCorrector::kInvertId, &on);
  // Inversion follows brightness: 1 - 0.25 = 0.75 gives 191, and 1 - 0.35 = 0.65 gives 165.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{grey(191), grey(165)}));
  panel.group = groupNamed(*image.GetSource(), "RGB");
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{{127, 191, 255}, grey(165)}))
      << "the other picture of the same corrector follows too";
  ASSERT_EQ(image.GetPreview().GetPreviews().size(), 1u);
  // The RGB and Average groups have one set of bytes each. Changing the corrector refreshed these
  // sets instead of adding new ones.
  EXPECT_EQ(image.GetPreview().GetPreviews().front().GetDrawBuffers().size(), 2u);

  // The same corrector drawn at a second size; "Default" shows in both sizes.
  EXPECT_EQ(pixelsOf(draw(panel, 1, 1), 1, 1), (Bytes{{127, 191, 255}}));
  // Puts brightness back to 1 but leaves Invert on: 0.5 stays 127, and 0.7 becomes 1 - 0.7 = 0.3,
  // drawn as 76.
  corrector.Defaults();
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{{0, 127, 255}, grey(76)}));
  EXPECT_EQ(pixelsOf(draw(panel, 1, 1), 1, 1), (Bytes{{0, 127, 255}}));
}

TEST_F(Preview, AnUnchangedRedrawReadsAndConvertsNothing) {
  zantoCoreImage image;
  CountingProvider* source = adopt(image, 2, 2, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
  SimpleColourCorrector corrector(nullptr, "zantoMap", true);
  PreviewPanel panel;
  panel.image = &image;
  panel.corrector = &corrector;
  panel.group = groupNamed(*source, "RGB");
  const Bytes first = pixelsOf(draw(panel, 2, 2), 2, 2);
  EXPECT_EQ(source->pixmapReads, 1);

  // Were the bytes converted again, this would show.
  const PreviewBuffer& preview = image.GetPreview().GetPreviews().front();
  ASSERT_NE(preview.GetPixels(), nullptr);
  ASSERT_EQ(preview.GetNumBands(), 3);
  // Overwrites the kept floats, 2 x 2 pixels of 3 bands, behind the preview's back. The next draw
  // still has to show the old colours, which proves that it reuses the finished bytes.
  for (int i = 0; i < 12; ++i) preview.GetPixels()[i] = 0.5f;
  EXPECT_EQ(pixelsOf(draw(panel, 2, 2), 2, 2), first);
  EXPECT_EQ(source->pixmapReads, 1) << "the file is read once per size";

  corrector.DataSet(SimpleColourCorrector::kBrightnessId, nullptr);  // the panel changed something
  // Now the bytes are made again, from the overwritten floats: 0.5 gives 127 everywhere. The read
  // count stays at 1, so a corrector change costs a conversion but no file access.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 2), 2, 2), Bytes(4, grey(127)));
  EXPECT_EQ(source->pixmapReads, 1);

  // The eviction pass and the purge keep the pictures.
  image.NewTime(3);
  image.NewTime(4);
  image.Purge(true);
  // Grey 127 exists only in the overwritten floats. Had the picture been dropped and read again,
  // the original colours would be back.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 2), 2, 2), Bytes(4, grey(127)));
  EXPECT_EQ(source->pixmapReads, 1);
}

TEST_F(Preview, EachSizeKeepsItsOwnPicture) {
  zantoCoreImage image;
  CountingProvider* source = adopt(image, 4, 4, std::vector<RGB>(16, {0.2f, 0.4f, 0.6f}));
  PreviewPanel panel;
  panel.image = &image;
  panel.group = groupNamed(*source, "RGB");
  draw(panel, 4, 4);
  draw(panel, 2, 3);
  // Returns to the first size after drawing another, which must find the 4 x 4 picture still kept.
  draw(panel, 4, 4);
  panel.group = groupNamed(*source, "Luminance");
  draw(panel, 2, 3);
  // Four draws but two sizes, hence two reads; the change of group at 2 x 3 needs only new bytes.
  EXPECT_EQ(source->pixmapReads, 2);
  const auto& previews = image.GetPreview().GetPreviews();
  ASSERT_EQ(previews.size(), 2u);
  // Pictures are listed in the order in which their sizes were first drawn.
  EXPECT_EQ(previews.front().GetWidth(), 4);
  EXPECT_EQ(previews.back().GetWidth(), 2);
  EXPECT_EQ(previews.back().GetHeight(), 3);
  EXPECT_EQ(previews.front().GetDrawBuffers().size(), 1u);
  EXPECT_EQ(previews.back().GetDrawBuffers().size(), 2u);
  const simhost::Drawing& d = draw(panel, 2, 3);
  EXPECT_EQ(d.count(simhost::DrawOp::Pixel), 6u);
  // (1, 2) is the last pixel of the 2 x 3 area. The luminance of (0.2, 0.4, 0.6) is about 0.363,
  // which gives 92.
  EXPECT_EQ(d.at(1, 2), grey(92));
}

TEST_F(Preview, AFailingReadDrawsNothingAndIsTriedAgain) {
  zantoCoreImage image;
  CountingProvider* source = adopt(image, 1, 1, {{1, 1, 1}});
  PreviewPanel panel;
  panel.image = &image;
  panel.group = groupNamed(*source, "RGB");

  // Covers both ways a read can fail: first by returning false, then by throwing.
  source->refuseReads(true);
  EXPECT_TRUE(draw(panel, 1, 1).ops().empty());
  source->refuseReads(false);
  source->throwOnRead = true;
  EXPECT_TRUE(draw(panel, 1, 1).ops().empty()) << "a damaged file throws into no panel callback";
  // The entry for this size exists but holds no floats, and that is what makes the next draw try
  // again.
  EXPECT_EQ(image.GetPreview().GetPreviews().front().GetPixels(), nullptr);

  source->throwOnRead = false;
  EXPECT_EQ(pixelsOf(draw(panel, 1, 1), 1, 1), Bytes{grey(255)});
  // One refused read, one that threw and one that succeeded.
  EXPECT_EQ(source->pixmapReads, 3);
}

TEST_F(Preview, ReplacingTheSourceEmptiesThePreview) {
  zantoCoreImage image;
  CountingProvider* first = adopt(image, 2, 1, {{1, 0, 0}, {1, 0, 0}});
  PreviewPanel panel;
  panel.image = &image;
  panel.group = groupNamed(*first, "RGB");
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{{255, 0, 0}, {255, 0, 0}}));

  CountingProvider* second = adopt(image, 2, 1, {{0, 0, 1}, {0, 1, 0}});  // the first is deleted
  // The preview has to point at the new source at once, since the old one no longer exists.
  EXPECT_EQ(image.GetPreview().GetSource(), second);
  EXPECT_TRUE(image.GetPreview().GetPreviews().empty());
  // The earlier group went away with the first source, so it has to be replaced before the next
  // draw.
  panel.group = groupNamed(*second, "RGB");
  // The size is the same as before, so a picture kept from the first source would show up here as
  // red.
  EXPECT_EQ(pixelsOf(draw(panel, 2, 1), 2, 1), (Bytes{{0, 0, 255}, {0, 255, 0}}));
  EXPECT_EQ(second->pixmapReads, 1);
}

TEST_F(Preview, NothingIsDrawnWithoutASourceOrForAnEmptyArea) {
  zantoCoreImage empty;
  ChannelGroup group(std::string("R"), 0, ChannelGroup::Plain);
  PreviewPanel panel;
  panel.image = &empty;
  panel.group = &group;
  EXPECT_TRUE(draw(panel, 8, 8).ops().empty());
  // Without a source not even an empty entry is made for the size.
  EXPECT_TRUE(empty.GetPreview().GetPreviews().empty());

  zantoCoreImage image;
  CountingProvider* source = adopt(image, 2, 2, std::vector<RGB>(4, {1, 1, 1}));
  panel.image = &image;
  // A width of 0 is enough to make the area empty, whatever the height, and the source is left
  // alone.
  EXPECT_TRUE(draw(panel, 0, 5).ops().empty());
  EXPECT_EQ(source->pixmapReads, 0);

  // A group naming a channel the image does not have draws black, reading nothing out of range.
  ChannelGroup foreign(std::string("Z"), 7, ChannelGroup::Plain);
  panel.group = &foreign;
  EXPECT_EQ(pixelsOf(draw(panel, 2, 2), 2, 2), Bytes(4, grey(0)));
}

TEST(PreviewBytes, ValuesBecomeBytes) {
  struct Case {
    float v;
    int byte;
  } cases[] = {{0.0f, 0},  {1.0f, 255},  {0.5f, 127}, {1.0f / 255.0f, 1}, {2.0f, 255}, {-0.5f, 0},
               {kNaN, 0},  {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // Times 255, cut to a whole number and held within 0 to 255: 0.5 is 127.5 and gives 127. The
    // float nearest 1/255 lies just above it, so it yields 1 and not 0. Converting NaN or infinity
    // to an integer is undefined in C++, so they have to be settled before the cast.
    EXPECT_EQ(DrawBuffer::ToByte(c.v), c.byte);
  }
}

TEST(PreviewBuffers, CopiesCarryNoPictures) {
  // A null source is enough, because this test reads no picture.
  PreviewBuffer p(nullptr, 3, 2);
  const PreviewBuffer copy(p);
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(copy.GetHeight(), 2);
  // A copy takes over the size only. Floats and bytes have to be built again for it.
  EXPECT_EQ(copy.GetPixels(), nullptr);
  EXPECT_TRUE(copy.GetDrawBuffers().empty());
  DrawBuffer d(&p, nullptr, nullptr);
  d.refreshBuffer();
  // Bytes exist after a refresh even without floats or a group, so the null in the copy below
  // comes from the copying and not from an original that was empty.
  ASSERT_NE(d.GetBytes(), nullptr);
  const DrawBuffer dcopy(d);
  EXPECT_EQ(dcopy.GetBytes(), nullptr);
  EXPECT_EQ(dcopy.GetCorrector(), nullptr);
}

}  // namespace
