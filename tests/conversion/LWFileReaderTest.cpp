/*
 * Runs LWFileReader on pictures that scripted loaders produce on demand, and checks what it
 * spools, which rows it hands out and what it leaves on disk. Constructing a reader runs the
 * loaders and fills a spool file. PrepareTarget then shapes a band and ReadNextScanlines fills it,
 * each call going on from the row where the last one ended. The spool belongs to the reader and
 * goes with it, so several tests look at the spool directory again once the reader is gone. The
 * last test takes a picture through the same path into an OpenEXR file and reads that back.
 */
#include "conversion/LWFileReader.h"

#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "ConversionTestSupport.h"
#include "LoaderTestSupport.h"
#include "fixtures/loaders/ScriptedPixels.h"

using convtest::NamesOf;
using convtest::TypesOf;

namespace {

// Tests get bare pointers to the bands they read, so the fixture keeps the bands alive and deletes
// them in TearDown.
class FileReader : public loadertest::LoaderHost {
 protected:
  // Every row of the reader's picture, read in bands of `rows` (the last one lower).
  std::vector<Image*> readAll(LWFileReader& reader, int rows) {
    // All bands are prepared before the first one is read, so PrepareTarget must not move the
    // reader's position. Three rows in bands of 2 give two bands, for y = 0 and y = 2.
    std::vector<Image*> bands;
    for (int y = 0; y < reader.GetFullHeight(); y += rows) {
      auto* band = new Image;
      reader.PrepareTarget(*band, rows);
      bands.push_back(band);
    }
    int y = 0;
    for (Image* band : bands) {
      // With nothing read yet, PrepareTarget can't know that the last band is short, so its height
      // is cut to the rows left: min(2, 3 - 2) = 1 for a picture of 3 rows. Uncut, the last read
      // would reach beyond the picture.
      band->SetDimension(band->GetWidth(), std::min(rows, reader.GetFullHeight() - y));
      reader.ReadNextScanlines(*band);
      y += rows;
    }
    owned.insert(owned.end(), bands.begin(), bands.end());
    return bands;
  }
  // This override replaces the base class's TearDown, so it has to call that itself, after the
  // bands are deleted.
  void TearDown() override {
    for (Image* i : owned) delete i;
    LoaderHost::TearDown();
  }
  std::vector<Image*> owned;
};

// The stored sample as a number, whatever the channel's type.
double storedAt(const Image& band, const std::string& name, int x, int y) {
  const NamedImageChannel* c = FindChannel(band, name);
  // The channel is dereferenced next, so a missing name must end the test here. GoogleTest reports
  // the exception as a failure.
  if (!c) throw std::out_of_range("no channel " + name);
  // Stored is a template on the sample type, so the type has to be chosen at run time here.
  // Whatever is not Float is read as a byte, which covers the two types the cases expect.
  if (c->GetType() == Pixel::Float) return convtest::Stored<float>(band, name, x, y);
  return convtest::Stored<unsigned char>(band, name, x, y);
}

// The loader turns down version 1, so the reader ends up at version 2. The rows -1 and 2 in the
// script lie just outside the picture's rows 0 and 1, and the size check below leaves no room for
// them in the spool.
TEST_F(FileReader, SpoolFileOfASmallRGBPicture) {
  LWFileReader reader(script("activation 1 1\nextra -1\nextra 2"), nullptr);
  ASSERT_TRUE(reader.isValidSource());
  EXPECT_EQ(reader.getVersion(), 2);
  const std::string spool = reader.getSpoolName();
  EXPECT_EQ(spoolFiles(), std::vector<std::string>{spool});
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(std::filesystem::path(spool).filename().string().rfind("zan_tmp", 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(spool.c_str(), &st), 0);
  // The mask drops the file type bits. What is left must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string bytes = loadertest::ReadText(spool);
  // A header of 16 bytes and 2 rows of 3 pixels with 3 bytes each: 16 + 18 = 34.
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(bytes.substr(0, 4), "ZSPL");
  // Three 32-bit integers in the machine's byte order follow the four letters. The second and
  // third are the width and the height.
  std::int32_t fields[3];
  std::memcpy(fields, bytes.data() + 4, sizeof fields);
  EXPECT_EQ(fields[0], 0);
  EXPECT_EQ(fields[1], 3);
  EXPECT_EQ(fields[2], 2);
  // Rows are stored from the top without padding, 9 bytes each. Sample (2, 1, 1) is at 16 + 9 + 6
  // + 1 = 32, the last but one byte.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(static_cast<unsigned char>(bytes[16 + y * 9 + x * 3 + c]), scripted::byteAt(x, y, c));

  // The reader itself describes the picture: one row of the band channels.
  EXPECT_EQ(reader.GetFullHeight(), 2);
  EXPECT_EQ(reader.GetWidth(), 3);
  EXPECT_EQ(reader.GetHeight(), 1);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"R", "G", "B"}));
  EXPECT_EQ(TypesOf(reader), (std::vector<Pixel::Type>{Pixel::UChar, Pixel::UChar, Pixel::UChar}));
}

