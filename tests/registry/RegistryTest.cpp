// The registry in a program that links no server unit.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "framework/LWServer.h"

namespace {

// Runs of the start hook are counted in calls[0], of the stop hook in calls[1]. The counts are not
// reset between tests.
int calls[2];
void onStart() { ++calls[0]; }
void onStop() { ++calls[1]; }

TEST(Registry, EmptyRegistryHandsOverOnlyTheZeroRecord) {
  // Holds only if nothing registers itself at program start and other tests leave the list empty,
  // which is why they clear it at their end.
  ASSERT_TRUE(hkit::LWServer::pluginList().empty());
  auto* records = static_cast<ServerRecord*>(hkit::LWServer::Startup());
  // Even without plug-ins there is an array. Its single zero record is the end mark for a reader
  // that walks the records until className is null.
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records[0].className, nullptr);
  EXPECT_EQ(records[0].name, nullptr);
  EXPECT_EQ(records[0].activate, nullptr);
  EXPECT_EQ(records[0].tags, nullptr);
  // The module descriptor must point to the very array Startup returned, since that is where a
  // host finds the records.
  EXPECT_EQ(_mod_descrip.servers, records);
  hkit::LWServer::Shutdown(records);
}

// Stands in as an entry point. The tests store its address but do not call it.
int activateA(int, GlobalLookupFunc*, void*, void*) { return 0; }
// The null entry ends the list. The array is static because the records keep a pointer to it, as
// the pointer comparison below shows.
ServerTagInfo tags[] = {{"zantoMap", 0x0}, {nullptr, 0}};

TEST(Registry, RecordsInRegistrationOrderThenZeroAndHooksRun) {
  hkit::LWServer::startupList().push_back(&onStart);
  hkit::LWServer::shutdownList().push_back(&onStop);
  hkit::LWServer::AddPlugin("TextureHandler", "a", &activateA, tags);
  hkit::LWServer::AddPlugin("Global", "b", &activateA, nullptr);
  // Two plug-ins give three records: indexes 0 and 1 in the order they were added, and the zero
  // record at 2.
  auto* records = static_cast<ServerRecord*>(hkit::LWServer::Startup());
  EXPECT_EQ(calls[0], 1);
  EXPECT_STREQ(records[0].className, "TextureHandler");
  EXPECT_EQ(records[0].tags, tags);
  EXPECT_STREQ(records[1].name, "b");
  EXPECT_EQ(records[2].className, nullptr);
  hkit::LWServer::Shutdown(records);
  EXPECT_EQ(calls[1], 1);
  // A null array frees nothing and still runs the hooks.
  hkit::LWServer::Shutdown(nullptr);
  EXPECT_EQ(calls[1], 2);
  // Removes the plug-ins for the next test. The two hooks stay in their lists, so later Startup
  // and Shutdown calls still run them.
  hkit::LWServer::pluginList().clear();
}

// The units' initialisers may run in any order; the host still sees the records grouped
// by unit, each unit's records in the order it added them.
TEST(Registry, RecordsFollowTheUnitOrderWhateverOrderUnitsRegisterIn) {
  using U = hkit::ServerUnit;
  // One AddPlugin call reduced to what the test compares. The unit decides the place in the sorted
  // result and is not part of a record.
  struct Row {
    U unit;
    const char* className;
    const char* name;
  };
  // Registered in this (scrambled) order: nodes first, the registration unit last,
  // a record of no listed unit in the middle.
  const Row registered[] = {
      {U::NodeNMap, "NodeHandler", "zantoMapProNMap"},   {U::Node, "NodeHandler", "zantoMapPro"},
      {U::NodeNMap, "NodeInterface", "zantoMapProNMap"}, {U::Other, "Global", "other"},
      {U::CoreServices, "Global", "zantoMapCoreServices"}, {U::NodeEx, "NodeHandler", "zantoMapProEx"},
      {U::Node, "NodeInterface", "zantoMapPro"},         {U::RegistrationConverter, "LayoutGeneric", "zantoMap_Converter"},
      {U::NodeEx, "NodeInterface", "zantoMapProEx"},     {U::Registration, "ShaderHandler", "zantoMapPro"},
      {U::Registration, "ShaderInterface", "zantoMapPro"}, {U::Registration, "TextureHandler", "zantoMapPro"},
      {U::Registration, "TextureInterface", "zantoMapPro"}, {U::RegistrationBrowser, "LayoutGeneric", "zantoMap_Browser"},
  };
  for (const Row& r : registered) hkit::LWServer::AddPlugin(r.unit, r.className, r.name, &activateA, nullptr);
  // For example, the zantoMapProNMap handler is added first but comes out at index 11, with its
  // interface right after it at 12. The record of unit Other moves from the middle to the end.
  const Row expected[] = {
      {U::RegistrationBrowser, "LayoutGeneric", "zantoMap_Browser"},  {U::Registration, "ShaderHandler", "zantoMapPro"},
      {U::Registration, "ShaderInterface", "zantoMapPro"},     {U::Registration, "TextureHandler", "zantoMapPro"},
      {U::Registration, "TextureInterface", "zantoMapPro"},    {U::RegistrationConverter, "LayoutGeneric", "zantoMap_Converter"},
      {U::CoreServices, "Global", "zantoMapCoreServices"},     {U::NodeEx, "NodeHandler", "zantoMapProEx"},
      {U::NodeEx, "NodeInterface", "zantoMapProEx"},           {U::Node, "NodeHandler", "zantoMapPro"},
      {U::Node, "NodeInterface", "zantoMapPro"},               {U::NodeNMap, "NodeHandler", "zantoMapProNMap"},
      {U::NodeNMap, "NodeInterface", "zantoMapProNMap"},       {U::Other, "Global", "other"},
  };
  auto* records = static_cast<ServerRecord*>(hkit::LWServer::Startup());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // The index is streamed so that a failure shows which position is wrong.
    EXPECT_STREQ(records[i].className, expected[i].className) << i;
    EXPECT_STREQ(records[i].name, expected[i].name) << i;
  }
  // Checks the end mark at index 14, which also proves that no extra record was added.
  EXPECT_EQ(records[std::size(expected)].className, nullptr);
  hkit::LWServer::Shutdown(records);
  hkit::LWServer::pluginList().clear();
}

}  // namespace
