// What a conversion leaves on disk: the target appears whole or not at all, an earlier
// file of its name survives a failed or stopped conversion, the source is never the
// target, and sizes no conversion could manage are refused before any file is made.
#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ConversionTestSupport.h"
#include "conversion/EXRReader.h"
#include "conversion/EXRWriter.h"
#include "conversion/PNGReader.h"
#include "framework/LightWave.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"

using convtest::MemoryReader;
using convtest::RecordingMonitor;

namespace {

std::set<std::string> EntriesOf(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::string BytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A full disk, as the process sees one: writes past `bytes` fail with EFBIG (the signal
// the kernel would send is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

MemoryReader Pattern() {
  return MemoryReader(512, 256, {{"G", Pixel::Float}, {"R", Pixel::Float}},
                      [](int x, int y, int c) { return ((x * 31 + y * 17 + c) % 101) / 100.0; });
}

bool ConvertPattern(const std::string& path, RecordingMonitor& monitor) {
  MemoryReader reader = Pattern();
  EXRWriter writer(&reader, &monitor, path, Imf::NO_COMPRESSION, 64, EXR_FILTER_GAUSSIAN);
  std::string message;
  return writer.WriteNow(message, 1.0f, 1.0f);
}

}  // namespace

// A disk that fills while the tiles are written, or only on the last flush of the close,
// fails the conversion: the earlier target stays as it was, nothing else is left, and the
// failure is the exception alone (no message box).
TEST(TargetFile, FullDiskFailsAndKeepsThePreviousTarget) {
  simhost::Host host;
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  zmtest::TempDir dir;
  const std::string target = dir / "out.exr";
  RecordingMonitor first;
  ASSERT_TRUE(ConvertPattern(target, first));
  const std::string previous = BytesOf(target);
  ASSERT_GT(previous.size(), std::size_t{1} << 20) << "the file must outgrow the write buffer";

  struct Case {
    const char* what;
    rlim_t limit;
  };
  for (const Case& c : {Case{"fills during the tiles", 64 * 1024}, Case{"fills on the close's last flush", previous.size() - 1}}) {
    SCOPED_TRACE(c.what);
    RecordingMonitor monitor;
    std::string failure;
    {
      FileSizeLimit full(c.limit);
      try {
        ConvertPattern(target, monitor);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    EXPECT_NE(failure.find(target), std::string::npos) << failure;
    EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
    EXPECT_FALSE(monitor.saw("Conversion Done."));
    EXPECT_EQ(BytesOf(target), previous);
    EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"out.exr"});
  }
  EXPECT_TRUE(host.service<simhost::Messages>().all().empty());
}

// A stop leaves the target as it was before the conversion started.
TEST(TargetFile, StopKeepsThePreviousTarget) {
  zmtest::TempDir dir;
  const std::string target = dir / "out.exr";
  std::ofstream(target) << "previous";
  RecordingMonitor monitor;
  monitor.stopAtCountedStep = 1;
  EXPECT_FALSE(ConvertPattern(target, monitor));
  EXPECT_FALSE(monitor.saw("Cleaning up..."));
  EXPECT_EQ(monitor.doneCalls, 0);
  EXPECT_EQ(BytesOf(target), "previous");
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"out.exr"});
}

// A finished file replaces the target whole and keeps the replaced file's permissions; a
// new one gets what the process's file-creation mask gives, not mkstemp's private mode.
TEST(TargetFile, FinishedFileReplacesTheTarget) {
  zmtest::TempDir dir;
  const std::string replaced = dir / "replaced.exr";
  std::ofstream(replaced) << "previous";
  ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
  RecordingMonitor monitor;
  ASSERT_TRUE(ConvertPattern(replaced, monitor));
  Imf::TiledInputFile file(replaced.c_str(), convtest::kReadBackThreads);
  EXPECT_TRUE(file.isComplete());
  struct stat facts {};
  ASSERT_EQ(stat(replaced.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0640u);

  const mode_t mask = umask(027);
  const std::string fresh = dir / "fresh.exr";
  const bool made = ConvertPattern(fresh, monitor);
  umask(mask);
  ASSERT_TRUE(made);
  ASSERT_EQ(stat(fresh.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0640u);
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"fresh.exr", "replaced.exr"}));
}

