/*
 * Checks that SpoolFile accepts writes at any offset, returns them as one whole after
 * finishWriting, and removes its file when it is destroyed. Each case is mirrored in a plain
 * vector that serves as the expected contents. Writing and reading are separate phases, and calls
 * in the wrong phase must throw.
 */
#include "conversion/SpoolFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/TempDir.h"

namespace {

class Spool : public ::testing::Test {
 protected:
  // Has to be set before a SpoolFile is constructed, which creates its file there.
  void SetUp() override { setenv("TMPDIR", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }
  zmtest::TempDir dir;
};

TEST_F(Spool, WritesInAnyOrderReadBackWhole) {
  struct Write {
    std::int64_t offset;
    std::size_t size;
  };
  const std::size_t big = 3u << 20;  // beyond what is gathered
  // In turn: consecutive writes, writes from back to front, a large block followed by an overwrite
  // of early bytes, and two 1 MiB blocks with one byte after them. No case leaves a hole.
  const std::vector<std::vector<Write>> cases = {
      {{0, 10}, {10, 10}, {20, 5}},
      {{40, 10}, {30, 10}, {0, 30}},
      {{0, 16}, {16, big}, {16 + std::int64_t(big), 7}, {5, 3}},
      {{0, 1u << 20}, {1u << 20, 1u << 20}, {2u << 20, 1}},
  };
  for (const auto& writes : cases) {
    std::vector<unsigned char> model;
    std::string name;
    {
      SpoolFile spool;
      name = spool.name();
      EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(dir.path()));
      struct stat st {};
      ASSERT_EQ(stat(name.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      // Runs on across the writes, wrapping at 256, so overlaps are detectable: in the third case
      // the last write puts 24, 25, 26 over 6, 7, 8.
      unsigned char next = 1;
      for (const Write& w : writes) {
        std::vector<unsigned char> data(w.size);
        for (auto& b : data) b = next++;
        if (model.size() < std::size_t(w.offset) + w.size) model.resize(std::size_t(w.offset) + w.size);
        std::copy(data.begin(), data.end(), model.begin() + w.offset);
        spool.write(w.offset, data.data(), data.size());
      }
      EXPECT_THROW(spool.write(-1, model.data(), 1), std::length_error);
      EXPECT_THROW(spool.read(0, model.data(), 1), std::logic_error);
      spool.finishWriting();
      EXPECT_THROW(spool.write(0, model.data(), 1), std::logic_error);
      std::vector<unsigned char> back(model.size());
      spool.read(0, back.data(), back.size());
      EXPECT_EQ(back, model);
      // One byte is left at this offset and two are requested; a partly available range throws
      // instead of returning short.
      unsigned char past[2];
      EXPECT_THROW(spool.read(std::int64_t(model.size()) - 1, past, 2), std::runtime_error);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
  }
}

TEST_F(Spool, RemovedWhenItsOwnerFails) {
  std::string name;
  try {
    SpoolFile spool;
    name = spool.name();
    throw std::runtime_error("owner failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(name.empty());
  EXPECT_FALSE(std::filesystem::exists(name));
  // Nothing else may remain in the directory either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
