/*
 * Drives the simulated host's node services from both sides: as a plugin would, through function
 * tables looked up by global name, and as the host, through NodeServices, which makes nodes,
 * connects inputs and reads back what was recorded. Handles made through a table are passed
 * straight to NodeServices, so both must act on the same host. The tests cover colour blending,
 * the life of inputs and outputs, per-node state and values computed for each sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hostapi/handlers.h"
#include "hostapi/nodes.h"
#include "simhost/Host.h"
#include "simhost/NodeServices.h"

namespace {

// The cast is unchecked, so T has to be the struct that belongs to the global's name.
template <class T>
T* table(const char* name) {
  return static_cast<T*>(simhost::Host::globalLookup(name, 0));
}

// Shared by the whole file and not reset between tests, so read these only after a connect,
// disconnect or sourceGone in the same test.
int lastEvent = -1;
void* lastData = nullptr;
int onInput(void* data, HostInputID, LWNodalEvent event, ConnectionType) {
  lastEvent = event;
  lastData = data;
  return 1;
}

// Each test gets its own host, built before the body runs; table() needs one alive, since its
// lookup is static and takes no host.
class NodeServicesTest : public ::testing::Test {
 protected:
  simhost::NodeServices& svc() { return host.service<simhost::NodeServices>(); }
  simhost::Host host;
};

TEST_F(NodeServicesTest, BlendModesOfThisHost) {
  auto* util = table<LWNodeUtilityFuncs>(hostapi::kNodeUtilityGlobal);
  const double c[4] = {0.5, 0.25, 1.0, 1.0};
  const double b[3] = {0.5, 0.5, 0.5};
  // Results are not clamped: mode 1 gives 0.5 + 1.0 = 1.5 in blue and mode 2 gives 0.5 - 1.0 =
  // -0.5. Alpha mixes the result with the background b: at 0.5, Normal green is 0.5 * 0.25 + 0.5 *
  // 0.5 = 0.375.
  struct Case {
    int mode;
    double alpha;
    double r, g, bl;
  } cases[] = {
      {0, 1.0, 0.5, 0.25, 1.0},      // Normal
      {0, 0.5, 0.5, 0.375, 0.75},    // Normal, half
      {0, 0.0, 0.5, 0.5, 0.5},       // nothing of the colour
      {1, 1.0, 1.0, 0.75, 1.5},      // Additive
      {2, 1.0, 0.0, 0.25, -0.5},     // Subtractive
      {3, 1.0, 0.25, 0.125, 0.5},    // Multiply
      {4, 1.0, 0.75, 0.625, 1.0},    // Screen
      {5, 1.0, 0.5, 0.25, 0.5},      // Darken
      {6, 1.0, 0.5, 0.5, 1.0},       // Lighten
      {7, 1.0, 0.0, 0.25, 0.5},      // Difference
      {11, 1.0, 0.5, 0.5, 0.5},      // Red
      {13, 1.0, 0.5, 0.5, 1.0},      // Blue
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    // 9 is no expected result, so a channel that blend leaves unwritten shows up.
    double r[3] = {9, 9, 9};
    util->blend(r, c, b, k.alpha, k.mode);
    EXPECT_DOUBLE_EQ(r[0], k.r);
    EXPECT_DOUBLE_EQ(r[1], k.g);
    EXPECT_DOUBLE_EQ(r[2], k.bl);
  }
}

TEST_F(NodeServicesTest, InputsRecordTheirServiceAndAnswerOnlyWhenConnected) {
  HostNodeID node = svc().makeNode("zantoMapPro");
  int owner = 0;
  // The address given here comes back as the callback's data, which is checked after the first
  // connect.
  svc().attachInstance(node, &owner);
  auto* in1 = table<LWNodeInputFuncs>(hostapi::kNodeInputGlobal);
  auto* in2 = table<LWNodeInputFuncs>(hostapi::kNodeInput2Global);
  HostInputID q = in1->create(node, hostapi::kScalarConnection, "Quality", &onInput);
  HostInputID s = in2->create(node, hostapi::kVectorConnection, "Scale", &onInput);
  HostInputID m = in2->create(node, hostapi::kIntegerConnection, "Blending", &onInput);
  auto list = svc().inputs(node);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].service, "NodeInputFuncs");
  EXPECT_EQ(list[1].service, "NodeInputFuncs 2");
  EXPECT_EQ(list[2].name, "Blending");

  // Starting values that evaluate must leave alone while an input is unconnected: it returns 0 and
  // v stays -1.
  double v = -1, vec[3] = {7, 7, 7};
  int mode = -1;
  EXPECT_EQ(in1->evaluate(q, nullptr, &v), 0);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(in1->check(q), 0);
  EXPECT_EQ(svc().connect(q, {0.5, 0, 0}), 1);
  EXPECT_EQ(lastEvent, hostapi::kInputConnected);
  EXPECT_EQ(lastData, &owner);
  // A connection carries three doubles whatever the input's type. Evaluate writes by type: one
  // double for a scalar, three for a vector, an int for an integer, so the receiving buffer has to
  // match.
  svc().connect(s, {1, 2, 3});
  svc().connect(m, {4, 0, 0});
  EXPECT_EQ(in1->evaluate(q, nullptr, &v), 1);
  EXPECT_EQ(v, 0.5);
  EXPECT_EQ(in2->evaluate(s, nullptr, vec), 1);
  EXPECT_EQ(vec[2], 3.0);
  EXPECT_EQ(in2->evaluate(m, nullptr, &mode), 1);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(svc().disconnect(q), 1);
  EXPECT_EQ(lastEvent, hostapi::kInputDisconnected);
  EXPECT_EQ(in1->check(q), 0);
  // A vanished source raises its own event, but the input ends up unconnected just as after a
  // disconnect.
  EXPECT_EQ(svc().sourceGone(s), 1);
  EXPECT_EQ(lastEvent, hostapi::kInputSourceGone);
  EXPECT_EQ(in2->check(s), 0);

  in1->destroy(node, q);
  in1->destroy(node, q);  // a second destroy of the same input changes nothing
  EXPECT_EQ(svc().destroyedInputs(), 1);
  EXPECT_EQ(svc().inputs(node).size(), 2u);
  // The handle of a destroyed input is still recognised as dead, and connecting it gives -1 rather
  // than 1.
  EXPECT_EQ(svc().connect(q, {1, 0, 0}), -1);
}

TEST_F(NodeServicesTest, NodesKeepColourPreviewGroupAndAutoSize) {
  auto* funcs = table<LWNodeFuncs>(hostapi::kNodeFuncsGlobal);
  auto* util = table<LWNodeUtilityFuncs>(hostapi::kNodeUtilityGlobal);
  HostNodeID a = svc().makeNode(), b = svc().makeNode();
  funcs->setColour(a, 120, 160, 0);
  EXPECT_EQ(svc().colour(a), (std::array<int, 3>{120, 160, 0}));
  funcs->updatePreview(a);
  EXPECT_EQ(svc().previewUpdates(a), 1);
  EXPECT_EQ(svc().previewUpdates(b), 0);
  ASSERT_NE(funcs->channelGroup(a), nullptr);
  EXPECT_NE(funcs->channelGroup(a), funcs->channelGroup(b));
  svc().setAutoSize(a, {2, 3, 4}, {0.5, 0, -1});
  double size[3], centre[3];
  util->autoSize(a, size, centre);
  EXPECT_EQ(size[2], 4.0);
  EXPECT_EQ(centre[2], -1.0);
}

TEST_F(NodeServicesTest, OutputValuesGoIntoTheSlotByConnectionType) {
  auto* out = table<LWNodeOutputFuncs>(hostapi::kNodeOutputGlobal);
  HostNodeID node = svc().makeNode();
  HostOutputID colour = out->create(node, hostapi::kColourConnection, "Colour");
  EXPECT_EQ(svc().outputType(colour), hostapi::kColourConnection);
  simhost::NodeServices::ValueSlot slot;
  slot.type = svc().outputType(colour);
  const double rgb[3] = {0.1, 0.2, 0.3};
  out->setValue(simhost::NodeServices::valueOf(slot), rgb);
  EXPECT_EQ(slot.values[2], 0.3);
  // Left at its default type, the slot takes one value: 0.75 is stored and the 9s are not.
  simhost::NodeServices::ValueSlot scalar;
  const double a[3] = {0.75, 9, 9};
  out->setValue(simhost::NodeServices::valueOf(scalar), a);
  EXPECT_EQ(scalar.values[0], 0.75);
  EXPECT_EQ(scalar.values[1], 0.0);
  EXPECT_EQ(scalar.writes, 1);
  out->destroy(node, colour);
  EXPECT_EQ(svc().outputType(colour), -1);
}

TEST_F(NodeServicesTest, OutputsInCreationOrderAndInputsFedPerSample) {
  auto* out = table<LWNodeOutputFuncs>(hostapi::kNodeOutputGlobal);
  auto* in = table<LWNodeInputFuncs>(hostapi::kNodeInputGlobal);
  HostNodeID node = svc().makeNode(), other = svc().makeNode();
  const char* names[] = {"Colour", "A", "Bump", "B"};
  for (const char* n : names) out->create(node, hostapi::kScalarConnection, n);
  out->create(other, hostapi::kScalarConnection, "Elsewhere");
  // Recreating Bump moves it from third place to last, because the list follows creation order and
  // not names.
  out->destroy(node, svc().findOutput(node, "Bump"));
  out->create(node, hostapi::kVectorConnection, "Bump");
  std::vector<std::string> listed;
  for (const auto& o : svc().liveOutputs(node)) listed.push_back(o.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Colour", "A", "B", "Bump"}));
  EXPECT_EQ(svc().findOutput(node, "Elsewhere"), nullptr);

  // An upstream node: its value is worked out for each sample that asks.
  HostInputID scale = in->create(node, hostapi::kVectorConnection, "Scale", &onInput);
  // Any address will do as the instance, since onInput only stores it.
  svc().attachInstance(node, &listed);
  // The function runs at evaluate time with the caller's access: worldPos[0] = 0.5 gives {0.5,
  // 1.0, 1.5}. Evaluate may be given a null access, as in the test of inputs above, hence the
  // fallback to -1.
  EXPECT_EQ(svc().connect(scale, [](const LWNodalAccess_t* a) {
    const double x = a ? a->worldPos[0] : -1;
    return std::array<double, 3>{x, 2 * x, 3 * x};
  }), 1);
  EXPECT_EQ(lastEvent, hostapi::kInputConnected);
  LWNodalAccess_t access{};
  access.worldPos[0] = 0.5;
  double v[3] = {0, 0, 0};
  EXPECT_EQ(in->evaluate(scale, &access, v), 1);
  EXPECT_EQ(v[2], 1.5);
  svc().disconnect(scale);
  // Overwrites the earlier 1.5, so a write by the disconnected input could not go unnoticed.
  v[2] = 7;
  EXPECT_EQ(in->evaluate(scale, &access, v), 0);
  EXPECT_EQ(v[2], 7);
}

}  // namespace
