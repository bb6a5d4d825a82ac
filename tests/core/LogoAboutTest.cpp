// The logo drawn into image areas and the about panel, through the core services table.
#include <gtest/gtest.h>

#include <OpenEXR/OpenEXRConfig.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/zantoMapLogo.h"
#include "framework/XPanelHint.h"
#include "framework/XPanelInterface.h"
#include "simhost/Drawing.h"
#include "simhost/Panels.h"
#include "simhost/XPanels.h"

namespace {

using coretest::CoreServices;

// The control table, the draw hint and the draw request must all carry this id, or the drawing
// would not reach the panel.
constexpr unsigned long kAreaId = 0x9003;

// A panel with one thumbnail area, drawn through a table slot as image panels do.
struct AreaPanel : hkit::XPanelInterface {
  explicit AreaPanel(const zantoCoreFuncs* zc_) : zc(zc_) {
    // The tables are static, so they outlast the constructor and serve every panel. Each ends with
    // an empty entry that marks its end.
    static const LWXPanelControl controls[] = {{kAreaId, "Preview", "dThumbnail"}, {0, nullptr, nullptr}};
    static const LWXPanelDataDesc data[] = {{0, nullptr, nullptr}};
    static const XPanelHintWord hints[] = {hkit::xpWord(hostapi::kHintDraw), hkit::xpWord(kAreaId),
                                         hkit::xpFunc(&hkit::XPanelInterface::LWXPanelControlDrawFunc), nullptr};
    CreateViewXPanel(controls, data, hints, true);
  }
  // Reached through the draw callback named in the hints. The flag picks the table slot, so one
  // panel can show that both slots give the same picture.
  void ControlDraw(unsigned int, hkit::XPDrawArea& area) override {
    if (thumbnail)
      zc->zc_draw_thumbnail(nullptr, area.region, area.width, area.height, nullptr, nullptr);
    else
      zc->zc_draw_logo(area.region, area.width, area.height);
  }
  const zantoCoreFuncs* zc;
  bool thumbnail = false;
};

// Returns one stored pixel as red, green, blue. The picture is packed in rows of 151 pixels
// without padding, three bytes each in the order blue, green, red: row 1, column 2 starts at byte
// 3 x (151 + 2) = 459.
simhost::Colour logoPixel(int storedRow, int column) {
  const unsigned char* p = zantoMapImageData.data() + 3 * (static_cast<std::size_t>(storedRow) * kLogoWidth + column);
  return {p[2], p[1], p[0]};
}

// What the drawing left on each pixel of an area, replayed once (Drawing::at walks every
// operation per pixel, too slow for whole pictures); pixels nothing covered are -1.
struct Raster {
  Raster(const simhost::Drawing& d, int x0_, int y0_, int w_, int h_)
      : x0(x0_), y0(y0_), w(w_), h(h_), pixels(static_cast<std::size_t>(w_) * h_, simhost::Colour{-1, -1, -1}) {
    // Operations are replayed in drawing order, so a later one covers an earlier one as on screen.
    // Each is clipped to the window first, which keeps the index in range for drawing that sticks
    // out. Texts are skipped, so they do not hide the picture beneath.
    for (const auto& op : d.ops()) {
      if (op.kind == simhost::DrawOp::Text) continue;
      for (int y = std::max(op.y, y0); y < std::min(op.y + op.h, y0 + h); ++y)
        for (int x = std::max(op.x, x0); x < std::min(op.x + op.w, x0 + w); ++x)
          pixels[static_cast<std::size_t>(y - y0) * w + (x - x0)] = simhost::Colour{op.r, op.g, op.b, op.colour};
    }
  }
  // Takes coordinates of the area, not of the window, and does not check them: the caller must
  // stay within x0, y0, w and h.
  simhost::Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y - y0) * w + (x - x0)]; }
  int x0, y0, w, h;
  std::vector<simhost::Colour> pixels;
};

class Logo : public CoreServices {
 protected:
  const simhost::Drawing& draw(AreaPanel& panel, int width, int height) {
    return host.service<simhost::XPanels>().find(panel.getXPanel().getID())->draw(kAreaId, width, height);
  }
};

