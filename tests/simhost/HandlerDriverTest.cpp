/*
 * Tests the driver that plays the host's part towards plugin handlers: it activates a server,
 * creates and destroys instances, and calls the filled-in entries. The server here is a set of
 * plain C functions that note what reached them in one global record, which the tests then compare
 * with what the driver was asked to do. An activation has to come before instances are created,
 * since it fills in the functions the driver calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "hostapi/handlers.h"
#include "simhost/Commands.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/NodeServices.h"

namespace {

// A plain C server, so the driver is tested without the module's adaptors.
struct Seen {
  int version = 0;
  void* local = nullptr;
  void* serverData = nullptr;
  // Old and new ids in turn, flattened from the list the driver passed.
  std::vector<LWItemID> changes;
  // Counts across the driver's own lifetime too, so a test can read it after the server has gone.
  std::atomic<int> destroyed{0};
};
// Global because the C callbacks get no pointer to a test. It outlives each test, hence the reset
// in SetUp.
Seen seen;

struct Inst {
  void* context;
};

// Context 1 is an agreed marker for a refusal: it sets the error text and returns null. Other
// contexts are only stored, not followed.
HostInstance create(void*, void* context, HostErrorText* error) {
  if (context == reinterpret_cast<void*>(1)) {
    *error = "refused";
    return nullptr;
  }
  return new Inst{context};
}
void destroy(HostInstance i) {
  delete static_cast<Inst*>(i);
  ++seen.destroyed;
}
void changeID(HostInstance, const LWItemID* ids) {
  seen.changes.clear();
  // The list holds pairs and ends at a null old id, so the step is two: a, b, b, c, null gives two
  // rounds.
  for (const LWItemID* p = ids; p[0]; p += 2) {
    seen.changes.push_back(p[0]);
    seen.changes.push_back(p[1]);
  }
}
// The array is static because the caller reads it after the return; the null marks its end.
const LWItemID* useItems(HostInstance) {
  static const LWItemID ids[] = {reinterpret_cast<LWItemID>(0x10), reinterpret_cast<LWItemID>(0x20), nullptr};
  return ids;
}
double texEvaluate(HostInstance, LWTextureAccess* ta) { return ta->worldPos[0] + 1.0; }
// Writes the thread number into the sample, which lets the render test see how samples were shared
// out.
void shaEvaluate(HostInstance, LWShaderAccess* sa) { sa->diffuse = sa->threadNumber; }

int activate(int version, GlobalLookupFunc*, void* local, void* serverData) {
  seen.version = version;
  seen.local = local;
  seen.serverData = serverData;
  auto* rec = static_cast<TextureHandlerRecord*>(local);  // texture and shader share the layout up to flags
  rec->instance->create = &create;
  rec->instance->destroy = &destroy;
  // The item table is absent when the driver activates without item functions, as the second
  // activation in the first test does.
  if (rec->items) {
    rec->items->changeID = &changeID;
    rec->items->useItems = &useItems;
  }
  return 0;
}
int activateTexture(int v, GlobalLookupFunc* g, void* local, void* sd) {
  static_cast<TextureHandlerRecord*>(local)->evaluate = &texEvaluate;
  return activate(v, g, local, sd);
}
int activateShader(int v, GlobalLookupFunc* g, void* local, void* sd) {
  static_cast<ShaderHandlerRecord*>(local)->evaluate = &shaEvaluate;
  return activate(v, g, local, sd);
}
// Returns the version it was given, so the test can see that the driver passes an activation's
// result on.
int activateNode(int version, GlobalLookupFunc*, void* local, void*) {
  auto* rec = static_cast<NodeHandlerRecord*>(local);
  rec->instance->create = &create;
  rec->instance->destroy = &destroy;
  return version;
}

int toolActivations = 0;
LayoutGenericContext* lastTool = nullptr;
// Runs a command through the context and returns its result, so the value set on the command
// service comes back out of the activation.
int activateTool(int, GlobalLookupFunc*, void* local, void*) {
  ++toolActivations;
  lastTool = static_cast<LayoutGenericContext*>(local);
  return lastTool->evaluate(lastTool->data, "Generic_zantoMap_Browser");
}

class HandlerDriver : public ::testing::Test {
 protected:
  // The changes list needs no reset here, since changeID clears it before filling it.
  void SetUp() override {
    seen.version = 0;
    seen.destroyed = 0;
  }
  simhost::Host host;
};

TEST_F(HandlerDriver, ActivationHandsAFreshRecordOfTheKind) {
  int data = 0;
  simhost::HandlerServer server(simhost::HandlerKind::Texture, &activateTexture, &data);
  EXPECT_EQ(server.activate(5), 0);
  EXPECT_EQ(seen.version, 5);
  EXPECT_EQ(seen.serverData, &data);
  EXPECT_EQ(seen.local, &server.textureRecord());
  EXPECT_EQ(server.textureRecord().instance, &server.instanceFuncs());
  EXPECT_NE(server.textureRecord().items, nullptr);
  // Activating again with true leaves the item table out, and the useItems entry from the first
  // activation is gone: nothing carries over.
  server.activate(5, true);
  EXPECT_EQ(server.textureRecord().items, nullptr);
  EXPECT_EQ(server.itemFuncs().useItems, nullptr);
  // Unfilled entries answer as the host would without them.
  EXPECT_EQ(server.flags(nullptr), 0u);
  EXPECT_EQ(server.describe(nullptr), nullptr);
}

TEST_F(HandlerDriver, InstancesLiveFromCreateToDestroy) {
  {
    simhost::HandlerServer server(simhost::HandlerKind::Texture, &activateTexture);
    server.activate(5);
    const char* error = "x";
    EXPECT_EQ(server.create(reinterpret_cast<void*>(1), &error), nullptr);
    EXPECT_STREQ(error, "refused");
    int layer = 0;
    HostInstance a = server.create(&layer, &error);
    // A successful create sets the error to null, so the earlier "refused" does not linger.
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(server.contextOf(a), &layer);
    // The returned instance is dropped on purpose: the server keeps track of it and destroys it
    // when the scope ends, which takes the count from 1 to 2.
    server.create();
    EXPECT_EQ(server.instances().size(), 2u);
    server.destroy(a);
    EXPECT_EQ(seen.destroyed, 1);
  }
  // The rest went with the server.
  EXPECT_EQ(seen.destroyed, 2);
}

TEST_F(HandlerDriver, NodeInstancesGetANodeThatTalksToThem) {
  simhost::HandlerServer server(simhost::HandlerKind::Node, &activateNode);
  ASSERT_EQ(server.activate(1), 1);
  HostInstance inst = server.create();
  // No context was passed, so for a node server the driver makes a node itself and hands it over
  // as the context. Node and instance are linked until the instance is destroyed.
  auto node = static_cast<HostNodeID>(server.contextOf(inst));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(static_cast<Inst*>(inst)->context, node);
  EXPECT_EQ(host.service<simhost::NodeServices>().instanceOf(node), inst);
  server.destroy(inst);
  EXPECT_EQ(host.service<simhost::NodeServices>().instanceOf(node), nullptr);
}

TEST_F(HandlerDriver, ItemCallsTranslateTheHostsLists) {
  simhost::HandlerServer server(simhost::HandlerKind::Texture, &activateTexture);
  server.activate(5);
  HostInstance inst = server.create();
  auto ids = server.useItems(inst);
  // The closing null is not part of the result.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1], reinterpret_cast<LWItemID>(0x20));
  auto a = reinterpret_cast<LWItemID>(1), b = reinterpret_cast<LWItemID>(2), c = reinterpret_cast<LWItemID>(3);
  server.changeID(inst, {{a, b}, {b, c}});
  EXPECT_EQ(seen.changes, (std::vector<LWItemID>{a, b, b, c}));
}

TEST_F(HandlerDriver, RenderSpreadsSamplesOverNumberedThreads) {
  simhost::HandlerServer tex(simhost::HandlerKind::Texture, &activateTexture);
  simhost::HandlerServer sha(simhost::HandlerKind::Shader, &activateShader);
  tex.activate(5);
  sha.activate(4);
  std::vector<LWTextureAccess> ts(100);
  for (int i = 0; i < 100; ++i) ts[i].worldPos[0] = i;
  auto r = tex.render(tex.create(), ts, 4);
  // Results stand at the index of their sample whichever thread computed them: sample 7 gives 8.0.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r[i], i + 1.0);
  std::vector<LWShaderAccess> ss(10);
  sha.render(sha.create(), ss, 3);
  // The shader writes into the samples themselves. With three threads, samples 0, 1, 2, 3 carry
  // thread numbers 0, 1, 2, 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ss[i].diffuse, i % 3);
}

TEST_F(HandlerDriver, GenericToolGetsAContextPerActivation) {
  simhost::GenericTool tool(&activateTool);
  EXPECT_EQ(tool.context(), nullptr);
  // Becomes the result of evaluate, and through the tool's return value that of the activation.
  host.service<simhost::Commands>().setResult(1);
  EXPECT_EQ(tool.activate(), 1);
  LayoutGenericContext* first = tool.context();
  EXPECT_EQ(lastTool, first);
  tool.activate();
  EXPECT_NE(tool.context(), first);
  EXPECT_EQ(tool.activations(), 2);
  EXPECT_EQ(host.service<simhost::Commands>().commands().size(), 2u);
  EXPECT_EQ(host.service<simhost::Commands>().commands()[0], "Generic_zantoMap_Browser");
}

}  // namespace
