/*
 * Checks how a file name is split against the host's content directory, joined again, saved and
 * loaded, using real files in a temporary directory. A full name is divided into folder and file
 * name, and the inside flag decides whether the relative name leaves out the content directory.
 * buildFullName joins the parts again, while setRelativeName goes the other way: it looks a name
 * up on disk and keeps it as given when nothing is found. The directory lookups beneath this are
 * tested on their own at the end.
 */
#include "framework/FileName.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/DirInfo.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "simhost/BlockState.h"
#include "simhost/Directories.h"
#include "simhost/Host.h"
#include "support/TempDir.h"

namespace {

// The parent folders are made first because an output stream does not create them. The temporary
// stream closes at once, so the file exists when the call returns.
void touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "x";
}

// A content directory <tmp>/Scene/ with Images/a.exr and a.exr in it.
class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    scene = dir / "Scene";
    touch(scene + "/Images/a.exr");
    touch(scene + "/a.exr");
    // Given with a trailing "/", while scene itself has none. The expected names below add their
    // own separators to scene.
    dirs().setDirectory("Content", scene + "/");
  }
  simhost::Directories& dirs() { return host.service<simhost::Directories>(); }

  simhost::Host host;
  zmtest::TempDir dir;
  std::string scene;
};

// One input and the parts expected from it. rebuilt can differ from fullName: "@//a.exr" comes
// back with a single separator.
struct SplitCase {
  const char* what;
  std::string fullName;  // under "@" the content directory without its "/"
  bool inside;
  std::string path;
  std::string name;
  std::string relative;
  std::string rebuilt;
};

std::string expand(const std::string& s, const std::string& scene) {
  std::string out = s;
  // Replaces each "@", so "@2/x.exr" becomes the sibling folder Scene2. The search restarts at the
  // beginning after each replacement, so the directory must not contain "@" itself or the loop
  // would not end.
  for (std::size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, scene);
  return out;
}

