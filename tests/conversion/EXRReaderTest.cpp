/*
 * Exercises the OpenEXR source reader against files written on the spot, so that each expected
 * sample can be computed from its coordinates. A test usually writes a file, asks the static probe
 * whether it is usable, constructs a reader, shapes a band with PrepareTarget and then pulls rows
 * with ReadNextScanlines. The reader carries the row position between those calls, so the order of
 * the reads decides which file rows a band holds. Refusals are checked on both paths: the probe
 * returns false and leaves the caller's info as it was, while the constructor throws. The last
 * test sends a source through the writer and compares the samples at level 0.
 */
#include "conversion/EXRReader.h"

#include <OpenEXR/ImfDeepFrameBuffer.h>
#include <OpenEXR/ImfDeepScanLineOutputFile.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ConversionTestSupport.h"
#include "conversion/EXRWriter.h"
#include "conversion/zantoMapConverter.h"
#include "support/AddressSpaceCeiling.h"
#include "support/CraftedFiles.h"

using convtest::ExrChannel;
using convtest::TempFile;
using convtest::WriteScanlineExr;

using convtest::NamesOf;
using convtest::ReadFloat;
using convtest::Stored;
using convtest::TypesOf;

namespace {

// The cast is unchecked, so the channel at this index must hold 32-bit unsigned samples. The
// channel is picked by its position in the image's list, not by name.
std::uint32_t ReadUint(const Image& image, int channel, int x, int y) {
  return *static_cast<const std::uint32_t*>(image.GetChannelList()[channel]->GetStore()->storage(x, y));
}

}  // namespace

// File pixel (min.x, min.y) lands on band sample (0, 0); every row arrives in order.
TEST(EXRReader, DataWindowOffsetIsRemoved) {
  TempFile file("window.exr");
  // Both corners are inclusive, so 355 - 100 + 1 gives 256 columns and 305 - 50 + 1 gives 256
  // rows.
  const Imath::Box2i window(Imath::V2i(100, 50), Imath::V2i(355, 305));
  WriteScanlineExr(file.path, window, {{"Y", Imf::FLOAT}}, [](int x, int y, int) { return x * 1000.0 + y; });
  imageInfo info;
  // A marker value: the probe must succeed without writing this field, which is checked below.
  info.sixteenBit = 7;
  ASSERT_TRUE(EXRReader::isValidFile(file.path, info));
  EXPECT_EQ(info.format, "OpenEXR");
  EXPECT_EQ(info.width, 256);
  EXPECT_EQ(info.height, 256);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.bytesPerChannel, 4);
  EXPECT_EQ(info.sixteenBit, 7);

  EXRReader reader(file.path);
  EXPECT_EQ(reader.GetWidth(), 256);
  EXPECT_EQ(reader.GetFullHeight(), 256);
  Image band;
  reader.PrepareTarget(band, 64);
  // Four bands of 64 rows cover the 256 rows exactly. Row y of band b is file row 50 + 64 * b + y,
  // so the last one, b = 3 and y = 63, is row 305, the bottom of the window.
  for (int b = 0; b < 4; ++b) {
    reader.ReadNextScanlines(band);
    for (int y = 0; y < 64; y += 9)
      for (int x = 0; x < 256; x += 17)
        ASSERT_FLOAT_EQ(ReadFloat(band, "Y", x, y), (100 + x) * 1000.0f + float(50 + 64 * b + y)) << b << ":" << x << "," << y;
  }
}

TEST(EXRReader, ChannelsInTheFilesNameOrderWithTheirTypes) {
  TempFile file("bgr.exr");
  const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(3, 2));
  // The index c follows this list (R 0, B 1, G 2), while the file orders its channels by name. A
  // mix-up of the two orders would show in the values: B at x = 3 must be 1 * 10 + 3 = 13.
  WriteScanlineExr(file.path, window, {{"R", Imf::FLOAT}, {"B", Imf::HALF}, {"G", Imf::HALF}},
                   [](int x, int, int c) { return c * 10.0 + x; });
  imageInfo info;
  ASSERT_TRUE(EXRReader::isValidFile(file.path, info));
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.bytesPerChannel, 4);  // R comes last by name
  EXRReader reader(file.path);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"B", "G", "R"}));
  EXPECT_EQ(TypesOf(reader), (std::vector<Pixel::Type>{Pixel::Half, Pixel::Half, Pixel::Float}));
  Image band;
  reader.PrepareTarget(band, 3);
  EXPECT_EQ(TypesOf(band), TypesOf(reader));
  reader.ReadNextScanlines(band);
  EXPECT_FLOAT_EQ(ReadFloat(band, "R", 2, 1), 2.0f);
  EXPECT_FLOAT_EQ(ReadFloat(band, "B", 3, 0), 13.0f);
  EXPECT_FLOAT_EQ(ReadFloat(band, "G", 1, 2), 21.0f);
}

