#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "simhost/PictureFile.h"
#include "support/TempDir.h"

namespace {

void writeBytes(const std::string& fileName, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(fileName.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

TEST(PictureFile, HeadersClaimingHugePicturesAreRefused) {
  zmtest::TempDir dir;
  // A valid PNG signature and header (with its checksum) for 100000 x 100000 RGB pixels,
  // one tiny data chunk and the end chunk. Its byte count overflows 32 bits: read as it
  // claims, the 32-bit buffer size would wrap to some 1.3 GB before the read failed.
  const std::vector<unsigned char> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x01,
      0x86, 0xa0, 0x00, 0x01, 0x86, 0xa0, 0x08, 0x02, 0x00, 0x00, 0x00, 0x27, 0x30, 0x9c, 0x9f, 0x00, 0x00, 0x00,
      0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0xf6,
      0x17, 0x38, 0x55, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  writeBytes(dir / "huge.png", png);
  const char pfmHeader[] = "PF\n100000 100000\n-1.0\n";
  writeBytes(dir / "huge.pfm", std::vector<unsigned char>(pfmHeader, pfmHeader + sizeof pfmHeader - 1));
  for (const char* name : {"huge.png", "huge.pfm"}) {
    simhost::PictureData d;
    EXPECT_FALSE(simhost::readPicture(dir / name, d)) << name;
    EXPECT_TRUE(d.rgba.empty()) << name;
  }

  // A small picture still reads back.
  simhost::PictureData small;
  small.width = 3;
  small.height = 2;
  small.rgba.assign(3 * 2 * 4, 0.5f);
  ASSERT_TRUE(simhost::writePNG(dir / "small.png", small));
  simhost::PictureData back;
  ASSERT_TRUE(simhost::readPicture(dir / "small.png", back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
}

}  // namespace