// Each case is a picture of 5 x 3 pixels read in bands of two rows, so row 2 comes from a second
// band with a single line. The expected value is looked up by channel name and so does not depend
// on the order of the channels in the band.
TEST_F(FileReader, BandsOfEveryImageType) {
  using Expect = std::function<double(const std::string& channel, int x, int y)>;
  // The order given is that of the samples as the loader sends them, and the place of a name in it
  // is the sample index. Type 5 sends R, G, B, A while the band lists A first, so "A" must give
  // index 3. The inner function holds its own copy of the list, as it outlives this call.
  auto bytes = [](const std::vector<std::string>& order) -> Expect {
    return [order](const std::string& ch, int x, int y) {
      for (std::size_t c = 0; c < order.size(); ++c)
        if (order[c] == ch) return double(scripted::byteAt(x, y, int(c)));
      // No byte sample is negative, so a name that is not in the list fails the comparison.
      return -1.0;
    };
  };
  auto floats = [](const std::vector<std::string>& order) -> Expect {
    return [order](const std::string& ch, int x, int y) {
      for (std::size_t c = 0; c < order.size(); ++c)
        if (order[c] == ch) return double(scripted::floatAt(x, y, int(c)));
      return -1.0;
    };
  };
  // A version 1 loader sends alpha apart from the colour, so the two get separate expectations.
  auto withAlpha = [&](Expect alpha) -> Expect {
    Expect colour = bytes({"R", "G", "B"});
    return [colour, alpha](const std::string& ch, int x, int y) { return ch == "A" ? alpha(ch, x, y) : colour(ch, x, y); };
  };
  // The pixel holds an index into the colour map. The expected sample is one of the three bytes of
  // that map entry, so a "G" sample is rgb[1].
  const Expect indexed = [](const std::string& ch, int x, int y) {
    unsigned char rgb[3];
    scripted::mapEntry(scripted::byteAt(x, y, 0), rgb);
    return double(rgb[ch == "R" ? 0 : ch == "G" ? 1 : 2]);
  };
  const std::vector<std::string> rgb{"R", "G", "B"}, argb{"A", "R", "G", "B"}, y{"Y"};
  // For an RGB picture flags 1 decides whether there is an alpha channel. With the flag but no
  // alpha lines the picture is opaque, 255 everywhere; alpha lines without the flag are dropped.
  // Types 1 and 5 keep their own channels whatever is sent besides.
  struct Case {
    std::string script;
    std::vector<std::string> names;
    Pixel::Type type;
    Expect expect;
  } cases[] = {
      {"activation 1 1", rgb, Pixel::UChar, bytes(rgb)},
      {"activation 1 1\nbottomup", rgb, Pixel::UChar, bytes(rgb)},
      // Rows still gathered for the spool reach it before it is read.
      {"activation 1 1\nnodone", rgb, Pixel::UChar, bytes(rgb)},
      {"activation 1 1\nactivation 2 1\ntype 1", y, Pixel::UChar, bytes(y)},
      {"activation 1 1\ntype 2\nmapall", rgb, Pixel::UChar, indexed},
      {"type 2\nmapall\ncolors 256\nbottomup", rgb, Pixel::UChar, indexed},
      {"activation 1 1\ntype 3", y, Pixel::Float, floats(y)},
      {"activation 1 1\nactivation 2 1\ntype 4", rgb, Pixel::Float, floats(rgb)},
      {"activation 1 1\ntype 5", argb, Pixel::UChar, bytes({"R", "G", "B", "A"})},
      {"activation 1 1\ntype 6\nbottomup", argb, Pixel::Float, floats({"R", "G", "B", "A"})},
      // Version 1: an RGB picture with alpha, with and without its alpha lines.
      {"flags 1\nalpha", argb, Pixel::UChar, withAlpha([](const std::string&, int x, int y) { return double(scripted::alphaAt(x, y)); })},
      {"flags 1", argb, Pixel::UChar, withAlpha([](const std::string&, int, int) { return 255.0; })},
      {"alpha", rgb, Pixel::UChar, bytes(rgb)},
      {"type 1\nflags 1\nalpha", y, Pixel::UChar, bytes(y)},
      {"type 5\nalpha", argb, Pixel::UChar, bytes({"R", "G", "B", "A"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    LWFileReader reader(script("size 5 3\n" + c.script), nullptr);
    ASSERT_TRUE(reader.isValidSource());
    ASSERT_EQ(NamesOf(reader), c.names);
    const auto bands = readAll(reader, 2);
    ASSERT_EQ(bands.size(), 2u);
    for (int row = 0; row < 3; ++row)
      for (const std::string& name : c.names)
        for (int x = 0; x < 5; ++x) {
          const Image& band = *bands[row / 2];
          EXPECT_EQ(TypesOf(band), std::vector<Pixel::Type>(c.names.size(), c.type));
          EXPECT_EQ(storedAt(band, name, x, row % 2), c.expect(name, x, row)) << name << " " << x << "," << row;
        }
  }
}

TEST_F(FileReader, AFailedLoaderLeavesNothingForTheNext) {
  // The first loader announces 4 x 3 pixels of four channels and then fails, so every property
  // differs from the 3 x 2 RGB picture of the second loader and a leftover would show.
  const std::string failA = "server TestScriptA\ntype 5\nsize 4 3\nfailafter size\n";
  {
    LWFileReader reader(script(failA + "server TestScriptB\nsize 3 2"), nullptr);
    ASSERT_TRUE(reader.isValidSource());
    const auto log = logged();
    EXPECT_NE(std::find(log.begin(), log.end(), "TestScriptA failed after the size"), log.end());
    // Just one file may exist, so whatever was spooled for the first loader is already gone while
    // the reader still lives.
    EXPECT_EQ(spoolFiles(), std::vector<std::string>{reader.getSpoolName()});
    EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"R", "G", "B"}));
    EXPECT_EQ(reader.GetFullHeight(), 2);
    // Three pixels of three bytes. The failed picture would have given 4 x 4 = 16.
    EXPECT_EQ(reader.getRowSize(), 9);
  }
  EXPECT_TRUE(spoolFiles().empty());
  // A second loader that announces nothing does not inherit the first one's picture.
  EXPECT_THROW(LWFileReader(script(failA + "server TestScriptB\nnobegin"), nullptr), std::runtime_error);
  // The constructor threw, so the reader's destructor never ran. The file has to be gone all the
  // same.
  EXPECT_TRUE(spoolFiles().empty());
}

