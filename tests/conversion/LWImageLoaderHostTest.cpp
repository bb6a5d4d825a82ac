/*
 * Checks how LWImageLoaderHost runs a single named loader on a file and what it keeps from the
 * load. LoadImageFile starts the loader's module, offers it activation versions, takes the size,
 * colour map and rows through callbacks, and shuts the module down before it returns or throws.
 * The scripted loader writes down each answer it gives or gets, so the tests compare its log with
 * the host's results. A host may be used again, and each load has to start from a clean state.
 */
#include "conversion/LWImageLoaderHost.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "ConversionTestSupport.h"
#include "LoaderTestSupport.h"

using loadertest::ScriptLoaderCounts;

namespace {

class ImageLoaderHost : public loadertest::LoaderHost {};

// Answer 1 stands for "bad version" and makes the host offer the next one, up to 3. getVersion
// gives the last version offered, even if that was refused too. The log also shows that the param
// request is answered in version 3 but passed over in version 2.
TEST_F(ImageLoaderHost, VersionsAreTriedFromOneUp) {
  struct Case {
    std::string script;
    bool read;
    int version;
    std::vector<std::string> log;
  } cases[] = {
      {"activation 1 1\nactivation 2 1\nparam",
       true,
       3,
       {"TestScriptA activate 1 answered 1", "TestScriptA activate 2 answered 1", "TestScriptA activate 3 data ok",
        "TestScriptA begin type 0", "TestScriptA param answered 1", "TestScriptA done answered 0"}},
      {"activation 1 1\nparam",
       true,
       2,
       {"TestScriptA activate 1 answered 1", "TestScriptA activate 2 data ok", "TestScriptA begin type 0",
        "TestScriptA param passed", "TestScriptA done answered 0"}},
      {"type 2", true, 1, {"TestScriptA activate 1 data ok", "TestScriptA begin type 2", "TestScriptA done answered 0"}},
      {"activation 1 1\nactivation 2 1\nactivation 3 1",
       false,
       3,
       {"TestScriptA activate 1 answered 1", "TestScriptA activate 2 answered 1", "TestScriptA activate 3 answered 1"}},
      // Another answer than "bad version" ends the trying.
      {"activation 1 4", false, 1, {"TestScriptA activate 1 answered 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case compares the whole log, so lines of the case before must be gone. Removing a file
    // that does not exist is no error.
    std::filesystem::remove(logPath());
    LWImageLoaderHost h;
    EXPECT_EQ(h.LoadImageFile(script(c.script), "TestScriptA", nullptr, true), c.read);
    EXPECT_EQ(h.getVersion(), c.version);
    EXPECT_EQ(logged(), c.log);
    if (c.read) {
      EXPECT_EQ(h.getAnnouncedWidth(), 3);
      EXPECT_EQ(h.getAnnouncedHeight(), 2);
    }
  }
}

// The last argument of LoadImageFile tells a full load from a probe. Result 3, a stop, is fine for
// a probe that has its size but fails a full load. A loader that never announces a size still
// counts as having read the file here; LWFileReader is what turns that into an exception.
TEST_F(ImageLoaderHost, ResultsAndAnswers) {
  struct Case {
    std::string script;
    bool load;
    bool read;
  } cases[] = {
      {"", true, true},
      {"", false, true},
      {"monitor", false, true},  // a probe stops at the first step and has its size
      {"monitor", true, true},
      {"result 3", false, true},
      {"result 3", true, false},  // stopped while the whole picture was wanted
      {"result 2", false, false},
      {"answer 5", true, false},
      {"failafter size", true, false},
      {"nobegin", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + (c.load ? " (load)" : " (probe)"));
    std::filesystem::remove(logPath());
    convtest::RecordingMonitor monitor;
    LWImageLoaderHost h;
    EXPECT_EQ(h.LoadImageFile(script(c.script), "TestScriptA", &monitor, c.load), c.read);
    // Only the probe with a loader that reports steps is stopped early. A probe without such steps
    // still receives both rows, so it counts 2 like a full load.
    const bool stopped = c.script == "monitor" && !c.load;
    const auto log = logged();
    EXPECT_EQ(std::count(log.begin(), log.end(), "TestScriptA monitor said stop"), stopped ? 1 : 0);
    // The caller's monitor counts the rows received; the loader's own steps never reach it.
    const unsigned rows = stopped || c.script == "failafter size" || c.script == "nobegin" ? 0 : 2;
    EXPECT_EQ(monitor.counted, rows);
    // The monitor is initialised once the size is announced, so without an announcement there is
    // no title or total to compare.
    if (c.script != "nobegin") {
      // The slash binds tighter than the plus, so the path is joined first and then put after the
      // title.
      EXPECT_EQ(monitor.inits, std::vector<std::string>{"Scanning: " + dir / "picture.zms"});
      EXPECT_EQ(monitor.total, 2u);
    }
  }
}

// Each entry fails at another stage: not listed, no such file, a file that is no module, and a
// real module that has no loader of the listed name. All four give false, not an exception.
TEST_F(ImageLoaderHost, UnknownLoadersAndModulesReadNothing) {
  const std::string notAModule = dir / "not-a-module.so";
  std::ofstream(notAModule) << "text";
  loadertest::WriteConfiguration(extensions(), {{"ImageLoader", "Missing", dir / "missing.so"},
                                                {"ImageLoader", "NotAModule", notAModule},
                                                {"ImageLoader", "WrongName", ZM_PNM_LOADER},
                                                {"ImageLoader", "TestScriptA", ZM_SCRIPT_LOADER}});
  LWImageLoaderHost h;
  const std::string picture = script("");
  for (const char* name : {"Unlisted", "Missing", "NotAModule", "WrongName"}) EXPECT_FALSE(h.LoadImageFile(picture, name, nullptr, true)) << name;
  // The same host must still load after four failures.
  EXPECT_TRUE(h.LoadImageFile(picture, "TestScriptA", nullptr, true));
  // A file that is not the loader's.
  const std::string text = dir / "plain.txt";
  std::ofstream(text) << "plain";
  EXPECT_FALSE(h.LoadImageFile(text, "TestScriptA", nullptr, true));
}

TEST_F(ImageLoaderHost, EveryLoadStartsAndShutsTheModuleDown) {
  const std::string picture = script("");
  LWImageLoaderHost h;
  ASSERT_TRUE(h.LoadImageFile(picture, "TestScriptA", nullptr, true));
  // Taken after a first load, so the differences below cover just the two loads that follow, one
  // for each scripted loader.
  const auto before = ScriptLoaderCounts();
  ASSERT_TRUE(h.LoadImageFile(picture, "TestScriptA", nullptr, true));
  ASSERT_TRUE(h.LoadImageFile(picture, "TestScriptB", nullptr, true));
  const auto after = ScriptLoaderCounts();
  EXPECT_EQ(after.startups - before.startups, 2);
  EXPECT_EQ(after.shutdowns - before.shutdowns, 2);
  // Equal totals mean that the first load was shut down as well and no module is left running.
  EXPECT_EQ(after.startups, after.shutdowns);
}

// Entries 300 and -1 lie outside the map's 0 to 255 and must be dropped. All 256 entries are
// checked, as a wrapped index would show up elsewhere: 300 at 44, -1 at 255.
TEST_F(ImageLoaderHost, ColourMapBelongsToOneLoad) {
  LWImageLoaderHost h;
  ASSERT_TRUE(h.LoadImageFile(script("type 2\nmap 7 1 2 3\nmap 300 9 9 9\nmap -1 9 9 9"), "TestScriptA", nullptr, true));
  for (int i = 0; i < 256; ++i) {
    const unsigned char* e = h.getColourMap()[i];
    const bool set = i == 7;
    EXPECT_EQ(e[0], set ? 1 : 0) << i;
    EXPECT_EQ(e[1], set ? 2 : 0) << i;
    EXPECT_EQ(e[2], set ? 3 : 0) << i;
  }
  EXPECT_EQ(h.getImageType(), 2);
  // The next load sets no map: none is left from the last one, nor its type or size.
  ASSERT_TRUE(h.LoadImageFile(script("nobegin"), "TestScriptA", nullptr, true));
  EXPECT_EQ(h.getColourMap()[7][0], 0);
  // Without an announcement the type is -1, since 0 is already a valid type, RGB.
  EXPECT_EQ(h.getImageType(), -1);
  EXPECT_EQ(h.getAnnouncedWidth(), 0);
}

TEST_F(ImageLoaderHost, VersionOneAlphaTurnsRGBIntoRGBA) {
  // hasAlpha tells whether alpha comes in lines of its own, not whether the picture has any: type
  // 5 carries alpha within its pixels and gives false. Type 1 with the flag keeps its type but
  // still reports the alpha.
  struct Case {
    std::string script;
    int type;
    bool alpha;
  } cases[] = {{"flags 1", 5, true}, {"", 0, false}, {"type 1\nflags 1", 1, true}, {"type 5", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LWImageLoaderHost h;
    ASSERT_TRUE(h.LoadImageFile(script(c.script), "TestScriptA", nullptr, true));
    EXPECT_EQ(h.getVersion(), 1);
    EXPECT_EQ(h.getImageType(), c.type);
    EXPECT_EQ(h.hasAlpha(), c.alpha);
  }
}

// A callback that fails: the loader is told to stop, its module is shut down, and the
// failure leaves LoadImageFile.
class FailingHost : public LWImageLoaderHost {
 public:
  // Called when the loader announces its size, so the failure happens inside the loader's call.
  // The host has to hold the exception until the loader has returned and its module is down.
  void SizeSet() override { throw std::runtime_error("no room"); }
  // Counts the rows that reach the override. After the failure in SizeSet none may, although the
  // loader still tries to send its first.
  int SendLine(int line, void* pixels) override {
    ++rows;
    return LWImageLoaderHost::SendLine(line, pixels);
  }
  int rows = 0;
};

TEST_F(ImageLoaderHost, FailureInACallbackLeavesAfterShutDown) {
  // One host serves both loads. The second script announces no size, so SizeSet is not called and
  // cannot throw again.
  FailingHost h;
  const auto before = ScriptLoaderCounts();
  EXPECT_THROW(
      {
        try {
          h.LoadImageFile(script("activation 1 1"), "TestScriptA", nullptr, true);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "no room");
          // The inner handler checks the message and passes the exception on, so that the outer
          // macro can check that it left LoadImageFile with its type intact.
          throw;
        }
      },
      std::runtime_error);
  const auto after = ScriptLoaderCounts();
  EXPECT_EQ(after.shutdowns - before.shutdowns, 1);
  EXPECT_EQ(h.rows, 0);
  // The loader heard "stop" at its first row.
  const auto log = logged();
  // Answer 1 to a row is the host's way to stop the loader.
  EXPECT_NE(std::find(log.begin(), log.end(), "TestScriptA row 0 answered 1"), log.end());
  // The next load starts clean.
  EXPECT_TRUE(h.LoadImageFile(script("nobegin"), "TestScriptA", nullptr, true));
}

}  // namespace