TEST_F(FileNames, SplitAndRebuildAsTheTableSays) {
  const SplitCase cases[] = {
      {"inside, in a folder", "@/Images/a.exr", true, "Images", "a.exr", "Images/a.exr", "@/Images/a.exr"},
      {"resolved from a bare name", "@//a.exr", true, "", "a.exr", "a.exr", "@/a.exr"},
      {"absolute, directly in the directory", "@/a.exr", false, "@", "a.exr", "@/a.exr", "@/a.exr"},
      {"elsewhere", "/Volumes/Maps/b.exr", false, "/Volumes/Maps", "b.exr", "/Volumes/Maps/b.exr",
       "/Volumes/Maps/b.exr"},
      // A backslash and ":" are characters of a name here, not separators.
      {"a backslash in a name", "@/Images/back\\slash.exr", true, "Images", "back\\slash.exr",
       "Images/back\\slash.exr", "@/Images/back\\slash.exr"},
      {"backslashes and a colon", "/d/C:\\maps\\a.exr", false, "/d", "C:\\maps\\a.exr", "/d/C:\\maps\\a.exr",
       "/d/C:\\maps\\a.exr"},
      {"no directory at all", "a.exr", false, "", "a.exr", "a.exr", "a.exr"},
      {"a sibling folder with the same start", "@2/x.exr", false, "@2", "x.exr", "@2/x.exr", "@2/x.exr"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    hkit::FileName f;
    // The order matters: the full name is set and split, the parts are read, and then the name is
    // built from those parts.
    f.setFullName(expand(c.fullName, scene));
    f.splitFileName();
    EXPECT_EQ(f.isInside(), c.inside);
    EXPECT_EQ(f.getRelativeName(), expand(c.relative, scene));
    EXPECT_EQ(f.getPath(), expand(c.path, scene));
    EXPECT_EQ(f.getFileName(), c.name);
    f.buildFullName();
    EXPECT_TRUE(f.isBuilt());
    // Compared after rebuilding, so this tests the joined parts and not the text that was put in.
    EXPECT_EQ(f.getFullName(), expand(c.rebuilt, scene));
  }
}

TEST_F(FileNames, ResolvingFindsNamesUnderTheContentDirectory) {
  hkit::FileName f;
  EXPECT_TRUE(f.setRelativeName("Images/a.exr"));
  // The doubled separator is expected. For a file directly in the content directory it is what
  // tells a resolved bare name, split as inside, from an absolute name, which stays absolute.
  EXPECT_EQ(f.getFullName(), scene + "//Images/a.exr");
  // The parts are already filled: setRelativeName needs no separate split.
  EXPECT_EQ(f.getPath(), "Images");
  EXPECT_EQ(f.getFileName(), "a.exr");
  EXPECT_STREQ(f.getRelativeNameC(), "Images/a.exr");

  // The same file by its absolute name stays absolute; by its bare name it is relative.
  hkit::FileName absolute;
  EXPECT_TRUE(absolute.setRelativeName(scene + "/a.exr"));
  EXPECT_EQ(absolute.getRelativeName(), scene + "/a.exr");
  hkit::FileName bare;
  EXPECT_TRUE(bare.setRelativeName("a.exr"));
  EXPECT_EQ(bare.getRelativeName(), "a.exr");

  hkit::FileName missing;
  // The result tells whether the file was found, and a miss still stores the name.
  EXPECT_FALSE(missing.setRelativeName("Images/none.exr"));
  EXPECT_EQ(missing.getFullName(), "Images/none.exr") << "a missing name stays as given";
  EXPECT_EQ(missing.getRelativeName(), "Images/none.exr");
}

TEST_F(FileNames, ANameMovesToAnotherMachinesContentDirectory) {
  simhost::BlockWriter w;
  {
    hkit::FileName f;
    ASSERT_TRUE(f.setRelativeName("Images/a.exr"));
    f.Save(hkit::SaveState(w.state()));
  }
  // The block holds one string, the relative name. The content directory is not written, which is
  // what lets the name move.
  EXPECT_EQ(simhost::describeRecords(w.bytes()), "\"Images/a.exr\"");
  const std::string other = dir / "Other";
  // The file has to exist in the new directory too, because a name is resolved by finding it on
  // disk.
  touch(other + "/Images/a.exr");
  dirs().setDirectory("Content", other);  // given without its "/"
  simhost::BlockReader r(w.bytes());
  hkit::FileName back;
  // A null pointer from Load means no error.
  EXPECT_EQ(back.Load(hkit::LoadState(r.state())), nullptr);
  EXPECT_EQ(back.getFullName(), other + "//Images/a.exr");
  back.buildFullName();
  EXPECT_EQ(back.getFullName(), other + "/Images/a.exr");
}

TEST_F(FileNames, LoadingAnEmptyStringChangesNothing) {
  simhost::BlockWriter w;
  // The empty record is written by hand through the state's own function, so the test does not
  // depend on what Save does with an empty name.
  w.state()->writeStr(w.state()->writeData, "");
  hkit::FileName f;
  f.setFullName("/keep/me.exr");
  f.splitFileName();
  simhost::BlockReader r(w.bytes());
  EXPECT_EQ(f.Load(hkit::LoadState(r.state())), nullptr);
  EXPECT_EQ(f.getFullName(), "/keep/me.exr");
  // /keep lies outside the content directory, so the relative name is the full one.
  EXPECT_EQ(f.getRelativeName(), "/keep/me.exr");
}

TEST_F(FileNames, ExtensionsCountOnlyADotAfterTheLastSeparator) {
  struct Case {
    const char* full;
    const char* fullAfter;
    const char* nameAfter;
  } cases[] = {
      {"a.png", "a.exr", "a.exr"},
      {"a", "a.exr", "a.exr"},
      {"x.y/a", "x.y/a.exr", "a.exr"},
      {"/d/v1.2/tile", "/d/v1.2/tile.exr", "tile.exr"},
      {"/d/v1.2/tile.tif", "/d/v1.2/tile.exr", "tile.exr"},
      {"/d/v1\\x.2\\tile", "/d/v1\\x.exr", "v1\\x.exr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    hkit::FileName f;
    f.setFullName(c.full);
    f.buildFullName();
    // Puts the original text back after building, so setExtension starts from exactly what the
    // table gives. The built flag is still set at this point, as the ASSERT below confirms.
    f.setFullName(c.full);
    f.splitFileName();
    ASSERT_TRUE(f.isBuilt());
    f.setExtension(".exr");
    // A new extension makes the built state stale, so the flag must drop.
    EXPECT_FALSE(f.isBuilt());
    // In "/d/v1.2/tile" the dot belongs to a folder, so the extension is appended. In the last
    // case the backslashes are part of the name, so the text from the last dot on, ".2\tile", is
    // replaced.
    EXPECT_EQ(f.getFullName(), c.fullAfter);
    EXPECT_EQ(f.getFileName(), c.nameAfter);
  }
  // Counts from the last dot and keeps it in the result.
  EXPECT_EQ(hkit::FileName::extractExtension("a.b.exr"), ".exr");
  EXPECT_EQ(hkit::FileName::extractExtension("noext"), "");
  EXPECT_EQ(hkit::FileName::extractExtension("/d/v1.2/tile"), "");
  // The extension is taken from the brackets at the end, not from "(tiled)". Text without a proper
  // pair of brackets gives an empty string.
  EXPECT_EQ(hkit::FileName::extractImageExtension("OpenEXR (tiled) (.exr)"), ".exr");
  EXPECT_EQ(hkit::FileName::extractImageExtension("PNG"), "");
  EXPECT_EQ(hkit::FileName::extractImageExtension("odd ) order ("), "");
}

TEST_F(FileNames, ExistsMeansAReadableFile) {
  EXPECT_TRUE(hkit::FileName::Exists(scene + "/a.exr"));
  EXPECT_FALSE(hkit::FileName::Exists(scene + "/b.exr"));
  EXPECT_FALSE(hkit::FileName::Exists(scene)) << "a directory is not a file";
  EXPECT_FALSE(hkit::FileName::Exists(""));
  // Scene loading tests every saved name: a FIFO without a writer must answer at once.
  const std::string fifo = scene + "/pipe.exr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so a plain open would hang the test
  // here instead of failing it.
  EXPECT_FALSE(hkit::FileName::Exists(fifo));
  hkit::FileName f;
  EXPECT_FALSE(f.setRelativeName("pipe.exr"));
}

TEST_F(FileNames, DirectoriesOfTheHost) {
  dirs().setDirectory("Settings", "/prefs");
  dirs().setDirectory("Images", "/img/");
  hkit::DirInfo content;
  EXPECT_STREQ(content.getType(), "Content");
  EXPECT_EQ(content.GetDirectory(), scene + "/");
  // Set without a trailing "/" and returned with one, so a caller can append a name directly.
  EXPECT_EQ(content.GetDirectory("Settings"), "/prefs/");
  EXPECT_EQ(content.GetDirectory("Images"), "/img/") << "no second separator is added";
  EXPECT_EQ(content.GetDirectory("Unknown"), "");
  // A null or empty type falls back to the content directory.
  EXPECT_STREQ(hkit::DirInfo(nullptr).getType(), "Content");
  EXPECT_STREQ(hkit::DirInfo("").getType(), "Content");
  EXPECT_EQ(hkit::DirInfo("Settings").GetDirectory(), "/prefs/");
}

TEST_F(FileNames, StripPathCutsOnlyAtAComponent) {
  dirs().setDirectory("Content", "/u/Scene");
  hkit::DirInfo d;
  EXPECT_EQ(d.stripPath("/u/Scene/x.exr"), "x.exr");
  // The directory itself leaves nothing, with or without its trailing separator.
  EXPECT_EQ(d.stripPath("/u/Scene"), "");
  // The text matches as far as "/u/Scene", but the next character is "2" and not a separator, so
  // nothing is cut.
  EXPECT_EQ(d.stripPath("/u/Scene2/x.exr"), "/u/Scene2/x.exr");
  EXPECT_EQ(d.stripPath("/v/x.exr"), "/v/x.exr");
  dirs().setDirectory("Content", "/u/Scene/");
  EXPECT_EQ(d.stripPath("/u/Scene/x.exr"), "x.exr");
  // Cutting "/u/Scene/" leaves "/x.exr", which would read as an absolute path if the second
  // separator stayed.
  EXPECT_EQ(d.stripPath("/u/Scene//x.exr"), "x.exr") << "one more separator is skipped";
  EXPECT_EQ(d.stripPath("/u/Scene/"), "");
}

TEST_F(FileNames, AnEmptyOrMissingDirectoryIsNeverInside) {
  // The withheld service comes second because it is not given back within this test.
  for (bool withheld : {false, true}) {
    SCOPED_TRACE(withheld ? "no Directory Info" : "empty Content directory");
    if (withheld)
      host.withhold(hostapi::kDirectoryInfoGlobal);
    else
      dirs().setDirectory("Content", "");
    hkit::DirInfo d;
    EXPECT_EQ(d.GetDirectory(), "");
    // An empty directory is a prefix of every path. Cutting there would take the leading "/" and
    // make an absolute name relative.
    EXPECT_EQ(d.stripPath("/abs/x.exr"), "/abs/x.exr");
    hkit::FileName f;
    f.setFullName("/abs/x.exr");
    EXPECT_EQ(f.getPath(), "/abs");
    EXPECT_FALSE(f.isInside());
    f.buildFullName();
    EXPECT_EQ(f.getFullName(), "/abs/x.exr");
    // Joining an empty directory with the name would give "/a.exr", a file at the root.
    EXPECT_FALSE(f.setRelativeName("a.exr")) << "not looked for at the root";
    EXPECT_EQ(f.getFullName(), "a.exr");
  }
}

}  // namespace