TEST(LogoPicture, IsTheStoredFormatAndNotBlank) {
  // 151 x 104 pixels of 3 bytes make 47112, which also keeps i + 2 inside the array in the loop
  // below.
  static_assert(sizeof(zantoMapImageData) == 47112);
  int white = 0;
  for (std::size_t i = 0; i < zantoMapImageData.size(); i += 3)
    white += zantoMapImageData[i] == 255 && zantoMapImageData[i + 1] == 255 && zantoMapImageData[i + 2] == 255;
  // More than a quarter white (3926 of 15704 pixels) but not all: an all-black and an all-white
  // picture both fail.
  EXPECT_GT(white, 151 * 104 / 4);
  EXPECT_LT(white, 151 * 104);
}

// Stored row r on line y0 + 103 - r: an exact area is covered from line 0 to line 103.
TEST_F(Logo, CoversAnExactAreaWithVersionAndDateAtTheTopRight) {
  AreaPanel panel(zc);
  for (bool thumbnail : {false, true}) {
    panel.thumbnail = thumbnail;  // a thumbnail without image or group is the logo
    const simhost::Drawing& d = draw(panel, kLogoWidth, kLogoHeight);
    const Raster raster(d, 0, 0, kLogoWidth, kLogoHeight + 1);
    int wrong = 0;
    for (int y = 0; y < kLogoHeight; ++y)
      for (int x = 0; x < kLogoWidth; ++x) wrong += raster.at(x, y) != logoPixel(kLogoHeight - 1 - y, x);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(raster.at(0, kLogoHeight), (simhost::Colour{-1, -1, -1}));
    std::vector<simhost::DrawOp> texts;
    for (const auto& op : d.ops())
      if (op.kind == simhost::DrawOp::Text) texts.push_back(op);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "V1.6a (Linux-x86-64)");
    EXPECT_EQ(texts[0].colour, 4137);
    // Right-aligned with a margin of 4. The date sits one text height lower, with 4 above the
    // version and 4 between the two.
    EXPECT_EQ(texts[0].x, kLogoWidth - simhost::Drawing::textWidth("V1.6a (Linux-x86-64)") - 4);
    EXPECT_EQ(texts[0].y, 4);
    EXPECT_EQ(texts[1].text, "Oct  1 2010");
    EXPECT_EQ(texts[1].x, kLogoWidth - simhost::Drawing::textWidth("Oct  1 2010") - 4);
    EXPECT_EQ(texts[1].y, simhost::Drawing::kTextHeight + 8);
    EXPECT_EQ(d.outside(), 0) << "nothing past the area";
  }
}

