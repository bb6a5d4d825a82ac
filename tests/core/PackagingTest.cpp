// Scene packaging: the host's "NT_Package_Scene" event copies the open images' files into
// the new content directory, on real temporary directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/contentComRing.h"
#include "framework/SizeText.h"
#include "simhost/ComRing.h"
#include "simhost/Messages.h"
#include "simhost/Monitors.h"

namespace {

using coretest::CoreServices;
namespace fs = std::filesystem;

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string, not an
// error.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths are relative to `dir`, and directories themselves are left out. The set sorts them, so the
// comparison does not depend on the order in which the file system lists entries.
std::set<std::string> filesBelow(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Packaging : public CoreServices {
 protected:
  void package(const std::string& oldDir, const std::string& newDir) {
    // The event is one block of two 512-byte fields, the old directory at 0 and the new one at
    // 512. The array starts zeroed and at most 511 bytes are copied into each field, so both texts
    // end in NUL; longer paths are cut.
    char event[1024] = {};
    std::strncpy(event, oldDir.c_str(), 511);
    std::strncpy(event + 512, newDir.c_str(), 511);
    host.service<simhost::ComRing>().send("NT_Package_Scene", 1, event);
  }
  simhost::Monitors::Monitor monitor() { return host.service<simhost::Monitors>().latest(); }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }
};

// Five open images, each meeting a different case: in a subdirectory, opened by a relative name,
// outside the content directory, already present at the target, and deleted from the disk after
// opening.
TEST_F(Packaging, CopiesImagesBelowTheOldContentDirectoryAndNothingElse) {
  const std::string packaged = dir / "packaged";
  std::vector<zantoCoreImage*> open;
  const std::string a = writeImage(content + "sub/deeper/a.exr");
  open.push_back(zc->zc_open(a.c_str()));
  writeImage(content + "e.exr");
  open.push_back(zc->zc_open("e.exr"));  // relative to the content directory
  const std::string b = writeImage(dir / "external/b.exr");
  open.push_back(zc->zc_open(b.c_str()));
  const std::string c = writeImage(content + "c.exr");
  open.push_back(zc->zc_open(c.c_str()));
  // The target directory is made early only so that a c.exr can lie there beforehand; packaging
  // itself has to create sub/deeper.
  fs::create_directories(packaged);
  testimg::writeText(packaged + "/c.exr", "keep me");
  const std::string d = writeImage(content + "d.exr");
  open.push_back(zc->zc_open(d.c_str()));
  fs::remove(d);  // still open in the core, gone from the disk
  for (zantoCoreImage* image : open) ASSERT_NE(image, nullptr);

  package(content, packaged + "/");

  // The exact set is compared, so b.exr, d.exr or a leftover of a failed copy would be noticed as
  // well.
  EXPECT_EQ(filesBelow(packaged), (std::set<std::string>{"sub/deeper/a.exr", "e.exr", "c.exr"}));
  EXPECT_EQ(contents(packaged + "/sub/deeper/a.exr"), contents(a));
  EXPECT_EQ(contents(packaged + "/e.exr"), contents(content + "e.exr"));
  EXPECT_EQ(contents(packaged + "/c.exr"), "keep me");

  const auto m = monitor();
  EXPECT_EQ(m.title, "Copying zantoMap Assets to " + packaged + "/");
  EXPECT_EQ(m.flags, 9u);
  // Skipped and failed images count as steps too, so the monitor reaches its total of 5 although
  // only two files are copied.
  EXPECT_EQ(m.total, 5u);
  EXPECT_EQ(m.count, 5u);
  EXPECT_TRUE(m.destroyed);
  EXPECT_TRUE(has(m.texts, "Copying: " + a));
  EXPECT_TRUE(has(m.texts, "Copying: e.exr"));
  EXPECT_TRUE(has(m.texts, "Skipping external asset: " + b));
  EXPECT_TRUE(has(m.texts, "Skipping: " + packaged + "/c.exr exists already"));
  const std::string size = krv::SizeText(static_cast<double>(fs::file_size(a)));
  EXPECT_TRUE(has(m.texts, "Copying " + size));
  EXPECT_TRUE(has(m.texts, "Done, copied at " + size + "/s"));  // within a second: counted as one

  // Only the external image raises a warning; a file that exists at the target is mentioned in the
  // monitor alone.
  const auto warnings = messages().ofKind("warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line1, b);
  EXPECT_EQ(warnings[0].line2, "is an external asset an not copied!");
  const auto errors = messages().ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "Error opening file for reading:");
  EXPECT_EQ(errors[0].line2, d);
  for (zantoCoreImage* image : open) zc->zc_close(image);
}

TEST_F(Packaging, NoOpenImageOpensAnEmptyMonitorAndOtherEventsDoNothing) {
  package(content, dir / "packaged");
  const auto m = monitor();
  EXPECT_EQ(m.total, 0u);
  EXPECT_TRUE(m.destroyed);
  // Remembers the count so that the two events below can be shown to open no monitor: one carries
  // another event code, the other carries no data.
  const int made = host.service<simhost::Monitors>().created();
  host.service<simhost::ComRing>().send("NT_Package_Scene", 2, nullptr);
  host.service<simhost::ComRing>().send("NT_Package_Scene", 1, nullptr);
  EXPECT_EQ(host.service<simhost::Monitors>().created(), made);
}

// The two texts are read within their 512 bytes even without a terminating NUL.
TEST_F(Packaging, EventTextsAreReadWithinTheirFields) {
  zantoCoreImage* image = zc->zc_open(writeImage(content + "a.exr").c_str());
  // 1024 bytes without a single NUL. Reading the text as an ordinary C string would run through
  // both fields and past the end of the vector, while the title must stop after 512 characters.
  std::vector<char> event(1024, 'x');
  host.service<simhost::ComRing>().send("NT_Package_Scene", 1, event.data());
  EXPECT_EQ(monitor().title, "Copying zantoMap Assets to " + std::string(512, 'x'));
  // The image does not lie below a directory named with 512 x, so it counts as external.
  EXPECT_EQ(messages().ofKind("warning").size(), 1u);
  zc->zc_close(image);
}

TEST(PackageTarget, MatchesWholeComponentsAndStaysInTheNewDirectory) {
  struct Case {
    const char* path;
    const char* oldDir;
    const char* newDir;
    const char* target;
  } cases[] = {
      {"/u/Scene/a.exr", "/u/Scene", "/v/New", "/v/New/a.exr"},
      {"/u/Scene/a.exr", "/u/Scene/", "/v/New/", "/v/New/a.exr"},
      {"/u/Scene/sub/a.exr", "/u/Scene", "/v/New", "/v/New/sub/a.exr"},
      {"/u/Scene2/a.exr", "/u/Scene", "/v/New", ""},         // not a component of the path
      {"/u/MyScene/a.exr", "Scene", "/v/New", ""},           // nor the end of one
      {"/x/u/Scene/a.exr", "/u/Scene", "/v/New", ""},        // in the middle: would land outside
      {"/u/Scene/../../etc/a", "/u/Scene", "/v/New", ""},    // climbs out of the new directory
      {"/u/Scene/sub/../a.exr", "/u/Scene", "/v/New", "/v/New/sub/../a.exr"},
      {"/u/Scene", "/u/Scene", "/v/New", ""},                // the directory itself
      {"/u/Scene/a.exr", "", "/v/New", ""},
      {"/u/Scene/a.exr", "/u/Scene", "", ""},
  };
  // An empty target means that the file is not to be copied. A path may contain \"..\" as long as
  // it does not climb above the old directory: sub/../a.exr passes, ../../etc/a does not.
  for (const Case& c : cases)
    EXPECT_EQ(zantoCore::packageTarget(c.path, c.oldDir, c.newDir), c.target) << c.path << " " << c.oldDir;
}

TEST(CopyProgressLine, SizeAndPercentInSixCharacters) {
  struct Case {
    long long copied;
    float fraction;
    const char* line;
  } cases[] = {
      {1536, 0.5f, "1.50 KB copied (    50%)"},
      {2048, 0.123f, "2.00 KB copied (    12%)"},
      {10, 1.0f, "10.00 Bytes copied ( 1e+02%)"},  // two significant digits, as streams write them
      {0, 0.0f, "0.00 Bytes copied (     0%)"},
  };
  // 0.123 is 12.3 percent, which two significant digits make 12, padded with four blanks to six
  // characters. 1536 bytes are 1536 / 1024 = 1.50 KB.
  for (const Case& c : cases) EXPECT_EQ(zantoCore::copyProgressLine(c.copied, c.fraction), c.line);
}

// A monitor that keeps its texts.
struct Lines : hkit::BaseMonitor {
  void Setup(std::string, unsigned int, const char*) override {}
  void init(unsigned int, std::string) override {}
  // Collects what the copy reports. The answer false lets the copy run on, as the complete
  // 40000-byte copy below shows.
  bool step(unsigned int, std::string text) override {
    texts.push_back(std::move(text));
    return false;
  }
  void done() override {}
  void close() override {}
  std::vector<std::string> texts;
};

// Delivers `good` bytes, then fails as a device error does.
struct FailingBuffer : std::streambuf {
  explicit FailingBuffer(int good) : left(good) {}
  // Hands out one byte at a time, so the stream comes back here for each byte and `left` counts
  // exactly. An istream normally turns the exception into its bad state instead of passing it on,
  // so a copy has to look at that state.
  int_type underflow() override {
    if (left-- <= 0) throw std::ios_base::failure("read error");
    c = 'z';
    setg(&c, &c, &c + 1);
    return traits_type::to_int_type(c);
  }
  int left;
  // The read area set by underflow points at this member, so it has to live as long as the buffer.
  char c = 0;
};

TEST(CopyFile, EndsTrueOnlyWhenTheWholeInputWasRead) {
  Lines lines;
  std::istringstream empty("");
  std::ostringstream out;
  EXPECT_TRUE(copyFile(empty, out, 0, lines));
  // Compared before the other copies run, because `lines` goes on collecting. An empty input of
  // size 0 is a success and still reports its start and end.
  EXPECT_EQ(lines.texts, (std::vector<std::string>{"Copying 0.00 Bytes", "Done, copied at 0.00 Bytes/s"}));

  std::string big(40000, 'q');
  std::istringstream whole(big);
  std::ostringstream copy;
  EXPECT_TRUE(copyFile(whole, copy, static_cast<long long>(big.size()), lines));
  EXPECT_EQ(copy.str(), big);

  // Breaks off halfway through the announced 40000 bytes, when part of the output has already been
  // written.
  FailingBuffer failing(20000);
  std::istream bad(&failing);
  std::ostringstream partial;
  EXPECT_FALSE(copyFile(bad, partial, 40000, lines));
  // A stream that ends before the size read says it is whole: not whole.
  std::istringstream shorter(std::string(100, 'q'));
  std::ostringstream cut;
  // Only 100 of the announced 200 bytes arrive. Reaching the end of the input without an error is
  // therefore not enough; the amount has to match too.
  EXPECT_FALSE(copyFile(shorter, cut, 200, lines));
}

}  // namespace
