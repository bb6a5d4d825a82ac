/*
 * These tests write small PNG files, or bytes that merely resemble them, to temporary paths and
 * check what the static probe PNGReader::isValidFile and the PNGReader constructor make of each.
 * For files that open, the pixels travel from the file through PrepareTarget, which shapes a band,
 * and ReadNextScanlines, which fills it from the reader's current row; Stored then compares raw
 * samples and ReadFloat normalised ones. The probe and the constructor are checked separately
 * because they may disagree: a header can satisfy the probe while the constructor throws. The last
 * test carries the pixels on through the EXR writer and reads the tiled result back.
 */
#include "conversion/PNGReader.h"

#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "ConversionTestSupport.h"
#include "conversion/EXRWriter.h"
#include "support/AddressSpaceCeiling.h"
#include "support/CraftedFiles.h"

using convtest::PngSpec;
using convtest::TempFile;
using convtest::WritePng;

using convtest::NamesOf;
using convtest::ReadFloat;
using convtest::Stored;
using convtest::TypesOf;

namespace {

// The whole picture in one band.
void ReadAll(PNGReader& reader, Image& band) {
  // PrepareTarget has to come first, since it gives the band the size and channels that the read
  // fills. The read also uses up the reader's rows, so a second call on the same reader would
  // start past the end of the picture.
  reader.PrepareTarget(band, reader.GetFullHeight());
  reader.ReadNextScanlines(band);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before a reader opens it. Binary mode keeps newline and zero bytes as given.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A chunk: length, type, data and the CRC of type and data.
std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  const std::uint32_t n = std::uint32_t(data.size());
  // PNG stores integers most significant byte first, so the shifts run 24, 16, 8, 0: a length of
  // 13 becomes 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out += char((n >> shift) & 0xFF);
  // The explicit length takes exactly the four type bytes. The CRC below is computed over this
  // body, which leaves out the length field, as PNG requires.
  const std::string body = std::string(type, 4) + data;
  out += body;
  const std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xFF);
  return out;
}

// Gives the four header bytes of a width or height, for example 2500000 becomes 00 26 25 A0.
std::string BigEndian(std::uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
  return out;
}

}  // namespace

TEST(PNGReader, SixteenBitRGB) {
  TempFile file("rgb16.png");
  PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bitDepth = 16;
  // Full scale, the middle and a value near zero, one per column of row 0. Row 1 holds the channel
  // index instead.
  const unsigned values[3] = {0xFFFF, 0x8000, 0x0080};
  spec.sample = [&](int x, int y, int c) { return y == 0 ? values[x] : unsigned(c); };
  WritePng(file.path, spec);

  imageInfo info;
  ASSERT_TRUE(PNGReader::isValidFile(file.path, info));
  EXPECT_EQ(info.format, "native PNG");
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.bytesPerChannel, 2);
  EXPECT_EQ(info.sixteenBit, 1);

  PNGReader reader(file.path);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"R", "G", "B"}));
  EXPECT_EQ(TypesOf(reader), (std::vector<Pixel::Type>{Pixel::Short, Pixel::Short, Pixel::Short}));
  Image band;
  ReadAll(reader, band);
  // Full scale 65535 is stored as 32640, the value that reads back as 1.0. The other expectations
  // fit v * 32640 / 65535 cut to a whole number: 32768 gives 16320.2, stored as 16320, and 128
  // gives 63.75, stored as 63 and not rounded up to 64.
  EXPECT_EQ(Stored<short>(band, "R", 0, 0), 32640);
  EXPECT_FLOAT_EQ(ReadFloat(band, "G", 0, 0), 1.0f);
  EXPECT_EQ(Stored<short>(band, "B", 1, 0), 16320);
  EXPECT_FLOAT_EQ(ReadFloat(band, "B", 1, 0), 0.5f);
  EXPECT_EQ(Stored<short>(band, "R", 2, 0), 63);
  EXPECT_FLOAT_EQ(ReadFloat(band, "R", 2, 0), 63.0f / 32640.0f);
}

