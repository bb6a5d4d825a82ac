/*
 * Checks LWImageReader, which hands out the pixels of an image held by the simulated host as bands
 * of float channels. The fixture adds images whose samples encode their own position, so a wrong
 * row, column or channel shows up as a wrong number. A test prepares a band, has it filled with
 * the next rows and compares single samples. The last test sends an image through the OpenEXR
 * writer and reads the file back.
 */
#include "conversion/LWImageReader.h"

#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "conversion/EXRWriter.h"
#include "framework/LightWave.h"
#include "simhost/Host.h"
#include "simhost/Images.h"

using convtest::NamesOf;
using convtest::ReadFloat;
using convtest::Stored;
using convtest::TypesOf;

namespace {

class LWImageSource : public ::testing::Test {
 protected:
  // hkit::Image finds the host's services through this lookup, so it has to be set before a test
  // wraps an image.
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }

  // A host image whose pixel (x, y) is (x, y, x + y) / 1000 with alpha y / 1000.
  LWImageID add(const char* name, int w, int h, bool colour, bool alpha) {
    // Four floats per pixel, row by row. The cast comes first, so the product is computed as
    // size_t and not as int.
    std::vector<float> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float* p = &rgba[(std::size_t(y) * w + x) * 4];
        p[0] = x / 1000.0f;
        // A grey image repeats its first sample in all three colours, so its value depends on x
        // alone.
        p[1] = colour ? y / 1000.0f : p[0];
        p[2] = colour ? (x + y) / 1000.0f : p[0];
        p[3] = alpha ? y / 1000.0f : 1.0f;
      }
    return images.add(name, w, h, colour, alpha, rgba);
  }

  // Members are initialised in the order of their declaration, and the reference below is taken
  // from the host, so the host must come first.
  simhost::Host host;
  simhost::Images& images = host.service<simhost::Images>();
};

}  // namespace

TEST_F(LWImageSource, ColourImageInTwoBands) {
  LWImageID id = add("colour", 7, 100, true, true);
  LWImageReader reader{hkit::Image(id)};
  EXPECT_EQ(reader.GetWidth(), 7);
  EXPECT_EQ(reader.GetFullHeight(), 100);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"R", "G", "B", "A"}));
  for (const NamedImageChannel* c : reader.GetChannelList()) EXPECT_EQ(c->GetType(), Pixel::Float);

  Image first, second;
  reader.PrepareTarget(first, 64);
  reader.PrepareTarget(second, 64);
  reader.ReadNextScanlines(first);
  // Both bands were prepared before anything was read, so the second is 64 lines high too. Only
  // 100 - 64 = 36 rows are left for it.
  second.SetDimension(7, 36);
  reader.ReadNextScanlines(second);
  EXPECT_FLOAT_EQ(ReadFloat(first, "R", 6, 63), 0.006f);
  EXPECT_FLOAT_EQ(ReadFloat(first, "G", 6, 63), 0.063f);
  EXPECT_FLOAT_EQ(ReadFloat(second, "B", 2, 35), 0.101f);
  // The alpha of band line y comes from image row nextRow + y.
  EXPECT_FLOAT_EQ(ReadFloat(second, "A", 0, 0), 0.064f);
  EXPECT_FLOAT_EQ(ReadFloat(second, "A", 0, 35), 0.099f);
}

TEST_F(LWImageSource, GreyImageWithAlpha) {
  LWImageID id = add("grey", 3, 2, false, true);
  LWImageReader reader{hkit::Image(id)};
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"Y", "A"}));
  Image band;
  reader.PrepareTarget(band, 2);
  reader.ReadNextScanlines(band);
  // Grey comes out as one Y channel, here x / 1000 = 0.002, while alpha still follows the row, 1 /
  // 1000.
  EXPECT_FLOAT_EQ(ReadFloat(band, "Y", 2, 1), 0.002f);
  EXPECT_FLOAT_EQ(ReadFloat(band, "A", 2, 1), 0.001f);
}

TEST_F(LWImageSource, BandsStopAtTheImage) {
  LWImageID id = add("short", 4, 10, true, false);
  LWImageReader reader{hkit::Image(id)};
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"R", "G", "B"}));
  Image band;
  reader.PrepareTarget(band, 64);
  EXPECT_EQ(band.GetHeight(), 10);  // no higher than the image
  reader.ReadNextScanlines(band);
  EXPECT_FLOAT_EQ(ReadFloat(band, "G", 0, 9), 0.009f);
  // Past the end: nothing is read, the lines stay.
  band.GetChannelList()[0]->GetStore()->WritePixel(0.5f, 0, 0);
  // The image holds 0 in this place, so the 0.5 written above survives only if the call reads
  // nothing. Unlike LWFileReader, this reader does not throw past the end.
  reader.ReadNextScanlines(band);
  EXPECT_FLOAT_EQ(ReadFloat(band, "R", 0, 0), 0.5f);
}

// Two ways to have no pixels are refused alike: a handle with no image behind it, and an image of
// 0 x 0 that the host does know.
TEST_F(LWImageSource, AnEmptyHandleIsRefused) {
  EXPECT_THROW(LWImageReader{hkit::Image()}, std::runtime_error);
  LWImageID empty = images.add("empty", 0, 0, true, false);
  EXPECT_THROW(LWImageReader{hkit::Image(empty)}, std::runtime_error);
}

// Read ahead on a worker thread, as the writer does.
TEST_F(LWImageSource, ConvertsThroughTheWriter) {
  // Neither 90 nor 150 is a multiple of the tile size 32, so the 3 x 5 tiles include partly filled
  // ones at both edges.
  LWImageID id = add("convert", 90, 150, true, true);
  LWImageReader reader{hkit::Image(id)};
  convtest::TempFile out("host-image.exr");
  convtest::RecordingMonitor monitor;
  ASSERT_TRUE(convtest::Convert(reader, out.path, monitor, {.tile = 32, .compression = Imf::ZIP_COMPRESSION}));
  Imf::TiledInputFile exr(out.path.c_str(), convtest::kReadBackThreads);
  ASSERT_TRUE(exr.isComplete());
  EXPECT_EQ(exr.header().channels().findChannel("A")->type, Imf::FLOAT);
  const convtest::Level base = convtest::ReadLevel(exr, 0);
  // The far corner, (89 + 149) / 1000, shows that the last column and row arrived. The samples are
  // stored as full floats, so no wider tolerance is needed.
  EXPECT_FLOAT_EQ(float(base.at("B", 89, 149)), 0.238f);
  EXPECT_FLOAT_EQ(float(base.at("A", 3, 140)), 0.140f);
}