TEST(EXRReader, UnsignedIntegerChannelKeepsItsBits) {
  TempFile file("uint.exr");
  // The values lie above the signed 32-bit range, and a float near 4000000000 can only step by
  // 256. A detour through either type would therefore lose the 13 expected at (3, 1).
  WriteScanlineExr(file.path, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(4, 1)), {{"id", Imf::UINT}},
                   [](int x, int y, int) { return 4000000000.0 + x + 10 * y; });
  imageInfo info;
  ASSERT_TRUE(EXRReader::isValidFile(file.path, info));
  EXPECT_EQ(info.bytesPerChannel, 4);
  EXRReader reader(file.path);
  EXPECT_EQ(TypesOf(reader), (std::vector<Pixel::Type>{Pixel::Int}));
  Image band;
  reader.PrepareTarget(band, 2);
  reader.ReadNextScanlines(band);
  EXPECT_EQ(ReadUint(band, 0, 3, 1), 4000000013u);
}

TEST(EXRReader, TiledSourcesAreReadToo) {
  TempFile file("tiled-source.exr");
  {
    Imf::Header header(20, 10);
    // Tiles of 8 by 8 over 20 by 10 pixels make a grid of 3 by 2, with partial tiles at the right
    // and bottom edges.
    header.setTileDescription(Imf::TileDescription(8, 8, Imf::ONE_LEVEL));
    header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
    std::vector<float> pixels(200);
    for (int i = 0; i < 200; ++i) pixels[i] = float(i);
    Imf::FrameBuffer frame;
    // Strides are in bytes: 4 for a float and 80 for a row of 20 floats.
    frame.insert("Y", Imf::Slice::Make(Imf::FLOAT, pixels.data(), header.dataWindow(), 4, 80));
    // The output file is closed when the enclosing block ends, before the reader opens the same
    // path.
    Imf::TiledOutputFile out(file.path.c_str(), header);
    out.setFrameBuffer(frame);
    out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
  }
  EXRReader reader(file.path);
  Image band;
  reader.PrepareTarget(band, 10);
  reader.ReadNextScanlines(band);
  // The last pixel, 9 * 20 + 19 = 199, comes from the partial corner tile.
  EXPECT_FLOAT_EQ(ReadFloat(band, "Y", 19, 9), 199.0f);
}

TEST(EXRReader, BandsPastTheEndRaiseOpenEXRsError) {
  TempFile file("short.exr");
  WriteScanlineExr(file.path, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(7, 99)), {{"Y", Imf::HALF}},
                   [](int, int y, int) { return y; });
  EXRReader reader(file.path);
  Image band;
  reader.PrepareTarget(band, 128);
  EXPECT_EQ(band.GetHeight(), 128);  // the requested rows, not limited to the source
  // The band's height sets how many rows the next read asks for, so this one takes rows 0 to 63 of
  // the 100.
  band.SetDimension(8, 64);
  reader.ReadNextScanlines(band);
  // This read would need rows 64 to 127, but the file ends at row 99.
  EXPECT_THROW(reader.ReadNextScanlines(band), std::exception);
  // The 36 rows left are 64 to 99, so band row 35 below must hold 99.
  band.SetDimension(8, 36);
  reader.ReadNextScanlines(band);  // the position did not move on the failed read
  EXPECT_FLOAT_EQ(ReadFloat(band, "Y", 0, 35), 99.0f);
}

