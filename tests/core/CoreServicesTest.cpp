// The core services table as servers see it: the global server, the open-image list and
// its references, the neutral answers, sampling, memory, replacement and conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/zantoCoreServices.h"
#include "framework/Image.h"
#include "framework/comRingCommunicator.h"
#include "hostapi/globals.h"
#include "simhost/Commands.h"
#include "simhost/ComRing.h"
#include "simhost/Meshes.h"
#include "simhost/Messages.h"
#include "simhost/Scene.h"
#include "simhost/Textures.h"

namespace {

using coretest::CoreServices;

TEST_F(CoreServices, TheGlobalServerAnswersOnlyItsOwnId) {
  EXPECT_EQ(zc->zc_version(), 258);
  // The unit's one record, without tags.
  ASSERT_EQ(module.servers().size(), 1u);
  const ServerRecord& r = module.servers()[0];
  EXPECT_STREQ(r.className, "Global");
  EXPECT_STREQ(r.name, "zantoMapCoreServices");
  EXPECT_EQ(r.tags, nullptr);

  // An unknown or null id is not an activation error: the server still answers kActivated and
  // hands back null data. A caller must therefore test the data as well as the result. Version 0
  // is refused even with the right id.
  struct Case {
    int version;
    const char* id;
    int result;
    bool answered;
  } cases[] = {
      {1, "zantoMapCoreServices", hostapi::kActivated, true},  {2, "zantoMapCoreServices", hostapi::kActivated, true},
      {1, "zantoMapCoreService", hostapi::kActivated, false},  {1, "", hostapi::kActivated, false},
      {1, nullptr, hostapi::kActivated, false},                {0, "zantoMapCoreServices", hostapi::kVersionRefused, false},
  };
  for (const Case& c : cases) {
    // The data starts as a non-null dummy, so the null expected for a foreign id must have been
    // written by the server and cannot be a leftover.
    GlobalServiceRecord record{c.id, reinterpret_cast<void*>(1)};
    EXPECT_EQ(r.activate(c.version, &simhost::Host::globalLookup, &record, nullptr), c.result) << c.version;
    if (c.result == hostapi::kActivated) {
      EXPECT_EQ(record.data, c.answered ? zc : nullptr) << (c.id ? c.id : "null");
    }
  }
  // A host that withholds the name answers null; the table pointer stays the same.
  host.withhold(ZANTOCORE_GLOBAL);
  EXPECT_EQ(lookup(), nullptr);
  host.withhold(ZANTOCORE_GLOBAL, false);
  EXPECT_EQ(lookup(), zc);
}

TEST_F(CoreServices, NullAndOutOfRangeGiveTheNeutralAnswers) {
  // No image is open yet, so even index 0 lies outside the list.
  EXPECT_EQ(zc->zc_imageID(0), nullptr);
  EXPECT_EQ(zc->zc_imageID(-1), nullptr);
  // The popup puts two fixed rows before the images, so a row is the image number plus 2; -2 thus
  // lands on row 0, "(none)".
  EXPECT_EQ(zc->zc_imageNumber(nullptr), -2);
  EXPECT_EQ(zc->zc_imageName(nullptr), nullptr);
  EXPECT_EQ(zc->zc_open(nullptr), nullptr);
  EXPECT_EQ(zc->zc_getWidth(nullptr), 0);
  EXPECT_EQ(zc->zc_getHeight(nullptr), 0);
  EXPECT_EQ(zc->zc_getName(nullptr), nullptr);
  EXPECT_EQ(zc->zc_getFileName(nullptr), nullptr);
  EXPECT_EQ(zc->zc_getType(nullptr), nullptr);
  EXPECT_EQ(zc->zc_getCompression(nullptr), 0);
  EXPECT_EQ(zc->zc_getBands(nullptr), 0);
  EXPECT_STREQ(zc->zc_getPixelFormatName(nullptr), "*none*");
  EXPECT_EQ(zc->zc_getPixelDepth(nullptr), 0);
  EXPECT_EQ(zc->zc_getBitmap(nullptr, 4, 4), nullptr);
  EXPECT_EQ(zc->zc_getChannelGroup(nullptr, 0, 0, true), nullptr);
  EXPECT_EQ(zc->zc_getNumChannels(nullptr), 0);
  EXPECT_EQ(zc->zc_layer_pop_cnt(nullptr, true), 0);
  // For a null image the layer and channel name slots give a readable text, while for an open
  // image an index outside the list gives a null pointer, as checked further down. Code that shows
  // these names has to cope with both.
  EXPECT_STREQ(zc->zc_layer_pop_name(nullptr, 0, true), "(unnamed)");
  EXPECT_EQ(zc->zc_channel_pop_cnt(nullptr, 0, false), 0);
  EXPECT_STREQ(zc->zc_channel_pop_name(nullptr, 0, 0, false), "(none)");
  EXPECT_EQ(zc->zc_memUsed(nullptr), 0u);
  EXPECT_EQ(zc->zc_replaceImage(nullptr, "x.exr"), 0);
  EXPECT_FALSE(zc->zc_accept(nullptr));
  // Slots that act on nothing do nothing.
  zc->zc_close(nullptr);
  zc->zc_acquire(nullptr);
  zc->zc_purge(nullptr);
  zc->zc_newTime(nullptr, 3);
  zc->zc_init(nullptr);
  zc->zc_memFree(nullptr);
  zc->zc_getPixel(nullptr, 0, 0, nullptr);
  zc->zc_freeBitmap(nullptr);
  // The sevens show that sampling without an image returns 0 and leaves the out parameters alone,
  // so a caller must set its own defaults before the call.
  float colour[4] = {7, 7, 7, 7}, alpha = 7, du = 7, dv = 7;
  EXPECT_EQ(zc->zc_evaluateSpot(nullptr, UVPoint(0.5, 0.5), 0.1, 0.1, 1, nullptr, colour, alpha, CI_Repeat, CI_Repeat),
            0.0f);
  EXPECT_EQ(zc->zc_evaluateSimpleGradient(nullptr, UVPoint(0.5, 0.5), 0.1, 1, nullptr, du, dv, CI_Repeat, CI_Repeat),
            0.0f);
  EXPECT_EQ(colour[0], 7.0f);
  EXPECT_EQ(alpha, 7.0f);
  EXPECT_EQ(du, 7.0f);
  // These slots hold no function, so nothing may be called through them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(zc->zc_unused[i], nullptr);

  // With an open image: indexes outside their lists, negative ones too.
  zantoCoreImage* image = zc->zc_open(writeImage(content + "a.exr").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(zc->zc_imageID(1), nullptr);
  EXPECT_EQ(zc->zc_imageID(-1), nullptr);
  for (bool colourList : {true, false}) {
    const int layers = zc->zc_layer_pop_cnt(image, colourList);
    ASSERT_EQ(layers, 1);
    const int groups = zc->zc_channel_pop_cnt(image, 0, colourList);
    ASSERT_GT(groups, 0);
    // Each pair puts one index just outside its list, at -1 or at the count, and keeps the other
    // at a valid 0, so both bounds of both indexes are tried separately.
    for (auto [l, g] : {std::pair{-1, 0}, {layers, 0}, {0, -1}, {0, groups}}) {
      EXPECT_EQ(zc->zc_getChannelGroup(image, l, g, colourList), nullptr) << l << " " << g;
      EXPECT_EQ(zc->zc_channel_pop_name(image, l, g, colourList), nullptr) << l << " " << g;
    }
    EXPECT_EQ(zc->zc_layer_pop_name(image, -1, colourList), nullptr);
    EXPECT_EQ(zc->zc_layer_pop_name(image, layers, colourList), nullptr);
    EXPECT_EQ(zc->zc_channel_pop_cnt(image, -1, colourList), 0);
    EXPECT_EQ(zc->zc_channel_pop_cnt(image, layers, colourList), 0);
  }
  EXPECT_EQ(zc->zc_image_pop_name(nullptr, -1), nullptr);
  // A zero width is refused even though the image itself is valid.
  EXPECT_EQ(zc->zc_getBitmap(image, 0, 4), nullptr);
  // The fixture's TearDown expects an empty list, so each open in a test needs its own close.
  zc->zc_close(image);
}

TEST_F(CoreServices, OpenSharesOneImagePerFullNameAndTheLastCloseDestroysIt) {
  const std::string a = writeImage(content + "a.exr");
  zantoCoreImage* first = zc->zc_open(a.c_str());
  ASSERT_NE(first, nullptr);
  // Opening the same name again returns the same handle and adds a reference, so it has to be
  // closed once more.
  EXPECT_EQ(zc->zc_open(a.c_str()), first);
  zc->zc_acquire(first);  // count 3
  EXPECT_EQ(zc->zc_imageCount(), 1);
  // The same file through another path is a second image.
  zantoCoreImage* other = zc->zc_open((content + "./a.exr").c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(zc->zc_imageCount(), 2);
  zc->zc_close(other);
  // The checks run before each close, with 3, 2 and 1 references left: the image must stay listed
  // at number 0 until the third close destroys it. After that the handle may not be used.
  for (int left = 3; left > 0; --left) {
    EXPECT_EQ(zc->zc_imageCount(), 1) << left;
    EXPECT_EQ(zc->zc_imageNumber(first), 0);
    zc->zc_close(first);
  }
  EXPECT_EQ(zc->zc_imageCount(), 0);
}

// A relative name lies in the content directory, for opening and as the list's key, and
// stays relative in what the image reports; the working directory never decides.
TEST_F(CoreServices, RelativeNamesOpenFromTheContentDirectoryOnly) {
  // Two files share the relative name but differ in size, so the width tells which one was opened:
  // 64 for the content directory, 32 for the other.
  writeImage(content + "maps/a.exr", 64);
  writeImage(dir / "elsewhere/maps/a.exr", 32);
  const auto cwd = std::filesystem::current_path();
  // The working directory now holds a maps/a.exr of its own; resolving against it would give the
  // 32 wide file.
  std::filesystem::current_path(dir / "elsewhere");
  zantoCoreImage* relative = zc->zc_open("maps/a.exr");
  zantoCoreImage* absolute = zc->zc_open((content + "maps/a.exr").c_str());
  // Put back before the first ASSERT, because a failed ASSERT leaves the test at once and the
  // whole process would keep the changed directory.
  std::filesystem::current_path(cwd);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(zc->zc_getWidth(relative), 64);
  // The list compares full names, so the relative and the absolute spelling meet in one image with
  // two references, hence the two closes below.
  EXPECT_EQ(absolute, relative);
  // The reported name keeps the spelling of the opening that made the image; the later absolute
  // one does not change it.
  EXPECT_STREQ(zc->zc_getFileName(relative), "maps/a.exr");
  EXPECT_STREQ(zc->zc_getName(relative), "a.exr");
  EXPECT_TRUE(zc->zc_accept("maps/a.exr"));
  zc->zc_close(absolute);
  zc->zc_close(relative);
  // Without a content directory a relative name opens nothing.
  host.service<simhost::Directories>().removeDirectory("Content");
  EXPECT_EQ(zc->zc_open("maps/a.exr"), nullptr);
  EXPECT_FALSE(zc->zc_accept("maps/a.exr"));
}

// A damaged file named in a scene makes the acceptance test throw: opening gives null
// silently, the acceptance slot reports it once.
TEST_F(CoreServices, FilesTheCoreDoesNotTakeOpenNothingAndThrowNothing) {
  testimg::ExrLayout layout;
  const std::string scan = dir / "scan.exr", deep = dir / "deep.exr", cut = dir / "cut.exr", text = dir / "t.exr",
                    flat = dir / "flat.exr";
  testimg::writeScanline(scan, layout);
  testimg::writeDeepTiled(deep, layout);
  testimg::writeTiled(cut, layout);
  // Cutting to 40 bytes leaves a file that begins like an EXR but ends too early, unlike the plain
  // text file, which is not one from its first byte.
  std::filesystem::resize_file(cut, 40);  // inside the header
  testimg::writeText(text, "not an image");
  // Changed after the other files are written, so the flat file alone gets a single level and is
  // turned down for lacking the smaller ones.
  layout.mode = Imf::ONE_LEVEL;
  testimg::writeTiled(flat, layout);
  for (const std::string& path : {scan, deep, cut, text, flat, dir / "missing.exr"}) {
    EXPECT_EQ(zc->zc_open(path.c_str()), nullptr) << path;
    EXPECT_EQ(zc->zc_replaceImage(nullptr, path.c_str()), 0) << path;
  }
  // Must come before the acceptance loop, which raises a message box itself; here it proves that
  // opening and replacing stayed silent.
  EXPECT_TRUE(host.service<simhost::Messages>().all().empty());
  for (const std::string& path : {scan, deep, cut, text, flat, dir / "missing.exr"})
    EXPECT_FALSE(zc->zc_accept(path.c_str())) << path;
  const auto boxes = host.service<simhost::Messages>().all();
  // Six files are asked about but one box appears: a file that is merely unsuitable gets a plain
  // false, and the box is left for the one whose test throws.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "error");
  EXPECT_EQ(boxes[0].line1, "An exception occured:");
  EXPECT_FALSE(boxes[0].line2.empty());
  EXPECT_EQ(zc->zc_imageCount(), 0);
}

TEST_F(CoreServices, TheListSortsByNameWithoutCaseAndPopupsFollowIt) {
  std::vector<zantoCoreImage*> opened;
  for (const char* name : {"b.exr", "A.exr", "a.exr.exr"}) opened.push_back(zc->zc_open(writeImage(content + name).c_str()));
  // Three images plus the two fixed rows, "(none)" and "(load image)".
  EXPECT_EQ(zc->zc_image_pop_cnt(nullptr), 5);
  // With case lowered, "a.exr" is the beginning of "a.exr.exr", and the shorter name comes first.
  const char* expected[] = {"(none)", "(load image)", "A.exr", "a.exr.exr", "b.exr"};
  for (int row = 0; row < 5; ++row) EXPECT_STREQ(zc->zc_image_pop_name(nullptr, row), expected[row]) << row;
  EXPECT_EQ(zc->zc_image_pop_name(nullptr, 5), nullptr);
  // Image numbers leave out the two fixed rows: b.exr is number 2 but popup row 4.
  EXPECT_EQ(zc->zc_imageNumber(opened[0]), 2);  // b.exr
  EXPECT_EQ(zc->zc_imageID(0), opened[1]);
  // A replaced image keeps its row until the next opening sorts the list again.
  ASSERT_EQ(zc->zc_replaceImage(opened[1], writeImage(content + "z.exr").c_str()), 1);
  EXPECT_STREQ(zc->zc_image_pop_name(nullptr, 2), "z.exr");
  zantoCoreImage* c = zc->zc_open(writeImage(content + "c.exr").c_str());
  // Opening c.exr sorted the list again, so z.exr moves from the first image row to the last.
  // Numbers and rows are therefore good only until the next opening; the handles stay the same.
  const char* sorted[] = {"a.exr.exr", "b.exr", "c.exr", "z.exr"};
  for (int row = 0; row < 4; ++row) EXPECT_STREQ(zc->zc_image_pop_name(nullptr, row + 2), sorted[row]) << row;
  opened.push_back(c);
  for (zantoCoreImage* image : opened) zc->zc_close(image);
  EXPECT_EQ(zc->zc_image_pop_cnt(nullptr), 2);
  EXPECT_EQ(zc->zc_image_pop_name(nullptr, 2), nullptr);
}

TEST(CoreNames, CompareBytesSignedWithAToZLowered) {
  // The third field says whether a sorts strictly before b. Equal names such as "abc" and "ABC"
  // give false both ways, as a sort's ordering requires. The byte 0xC3 is -61 when signed and so
  // comes before 'a' (97). The underscore (95) lies between 'A' (65) and 'a', so its two rows show
  // that letters are lowered, not raised.
  struct Case {
    const char* a;
    const char* b;
    bool before;
  } cases[] = {
      {"A.exr", "a.exr.exr", true}, {"a.exr.exr", "b.exr", true}, {"B.exr", "a.exr", false},
      {"abc", "ABC", false},        {"ABC", "abc", false},        {"ab", "abc", true},
      {"abc", "ab", false},         {"", "a", true},              {"\xC3\xA9.exr", "a.exr", true},
      {"a.exr", "\xC3\xA9.exr", false}, {"_", "a", true},         {"_", "A", true},
  };
  for (const Case& c : cases) EXPECT_EQ(zantoCore::cmpNames(c.a, c.b), c.before) << c.a << " < " << c.b;
}

TEST_F(CoreServices, AccessorsAndThumbnailsOfAnOpenImage) {
  testimg::ExrLayout layout;
  layout.width = 40;
  layout.height = 20;
  layout.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}};
  const std::string path = content + "rgba.exr";
  // Channels in the file's order: A, B, G, R.
  testimg::writeTiled(path, layout, [](int c, int, int, int) { return 0.25f * static_cast<float>(c + 1); });
  zantoCoreImage* image = zc->zc_open(path.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(zc->zc_getWidth(image), 40);
  EXPECT_EQ(zc->zc_getHeight(image), 20);
  EXPECT_STREQ(zc->zc_getType(image), "OpenEXR");
  EXPECT_EQ(zc->zc_getBands(image), 4);
  // The depth counts bytes per channel, 2 for a half, not the bytes of the whole four-channel
  // pixel.
  EXPECT_STREQ(zc->zc_getPixelFormatName(image), "16bit float");
  EXPECT_EQ(zc->zc_getPixelDepth(image), 2);
  EXPECT_EQ(zc->zc_getCompression(image), 1);
  EXPECT_STREQ(zc->zc_imageName(image), "rgba.exr");
  EXPECT_STREQ(zc->zc_channel_pop_name(image, 0, 0, false), "RGBA");
  ChannelGroup* rgba = zc->zc_getChannelGroup(image, 0, 0, false);
  EXPECT_EQ(zc->zc_getNumChannels(rgba), 4);

  Pixmap* pixmap = zc->zc_getBitmap(image, 4, 2);
  ASSERT_NE(pixmap, nullptr);
  // The writer gave channel c the value 0.25 * (c + 1) in the file's order, so A is 0.25, B 0.5, G
  // 0.75 and R 1. Reading 1, 0.75, 0.5, 0.25 shows that the thumbnail puts them back into RGBA
  // order.
  float rgb[4] = {-1, -1, -1, -1};
  zc->zc_getPixel(pixmap, 3, 1, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0.75f);
  EXPECT_FLOAT_EQ(rgb[2], 0.5f);
  EXPECT_FLOAT_EQ(rgb[3], 0.25f);
  float outside[4] = {-1, -1, -1, -1};
  // In a 4 x 2 thumbnail x runs from 0 to 3 and y from 0 to 1. Coordinates outside are not clamped
  // to the edge: the caller's buffer is left as it was.
  zc->zc_getPixel(pixmap, 4, 0, outside);
  zc->zc_getPixel(pixmap, 0, -1, outside);
  EXPECT_EQ(outside[0], -1.0f);
  // The thumbnail belongs to the caller and is handed back through the table, apart from the
  // image's own references.
  zc->zc_freeBitmap(pixmap);

  float colour[4] = {}, alpha = 0;
  EXPECT_FLOAT_EQ(
      zc->zc_evaluateSpot(image, UVPoint(0.5, 0.5), 0.01, 0.01, 1, rgba, colour, alpha, CI_Repeat, CI_Repeat), 1.0f);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(alpha, 0.25f);
  // Starting from 1 proves that the zeros are written: every texel has the same value, so there is
  // no slope in either direction.
  float du = 1, dv = 1;
  EXPECT_FLOAT_EQ(zc->zc_evaluateSimpleGradient(image, UVPoint(0.5, 0.5), 0.01, 1, rgba, du, dv, CI_Repeat, CI_Repeat),
                  1.0f);
  EXPECT_EQ(du, 0.0f);
  EXPECT_EQ(dv, 0.0f);
  zc->zc_close(image);
}

TEST_F(CoreServices, MemorySlotsCountAndFreeEveryTile) {
  zantoCoreImage* a = zc->zc_open(writeImage(content + "a.exr", 64).c_str());
  zantoCoreImage* b = zc->zc_open(writeImage(content + "b.exr", 32).c_str());
  // A 64 texel image has 7 levels (64, 32, 16, 8, 4, 2, 1) and so a fixed charge of 128 + 96 * 7 =
  // 800; 32 texels give 6 levels and 704. Without tiles the two together report 1504.
  const std::uint64_t fixedA = fixedCharge(7), fixedB = fixedCharge(6);
  EXPECT_EQ(zc->zc_memUsed(a), fixedA);
  EXPECT_EQ(zc->zc_memUsed(nullptr), fixedA + fixedB);
  ChannelGroup* ga = zc->zc_getChannelGroup(a, 0, 0, true);
  ChannelGroup* gb = zc->zc_getChannelGroup(b, 0, 0, true);
  float colour[4], alpha;
  // The spots are one texel wide, 1/64 and 1/32. The lambda is run again after each release, so
  // that every freeing slot has loaded tiles to drop.
  auto sample = [&] {
    zc->zc_evaluateSpot(a, UVPoint(0.5, 0.5), 1.0 / 64, 1.0 / 64, 0, ga, colour, alpha, CI_Repeat, CI_Repeat);
    zc->zc_evaluateSpot(b, UVPoint(0.5, 0.5), 1.0 / 32, 1.0 / 32, 0, gb, colour, alpha, CI_Repeat, CI_Repeat);
  };
  sample();
  EXPECT_GT(zc->zc_memUsed(a), fixedA);
  EXPECT_EQ(zc->zc_memUsed(nullptr), zc->zc_memUsed(a) + zc->zc_memUsed(b));
  // Freeing releases tiles sampled just now too (an eviction pass would keep them).
  zc->zc_memFree(a);
  EXPECT_EQ(zc->zc_memUsed(a), fixedA);
  // Freeing one image leaves the tiles of the other loaded.
  EXPECT_GT(zc->zc_memUsed(b), fixedB);
  sample();
  // Null stands for all open images here, as it does for zc_memUsed, so the total falls back to
  // the two fixed charges.
  zc->zc_memFree(nullptr);
  EXPECT_EQ(zc->zc_memUsed(nullptr), fixedA + fixedB);
  sample();
  zc->zc_purge(b);
  EXPECT_EQ(zc->zc_memUsed(b), fixedB);
  zc->zc_close(a);
  zc->zc_close(b);
}

TEST_F(CoreServices, NewTimeRunsOneEvictionPassPerFrameChange) {
  zantoCoreImage* image = zc->zc_open(writeImage(content + "a.exr").c_str());
  ChannelGroup* g = zc->zc_getChannelGroup(image, 0, 0, true);
  float colour[4], alpha;
  // Sets the frame before sampling, so the tiles are marked as used during frame 5. The change to
  // 6 finds the marks and clears them; the change to 7 finds none and releases the tiles. A tile
  // thus outlives one frame change after its last use, but not two.
  zc->zc_newTime(image, 5);
  zc->zc_evaluateSpot(image, UVPoint(0.5, 0.5), 1.0 / 64, 1.0 / 64, 0, g, colour, alpha, CI_Repeat, CI_Repeat);
  const std::uint64_t loaded = zc->zc_memUsed(image);
  ASSERT_GT(loaded, fixedCharge(7));
  zc->zc_newTime(image, 6);  // marks cleared, tiles kept
  EXPECT_EQ(zc->zc_memUsed(image), loaded);
  // Without the check for an equal frame, this call would find the marks already cleared and drop
  // the tiles one change too early.
  zc->zc_newTime(image, 6);  // same frame: no pass
  EXPECT_EQ(zc->zc_memUsed(image), loaded);
  zc->zc_newTime(image, 7);  // not sampled since: released
  EXPECT_EQ(zc->zc_memUsed(image), fixedCharge(7));
  zc->zc_close(image);
}

TEST_F(CoreServices, SwitchesStartOnAndOff) {
  EXPECT_TRUE(zc->zc_get_proxy_status());
  EXPECT_FALSE(zc->zc_get_FPrime_status());
  zc->zc_set_proxy_status(false);
  zc->zc_set_FPrime_status(true);
  EXPECT_FALSE(zc->zc_get_proxy_status());
  EXPECT_TRUE(zc->zc_get_FPrime_status());
  // Both switches go back to their starting values, because they are set through the shared table
  // and not on an object of this test.
  zc->zc_set_proxy_status(true);
  zc->zc_set_FPrime_status(false);
}

// A plug-in instance as it answers the replacement: it resolves its channel group again
// and the host's refresh evaluates at once, before any new time.
struct ListeningInstance : hkit::comRingCommunicator {
  ListeningInstance(const zantoCoreFuncs* zc_, zantoCoreImage* image_, simhost::Host& host_)
      : hkit::comRingCommunicator("krvZantoMapComRing"), zc(zc_), image(image_), host(host_) {
    // The pointer belongs to the image's present file and is good until the image is reopened.
    group = zc->zc_getChannelGroup(image, 0, 0, false);
  }
  // Runs inside zc_replaceImage, before that call returns. It notes what the host has been asked
  // so far and samples the image straight away, so the test can check afterwards in which order
  // things happened.
  void RingEvent(void*, int code, void* data) override {
    events.push_back(code);
    EXPECT_EQ(data, nullptr);
    refreshesBefore = static_cast<int>(host.service<simhost::Textures>().refreshes().size());
    commandsBefore = host.service<simhost::Commands>().commands().size();
    // Has to come before the sampling: the group fetched earlier went away with the old file.
    group = zc->zc_getChannelGroup(image, 0, 0, false);
    float colour[4] = {}, alpha = 0;
    coverage = zc->zc_evaluateSpot(image, UVPoint(0.5, 0.5), 0.1, 0.1, 1, group, colour, alpha, CI_Repeat, CI_Repeat);
    red = colour[0];
  }
  const zantoCoreFuncs* zc;
  zantoCoreImage* image;
  simhost::Host& host;
  ChannelGroup* group = nullptr;
  std::vector<int> events;
  // Starting values that differ from the expected 0, so the order checks fail if no event arrives.
  int refreshesBefore = -1;
  std::size_t commandsBefore = 99;
  float coverage = 0, red = 0;
};

TEST_F(CoreServices, ReplaceReopensInPlaceAndAnnouncesItOnTheRing) {
  zantoCoreImage* image = zc->zc_open(writeImage(content + "old.exr", 64, 0.25f).c_str());
  zantoCoreImage* shared = zc->zc_open((content + "old.exr").c_str());
  // The new file has other channels, so the old groups are gone after the reopen.
  testimg::ExrLayout layout;
  layout.width = layout.height = 32;
  layout.channels = {{"Y", Imf::FLOAT}};
  const std::string grey = content + "grey.exr";
  testimg::writeTiled(grey, layout, [](int, int, int, int) { return 0.75f; });
  // Built before the replacement, so that it holds a group of the old file and is already
  // listening when the announcement comes.
  ListeningInstance instance(zc, image, host);
  ASSERT_NE(instance.group, nullptr);
  auto& textures = host.service<simhost::Textures>();
  auto& commands = host.service<simhost::Commands>();

  // Refused files change nothing and announce nothing.
  testimg::writeScanline(dir / "scan.exr", layout);
  EXPECT_EQ(zc->zc_replaceImage(image, (dir / "scan.exr").c_str()), 0);
  EXPECT_EQ(zc->zc_replaceImage(image, (dir / "missing.exr").c_str()), 0);
  EXPECT_TRUE(instance.events.empty());
  // A refused file is turned down before the image is touched: the old 64 texel file is still
  // open.
  EXPECT_EQ(zc->zc_getWidth(image), 64);
  EXPECT_TRUE(textures.refreshes().empty());

  ASSERT_EQ(zc->zc_replaceImage(image, grey.c_str()), 1);
  // One event per replaced image, although two holders share it.
  EXPECT_EQ(instance.events, std::vector<int>{1});
  // The instance heard it after the reopen and before the host's refreshes.
  EXPECT_FLOAT_EQ(instance.coverage, 1.0f);
  // The new file has a single Y channel of 0.75, so this red can come only from the reopened file;
  // the old one held 0.25.
  EXPECT_FLOAT_EQ(instance.red, 0.75f);
  EXPECT_EQ(instance.refreshesBefore, 0);
  EXPECT_EQ(instance.commandsBefore, 0u);
  EXPECT_EQ(textures.refreshes(), std::vector<void*>{nullptr});  // every editor view
  EXPECT_EQ(commands.commands(), std::vector<std::string>{"Surf_UpdateWindow"});
  // Same handle, same count (two holders), new file.
  EXPECT_EQ(zc->zc_getWidth(shared), 32);
  EXPECT_STREQ(zc->zc_getFileName(image), grey.c_str());
  EXPECT_EQ(zc->zc_imageCount(), 1);

  // In the modeller the surface window is not asked to update.
  host.setSystemID(simhost::Host::kModeler);
  // The looking up has a purpose besides the comparison: it activates the server again, which
  // reads the changed system id. Without it the replacement would still act as in Layout.
  ASSERT_EQ(lookup(), zc);
  ASSERT_EQ(zc->zc_replaceImage(image, (content + "old.exr").c_str()), 1);
  EXPECT_EQ(instance.events.size(), 2u);
  EXPECT_EQ(textures.refreshes().size(), 2u);
  // Still the one command from the Layout replacement, while the texture refreshes have gone up to
  // two.
  EXPECT_EQ(commands.commands().size(), 1u);
  host.setSystemID(simhost::Host::kLayout);
  // The id was set back just above, but the server notices it only when activated, so the table is
  // looked up once more.
  lookup();
  zc->zc_close(shared);
  zc->zc_close(image);
}

// The polygon's own value wins over the vertex's; a vertex without either is not found.
TEST_F(CoreServices, PolygonUVsFromTheNamedMap) {
  auto& meshes = host.service<simhost::Meshes>();
  LWItemID object = host.service<simhost::Scene>().addObject("Plane", "", "Plane");
  st_GCoreVertex* v[4];
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) v[i] = meshes.addVertex(object, {corners[i][0], corners[i][1], corners[i][2]});
  st_GCorePolygon* quad = meshes.addPolygon(object, {v[0], v[1], v[2], v[3]});
  meshes.addVMap(object, hostapi::kTextureVMap, "uv", 2);
  // The four corners cover the cases: v[0] has a vertex value, v[1] both kinds, v[2] a polygon
  // value alone, and v[3] nothing until later.
  meshes.setValue(object, hostapi::kTextureVMap, "uv", v[0], {0.1f, 0.2f});
  meshes.setValue(object, hostapi::kTextureVMap, "uv", v[1], {0.9f, 0.2f});
  meshes.setPolygonValue(object, hostapi::kTextureVMap, "uv", v[1], quad, {0.5f, 0.6f});
  meshes.setPolygonValue(object, hostapi::kTextureVMap, "uv", v[2], quad, {0.7f, 0.8f});

  float uv[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  // Each flag starts as the opposite of what is expected, so all four must be written, the false
  // one included.
  bool found[4] = {false, false, false, true};
  // One corner without a value makes the whole answer false, yet the other three are filled in; a
  // caller can use them by looking at the flags.
  EXPECT_FALSE(zc->zc_getUVs(object, quad, v, uv, found, "uv"));
  EXPECT_EQ((std::vector<bool>(found, found + 4)), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(uv[0][0], 0.1f);
  EXPECT_EQ(uv[1][0], 0.5f);
  EXPECT_EQ(uv[1][1], 0.6f);
  EXPECT_EQ(uv[2][1], 0.8f);
  // Gives the last corner a value, so the same call now finds all four and answers true.
  meshes.setValue(object, hostapi::kTextureVMap, "uv", v[3], {0.0f, 1.0f});
  EXPECT_TRUE(zc->zc_getUVs(object, quad, v, uv, found, "uv"));
  const auto counters = meshes.counters();
  EXPECT_EQ(counters.lastFrozen, 1);
  EXPECT_EQ(meshes.liveRecords(), 0);  // each mesh given back

  // No map name: nothing touched; an object without a mesh: false.
  float untouched[4][2] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  bool same[4] = {true, false, true, false};
  EXPECT_FALSE(zc->zc_getUVs(object, quad, v, untouched, same, nullptr));
  EXPECT_EQ(untouched[0][0], 7.0f);
  EXPECT_TRUE(same[0]);
  EXPECT_FALSE(same[1]);
  LWItemID bare = host.service<simhost::Scene>().addObject("Null", "", "Null");
  EXPECT_FALSE(zc->zc_getUVs(bare, quad, v, untouched, same, "uv"));
  EXPECT_EQ(untouched[0][0], 7.0f);
}

TEST_F(CoreServices, ConversionSlotsAnswerNotConvertedUntilAConverterIsSet) {
  // With no converter set, the answer is null and no message is shown; the single error counted at
  // the end comes from the throwing source.
  EXPECT_EQ(zc->zc_convert("picture.png"), nullptr);
  EXPECT_EQ(zc->zc_convertLWImage(nullptr), nullptr);

  // Static, so the lambda below can count without a capture.
  static int calls = 0;
  zantoCoreConverter converter;
  converter.convertFile = [](std::string source, std::string& target) {
    ++calls;
    // The source name picks the outcome: an exception, a refusal with an empty target, or success
    // with ".exr" added.
    if (source == "throws") throw std::runtime_error("no such loader");
    if (source == "refused") {
      target.clear();
      return false;
    }
    target = source + ".exr";
    return true;
  };
  converter.convertImage = [](hkit::Image& image, std::string& target) {
    target = image.getImage() ? "host.exr" : "";
    return image.getImage() != nullptr;
  };
  zantoCoreSetConverter(converter);
  const char* first = zc->zc_convert("a.png");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "a.png.exr");
  // The next call overwrites the text the first returned.
  const char* second = zc->zc_convert("b.png");
  // Both results point to the same storage, so a caller that needs the name for longer has to copy
  // it before converting again.
  EXPECT_EQ(second, first);
  EXPECT_STREQ(first, "b.png.exr");
  // A refusal and an exception both come back as null; what tells them apart is the message box,
  // which only the exception raises.
  EXPECT_EQ(zc->zc_convert("refused"), nullptr);
  EXPECT_EQ(zc->zc_convert("throws"), nullptr);
  // Counts a.png, b.png, refused and throws; picture.png was asked for before a converter was set.
  EXPECT_EQ(calls, 4);
  const auto errors = host.service<simhost::Messages>().ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "An exception occured:");
  EXPECT_EQ(errors[0].line2, "no such loader");
  EXPECT_EQ(zc->zc_convertLWImage(nullptr), nullptr);
  // The converter looks only at whether the id is null, so any other value will do here and no
  // host image is needed.
  EXPECT_STREQ(zc->zc_convertLWImage(reinterpret_cast<LWImageID>(8)), "host.exr");
  // An empty converter takes the slots back to answering null; otherwise this test's lambdas would
  // stay set for the tests that follow.
  zantoCoreSetConverter({});
  EXPECT_EQ(zc->zc_convert("a.png"), nullptr);
}

}  // namespace