// The source named as the target, directly, through another path or by a hard link, is
// refused before anything is made; the source stays whole.
TEST(TargetFile, TheSourceIsNeverTheTarget) {
  zmtest::TempDir dir;
  const std::string png = dir / "src.png";
  convtest::PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  convtest::WritePng(png, spec);
  const std::string exr = dir / "src.exr";
  convtest::WriteScanlineExr(exr, Imath::Box2i({0, 0}, {39, 29}), {{"Y", Imf::HALF}},
                             [](int x, int y, int) { return (x + y) / 70.0; });
  ASSERT_EQ(link(png.c_str(), (dir / "link.exr").c_str()), 0);
  const std::string pngBytes = BytesOf(png), exrBytes = BytesOf(exr);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {png, png}, {png, dir.path() + "/./src.png"}, {png, dir / "link.exr"}, {exr, exr}};
  for (const auto& [source, target] : cases) {
    SCOPED_TRACE(target);
    std::unique_ptr<ConversionReader> reader;
    if (source == exr)
      reader = std::make_unique<EXRReader>(source);
    else
      reader = std::make_unique<PNGReader>(source);
    RecordingMonitor monitor;
    try {
      EXRWriter writer(reader.get(), &monitor, target, Imf::ZIP_COMPRESSION, 64, EXR_FILTER_GAUSSIAN);
      ADD_FAILURE() << "the source was accepted as the target";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is the source file itself"), std::string::npos) << e.what();
    }
    EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"link.exr", "src.exr", "src.png"}));
  }
  EXPECT_EQ(BytesOf(png), pngBytes);
  EXPECT_EQ(BytesOf(exr), exrBytes);
}

// A target that exists but is not a regular file (a pipe, a directory) is refused before
// anything is made, and stays what it was: the rename would otherwise replace it.
TEST(TargetFile, OnlyARegularFileIsReplaced) {
  zmtest::TempDir dir;
  const std::string pipe = dir / "pipe.exr";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir / "folder.exr";
  std::filesystem::create_directory(folder);
  for (const std::string& target : {pipe, folder}) {
    SCOPED_TRACE(target);
    RecordingMonitor monitor;
    try {
      ConvertPattern(target, monitor);
      ADD_FAILURE() << "a target that is not a regular file was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
  }
  struct stat facts {};
  ASSERT_EQ(stat(pipe.c_str(), &facts), 0);
  EXPECT_TRUE(S_ISFIFO(facts.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(EntriesOf(dir.path()), (std::set<std::string>{"folder.exr", "pipe.exr"}));
}

// A size whose offset table and buffers no conversion could hold is refused, with the
// size named, before any file is made.
TEST(TargetFile, HugeSourcesAreRefusedBeforeAnyFileIsMade) {
  zmtest::TempDir dir;
  MemoryReader huge(2500000, 2500000, {{"R", Pixel::UChar}, {"G", Pixel::UChar}, {"B", Pixel::UChar}},
                    [](int, int, int) { return 0.0; });
  RecordingMonitor monitor;
  try {
    EXRWriter writer(&huge, &monitor, dir / "huge.exr", Imf::ZIP_COMPRESSION, 64, EXR_FILTER_GAUSSIAN);
    ADD_FAILURE() << "the writer took a 2500000 x 2500000 source";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("2500000 x 2500000"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(EntriesOf(dir.path()).empty());

  // The figure itself: a 1000 x 600 RGBA half source at tile 64 needs its bands, its
  // tile rows, the encoders' tiles and 8 bytes per tile.
  const double small = WriterWorkingMemory(1000, 600, 64, {{2, Pixel::Half}, {2, Pixel::Half}, {2, Pixel::Half}, {2, Pixel::Half}}, 4);
  EXPECT_GT(small, 2.0 * 1000 * 64 * 8);
  EXPECT_LT(small, 8.0 * 1024 * 1024);
}
