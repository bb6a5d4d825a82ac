// The registry in a program that links no server unit.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/LWServer.h"

namespace {

int calls[2];
void onStart() { ++calls[0]; }
void onStop() { ++calls[1]; }

TEST(Registry, EmptyRegistryHandsOverOnlyTheZeroRecord) {
  ASSERT_TRUE(hkit::LWServer::pluginList().empty());
  auto* records = static_cast<ServerRecord*>(hkit::LWServer::Startup());
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records[0].className, nullptr);
  EXPECT_EQ(records[0].name, nullptr);
  EXPECT_EQ(records[0].activate, nullptr);
  EXPECT_EQ(records[0].tags, nullptr);
  EXPECT_EQ(_mod_descrip.servers, records);
  hkit::LWServer::Shutdown(records);
}

int activateA(int, GlobalLookupFunc*, void*, void*) { return 0; }
ServerTagInfo tags[] = {{"zantoMap", 0x0}, {nullptr, 0}};

TEST(Registry, RecordsInRegistrationOrderThenZeroAndHooksRun) {
  hkit::LWServer::startupList().push_back(&onStart);
  hkit::LWServer::shutdownList().push_back(&onStop);
  hkit::LWServer::AddPlugin("TextureHandler", "a", &activateA, tags);
  hkit::LWServer::AddPlugin("Global", "b", &activateA, nullptr);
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
  hkit::LWServer::pluginList().clear();
}

}  // namespace
