// The node servers' records as the host receives them: after the core services, the
// extended node, the image node, then the normal-map node, each handler record before
// the interface record of the same server, with the nodes' tag tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LWServer.h"
#include "simhost/Host.h"
#include "simhost/Module.h"

namespace {

std::vector<std::pair<std::string, unsigned>> tagsOf(const ServerRecord& r) {
  std::vector<std::pair<std::string, unsigned>> tags;
  for (const ServerTagInfo* t = r.tags; t && t->string; ++t) tags.emplace_back(t->string, t->tag);
  return tags;
}

TEST(NodeRegistration, NodeRecordsFollowTheCoreInTheHostsOrder) {
  simhost::Host host;
  simhost::Module module;
  ASSERT_TRUE(module.loadLinked(&_mod_descrip)) << module.error();
  std::vector<const ServerRecord*> nodes;
  std::size_t global = module.servers().size();
  for (std::size_t i = 0; i < module.servers().size(); ++i) {
    const ServerRecord& r = module.servers()[i];
    if (std::string(r.className) == "Global") global = i;
    if (std::string(r.className).rfind("Node", 0) == 0) {
      EXPECT_GT(i, global) << "node records come after the core services";
      nodes.push_back(&r);
    }
  }
  const struct {
    const char* cls;
    const char* name;
    std::vector<std::pair<std::string, unsigned>> tags;
  } expected[] = {
      {"NodeHandler",
       "zantoMapProEx",
       {{"zantoMap Extended", 0x0},
        {"zantoMap", 0x20000},
        {"korvel/zantoMap", 0x70000},
        {"Extended zantoMap Node", 0x40000}}},
      {"NodeInterface", "zantoMapProEx", {}},
      {"NodeHandler",
       "zantoMapPro",
       {{"zantoMap", 0x0}, {"zantoMap", 0x20000}, {"korvel/zantoMap", 0x70000}, {"zantoMap Node", 0x40000}}},
      {"NodeInterface", "zantoMapPro", {}},
      {"NodeHandler",
       "zantoMapProNMap",
       {{"zantoMap Normal Mapper", 0x0},
        {"zantoMap", 0x20000},
        {"korvel/zantoMap", 0x70000},
        {"zantoMap Normal Mapping Node", 0x40000}}},
      {"NodeInterface", "zantoMapProNMap", {}},
  };
  ASSERT_EQ(nodes.size(), std::size(expected));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(nodes[i]->className, expected[i].cls);
    EXPECT_STREQ(nodes[i]->name, expected[i].name);
    // Handler and interface record of one server share the table.
    const ServerRecord& handler = *nodes[i & ~std::size_t(1)];
    EXPECT_EQ(nodes[i]->tags, handler.tags);
    if (!expected[i].tags.empty()) {
      EXPECT_EQ(tagsOf(*nodes[i]), expected[i].tags);
    }
  }
  module.shutdown();
}

}  // namespace