TEST(PNGReader, EightBitRGBKeepsItsBytes) {
  TempFile file("rgb8.png");
  PngSpec spec;
  spec.width = 5;
  spec.height = 4;
  WritePng(file.path, spec);
  imageInfo info;
  ASSERT_TRUE(PNGReader::isValidFile(file.path, info));
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.bytesPerChannel, 1);
  EXPECT_EQ(info.sixteenBit, 0);
  PNGReader reader(file.path);
  EXPECT_EQ(TypesOf(reader), (std::vector<Pixel::Type>{Pixel::UChar, Pixel::UChar, Pixel::UChar}));
  EXPECT_EQ(reader.GetWidth(), 5);
  EXPECT_EQ(reader.GetFullHeight(), 4);
  Image band;
  ReadAll(reader, band);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // WritePng's default samples are expected to be x + 10 * y plus 100 per channel. The largest
      // here is 4 + 30 + 200 = 234, so nothing wraps in a byte, and G at (1, 1) is 111.
      EXPECT_EQ(Stored<unsigned char>(band, "R", x, y), x + 10 * y);
      EXPECT_EQ(Stored<unsigned char>(band, "B", x, y), x + 10 * y + 200);
    }
  EXPECT_FLOAT_EQ(ReadFloat(band, "G", 1, 1), 111.0f / 255.0f);
}

// The decoded layout decides the channels; the reader's own list and every band agree.
TEST(PNGReader, ChannelsFollowTheDecodedLayout) {
  struct Case {
    const char* what;
    PngSpec spec;
    std::vector<std::string> channels;
  };
  auto make = [](int colorType, int depth) {
    PngSpec s;
    s.colorType = colorType;
    s.bitDepth = depth;
    // The modulus keeps each sample inside the bit depth: 4 values at 2 bits, 256 at 8. The
    // palette cases replace this sampler, because their indices must stay within four entries.
    s.sample = [depth](int x, int, int c) { return unsigned(x + c) % (1u << std::min(depth, 8)); };
    return s;
  };
  std::vector<Case> cases;
  cases.push_back({"grey", make(PNG_COLOR_TYPE_GRAY, 8), {"Y"}});
  cases.push_back({"grey and alpha", make(PNG_COLOR_TYPE_GRAY_ALPHA, 8), {"Y", "A"}});
  cases.push_back({"rgba", make(PNG_COLOR_TYPE_RGB_ALPHA, 8), {"R", "G", "B", "A"}});
  cases.push_back({"grey 2-bit", make(PNG_COLOR_TYPE_GRAY, 2), {"Y"}});
  {
    Case c{"grey with tRNS", make(PNG_COLOR_TYPE_GRAY, 8), {"Y", "A"}};
    c.spec.greyOrRgbTransparent = true;
    c.spec.transparent.gray = 1;
    cases.push_back(c);
  }
  {
    Case c{"rgb with tRNS", make(PNG_COLOR_TYPE_RGB, 8), {"R", "G", "B", "A"}};
    c.spec.greyOrRgbTransparent = true;
    c.spec.transparent.red = c.spec.transparent.green = c.spec.transparent.blue = 1;
    cases.push_back(c);
  }
  {
    // Every entry has equal red, green and blue, so the picture is expected as a single Y channel.
    // In the next case the one entry {200, 10, 30} is enough to require R, G and B.
    Case c{"grey palette", make(PNG_COLOR_TYPE_PALETTE, 8), {"Y"}};
    c.spec.palette = {{0, 0, 0}, {50, 50, 50}, {200, 200, 200}, {255, 255, 255}};
    c.spec.sample = [](int x, int, int) { return unsigned(x % 4); };
    cases.push_back(c);
  }
  {
    Case c{"colour palette", make(PNG_COLOR_TYPE_PALETTE, 8), {"R", "G", "B"}};
    c.spec.palette = {{0, 0, 0}, {50, 50, 50}, {200, 10, 30}, {255, 255, 255}};
    c.spec.sample = [](int x, int, int) { return unsigned(x % 4); };
    cases.push_back(c);
  }
  {
    // The entries are all grey, yet transparency takes precedence: the expected layout is RGBA,
    // not Y and A.
    Case c{"palette with tRNS", make(PNG_COLOR_TYPE_PALETTE, 8), {"R", "G", "B", "A"}};
    c.spec.palette = {{0, 0, 0}, {50, 50, 50}, {200, 200, 200}, {255, 255, 255}};
    c.spec.paletteAlpha = {0, 128};
    c.spec.sample = [](int x, int, int) { return unsigned(x % 4); };
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file("layout.png");
    WritePng(file.path, c.spec);
    PNGReader reader(file.path);
    EXPECT_EQ(NamesOf(reader), c.channels);
    Image first, second;
    // Both bands are prepared before either is read, and with different heights, so the channel
    // list cannot depend on how many rows were decoded or requested.
    reader.PrepareTarget(first, 2);
    reader.PrepareTarget(second, 1);
    EXPECT_EQ(NamesOf(first), c.channels);
    EXPECT_EQ(NamesOf(second), c.channels);
    for (Pixel::Type t : TypesOf(first)) EXPECT_EQ(t, Pixel::UChar);
    reader.ReadNextScanlines(first);
    reader.ReadNextScanlines(second);
  }
}

