/*
 * Checks how PluginList finds the host's extension configuration and which loaders it takes from
 * it, using the simulated host of LoaderHost. The host's own "Extensions N" file is tried first,
 * then the path remembered in zantoMapExt.cfg, and after that the user is asked with a yes/no
 * question and a file request. The tests script those answers beforehand and afterwards inspect
 * the messages, requests and file openings the host recorded. Tests of the fallbacks first delete
 * the configuration that SetUp has written.
 */
#include "conversion/PluginList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "LoaderTestSupport.h"
#include "hostapi/items.h"

using loadertest::ConfigEntry;
using loadertest::ReadText;
using loadertest::WriteConfiguration;
using loadertest::WriteRemembered;

namespace {

// A configuration as another host version might write it: a block the reader does not
// know first, and the fields of each entry in another order.
void WriteUnusualConfiguration(const std::string& path, const std::vector<ConfigEntry>& entries) {
  // The file is declared before the SaveState that writes through it, so it is destroyed after it.
  hkit::File file(path, hkit::File::Write, hostapi::kTextIO);
  ASSERT_TRUE(file.isOpen()) << path;
  hkit::SaveState s(file.getSaveState());
  loadertest::stringBlock(s, {hostapi::fourCC('O', 'T', 'H', 'R'), "Other"}, "skipped");
  for (const ConfigEntry& e : entries) {
    // The flag is false because the entry contains further blocks; stringBlock passes true for
    // blocks that hold just a value.
    s.beginBlk({hostapi::fourCC('E', 'N', 'T', 'R'), "Entry"}, false);
    loadertest::stringBlock(s, {hostapi::fourCC('M', 'O', 'D', 'L'), "Module"}, e.module);
    loadertest::stringBlock(s, {hostapi::fourCC('N', 'A', 'M', 'E'), "Name"}, e.name);
    loadertest::stringBlock(s, {hostapi::fourCC('C', 'L', 'A', 'S'), "Class"}, e.serverClass);
    s.endBlk();
  }
}

// Adds shortcuts to the shared fixture. A new PluginList is made for each read, so nothing carries
// over between reads except the files and the state of the simulated host.
class PluginListTest : public loadertest::LoaderHost {
 protected:
  PluginList read() {
    PluginList list("ImageLoader");
    list.CreateList();
    return list;
  }
  // Keeps the order in which getEntries delivers the names, since the tests compare order as well
  // as content.
  std::vector<std::string> names(const PluginList& list) {
    std::vector<std::string> out;
    for (const auto& [name, entry] : list.getEntries()) out.push_back(name);
    return out;
  }
  // Counts how often the simulated host opened exactly this path, which shows whether a file was
  // consulted at all.
  int opened(const std::string& path) {
    int n = 0;
    for (const auto& o : fileIO.openings())
      if (o.path == path) ++n;
    return n;
  }
  std::string other() const { return dir / "elsewhere.cfg"; }
};

TEST_F(PluginListTest, ReadsTheLoadersOfTheHostsVersionInNameOrder) {
  // Replaces the configuration from SetUp. The entries cover a duplicate name, a foreign class, a
  // class in lower case and names out of order.
  WriteUnusualConfiguration(extensions(), {{"ImageLoader", "Zeta", "/m/zeta.so"},
                                           {"ImageSaver", "Alpha", "/m/saver.so"},
                                           {"ImageLoader", "Beta", "/m/beta.so"},
                                           {"ImageLoader", "Zeta", "/m/second-zeta.so"},
                                           {"imageloader", "Gamma", "/m/gamma.so"}});
  const PluginList list = read();
  // Byte-wise order, the first entry of a name kept, other classes (letter case too) left out.
  EXPECT_EQ(names(list), (std::vector<std::string>{"Beta", "Zeta"}));
  EXPECT_EQ(list.find("Zeta")->module, "/m/zeta.so");
  // While the host's own configuration can be read, the remembered file is not even opened.
  EXPECT_EQ(opened(remembered()), 0);
  EXPECT_TRUE(messages.all().empty());

  // A host of another major version has its own configuration.
  host.setProductInfo(simhost::Host::productInfoFor(11, 0));
  hkit::LightWave::Init();
  std::string path;
  PluginList eleven("ImageLoader");
  // Neither the version 11 file nor a remembered one exists, so the result is false, yet path
  // still receives the name that was looked for.
  EXPECT_FALSE(eleven.getLWExt(path));
  EXPECT_EQ(path, settings() + "/Extensions 11");
}

TEST_F(PluginListTest, RelativeModulesLieInTheInstallDirectoryWhenTheHostSaysSo) {
  directories.setDirectory("Install", "/lw/install");
  WriteConfiguration(extensions(), {{"ImageLoader", "Relative", "Plugins/input.so"},
                                    {"ImageLoader", "Absolute", "/opt/loaders/input.so"}});
  PluginList offered = read();
  EXPECT_EQ(offered.find("Relative")->module, "/lw/install/Plugins/input.so");
  EXPECT_EQ(offered.find("Absolute")->module, "/opt/loaders/input.so");

  // Without this global the relative path stays as written, although the install directory is
  // still set.
  host.withhold(hostapi::kServerInfoGlobal);
  PluginList withheld = read();
  EXPECT_EQ(withheld.find("Relative")->module, "Plugins/input.so");
}

TEST_F(PluginListTest, RememberedConfiguration) {
  // The remembered file only matters when the host's own configuration is absent.
  std::filesystem::remove(extensions());
  WriteConfiguration(other(), {{"ImageLoader", "Remembered", "/m/r.so"}});
  struct Case {
    int version;
    // In turn: the known version with an existing file, an unknown version with the same file, and
    // the known version with a path that does not exist. Only the first may be used.
    std::string path;
    bool used;
  } cases[] = {{1, other(), true}, {2, other(), false}, {1, dir / "missing.cfg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    WriteRemembered(remembered(), c.version, c.path);
    // Clearing at the start of each round makes the counts hold for that round alone, and leaves
    // the last round's question for the checks after the loop.
    messages.clear();
    std::string path;
    PluginList list("ImageLoader");
    EXPECT_EQ(list.getLWExt(path), c.used);
    list.CreateList();  // the question is answered no
    EXPECT_EQ(names(list), c.used ? std::vector<std::string>{"Remembered"} : std::vector<std::string>{});
    EXPECT_EQ(messages.ofKind("yesno").size(), c.used ? 0u : 1u);
  }
  // The question names the last path tried.
  const auto asked = messages.ofKind("yesno").at(0);
  EXPECT_EQ(asked.title, "zantoMap: Can't load the plugin preferences");
  EXPECT_EQ(asked.line1, dir / "missing.cfg");
  EXPECT_EQ(asked.line2, "was not found. Would you like to select a different file?");
}

TEST_F(PluginListTest, CancelledRequestAsksAgainAndNoLeavesTheListEmpty) {
  std::filesystem::remove(extensions());
  // Yes opens the file request, which is cancelled; the question then returns and is answered no.
  // That makes two questions but a single request.
  messages.scriptAnswers({1, 0});
  requests.cancel();
  EXPECT_TRUE(read().getEntries().empty());
  EXPECT_EQ(messages.ofKind("yesno").size(), 2u);
  ASSERT_EQ(requests.posted().size(), 1u);
  const simhost::PostedRequest posted = requests.posted()[0];
  EXPECT_EQ(posted.type, hostapi::kRequestLoad);
  EXPECT_EQ(posted.title, "Select a lwext.cfg preferences file");
  EXPECT_EQ(posted.fileType, "Settings|*.cfg");
  EXPECT_EQ(posted.path, settings() + "/");
  EXPECT_EQ(posted.baseName, extensions());
  EXPECT_EQ(posted.bufLen, 1024);
  EXPECT_FALSE(std::filesystem::exists(remembered()));
}

TEST_F(PluginListTest, AGoodPickIsRememberedAndUsedAtOnce) {
  std::filesystem::remove(extensions());
  WriteConfiguration(other(), {{"ImageLoader", "Picked", "/m/p.so"}});
  messages.scriptAnswers({1});
  requests.pick(other());
  EXPECT_EQ(names(read()), std::vector<std::string>{"Picked"});
  EXPECT_EQ(messages.ofKind("yesno").size(), 1u);

  // A second list finds the picked path through the remembered file, without another question.
  std::string path;
  PluginList again("ImageLoader");
  EXPECT_TRUE(again.getLWExt(path));
  EXPECT_EQ(path, other());

  // Where the remembered file cannot be written, the pick still ends the question.
  std::filesystem::remove(remembered());
  // The host's configuration and the remembered file are both sought in this directory, which does
  // not exist. The entries can therefore only come from the pick itself, and the failed save must
  // not bring the question back.
  directories.setDirectory("Settings", dir / "not-there");
  messages.clear();
  messages.scriptAnswers({1});
  requests.pick(other());
  EXPECT_EQ(names(read()), std::vector<std::string>{"Picked"});
  EXPECT_EQ(messages.ofKind("yesno").size(), 1u);
}

TEST_F(PluginListTest, ABadPickLeavesTheRememberedFileAlone) {
  std::filesystem::remove(extensions());
  // A file from a newer version: not used, and not to be overwritten by a bad pick.
  WriteRemembered(remembered(), 2, other());
  // Kept to compare the complete contents afterwards, as a rewrite with the same path but another
  // version would also be wrong.
  const std::string before = ReadText(remembered());
  const std::string bad = dir / "not-a-configuration.txt";
  // The picked file exists, so the error arises from its contents and not from a missing path.
  std::ofstream(bad) << "text";
  // Yes leads to the bad pick and its error message; the question then comes again and is answered
  // no.
  messages.scriptAnswers({1, 0});
  requests.pick(bad);
  EXPECT_TRUE(read().getEntries().empty());
  ASSERT_EQ(messages.ofKind("error").size(), 1u);
  EXPECT_EQ(messages.ofKind("error")[0].line1, bad);
  EXPECT_EQ(messages.ofKind("error")[0].line2, "Is not a valid file");
  EXPECT_EQ(messages.ofKind("yesno").size(), 2u);
  EXPECT_EQ(ReadText(remembered()), before);
}

}  // namespace