// A file that no loader reads is no exception: the reader is constructed but empty, and callers
// have to ask isValidSource before they use it.
TEST_F(FileReader, NoLoaderReadsIt) {
  const std::string text = dir / "plain.txt";
  std::ofstream(text) << "plain text";
  // The list is complete before the loop starts, so the two scripts need file names of their own.
  // Under one name the second would overwrite the first.
  for (const std::string& file : {text, script("result 3", "stopped.zms"), script("result 2", "failed.zms")}) {
    SCOPED_TRACE(file);
    {
      LWFileReader reader(file, nullptr);
      EXPECT_FALSE(reader.isValidSource());
      EXPECT_TRUE(reader.getSpoolName().empty());
      EXPECT_EQ(reader.GetFullHeight(), 0);
      EXPECT_TRUE(reader.GetChannelList().empty());
    }
    EXPECT_TRUE(spoolFiles().empty());
  }
}

// Here a loader accepts the picture but it cannot be spooled, which the constructor reports by
// throwing. The huge size has 16 bytes per pixel, about 2 to the power 66 in all, more than 64
// bits can hold.
TEST_F(FileReader, RefusalsLeaveNoFile) {
  struct Case {
    std::string script;
    std::string tmpdir;
    std::string message;
  } cases[] = {
      {"size 0 2", "", "announced a size of 0 x 2 pixels"},
      {"size 3 -1", "", "announced a size of 3 x -1 pixels"},
      {"type 6\nsize 2147483647 2147483647\nrows 0", "", "is too large to spool"},
      {"nobegin", "", "read it without announcing its size"},
      {"", "missing", "cannot create a temporary file in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Set in every pass, so that no case inherits the directory of the one before. setenv copies
    // the text, so the temporary string may go at once.
    setenv("TMPDIR", (c.tmpdir.empty() ? spoolDir() : dir / c.tmpdir).c_str(), 1);
    try {
      LWFileReader reader(script(c.script), nullptr);
      // Reached only if the constructor did not throw. It records a failure without throwing, so
      // the handler below does not see it.
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(spoolFiles().empty());
  }
}

TEST_F(FileReader, RowsThatNeverCame) {
  // Rows missing above a row that came read as zero bytes.
  LWFileReader upper(script("activation 1 1\nsize 2 3\nbottomup\nrows 1"), nullptr);
  // With the rows sent bottom up and only one of them sent, row 2 is the one that came. It lies
  // last in the spool, so the file is long enough for rows 0 and 1 to be read.
  const auto bands = readAll(upper, 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(storedAt(*bands[0], "G", 1, row), row == 2 ? scripted::byteAt(1, 2, 1) : 0) << row;
  // Missing rows at the end of the picture are an error, not black.
  LWFileReader lower(script("activation 1 1\nsize 2 3\nrows 1"), nullptr);
  // Sent top down, the single row is row 0 and nothing follows it in the spool, so a band of three
  // rows cannot be filled.
  Image band;
  lower.PrepareTarget(band, 3);
  EXPECT_THROW(lower.ReadNextScanlines(band), std::runtime_error);
  // Rows beyond the picture are never read.
  Image beyond;
  // readAll has used up all three rows of this reader, so the next read would start at row 3.
  // Preparing a band is still allowed there; only reading throws.
  upper.PrepareTarget(beyond, 1);
  EXPECT_THROW(upper.ReadNextScanlines(beyond), std::out_of_range);
}

TEST_F(FileReader, ProgressOfOneConstruction) {
  convtest::RecordingMonitor monitor;
  const std::string picture = script("activation 1 1");
  LWFileReader reader(picture, &monitor);
  ASSERT_TRUE(reader.isValidSource());
  EXPECT_EQ(monitor.inits, (std::vector<std::string>{"Scanning: " + picture, "Reading: " + picture}));
  // The increments are 2, 1 and 1, so the steps add up to 4, twice the number of rows, while the
  // end is reported once for both phases.
  ASSERT_EQ(monitor.steps.size(), 3u);
  EXPECT_EQ(monitor.steps[0].increment, 2u);
  EXPECT_EQ(monitor.steps[0].text, "Writing to temp file: " + reader.getSpoolName());
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(monitor.steps[i].increment, 1u);
    EXPECT_EQ(monitor.steps[i].text, "Processing...");
  }
  EXPECT_EQ(monitor.doneCalls, 1);
}

// A probe fills in the description without leaving a spool file. An indexed picture counts as one
// channel here although its bands have three, and the alpha of version 1 counts as a fourth.
TEST_F(FileReader, Probe) {
  struct Case {
    std::string script;
    std::int32_t channels;
    std::int32_t bytes;
  } cases[] = {{"type 2\nmonitor", 1, 1}, {"flags 1", 4, 1}, {"type 4", 3, 4}, {"type 6", 4, 4},
               {"type 7", 1, 1},         {"type 9", 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    imageInfo info;
    // A marker: the probe must leave this field as the caller set it.
    info.sixteenBit = 7;
    ASSERT_TRUE(LWFileReader::isValidFile(script("size 6 4\n" + c.script), info, nullptr));
    EXPECT_EQ(info.format, "TestScriptA");
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bytesPerChannel, c.bytes);
    EXPECT_EQ(info.sixteenBit, 7);
  }
  imageInfo untouched;
  // Another marker, as a failed probe must not touch the description at all.
  untouched.width = 99;
  const std::string text = dir / "plain.txt";
  std::ofstream(text) << "plain";
  EXPECT_FALSE(LWFileReader::isValidFile(text, untouched, nullptr));
  EXPECT_EQ(untouched.width, 99);
  EXPECT_TRUE(untouched.format.empty());
  EXPECT_TRUE(spoolFiles().empty());
}

// ---- through the PNM loader into a tiled, mip-mapped OpenEXR file ----

void WritePnm(const std::string& path, char kind, int w, int h, int maxval, const std::function<int(int, int, int)>& value) {
  // Kind 6 is binary RGB and kind 5 binary grey. The comment line in the header is part of the
  // format, and a loader has to skip it.
  std::ofstream out(path, std::ios::binary);
  out << 'P' << kind << "\n# a comment\n" << w << ' ' << h << "\n" << maxval << "\n";
  const int channels = kind == '6' ? 3 : 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const int v = value(x, y, c);
        // Samples with a maximum above 255 take two bytes, the high one first: 1700 is 0x06A4 and
        // is written as 06, A4.
        if (maxval > 255) out.put(char(v >> 8));
        out.put(char(v & 0xFF));
      }
}

TEST_F(FileReader, PictureOfTheLoadersFormatBecomesATiledMipMappedFile) {
  // OpenEXR keeps channels sorted by name, hence B, G, R. Byte samples are stored as half and the
  // 16-bit ones, which the loader passes on as floats, as full float.
  struct Case {
    char kind;
    int maxval;
    std::vector<std::string> channels;
    Imf::PixelType stored;
  } cases[] = {{'6', 255, {"B", "G", "R"}, Imf::HALF}, {'5', 65535, {"Y"}, Imf::FLOAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Neither side is a multiple of the tile size 16, so the 3 x 2 tiles of the full level include
    // partly filled ones at the right and bottom edges.
    const int w = 37, h = 21;
    // The 16-bit values stay in range: at most 36 * 1700 + 20 * 90 = 63000, below 65535.
    auto value = [&](int x, int y, int ch) { return c.maxval == 255 ? (x * 5 + y * 11 + ch * 80) % 256 : x * 1700 + y * 90; };
    const std::string picture = dir / "picture.pnm";
    WritePnm(picture, c.kind, w, h, c.maxval, value);

    imageInfo info;
    ASSERT_TRUE(LWFileReader::isValidFile(picture, info, nullptr));
    EXPECT_EQ(info.format, "TestPNMLoader");
    const std::string target = dir / "picture.exr";
    {
      convtest::RecordingMonitor monitor;
      LWFileReader reader(picture, &monitor);
      ASSERT_TRUE(reader.isValidSource());
      EXPECT_EQ(reader.getVersion(), 3);
      convtest::ConvertOptions options;
      options.tile = 16;
      ASSERT_TRUE(convtest::Convert(reader, target, monitor, options));
    }
    // The inner block has ended the reader, and its spool file must have gone with it.
    EXPECT_TRUE(spoolFiles().empty());

    Imf::TiledInputFile file(target.c_str(), convtest::kReadBackThreads);
    EXPECT_TRUE(file.isComplete());
    EXPECT_EQ(file.header().tileDescription().mode, Imf::MIPMAP_LEVELS);
    // Mip-map levels halve until both sides are a single pixel, so this shows that the chain is
    // complete.
    EXPECT_EQ(file.levelWidth(file.numLevels() - 1), 1);
    EXPECT_EQ(file.levelHeight(file.numLevels() - 1), 1);
    std::vector<std::string> names;
    for (auto ch = file.header().channels().begin(); ch != file.header().channels().end(); ++ch) {
      names.push_back(ch.name());
      EXPECT_EQ(ch.channel().type, c.stored);
    }
    EXPECT_EQ(names, c.channels);
    const convtest::Level level0 = convtest::ReadLevel(file, 0);
    ASSERT_EQ(level0.width, w);
    ASSERT_EQ(level0.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (c.kind == '6') {
          // Half floats just below 1 are about 0.0005 apart, so the tolerance covers their
          // rounding yet is smaller than one byte step, 1 / 255.
          EXPECT_NEAR(level0.at("R", x, y), value(x, y, 0) / 255.0, 1e-3);
          EXPECT_NEAR(level0.at("B", x, y), value(x, y, 2) / 255.0, 1e-3);
        } else {
          EXPECT_FLOAT_EQ(float(level0.at("Y", x, y)), float(value(x, y, 0)) / 65535.0f);
        }
      }
  }
}

}  // namespace