TEST(PNGReader, PaletteSamples) {
  // Grey palette: Y holds the entries' red; an index past the palette reads 0.
  {
    TempFile file("grey-palette.png");
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    // Two bits allow the indices 0 to 3 while the palette has three entries, so x = 3 is the index
    // past its end.
    spec.bitDepth = 2;
    spec.width = 4;
    spec.height = 1;
    spec.palette = {{7, 7, 7}, {90, 90, 90}, {240, 240, 240}};
    spec.sample = [](int x, int, int) { return unsigned(x); };
    WritePng(file.path, spec);
    PNGReader reader(file.path);
    Image band;
    ReadAll(reader, band);
    EXPECT_EQ(Stored<unsigned char>(band, "Y", 0, 0), 7);
    EXPECT_EQ(Stored<unsigned char>(band, "Y", 2, 0), 240);
    EXPECT_EQ(Stored<unsigned char>(band, "Y", 3, 0), 0);
  }
  // Colour palette with transparency: RGBA, alpha from the table, opaque past it.
  {
    TempFile file("trns-palette.png");
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    spec.width = 3;
    spec.height = 1;
    spec.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The table is shorter than the palette: indices 0 and 1 take their alpha from it, and index 2
    // has no entry and is expected to be opaque.
    spec.paletteAlpha = {0, 128};
    spec.sample = [](int x, int, int) { return unsigned(x); };
    WritePng(file.path, spec);
    PNGReader reader(file.path);
    Image band;
    ReadAll(reader, band);
    EXPECT_EQ(Stored<unsigned char>(band, "G", 1, 0), 50);
    EXPECT_EQ(Stored<unsigned char>(band, "A", 0, 0), 0);
    EXPECT_EQ(Stored<unsigned char>(band, "A", 1, 0), 128);
    EXPECT_EQ(Stored<unsigned char>(band, "A", 2, 0), 255);
  }
}

TEST(PNGReader, LowBitGreyIsExpandedToEightBits) {
  TempFile file("grey2.png");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.bitDepth = 2;
  spec.width = 4;
  spec.height = 1;
  spec.sample = [](int x, int, int) { return unsigned(x); };
  WritePng(file.path, spec);
  PNGReader reader(file.path);
  Image band;
  ReadAll(reader, band);
  // Two-bit values are scaled to the full byte range by 255 / 3 = 85, giving 0, 85, 170 and 255.
  // Unscaled samples would read as nearly black.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Stored<unsigned char>(band, "Y", x, 0), 85 * x);
}

TEST(PNGReader, GreyTransparencyArrivesAsAlpha) {
  TempFile file("grey-trns.png");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.width = 3;
  spec.height = 1;
  spec.greyOrRgbTransparent = true;
  // Grey value 1 is the transparent one, so the pixel at x = 1 gets alpha 0 while its neighbours
  // get 255. The grey samples themselves keep their values.
  spec.transparent.gray = 1;
  spec.sample = [](int x, int, int) { return unsigned(x); };
  WritePng(file.path, spec);
  PNGReader reader(file.path);
  Image band;
  ReadAll(reader, band);
  EXPECT_EQ(Stored<unsigned char>(band, "Y", 2, 0), 2);
  EXPECT_EQ(Stored<unsigned char>(band, "A", 0, 0), 255);
  EXPECT_EQ(Stored<unsigned char>(band, "A", 1, 0), 0);
}

