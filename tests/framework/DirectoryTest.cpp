/*
 * Runs the directory reader and the directory maker against real files below a temporary directory
 * that each test fills for itself. The outcome of making directories is checked through
 * std::filesystem, not through the code under test.
 */
#include "framework/Directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(Directory, ListsEntriesWithoutDotAndDotDot) {
  zmtest::TempDir dir;
  std::ofstream(dir / "a.exr") << "x";
  fs::create_directory(dir / "sub");
  hkit::Directory d(dir.path());
  // A set, since the order of directory entries is not fixed; "." or ".." would appear as an extra
  // element and fail the comparison.
  std::set<std::string> seen;
  while (const char* e = d.getEntry()) seen.insert(e);
  EXPECT_EQ(seen, (std::set<std::string>{"a.exr", "sub"}));
  EXPECT_EQ(d.getEntry(), nullptr) << "stays at the end";
}

TEST(Directory, ANonDirectoryYieldsNoEntries) {
  zmtest::TempDir dir;
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(hkit::Directory(dir / "file").getEntry(), nullptr);
  EXPECT_EQ(hkit::Directory(dir / "missing").getEntry(), nullptr);
  EXPECT_TRUE(hkit::isDirectory(dir.path()));
  EXPECT_FALSE(hkit::isDirectory(dir / "file"));
  EXPECT_FALSE(hkit::isDirectory(dir / "missing"));
}

TEST(MakeAllDirectories, CreatesEveryDirectoryButTheLastPart) {
  zmtest::TempDir dir;
  hkit::makeAllDirectories(dir / "a/b/c.txt");
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));
  EXPECT_FALSE(fs::exists(dir / "a/b/c.txt"));
  hkit::makeAllDirectories(dir / "a/b/c.txt");  // existing ones are no failure
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));
  // Here the last part is the empty text after the final slash, so "e" itself is made too.
  hkit::makeAllDirectories(dir / "d/e/");
  EXPECT_TRUE(fs::is_directory(dir / "d/e"));
}

TEST(MakeAllDirectories, ARelativePathTakesItsFirstComponentAsExisting) {
  zmtest::TempDir dir;
  // The working directory belongs to the whole process, so it is put back before any expectation
  // runs; the results wait in ab and xy.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  hkit::makeAllDirectories("a/b/c");
  const bool ab = fs::is_directory("a/b");
  fs::create_directory("x");
  hkit::makeAllDirectories("x/y/z");
  const bool xy = fs::is_directory("x/y");
  fs::current_path(cwd);
  // "a" does not exist and is not made, so neither can "a/b" be.
  EXPECT_FALSE(ab);
  EXPECT_TRUE(xy);
}

TEST(MakeAllDirectories, APathTooLongForItsBufferIsCutNotOverrun) {
  zmtest::TempDir dir;
  std::string path = dir / "p";
  while (path.size() < 1500) path += "/dddddddddd";
  path += "/file";
  hkit::makeAllDirectories(path);
  // Directories whose names fit in 1023 characters are made; nothing past that.
  const std::size_t cut = path.rfind('/', 1022);
  EXPECT_TRUE(fs::is_directory(path.substr(0, cut)));
  EXPECT_FALSE(fs::exists(path.substr(0, path.find('/', cut + 1))));
}

}  // namespace