TEST(EXRReader, FilesThatAreNotOpenEXR) {
  TempFile file("not.exr");
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the probe runs.
  std::ofstream(file.path, std::ios::binary) << "plain text, no magic number";
  imageInfo info;
  info.format = "before";
  EXPECT_FALSE(EXRReader::isValidFile(file.path, info));
  EXPECT_EQ(info.format, "before");
  EXPECT_THROW(EXRReader{file.path}, std::exception);
  TempFile absent("missing.exr");
  EXPECT_THROW(EXRReader{absent.path}, std::exception);
}

TEST(EXRReader, DamagedDataThrows) {
  TempFile file("damaged.exr");
  WriteScanlineExr(file.path, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(63, 63)), {{"Y", Imf::FLOAT}},
                   [](int x, int y, int) { return x * y; });
  std::string bytes;
  {
    std::ifstream in(file.path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Only the first third of the bytes is kept. The reader's construction below is outside the
  // expectation, so it has to succeed on what remains, and the error must come from reading the
  // rows.
  std::ofstream(file.path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
  EXRReader reader(file.path);
  Image band;
  reader.PrepareTarget(band, 64);
  EXPECT_THROW(reader.ReadNextScanlines(band), std::exception);
}

// OpenEXR 3 would read only part 0 of a multi-part file, and deep data not at all.
TEST(EXRReader, DeepMultiPartAndDamagedFilesAreRefused) {
  TempFile multi("multi.exr");
  {
    std::vector<Imf::Header> headers(2, Imf::Header(4, 4));
    // Parts of a multi-part file need distinct names and an explicit type, or OpenEXR refuses to
    // write it.
    headers[0].setName("left");
    headers[1].setName("right");
    for (Imf::Header& h : headers) {
      h.setType(Imf::SCANLINEIMAGE);
      h.channels().insert("Y", Imf::Channel(Imf::HALF));
    }
    std::vector<half> pixels(16, half(0.5f));
    Imf::MultiPartOutputFile out(multi.path.c_str(), headers.data(), 2);
    for (int p = 0; p < 2; ++p) {
      Imf::OutputPart part(out, p);
      Imf::FrameBuffer frame;
      frame.insert("Y", Imf::Slice::Make(Imf::HALF, pixels.data(), headers[p].dataWindow(), 2, 8));
      part.setFrameBuffer(frame);
      part.writePixels(4);
    }
  }
  TempFile deep("deep.exr");
  {
    Imf::Header header(4, 4);
    header.setType(Imf::DEEPSCANLINE);
    // Deep scan lines can't use the header's default ZIP compression; ZIPS is one of the methods
    // OpenEXR accepts for them.
    header.compression() = Imf::ZIPS_COMPRESSION;
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    std::vector<unsigned> counts(16, 1);
    std::vector<float> depths(16, 2.0f);
    std::vector<float*> samples(16);
    for (int i = 0; i < 16; ++i) samples[i] = &depths[i];
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(Imf::Slice::Make(Imf::UINT, counts.data(), header.dataWindow(), 4, 16));
    // A deep slice points at an array of pointers, one for each pixel. The strides step from
    // pointer to pointer, from row to row of 4 pointers, and between the samples within a pixel,
    // of which there is one here.
    frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, reinterpret_cast<char*>(samples.data()), sizeof(float*),
                                     sizeof(float*) * 4, sizeof(float)));
    Imf::DeepScanLineOutputFile out(deep.path.c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(4);
  }
  // A damaged header: the magic number and version, then nothing readable.
  TempFile damaged("damaged.exr");
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end. It counts 8 header bytes, the 7 letters and the closing zero.
  std::ofstream(damaged.path, std::ios::binary) << std::string("\x76\x2f\x31\x01\x02\0\0\0garbage", 16);
  // The probe answers "no usable source" (nothing escapes into the host callback that
  // probes); the reader refuses the file with the reason.
  for (const std::string& path : {multi.path, deep.path, damaged.path}) {
    SCOPED_TRACE(path);
    imageInfo info;
    info.width = 7;
    EXPECT_FALSE(EXRReader::isValidFile(path, info));
    EXPECT_TRUE(info.format.empty());
    EXPECT_EQ(info.width, 7);
    EXPECT_THROW(EXRReader{path}, std::exception);
  }
}

// Headers of a few bytes that claim gigabytes (an attribute, a preview, a string, an
// offset table, a scan-line buffer) are refused before OpenEXR sizes anything by them:
// the address space may grow by 64 MB only.
TEST(EXRReader, TinyHeadersClaimingGigabytesAreRefused) {
  for (const crafted::Claim& c : crafted::exrClaims()) {
    SCOPED_TRACE(c.what);
    TempFile file("claims.exr");
    crafted::writeFile(file.path, c.bytes);
    // Set up after the crafted file is written and held to the end of the iteration, so the limit
    // covers both the probe and the constructor.
    zmtest::AddressSpaceCeiling ceiling(64u << 20);
    imageInfo info;
    info.format = "before";
    EXPECT_FALSE(EXRReader::isValidFile(file.path, info));
    EXPECT_EQ(info.format, "before");
    // Only std::runtime_error is caught. A std::bad_alloc from hitting the ceiling is a different
    // type, so it would escape and fail the test rather than pass for a refusal.
    try {
      EXRReader reader(file.path);
      ADD_FAILURE() << "the header was believed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("damaged OpenEXR header"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(crafted::exrHugeAttribute().size(), 16u);
}

// A FIFO without a writer would block the open and every read: no probe of the job
// (OpenEXR, PNG, the host's loaders) opens it.
TEST(EXRReader, OnlyRegularFilesAreRead) {
  TempFile fifo("pipe.exr");
  // mkfifo fails if the path already exists, hence the assertion before anything is probed.
  ASSERT_EQ(::mkfifo(fifo.path.c_str(), 0600), 0);
  imageInfo info;
  EXPECT_FALSE(EXRReader::isValidFile(fifo.path, info));
  EXPECT_THROW(EXRReader{fifo.path}, std::runtime_error);
  EXPECT_FALSE(zantoMapConverter::isValidFile(fifo.path, info, nullptr));
  EXPECT_TRUE(info.format.empty());
}

// An OpenEXR source through the writer, read ahead on OpenEXR's own pool: every type
// keeps its samples at level 0.
TEST(EXRReader, ConvertsThroughTheWriter) {
  TempFile file("source.exr");
  TempFile out("converted.exr");
  // The negative and positive offsets differ, so swapped axes would show. The size is 204 + 5 + 1
  // = 210 by 186 - 7 + 1 = 180.
  const Imath::Box2i window(Imath::V2i(-5, 7), Imath::V2i(204, 186));
  WriteScanlineExr(file.path, window, {{"A", Imf::HALF}, {"Z", Imf::FLOAT}, {"id", Imf::UINT}},
                   [](int x, int y, int c) {
                     return c == 0 ? (x + 5) / 256.0 : c == 1 ? x * 0.5 + y : 3000000000.0 + (x + 5) * 1000 + (y - 7);
                   });
  // With zero threads in the global pool, OpenEXR does its work on the calling thread. This has to
  // be set before the reader is made.
  if (convtest::kRaceChecked) Imf::setGlobalThreadCount(0);
  EXRReader reader(file.path);
  convtest::RecordingMonitor monitor;
  // PIZ is lossless, which is what allows the exact comparisons below.
  ASSERT_TRUE(convtest::Convert(reader, out.path, monitor, {.tile = 32, .compression = Imf::PIZ_COMPRESSION}));
  Imf::TiledInputFile exr(out.path.c_str(), convtest::kReadBackThreads);
  ASSERT_TRUE(exr.isComplete());
  EXPECT_EQ(exr.header().dataWindow(), Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(209, 179)));
  const convtest::Level base = convtest::ReadLevel(exr, 0);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 210; ++x) {
      ASSERT_EQ(base.at("A", x, y), double(half(float(x / 256.0)))) << x << "," << y;
      // Output pixel (x, y) is file pixel (x - 5, y + 7), so (0, 0) must hold -5 * 0.5 + 7 = 4.5.
      ASSERT_EQ(base.at("Z", x, y), double(float((x - 5) * 0.5 + (y + 7)))) << x << "," << y;
      // A double holds every 32-bit integer exactly, so the ids, up to 3000209179, compare without
      // rounding.
      ASSERT_EQ(base.at("id", x, y), 3000000000.0 + x * 1000 + y) << x << "," << y;
    }
}