TEST(PNGReader, BandsDeliverEveryRowInOrder) {
  TempFile file("tall.png");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.width = 2;
  spec.height = 100;
  spec.sample = [](int, int y, int) { return unsigned(y); };
  WritePng(file.path, spec);
  PNGReader reader(file.path);
  Image a, b;
  // Preparing a band does not move the reader's row position, so both can be made ready ahead of
  // the reads. It is the order of the ReadNextScanlines calls that decides which rows a band
  // receives.
  reader.PrepareTarget(a, 64);
  reader.PrepareTarget(b, 64);
  reader.ReadNextScanlines(a);
  // Of the 100 rows, 64 went to the first band, so the second is cut to the remaining 36. Its row
  // y must then hold 64 + y, ending with 99 at row 35.
  b.SetDimension(2, 36);
  reader.ReadNextScanlines(b);
  for (int y = 0; y < 64; ++y) ASSERT_EQ(Stored<unsigned char>(a, "Y", 1, y), y);
  for (int y = 0; y < 36; ++y) ASSERT_EQ(Stored<unsigned char>(b, "Y", 0, y), 64 + y);
  // A band past the end fills nothing and leaves its lines as they are.
  Image c;
  reader.PrepareTarget(c, 3);
  // A marker written before the read, so that a line cleared or overwritten by the read past the
  // end would show.
  static_cast<unsigned char*>(c.GetChannelList()[0]->GetStore()->storage(0, 0))[0] = 77;
  reader.ReadNextScanlines(c);
  EXPECT_EQ(Stored<unsigned char>(c, "Y", 0, 0), 77);
}

TEST(PNGReader, PrepareKeepsTheRequestedRows) {
  TempFile file("short.png");
  PngSpec spec;
  spec.height = 3;
  WritePng(file.path, spec);
  PNGReader reader(file.path);
  Image band;
  reader.PrepareTarget(band, 64);
  // The picture has 3 rows, but the band keeps the 64 asked for. A caller has to shorten the last
  // band itself, as the test above does with SetDimension.
  EXPECT_EQ(band.GetHeight(), 64);
  EXPECT_EQ(band.GetWidth(), 4);
  EXPECT_EQ(reader.GetHeight(), 1);
}

TEST(PNGReader, InterlacedFilesAreProbedButRefused) {
  TempFile file("interlaced.png");
  PngSpec spec;
  spec.interlaced = true;
  spec.width = 9;
  spec.height = 7;
  WritePng(file.path, spec);
  imageInfo info;
  // Unlike a file that is not a PNG, an interlaced one still fills in the format and size although
  // the answer is false, so a caller cannot take a filled info as acceptance.
  EXPECT_FALSE(PNGReader::isValidFile(file.path, info));
  EXPECT_EQ(info.format, "native PNG");
  EXPECT_EQ(info.width, 9);
  EXPECT_EQ(info.height, 7);
  // Row-by-row decoding would deliver only the first pass.
  EXPECT_THROW(PNGReader{file.path}, std::runtime_error);
}

