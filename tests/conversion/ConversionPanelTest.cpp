// The conversion panel and the single conversion behind the core's conversion services:
// the modal panel as the user sees it, the settings carried in "zantoMapSingleConv.cfg",
// the panel's values and its information area, and the two core slots.
#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>

#include "JobFixture.h"
#include "conversion/ConversionTask.h"
#include "conversion/zantoMapConverter.h"
#include "framework/File.h"
#include "framework/SaveState.h"
#include "simhost/Drawing.h"
#include "simhost/Images.h"
#include "simhost/XPanels.h"

namespace {

namespace fs = std::filesystem;
using convtest::Job;
using Panel = simhost::XPanels::Panel;
using T = ConversionTask;

// Fixture for conversions that open a modal panel. A test queues its user session first, because
// the converting call does not return until the panel is closed. The session works the controls
// and its result ends the panel: 1 goes on to convert, 0 cancels.
class SingleConversion : public Job {
 protected:
  simhost::XPanels& panels() { return host.service<simhost::XPanels>(); }
  // The user's part of the next modal panel.
  void user(std::function<int(Panel&)> session) { panels().scriptSession(std::move(session)); }
  // Settings as a previous single conversion left them.
  void storeSettings(int inType, int outType) {
    // Only the two kinds are set, so the other settings go into the file with the values of a
    // fresh job.
    ConversionTask job(nullptr);
    job.inType = inType;
    job.outType = outType;
    hkit::File file(zantoMapConverter::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
    // A fatal assertion in a helper ends only the helper; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(file.isOpen());
    job.SaveSettings(hkit::SaveState(file.getSaveState()));
  }
};

// Two sessions run over the same source. The first picks a compression and cancels, and the second
// finds that choice in a new panel, which shows that the settings outlive a cancelled conversion.
TEST_F(SingleConversion, TheModalPanelShowsOnlyTheOpenEXRTargetAndCancelKeepsTheSettings) {
  const std::string source = picture("maps/photo.png");
  user([](Panel& p) {
    EXPECT_EQ(p.title(), "zantoMap Converter");
    // These controls are not in the panel at all, whereas kImage below is part of it and only
    // hidden.
    for (unsigned id : {T::kSource, T::kDestination, T::kJ2KTarget, T::kJ2KRatio, T::kConvertButton})
      EXPECT_FALSE(p.exists(id)) << std::hex << id;
    EXPECT_TRUE(p.visible(T::kInputFile));
    EXPECT_FALSE(p.visible(T::kImage));  // the stack follows the source kind
    EXPECT_TRUE(p.visible(T::kEXRTarget));
    EXPECT_EQ(p.shows(T::kEXRTarget), "maps/photo.exr");
    // The hint lookup takes the middle 16 bits of the hint code, hence the shift by 8 and the
    // mask. The emptiness test stands in the same expression as back(), because a failed EXPECT
    // would not stop the test before back() ran on an empty list.
    const auto request = p.hintsFor((hostapi::kHintFileRequest >> 8) & 0xFFFF, T::kEXRTarget);
    EXPECT_TRUE(!request.empty() && request.back()->word(1) == 1 &&
                std::string(static_cast<const char*>(request.back()->args[3])) == "*.exr");
    EXPECT_EQ(p.order, (std::vector<unsigned long>{T::kInfoArea, T::kSourceGroup, T::kTargetGroup, T::kConvertButton}));
    p.pickRow(T::kCompression, 4);  // PIZ, then Cancel
    return 0;
  });
  // Filled beforehand, so the empty text after Cancel shows that Convert clears the target rather
  // than leaving it alone.
  std::string target = "stale";
  EXPECT_FALSE(zantoMapConverter::Convert(source, target));
  EXPECT_TRUE(target.empty());
  EXPECT_FALSE(fs::exists(content + "maps/photo.exr"));

  user([](Panel& p) {
    EXPECT_EQ(p.shows(T::kCompression), "PIZ (lossless)");
    // Row 0 of the tile sizes is the 32 pixel tile that the written file is checked for below.
    p.pickRow(T::kTileSize, 0);
    return 1;
  });
  EXPECT_TRUE(zantoMapConverter::Convert(source, target));
  EXPECT_EQ(target, content + "maps/photo.exr");
  Imf::TiledInputFile file(target.c_str(), convtest::kReadBackThreads);
  EXPECT_EQ(file.header().compression(), Imf::PIZ_COMPRESSION);
  EXPECT_EQ(file.tileXSize(), 32u);
  EXPECT_TRUE(panels().live().empty());  // the job took its panel with it
  // Both scripted sessions were used up. Without this, a panel that never opened would leave the
  // expectations inside its session silently unrun.
  EXPECT_EQ(panels().pendingSessions(), 0u);
}

// Stored kinds 0 and 0: a file gives a flow of kinds 1 and 1; a loaded image keeps the
// stored target kind, and both kinds write and name EXRTarget.
TEST_F(SingleConversion, BothFlowsOverStoredKinds) {
  storeSettings(0, 0);
  user([](Panel& p) {
    EXPECT_EQ(p.intValue(T::kSource), 1);
    EXPECT_EQ(p.intValue(T::kDestination), 1);
    return 1;
  });
  std::string target;
  EXPECT_TRUE(zantoMapConverter::Convert(picture("a/file.png"), target));
  EXPECT_EQ(target, content + "a/file.exr");

  // The first conversion leaves its own settings in the same file, so kinds 0 and 0 have to be
  // stored again.
  storeSettings(0, 0);
  picture("a/shot.png");
  // The image carries the full name of its file, and that is where the folder of the expected
  // target a/shot.exr comes from.
  LWImageID shot = host.service<simhost::Images>().add("shot", 8, 6, true, true, {}, content + "a/shot.png");
  user([](Panel& p) {
    EXPECT_EQ(p.intValue(T::kSource), 0);
    EXPECT_EQ(p.intValue(T::kDestination), 0);
    EXPECT_TRUE(p.visible(T::kImage));
    EXPECT_EQ(p.shows(T::kImage), "shot");
    return 1;
  });
  const char* converted = zc->zc_convertLWImage(shot);
  // This has to be fatal, since building a std::string from a null pointer is undefined.
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(std::string(converted), content + "a/shot.exr");
  Imf::TiledInputFile file(converted, convtest::kReadBackThreads);
  EXPECT_EQ(file.header().channels().findChannel("A") != nullptr, true);
}

TEST_F(SingleConversion, AFileNoReaderAcceptsGivesFalseWithoutAPanel) {
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the conversion opens it.
  std::ofstream(content + "notes.txt") << "not a picture";
  EXPECT_EQ(zc->zc_convert((content + "notes.txt").c_str()), nullptr);
  // No session was scripted. all() is asked here rather than live(), which is also empty after a
  // panel has come and gone.
  EXPECT_TRUE(panels().all().empty());
  EXPECT_TRUE(fs::exists(settings + zantoMapConverter::kSettingsFile));  // written all the same

  // The same service then converts a good picture, so the refusal leaves nothing behind that
  // blocks the next call.
  user([](Panel&) { return 1; });
  const char* converted = zc->zc_convert(picture("ok.png").c_str());
  ASSERT_NE(converted, nullptr);
  EXPECT_TRUE(fs::exists(converted));
}

// A picture only a host image loader reads: probed by the loader (its server name is the
// format), converted through the spool file.
TEST_F(SingleConversion, APictureThroughAHostLoader) {
  const std::string source = pnm("l/scan.ppm", 12, 8);
  user([](Panel& p) {
    const simhost::Drawing& d = p.draw(T::kInfoArea, 400, 40);
    EXPECT_EQ(d.texts(), std::vector<std::string>{"TestPNMLoader: 12 x 8 - 3 Channels @ 1 Bytes"});
    return 1;
  });
  std::string target;
  ASSERT_TRUE(zantoMapConverter::Convert(source, target));
  EXPECT_EQ(target, content + "l/scan.exr");
  Imf::TiledInputFile file(target.c_str(), convtest::kReadBackThreads);
  const convtest::Level level0 = convtest::ReadLevel(file, 0);
  // Blue is sample index 2: 5 * 20 + 3 * 7 + 2 * 60 = 241, so about 0.945 is expected. The
  // tolerance covers rounding to half, whose steps just below 1 are about 0.0005.
  EXPECT_NEAR(level0.at("B", 5, 3), ((5 * 20 + 3 * 7 + 2 * 60) & 0xFF) / 255.0, 1e-3);
  EXPECT_TRUE(questions().empty());
}

TEST_F(SingleConversion, PanelValues) {
  ConversionTask job(picture("v/photo.png"), &monitor);
  // Ids the job does not serve read as null, and setting them answers 1 without any effect being
  // expected.
  for (unsigned id : {0xB011u, 0xB00Cu, 0xB014u, 0xAFFFu}) {
    EXPECT_EQ(job.DataGet(id), nullptr) << std::hex << id;
    int v = 0;
    EXPECT_EQ(job.DataSet(id, &v), 1) << std::hex << id;
  }
  EXPECT_STREQ(static_cast<const char*>(job.DataGet(T::kInputFile)), "v/photo.png");
  double g = 2.2;
  EXPECT_EQ(job.DataSet(T::kTargetGamma, &g), 1);
  // The job keeps gamma as a float, so 2.2 comes back as about 2.20000005. EXPECT_DOUBLE_EQ allows
  // only a few units in the last place and would fail against 2.2 itself.
  EXPECT_DOUBLE_EQ(*static_cast<double*>(job.DataGet(T::kTargetGamma)), double(2.2f));

  // An empty text is ignored; the text that any job accepted last changes nothing.
  char empty[] = "";
  // The answer is 3 here and also for the accepted name below, so it does not tell whether a text
  // was taken; only the descriptions show that.
  EXPECT_EQ(job.DataSet(T::kInputFile, empty), 3);
  EXPECT_STREQ(static_cast<const char*>(job.DataGet(T::kInputFile)), "v/photo.png");
  const std::string other = picture("v/other.png");
  EXPECT_EQ(job.DataSet(T::kInputFile, const_cast<char*>(other.c_str())), 3);
  EXPECT_EQ(job.getTargetDescription(), "v/other.exr");
  ConversionTask second(picture("v/third.png"), &monitor);
  // The order matters: the first job has just accepted this very text, so it counts as a repeat
  // even though it reaches a different job, and v/third.png stays.
  second.DataSet(T::kInputFile, const_cast<char*>(other.c_str()));
  EXPECT_EQ(second.getSourceDescription(), "v/third.png");
  // A text no reader accepts: no source, the target stays.
  const std::string missing = content + "v/missing.png";
  job.DataSet(T::kInputFile, const_cast<char*>(missing.c_str()));
  EXPECT_FALSE(job.isValidSource());
  EXPECT_EQ(job.EXRTarget.getRelativeName(), "v/other.exr");
}

TEST_F(SingleConversion, TheInformationAreaAndTheButtonOfAViewPanel) {
  ConversionTask job(picture("i/wide.png", 640, 480), &monitor);
  // This panel is not modal, so nothing is scripted; the test fetches it with latest(), then draws
  // it and presses its button itself.
  job.CreateViewXPanel(T::xControls, T::xDesc, T::xhint(), true);
  Panel* p = panels().latest();
  ASSERT_NE(p, nullptr);
  const simhost::Drawing& d = p->draw(T::kInfoArea, 400, 60);
  const std::string line = "native PNG: 640 x 480 - 3 Channels @ 1 Bytes";
  ASSERT_EQ(d.texts(), std::vector<std::string>{line});
  for (const simhost::DrawOp& op : d.ops()) {
    if (op.kind == simhost::DrawOp::Box) {
      EXPECT_EQ((std::vector<int>{op.colour, op.x, op.y, op.w, op.h}), (std::vector<int>{0x102A, 0, 0, 400, 60}));
    }
    if (op.kind == simhost::DrawOp::Text) {
      EXPECT_EQ(op.colour, 0x1029);
      // The line is set against the right edge with a margin of 4: a text 300 wide would start at
      // x = 96 in this area of 400.
      EXPECT_EQ(op.x, 400 - simhost::Drawing::textWidth(line.c_str()) - 4);
      EXPECT_EQ(op.y, 4);
    }
  }
  p->press(T::kConvertButton);
  EXPECT_TRUE(fs::exists(content + "i/wide.exr"));

  // A job without a source draws a logo in place of the picture line. Its panel is now the latest
  // one, which is why latest() is asked again.
  ConversionTask empty(&monitor);
  empty.CreateViewXPanel(T::xControls, T::xDesc, T::xhint(), true);
  const simhost::Drawing& logo = panels().latest()->draw(T::kInfoArea, 200, 120);
  for (const std::string& t : logo.texts()) EXPECT_EQ(t.find("Channels"), std::string::npos) << t;
  EXPECT_GT(logo.count(simhost::DrawOp::Pixel) + logo.count(simhost::DrawOp::Box), 0u);
}

}  // namespace