TEST_F(Logo, StaysCentredInLargerAndSmallerAreas) {
  AreaPanel panel(zc);
  // The offset is half the difference, cut toward zero: (251 - 151) / 2 = 50 and (101 - 151) / 2 =
  // -25. One pixel less or more gives -1 / 2 and 1 / 2, both 0, so the logo stays at the corner.
  struct Case {
    int width, height, x0, y0;
  } cases[] = {{251, 204, 50, 50}, {101, 54, -25, -25}, {150, 103, 0, 0}, {152, 105, 0, 0}};
  for (const Case& c : cases) {
    const simhost::Drawing& d = draw(panel, c.width, c.height);
    int wrong = 0, outside = 0;
    for (const auto& op : d.ops())
      if (op.kind == simhost::DrawOp::Pixel && (op.x < 0 || op.y < 0 || op.x >= c.width || op.y >= c.height))
        ++outside;
    const Raster raster(d, 0, 0, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int col = x - c.x0, line = y - c.y0;
        const bool onLogo = col >= 0 && col < kLogoWidth && line >= 0 && line < kLogoHeight;
        // Around the logo the area has to be white, not left undrawn, which the raster would
        // report as -1.
        const simhost::Colour expected = onLogo ? logoPixel(kLogoHeight - 1 - line, col) : simhost::Colour{255, 255, 255};
        wrong += raster.at(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    EXPECT_EQ(outside, 0) << c.width << " x " << c.height;
  }
}

// The texts keep to the area: from the left edge where the area is narrower than a text
// and its margin, left out where a text does not fit at all.
TEST_F(Logo, TextsStayInsideNarrowAndLowAreas) {
  AreaPanel panel(zc);
  const int version = simhost::Drawing::textWidth("V1.6a (Linux-x86-64)");
  const int date = simhost::Drawing::textWidth("Oct  1 2010");
  const int dateY = simhost::Drawing::kTextHeight + 8;
  struct Case {
    int width, height;
    int versionX, dateX;  // -1: not drawn
  } cases[] = {
      {version + 4, kLogoHeight, 0, version - date},
      {version + 2, kLogoHeight, 0, version - date - 2},
      {version - 1, kLogoHeight, -1, version - 1 - date - 4},
      {date + 1, kLogoHeight, -1, 0},
      {date - 1, kLogoHeight, -1, -1},
      {kLogoWidth, dateY + simhost::Drawing::kTextHeight - 1, kLogoWidth - version - 4, -1},
      {kLogoWidth, 15, -1, -1},
  };
  for (const Case& c : cases) {
    const simhost::Drawing& d = draw(panel, c.width, c.height);
    // Stays -1 when no such text is drawn, matching the mark used in the table.
    int versionX = -1, dateX = -1;
    for (const auto& op : d.ops())
      if (op.kind == simhost::DrawOp::Text) (op.text == "Oct  1 2010" ? dateX : versionX) = op.x;
    EXPECT_EQ(versionX, c.versionX) << c.width << " x " << c.height;
    EXPECT_EQ(dateX, c.dateX) << c.width << " x " << c.height;
    EXPECT_EQ(d.outside(), 0) << c.width << " x " << c.height;
  }
}

class About : public CoreServices {
 protected:
  // The about panel draws inside its canvas.
  void TearDown() override {
    CoreServices::TearDown();
    EXPECT_EQ(host.service<simhost::Panels>().outOfAreaDraws(), 0);
  }
  // Opens the about panel; the user looks at it (the host draws it) and closes it.
  std::string title;
  std::vector<std::string> lines;
  std::string canvasKind;
  simhost::Drawing drawing;
  // The canvas's inner area, from which the expected position of the logo is worked out.
  int hotX = 0, hotY = 0, hotH = 0;

  void open() {
    // The script must be in place before zc_about, which runs it while the panel is open. The
    // panel is gone once that call returns, so everything the tests look at is copied out here,
    // the drawing after render has produced it.
    host.service<simhost::Panels>().scriptSession([this](simhost::Panels::Panel& p) {
      title = p.title;
      for (auto& c : p.controls) {
        if (c->type == hostapi::kTextControl) lines = c->lines;
        if (c->type == hostapi::kCanvasControl) {
          canvasKind = c->typeName;
          hotX = c->hotX();
          hotY = c->hotY();
          hotH = c->hotH();
        }
      }
      p.render();
      drawing = p.drawing;
      return 1;
    });
    zc->zc_about();
  }
};

TEST_F(About, ShowsVersionLibraryAndMemoryWithTheLogo) {
  open();
  EXPECT_EQ(title, "About zantoMap");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "zantoMap V1.6a (Linux-x86-64)");
  EXPECT_EQ(lines[1], " ");
  EXPECT_EQ(lines[2], std::string("Using OpenEXR ") + OPENEXR_VERSION_STRING);
  EXPECT_EQ(lines[5], " ");
  EXPECT_EQ(lines[6], "Total memory used by zantoMap: 0.00 Bytes");
  EXPECT_EQ(canvasKind, "CanvasControl");
  // The logo starts 6 pixels inside the canvas and is centred in its height.
  const int xl = hotX + 6, yl = hotY + (hotH - kLogoHeight) / 2;
  const Raster raster(drawing, xl, yl, kLogoWidth, kLogoHeight);
  int wrong = 0;
  for (int k = 0; k < kLogoHeight; ++k)
    for (int c = 0; c < kLogoWidth; ++c) wrong += raster.at(xl + c, yl + k) != logoPixel(kLogoHeight - 1 - k, c);
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(host.service<simhost::Panels>().live().empty());

  // The memory line adds up every open image.
  zantoCoreImage* image = zc->zc_open(writeImage(content + "a.exr").c_str());
  // The panel is opened again because the lines are a copy from the previous session. A 64 x 64
  // image has 7 levels, and with no tile read it is charged 128 + 96 x 7 = 800 bytes.
  open();
  EXPECT_EQ(lines.back(), "Total memory used by zantoMap: 800.00 Bytes");
  zc->zc_close(image);
}

TEST_F(About, WithoutThePanelServiceShowsNothing) {
  // With the service withheld, the call has to return without creating a panel, instead of
  // failing.
  host.withhold("LWPanelServices");
  zc->zc_about();
  EXPECT_TRUE(host.service<simhost::Panels>().all().empty());
}

}  // namespace
