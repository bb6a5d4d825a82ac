// zmhost convert-queue: the built module's batch converter driven through the simulated
// host as a user drives it (files and a folder added, the run's options, its log).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "conversion/ConversionTestSupport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using zmtest::run;

// status receives the wait status, not the plain exit code. Callers unpack it with WEXITSTATUS,
// except where they expect 0.
std::string zmhost(const std::string& args, int& status) {
  return run(std::string(ZM_ZMHOST_PATH) + " convert-queue " + args + " --module " + ZM_MODULE_PATH, status);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Binary mode keeps the bytes as they are for the comparison. A file that cannot be opened reads
// as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folder is made first, so the name may contain one, as "shots/c.png" does. The sides
// differ, 20 by 10, so that exchanged dimensions would show in the "size: 20 x 10" check.
std::string picture(const zmtest::TempDir& dir, const std::string& name) {
  convtest::PngSpec spec;
  spec.width = 20;
  spec.height = 10;
  const std::string path = dir / name;
  fs::create_directories(fs::path(path).parent_path());
  convtest::WritePng(path, spec);
  return path;
}

TEST(ZmhostConvertQueue, FilesAndAFolderIntoTheOutputFolder) {
  zmtest::TempDir dir;
  const std::string a = picture(dir, "a.png"), b = picture(dir, "b.png");
  picture(dir, "shots/c.png");
  picture(dir, "shots/d.png");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // command starts.
  std::ofstream(dir / "notes.txt") << "not a picture";
  fs::create_directories(dir / "out");
  int status = -1;
  std::string out = zmhost(a + " " + b + " " + (dir / "notes.txt") + " --folder " + (dir / "shots") + " --out " +
                               (dir / "out"),
                           status);
  // One refused input is enough for exit code 1, although the four pictures are converted.
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "notes.txt: no reader accepts the file")) << out;
  EXPECT_FALSE(contains(out, "not converted")) << out;
  // a and b were named on the command line, while c and d can only come from the folder.
  for (const char* name : {"a", "b", "c", "d"}) {
    EXPECT_TRUE(fs::exists(dir / ("out/" + std::string(name) + ".exr"))) << name << "\n" << out;
    EXPECT_TRUE(contains(out, std::string(name) + ".exr : Successful\n")) << name << "\n" << out;
  }
  int info = -1;
  EXPECT_TRUE(contains(run(std::string(ZM_ZMHOST_PATH) + " info " + (dir / "out/c.exr") + " " + ZM_MODULE_PATH, info),
                       "size: 20 x 10"));

  // Without --yes the existing targets stay and their jobs are listed; with it they go.
  const std::string before = slurp(dir / "out/a.exr");
  out = zmhost(a + " --out " + (dir / "out"), status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "a.png -> " + (dir / "out/a.exr") + " Aborted by the user")) << out;
  EXPECT_TRUE(contains(out, "not converted: " + a)) << out;
  // Comparing the contents shows that the aborted job left the earlier target untouched, which a
  // mere existence check would not.
  EXPECT_EQ(slurp(dir / "out/a.exr"), before);
  out = zmhost(a + " --out " + (dir / "out") + " --yes", status);
  EXPECT_EQ(status, 0) << out;
}

TEST(ZmhostConvertQueue, NothingToConvert) {
  zmtest::TempDir dir;
  std::ofstream(dir / "notes.txt") << "not a picture";
  int status = -1;
  std::string out = zmhost(dir / "notes.txt", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "nothing to convert")) << out;
  // Calls run directly because the helper would add --module. A command line without inputs gives
  // 2, unlike the 1 for inputs that yield no job.
  out = run(std::string(ZM_ZMHOST_PATH) + " convert-queue", status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
}

}  // namespace