// Files without PNG's signature are refused by the probe before libpng sees them: nothing
// is printed (libpng's default handler would report each one on stderr), and a file whose
// bytes after the first 8 are a sound header (a PNG with a damaged signature, or another
// format that happens to match) does not pass either.
TEST(PNGReader, FilesThatAreNotPNGs) {
  TempFile tiny("tiny.png");
  WriteBytes(tiny.path, "12345");
  TempFile text("text.png");
  WriteBytes(text.path, "this is not a picture at all");
  TempFile ppm("picture.ppm");
  WriteBytes(ppm.path, "P6\n2 2\n255\n" + std::string(12, '\x7f'));
  TempFile damaged("no-signature.png");
  {
    PngSpec spec;
    spec.width = 5;
    spec.height = 3;
    WritePng(damaged.path, spec);
    std::fstream io(damaged.path, std::ios::binary | std::ios::in | std::ios::out);
    // Exactly eight bytes replace the signature, and opening for both input and output keeps the
    // rest of the file. The intact 5 x 3 header chunk behind it would satisfy a check that skipped
    // the signature.
    io.write("P6\n5 3\n2", 8);
  }
  TempFile absent("missing.png");
  const std::string missing = absent.path;
  for (const std::string& path : {tiny.path, text.path, ppm.path, damaged.path, missing}) {
    SCOPED_TRACE(path);
    imageInfo info;
    // Marker values: a refused file must leave the caller's info untouched, not half filled.
    info.format = "before";
    info.width = 42;
    testing::internal::CaptureStderr();
    const bool answer = PNGReader::isValidFile(path, info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(answer);
    EXPECT_EQ(info.format, "before");
    EXPECT_EQ(info.width, 42);
    // A reader that cannot read its file throws instead of passing for an empty source.
    EXPECT_THROW(PNGReader{path}, std::runtime_error);
  }
}

TEST(PNGReader, DamagedFilesThrowInsteadOfJumping) {
  TempFile good("good.png");
  PngSpec spec;
  spec.width = 64;
  spec.height = 64;
  spec.sample = [](int x, int y, int c) { return unsigned(x * 7 + y * 3 + c) & 0xFF; };
  WritePng(good.path, spec);
  std::string bytes;
  {
    std::ifstream in(good.path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A damaged header (IHDR's CRC).
  {
    TempFile bad("bad-header.png");
    std::string b = bytes;
    // The signature takes bytes 0 to 7, IHDR's length and type 8 to 15 and its 13 data bytes 16 to
    // 28, so byte 29 is the first of the CRC. XOR with a nonzero value is certain to change it.
    b[29] = char(b[29] ^ 0x55);
    WriteBytes(bad.path, b);
    try {
      PNGReader reader(bad.path);
      ADD_FAILURE() << "a damaged header was read";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unable to read PNG file info");
    }
  }
  // Damaged image data: the rows that cannot be decoded throw.
  {
    TempFile bad("bad-data.png");
    std::string b = bytes;
    const std::size_t idat = b.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The offset skips the type and the first four data bytes, and the last 20 bytes, which
    // include the 12-byte IEND chunk, are kept too. The header stays sound, so the constructor
    // succeeds and the failure must come from reading rows.
    for (std::size_t i = idat + 8; i < b.size() - 20; ++i) b[i] = char(0xA5 ^ i);
    WriteBytes(bad.path, b);
    PNGReader reader(bad.path);
    Image band;
    reader.PrepareTarget(band, 64);
    try {
      reader.ReadNextScanlines(band);
      ADD_FAILURE() << "damaged rows were read";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Error reading PNG image");
    }
  }
  // A file cut short.
  {
    TempFile bad("cut.png");
    WriteBytes(bad.path, bytes.substr(0, bytes.size() / 2));
    // The header lies in the first half, so opening still works and the missing rows are noticed
    // during the read.
    PNGReader reader(bad.path);
    Image band;
    reader.PrepareTarget(band, 64);
    EXPECT_THROW(reader.ReadNextScanlines(band), std::runtime_error);
  }
}

// libpng's default limit of a million pixels per row would refuse wide sources.
TEST(PNGReader, WideSourcesOpen) {
  TempFile file("wide.png");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.width = 1200000;
  spec.height = 2;
  spec.sample = [](int x, int y, int) { return unsigned(x + y) & 0xFF; };
  WritePng(file.path, spec);
  imageInfo info;
  ASSERT_TRUE(PNGReader::isValidFile(file.path, info));
  EXPECT_EQ(info.width, 1200000);
  PNGReader reader(file.path);
  Image band;
  ReadAll(reader, band);
  // The last pixel of the last row, whose sample is 1200000 & 0xFF = 128. A row cut off or wrapped
  // at a smaller width would not deliver it.
  EXPECT_EQ(Stored<unsigned char>(band, "Y", 1199999, 1), (1199999 + 1) & 0xFF);
}

// A 65-byte file whose header claims 2,500,000 x 2,500,000 RGB pixels (18.75 TB of image
// data) is refused when the reader is made, naming the size, before a row is sized by it;
// a picture that compresses as well as deflate can (a constant one) still opens.
TEST(PNGReader, HeadersClaimingMoreThanTheFileHoldsAreRefused) {
  TempFile file("huge.png");
  // The explicit lengths here and below are needed because the literals contain zero bytes, at
  // which a plain C string would end.
  const std::string header = BigEndian(2500000) + BigEndian(2500000) + std::string("\x08\x02\x00\x00\x00", 5);
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                            Chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00", 8)) + Chunk("IEND", "");
  // 8 for the signature, 25 for IHDR, 20 for IDAT and 12 for the empty IEND.
  ASSERT_EQ(bytes.size(), 65u);
  WriteBytes(file.path, bytes);
  imageInfo info;
  // The probe accepts the claimed size; weighing it against the length of the file is left to the
  // constructor.
  ASSERT_TRUE(PNGReader::isValidFile(file.path, info));
  EXPECT_EQ(info.width, 2500000);
  try {
    PNGReader reader(file.path);
    ADD_FAILURE() << "the header was believed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("2500000 x 2500000 pixels"), std::string::npos) << e.what();
  }

  TempFile flat("flat.png");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_GRAY;
  spec.width = 3000;
  spec.height = 3000;
  // Nine million equal pixels shrink to roughly 9 KB at deflate's limit of about 1032 to 1, so a
  // size check stricter than that ratio would wrongly refuse this picture.
  spec.sample = [](int, int, int) { return 0u; };
  WritePng(flat.path, spec);
  PNGReader reader(flat.path);
  EXPECT_EQ(reader.GetFullHeight(), 3000);
}

// Tiny files whose headers claim gigabytes: a 2147483647 x 1 header of 16-bit RGBA, and an
// ancillary chunk of each kind that libpng would allocate at its claimed length (nearly
// 2 GB) before reading it. Probe and reader answer with little memory: the address space
// may grow by 64 MB only.
TEST(PNGReader, TinyFilesClaimingGigabytesCostLittle) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {{"2147483647 x 1 pixels", crafted::pngHugeHeader()}};
  for (const char* chunk : {"sCAL", "tEXt", "zTXt", "iTXt", "eXIf", "sPLT"})
    cases.push_back({chunk, crafted::pngHugeChunk(chunk)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file("claims.png");
    crafted::writeFile(file.path, c.bytes);
    // Set after the file is written, so the limit covers the probe and the reader but not the
    // making of the test data. It is scoped to the iteration, so each case gets its own ceiling.
    zmtest::AddressSpaceCeiling ceiling(64u << 20);
    imageInfo info;
    PNGReader::isValidFile(file.path, info);  // either answer: the reader decides
    EXPECT_THROW(PNGReader{file.path}, std::runtime_error);
  }
  // Confirms that the claimed length has no data behind it: the whole file is 41 bytes.
  EXPECT_EQ(crafted::pngHugeChunk("eXIf").size(), 41u);
}

// A FIFO without a writer would block the open and every read.
TEST(PNGReader, OnlyRegularFilesAreRead) {
  TempFile fifo("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.path.c_str(), 0600), 0);
  imageInfo info;
  info.format = "before";
  // If the file type were not checked before opening, this test would hang rather than fail.
  EXPECT_FALSE(PNGReader::isValidFile(fifo.path, info));
  EXPECT_EQ(info.format, "before");
  EXPECT_THROW(PNGReader{fifo.path}, std::runtime_error);
}

// PNG through the writer: unsigned-char channels become HALF holding v / 255.
TEST(PNGReader, ConvertsThroughTheWriter) {
  TempFile file("convert.png");
  TempFile out("convert.exr");
  PngSpec spec;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.width = 70;
  spec.height = 90;
  // Alpha is constant so that it can be checked at any level. The colours peak at 69 + 89 + 2 =
  // 160, so the mask does not wrap them at this size.
  spec.sample = [](int x, int y, int c) { return c == 3 ? 255u : unsigned(x + y + c) & 0xFF; };
  WritePng(file.path, spec);
  PNGReader reader(file.path);
  convtest::RecordingMonitor monitor;
  ASSERT_TRUE(convtest::Convert(reader, out.path, monitor, {.tile = 32, .compression = Imf::ZIP_COMPRESSION}));
  Imf::TiledInputFile exr(out.path.c_str(), convtest::kReadBackThreads);
  EXPECT_TRUE(exr.isComplete());
  EXPECT_EQ(exr.header().channels().findChannel("R")->type, Imf::HALF);
  const convtest::Level base = convtest::ReadLevel(exr, 0);
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 70; x += 3)
      ASSERT_NEAR(base.at("G", x, y), double(half(float((x + y + 1) & 0xFF) / 255.0f)), 1e-6) << x << "," << y;
  const convtest::Level top = convtest::ReadLevel(exr, exr.numLevels() - 1);
  // The coarsest level is the result of repeated filtering; a constant alpha of 1 must survive it,
  // which would fail if filter weights did not sum to one or edges faded out.
  EXPECT_NEAR(top.at("A", 0, 0), 1.0, 1e-3);
}
