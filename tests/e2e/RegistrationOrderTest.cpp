// The server records the built module hands the host: in the order of the module's
// registration table (the host sees every handler before the interface of the same
// server), each with its tag table, whatever order the server units were linked in.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/Host.h"
#include "simhost/Module.h"
#include "support/RunCommand.h"

namespace {

struct Tag {
  const char* text;
  unsigned tag;
};

// className and name together are the key. Neither is enough alone, because "zantoMapPro" stands
// under six classes and "LayoutGeneric" is used by two servers.
struct Row {
  const char* className;
  const char* name;
  std::vector<Tag> tags;  // empty: no table
};

const std::vector<Tag> texTags = {{"zantoMap", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Texture", 0x40000}};
const std::vector<Tag> shaTags = {{"zantoMap", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Shader", 0x40000}};
const std::vector<Tag> genTags = {
    {"zantoMap Browser", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Image Browser", 0x40000}};
const std::vector<Tag> conTags = {
    {"zantoMap Converter", 0x0}, {"korvel zantoMap", 0x20000}, {"zantoMap Image Converter", 0x40000}};
const std::vector<Tag> nodTags = {
    {"zantoMap", 0x0}, {"zantoMap", 0x20000}, {"korvel/zantoMap", 0x70000}, {"zantoMap Node", 0x40000}};
const std::vector<Tag> nodplusTags = {{"zantoMap Extended", 0x0},
                                      {"zantoMap", 0x20000},
                                      {"korvel/zantoMap", 0x70000},
                                      {"Extended zantoMap Node", 0x40000}};
const std::vector<Tag> nodNMapTags = {{"zantoMap Normal Mapper", 0x0},
                                      {"zantoMap", 0x20000},
                                      {"korvel/zantoMap", 0x70000},
                                      {"zantoMap Normal Mapping Node", 0x40000}};

// The position in this vector is the expected order, so moving a row changes what the tests
// demand. A handler stands directly before the interface of the same name. A new server needs its
// row here and also a change to the literal counts 14u and 13 further down.
const std::vector<Row> kTable = {
    {"LayoutGeneric", "zantoMap_Browser", genTags},    {"ShaderHandler", "zantoMapPro", shaTags},
    {"ShaderInterface", "zantoMapPro", shaTags},       {"TextureHandler", "zantoMapPro", texTags},
    {"TextureInterface", "zantoMapPro", texTags},      {"LayoutGeneric", "zantoMap_Converter", conTags},
    {"Global", "zantoMapCoreServices", {}},            {"NodeHandler", "zantoMapProEx", nodplusTags},
    {"NodeInterface", "zantoMapProEx", nodplusTags},   {"NodeHandler", "zantoMapPro", nodTags},
    {"NodeInterface", "zantoMapPro", nodTags},         {"NodeHandler", "zantoMapProNMap", nodNMapTags},
    {"NodeInterface", "zantoMapProNMap", nodNMapTags},
};

// The row of the table naming this record; -1 when none does.
int rowOf(const char* className, const char* name) {
  // The null checks come first because strcmp must not be given a null pointer. A record that
  // lacks either string matches no row and gives -1.
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (className && name && std::strcmp(kTable[i].className, className) == 0 && std::strcmp(kTable[i].name, name) == 0)
      return static_cast<int>(i);
  return -1;
}

TEST(RegistrationOrder, RecordsFollowTheTableWithTheirTags) {
  // Declared before the module and therefore destroyed after it.
  simhost::Host host;
  simhost::Module module;
  ASSERT_TRUE(module.loadFile(ZM_MODULE_PATH)) << module.error();
  const std::vector<ServerRecord>& servers = module.servers();
  // With an empty list the loop below would run zero times and its checks would pass without
  // looking at anything.
  ASSERT_FALSE(servers.empty());
  // Starts below the first index, so that row 0 counts as rising.
  int previous = -1;
  for (const ServerRecord& s : servers) {
    SCOPED_TRACE(std::string(s.className ? s.className : "") + " " + (s.name ? s.name : ""));
    const int row = rowOf(s.className, s.name);
    // This has to be an ASSERT: a row of -1, cast to size_t further down, would index far outside
    // the table.
    ASSERT_GE(row, 0) << "not a server of the registration table";
    // Strictly greater refuses a repeated record as well as a swapped one, since the second copy
    // has row == previous. Gaps pass: rows 0, 2, 5 would be accepted here, and completeness is
    // checked by the next test.
    EXPECT_GT(row, previous) << "out of the table's order";
    previous = row;
    EXPECT_NE(s.activate, nullptr);
    const std::vector<Tag>& tags = kTable[static_cast<std::size_t>(row)].tags;
    // The core services row has no tags, and the record must then hold a null pointer, not a
    // pointer to an empty table.
    if (tags.empty()) {
      EXPECT_EQ(s.tags, nullptr);
      continue;
    }
    ASSERT_NE(s.tags, nullptr);
    // The counter lives outside the loop because its final value is checked too. The record's
    // table ends at a null string. A table that is too long stops at ASSERT_LT before tags[i] is
    // read out of range, and one that is too short fails the size comparison: the node table must
    // leave i at 4.
    std::size_t i = 0;
    for (; s.tags[i].string; ++i) {
      ASSERT_LT(i, tags.size());
      EXPECT_STREQ(s.tags[i].string, tags[i].text);
      EXPECT_EQ(s.tags[i].tag, tags[i].tag);
    }
    EXPECT_EQ(i, tags.size());
    EXPECT_EQ(s.tags[i].tag, 0u);
  }
  // The two tools and the core services are this build's own.
  for (const char* name : {"zantoMap_Browser", "zantoMap_Converter", "zantoMapCoreServices"}) {
    // The loop above tolerates absent rows, so these three are looked for by name.
    bool found = false;
    for (const ServerRecord& s : servers) found = found || (s.name && std::strcmp(s.name, name) == 0);
    EXPECT_TRUE(found) << name;
  }
  // The host's array ends with one all-zero record.
  const ServerRecord& end = module.descriptor()->servers[servers.size()];
  // This element lies one past the records in servers(), so that list does not count the closing
  // record.
  EXPECT_EQ(end.className, nullptr);
  EXPECT_EQ(end.name, nullptr);
  EXPECT_EQ(end.activate, nullptr);
  EXPECT_EQ(end.tags, nullptr);
  module.shutdown();
}

// All thirteen servers, and nothing else: fourteen records with the zero one.
TEST(RegistrationOrder, TheHostGetsExactlyTheTablesThirteenRecordsAndTheZeroOne) {
  simhost::Host host;
  simhost::Module module;
  ASSERT_TRUE(module.loadFile(ZM_MODULE_PATH)) << module.error();
  const ServerRecord* records = module.descriptor()->servers;
  ASSERT_NE(records, nullptr);
  // A record counts while at least one of its four fields is set, so a half-filled record does not
  // end the count early.
  std::size_t n = 0;
  while (records[n].className || records[n].name || records[n].activate || records[n].tags) ++n;
  // 13 filled records plus the zero one make 14. A wrong count stops the test here, so the loop
  // below does not read beyond the filled records.
  ASSERT_EQ(n + 1, 14u);
  // Compares position by position, so a missing, extra or exchanged server shows up at its index.
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    EXPECT_STREQ(records[i].className, kTable[i].className) << i;
    EXPECT_STREQ(records[i].name, kTable[i].name) << i;
  }
  module.shutdown();
}

TEST(RegistrationOrder, ZmhostListsTheServersInTheTablesOrder) {
  int status = -1;
  const std::string out = zmtest::run(std::string(ZM_ZMHOST_PATH) + " servers " + ZM_MODULE_PATH, status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // "N server(s) in ..."
  int previous = -1, listed = 0;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::size_t next = line.find('\t', tab + 1);
    const std::string className = line.substr(0, tab);
    // A line holds the class, a tab, the name and possibly further columns. In "Global", tab,
    // "zantoMapCoreServices" the first tab is at 6, and with no second one the name runs to the
    // end of the line. Otherwise its length is next - tab - 1.
    const std::string name = line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1);
    const int row = rowOf(className.c_str(), name.c_str());
    // An unknown server fails here as well, because rowOf gives -1 and previous is never below -1.
    ASSERT_GT(row, previous) << line;
    previous = row;
    ++listed;
  }
  // Thirteen strictly rising indices into a table of thirteen rows mean that each row was listed
  // exactly once.
  EXPECT_EQ(listed, 13);
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix. It
  // ties the number in the heading to the lines counted.
  EXPECT_EQ(out.rfind(std::to_string(listed) + " server(s) in", 0), 0u) << out;
}

}  // namespace
