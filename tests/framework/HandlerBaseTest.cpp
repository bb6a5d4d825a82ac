/*
 * Checks the base classes for plug-in handlers against a simulated host, from creation through
 * callbacks to the release of host services. Many tests follow the same path: a handler is made,
 * directly or by a server, an event is raised from the host side, and the recorded updates, panels
 * or service counts are compared with values taken beforehand. Service handles share a table and a
 * usage count within the process, so counts must return to their starting value, and the tests
 * that need a service to be absent altogether run in a child process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/InstanceAdaptor.h"
#include "framework/LWNode.h"
#include "framework/LayoutGenericLWPanelHandler.h"
#include "framework/LayoutGenericXPanelHandler.h"
#include "framework/LightWave.h"
#include "framework/NodeAdaptor.h"
#include "framework/ShaderHandler.h"
#include "framework/Singleton.h"
#include "framework/TextureHandler.h"
#include "framework/XPanelNodeHandler.h"
#include "framework/comRingCommunicator.h"
#include "simhost/ComRing.h"
#include "simhost/Commands.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/NodeServices.h"
#include "simhost/Panels.h"
#include "simhost/XPanels.h"

namespace {

class HandlerBases : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  std::vector<std::pair<std::string, void*>> updates() { return host.service<simhost::Commands>().updates(); }
  simhost::NodeServices& nodes() { return host.service<simhost::NodeServices>(); }

  simhost::Host host;
};

TEST_F(HandlerBases, FreshTextureBaseAnswersItsDefaults) {
  hkit::TextureHandler base;
  EXPECT_STREQ(base.DescLn(), "");
  LWTextureAccess ta{};
  EXPECT_EQ(base.Evaluate(&ta), 0.0);
  EXPECT_EQ(base.Flags(), 0u);
  EXPECT_EQ(base.getRenderMode(), -1);
  bool none = true;
  // UseItems gives a list ended by a null entry, so an empty list is a valid pointer whose first
  // entry is null, not a null pointer.
  const LWItemID* ids = base.UseItems();
  none = ids == nullptr;
  ASSERT_FALSE(none);
  EXPECT_EQ(ids[0], nullptr);
}

TEST_F(HandlerBases, RenderStateFollowsInitCleanupAndNewTime) {
  hkit::TextureHandler base;
  EXPECT_EQ(base.Init(1), nullptr);
  EXPECT_EQ(base.getRenderMode(), 1);
  base.Cleanup();
  EXPECT_EQ(base.getRenderMode(), -1);
  EXPECT_EQ(base.NewTime(24, 1.0), nullptr);
  EXPECT_EQ(base.getFrame(), 24);
  EXPECT_EQ(base.getTime(), 1.0);
}

// The handler part need not be the first base: the host is told the complete object.
struct OtherBase {
  virtual ~OtherBase() = default;
  // Gives this base a size of its own, so that a handler base after it starts at a different
  // address from the complete object.
  double pad[3] = {};
};
struct LaterShader : OtherBase, hkit::ShaderHandler {
  LaterShader(const char* cls) : ShaderHandler(cls, nullptr) {}
  void Evaluate(LWShaderAccess*) override {}
};

TEST_F(HandlerBases, InstanceUpdateNamesTheCompleteObject) {
  LaterShader shader(hostapi::kShaderHandlerClass);
  // Checks the premise first: with equal addresses the test would pass even if the handler
  // reported its own base part.
  ASSERT_NE(static_cast<void*>(static_cast<hkit::InstanceHandler*>(&shader)), static_cast<void*>(&shader));
  shader.UpdateInstance();
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates()[0].first, "ShaderHandler");
  EXPECT_EQ(updates()[0].second, static_cast<void*>(&shader));

  // Without a server class nothing is sent.
  LaterShader unnamed(nullptr);
  unnamed.UpdateInstance();
  EXPECT_EQ(updates().size(), 1u);
}

// ---- nodes ----

// A node with one scalar input, built as the node servers build theirs.
class QualityNode : public hkit::XPanelNodeHandler {
 public:
  // Takes the three arguments the node adaptor passes; the second is the host's node context and
  // goes to the base. The input is a member of the derived class, so it is destroyed before the
  // base part and the node it belongs to.
  QualityNode(void*, void* context, const char**) : XPanelNodeHandler(context) {
    quality.reset(addScalarInput("Quality"));
  }
  // Copies nothing, so each node keeps its own input; the unique_ptr member rules out the implicit
  // copy assignment.
  QualityNode& operator=(const QualityNode&) { return *this; }
  std::unique_ptr<hkit::LWNodeInput> quality;
};

// "Found" is the new handle's own lookup: while other threads make and drop handles of the
// same service, a lookup that this thread is refused never reads as found.
std::atomic<std::thread::id> refusedThread;
// Refuses one service to one thread and passes the rest on to the simulated host, so threads see
// different answers for the same name.
void* refuseOneThread(const char* name, int use) {
  if (std::this_thread::get_id() == refusedThread.load() && std::string(name) == "NodeInputFuncs 2") return nullptr;
  return simhost::Host::globalLookup(name, use);
}

TEST_F(HandlerBases, NodeInputServiceFoundIsTheHandlesOwnLookup) {
  refusedThread = std::this_thread::get_id();
  hkit::SetSuperGlobal(&refuseOneThread);
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  // These threads keep the shared usage count rising and falling while the refused thread asks,
  // and each handle lives for one turn of the loop.
  for (int t = 0; t < 3; ++t)
    churn.emplace_back([&] {
      while (!stop) hkit::nGlobalBase<LWNodeInputFuncs, hkit::inFuncs2> h;
    });
  int wronglyFound = 0;
  for (int i = 0; i < 3000; ++i) {
    LWNodeInputFuncs* funcs = nullptr;
    auto holder = hkit::AcquireNodeInputFuncs(&funcs);
    if (funcs) ++wronglyFound;
  }
  stop = true;
  for (auto& t : churn) t.join();
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  EXPECT_EQ(wronglyFound, 0);
}

TEST_F(HandlerBases, NodeInputsUseTheServiceOfTheHostVersion) {
  // 8.5 and 10.0 show that major and minor are compared together: a minor of 5 under major 8 still
  // gets the older service, and a minor of 0 under major 10 gets the newer.
  struct Case {
    int major, minor;
    const char* service;
  } cases[] = {
      {9, 4, "NodeInputFuncs"}, {8, 5, "NodeInputFuncs"}, {9, 5, "NodeInputFuncs 2"}, {10, 0, "NodeInputFuncs 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    host.setProductInfo(simhost::Host::productInfoFor(c.major, c.minor));
    simhost::HandlerServer server(simhost::HandlerKind::Node, &hkit::NodeAdaptor<QualityNode, 1, 1>::Activate);
    ASSERT_EQ(server.activate(1), hostapi::kActivated);
    // The counters keep running over all cases, so each case compares with its own start. Acquire
    // goes up for each handle, but release goes up once, when the last handle is gone.
    const int before = host.lookups(c.service).acquire;
    const int released = host.lookups(c.service).release;
    const int nodeReleased = host.lookups("NodeFuncs").release;
    HostInstance inst = server.create();
    ASSERT_NE(inst, nullptr);
    auto* node = static_cast<QualityNode*>(inst);
    // One handle for the node, one for the input record.
    EXPECT_EQ(host.lookups(c.service).acquire, before + 2);
    EXPECT_NE(node->getInputFuncs(), nullptr);
    // The context the server made the node with is its host node id, which is how the host's own
    // list of inputs is found.
    auto inputs = nodes().inputs(static_cast<HostNodeID>(server.contextOf(inst)));
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].name, "Quality");
    EXPECT_EQ(inputs[0].type, hostapi::kScalarConnection);
    EXPECT_EQ(inputs[0].service, c.service);
    EXPECT_EQ(node->quality->getInput(), inputs[0].id);
    EXPECT_EQ(node->quality->getNode(), node->getNode());
    server.destroy(inst);
    // The input, the node and the record gave their handles back: each service went back
    // to the host once.
    EXPECT_EQ((hkit::nGlobalBase<LWNodeInputFuncs, hkit::inFuncs>::usageCount()), 0);
    EXPECT_EQ((hkit::nGlobalBase<LWNodeInputFuncs, hkit::inFuncs2>::usageCount()), 0);
    EXPECT_EQ(hkit::GlobalBase<LWNodeFuncs>::usageCount(), 0);
    EXPECT_EQ(hkit::GlobalBase<LWNodeOutputFuncs>::usageCount(), 0);
    EXPECT_EQ(host.lookups(c.service).release, released + 1);
    EXPECT_EQ(host.lookups("NodeFuncs").release, nodeReleased + 1);
  }
}

TEST_F(HandlerBases, NodeInputRecordRemovesTheHostInputItOwns) {
  hkit::LWNode node(nodes().makeNode());
  const int destroyed = nodes().destroyedInputs();
  {
    // The owning record removes the host's input in its destructor, so the inner scope decides
    // when.
    std::unique_ptr<hkit::LWNodeInput> owned(node.addInput(hostapi::kVectorConnection, "Scale", nullptr));
    ASSERT_NE(owned->getInput(), nullptr);
    EXPECT_TRUE(owned->owns());
    EXPECT_EQ(nodes().inputs(node.getNode()).size(), 1u);
  }
  EXPECT_EQ(nodes().destroyedInputs(), destroyed + 1);
  EXPECT_TRUE(nodes().inputs(node.getNode()).empty());

  std::unique_ptr<hkit::LWNodeInput> lent(node.addInput(hostapi::kScalarConnection, "Width", nullptr));
  // Giving up ownership keeps the host's input when the record goes: the count of destroyed inputs
  // stays where it was and the input can still be found by name.
  lent->setOwns(false);
  const HostInputID id = lent->getInput();
  lent.reset();
  EXPECT_EQ(nodes().destroyedInputs(), destroyed + 1);
  EXPECT_EQ(nodes().findInput(node.getNode(), "Width"), id);
}

TEST_F(HandlerBases, NodeInputEventsAskForUpdatesOnConnectAndSourceGone) {
  simhost::HandlerServer server(simhost::HandlerKind::Node, &hkit::NodeAdaptor<QualityNode, 1, 1>::Activate);
  ASSERT_EQ(server.activate(1), hostapi::kActivated);
  HostInstance inst = server.create();
  auto* node = static_cast<QualityNode*>(inst);
  const HostInputID input = node->quality->getInput();

  EXPECT_FALSE(node->quality->isConnected());
  // A value unlike the later 0.5, to show that a failed evaluate leaves its argument alone.
  double q = 0.25;
  EXPECT_FALSE(node->quality->evaluate(nullptr, &q));
  EXPECT_EQ(q, 0.25);

  struct Case {
    int event;
    // The total so far, not the number per event: connecting brings it to 1, disconnecting leaves
    // it at 1 and the lost source brings it to 2. The order of the rows therefore matters.
    std::size_t updatesAfter;
  } cases[] = {{hostapi::kInputConnected, 1}, {hostapi::kInputDisconnected, 1}, {hostapi::kInputSourceGone, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    int result = c.event == hostapi::kInputConnected  ? nodes().connect(input, {0.5, 0, 0})
                 : c.event == hostapi::kInputDisconnected ? nodes().disconnect(input)
                                                      : nodes().sourceGone(input);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(updates().size(), c.updatesAfter);
    if (c.event == hostapi::kInputConnected) {
      EXPECT_TRUE(node->quality->isConnected());
      EXPECT_TRUE(node->quality->evaluate(nullptr, &q));
      EXPECT_EQ(q, 0.5);
    }
  }
  for (const auto& [cls, who] : updates()) {
    EXPECT_EQ(cls, "NodeHandler");
    EXPECT_EQ(who, inst);
  }
  server.destroy(inst);
}

// The node part after another base: the input callback the host calls still reaches the
// node's own NodeInputEvent, with the right object.
class LateQualityNode : public OtherBase, public hkit::XPanelNodeHandler {
 public:
  LateQualityNode(void*, void* context, const char**) : XPanelNodeHandler(context) {
    quality.reset(addScalarInput("Quality"));
  }
  LateQualityNode& operator=(const LateQualityNode&) { return *this; }
  // Records the object the call arrived at, then hands the event on; without that step the base
  // would not ask for an instance update.
  int NodeInputEvent(void* input, LWNodalEvent event, ConnectionType type) override {
    seen.push_back(this);
    return XPanelNodeHandler::NodeInputEvent(input, event, type);
  }
  std::unique_ptr<hkit::LWNodeInput> quality;
  std::vector<LateQualityNode*> seen;
};

TEST_F(HandlerBases, NodeInputEventsReachANodeWhateverItsBaseOrder) {
  simhost::HandlerServer server(simhost::HandlerKind::Node, &hkit::NodeAdaptor<LateQualityNode, 1, 1>::Activate);
  ASSERT_EQ(server.activate(1), hostapi::kActivated);
  HostInstance inst = server.create();
  auto* node = static_cast<LateQualityNode*>(inst);
  ASSERT_NE(static_cast<void*>(static_cast<hkit::NodeHandler*>(node)), static_cast<void*>(node));
  EXPECT_EQ(nodes().connect(node->quality->getInput(), {0.5, 0, 0}), 1);
  EXPECT_EQ(nodes().sourceGone(node->quality->getInput()), 1);
  EXPECT_EQ(node->seen, (std::vector<LateQualityNode*>{node, node}));
  ASSERT_EQ(updates().size(), 2u);
  EXPECT_EQ(updates()[0].second, inst);
  // One made without the instance adaptor has the plain callback.
  EXPECT_EQ(node->inputEventCallback(), &hkit::NodeHandler::InputEventOf<LateQualityNode>);
  hkit::NodeHandler plain;
  EXPECT_EQ(plain.inputEventCallback(), &hkit::NodeHandler::CB_NodeInputEvent);
  server.destroy(inst);
}

TEST_F(HandlerBases, NodePanelFollowsInputsAndChangeNotices) {
  simhost::HandlerServer server(simhost::HandlerKind::Node, &hkit::NodeAdaptor<QualityNode, 1, 1>::Activate);
  ASSERT_EQ(server.activate(1), hostapi::kActivated);
  HostInstance inst = server.create();
  auto* node = static_cast<QualityNode*>(inst);
  const HostNodeID id = node->getNode();

  // Without a panel an input event refreshes nothing.
  nodes().connect(node->quality->getInput(), {1, 0, 0});
  static const LWXPanelControl controls[] = {{0x9004, "Texture Quality", "percent-env"}, {0, nullptr, nullptr}};
  static const LWXPanelDataDesc data[] = {{0x9004, "Texture Quality", "percent-env"}, {0, nullptr, nullptr}};
  node->CreateViewXPanel(controls, data, nullptr, true);
  auto* panel = host.service<simhost::XPanels>().find(node->getXPanel().getID());
  ASSERT_NE(panel, nullptr);
  // Any refresh while the panel was built is left out of the comparison; the disconnect has to add
  // exactly one.
  const int refreshes = panel->refreshes;
  nodes().disconnect(node->quality->getInput());
  EXPECT_EQ(panel->refreshes, refreshes + 1);

  // Drops the updates caused by the input events above, so that only change notices count from
  // here. Tracking updates the preview alone; the three notices after it must add two instance
  // updates and no preview.
  host.service<simhost::Commands>().clear();
  node->ChangeNotify(panel->id(), 0x9004, 0x9004, hostapi::kChangeTrack);
  EXPECT_EQ(nodes().previewUpdates(id), 1);
  EXPECT_TRUE(updates().empty());
  node->ChangeNotify(panel->id(), 0x9004, 0x9004, hostapi::kChangeValue);
  node->ChangeNotify(panel->id(), 0x9004, 0x9004, hostapi::kChangeHit);
  node->ChangeNotify(panel->id(), 0x9004, 0x9004, 9);
  EXPECT_EQ(updates().size(), 2u);
  EXPECT_EQ(nodes().previewUpdates(id), 1);
  server.destroy(inst);
}

// Without a node input service (here: a host that offers none at all, in a process of
// its own, since handles keep the first table they found) an input has no host id.
TEST(HandlerBasesDeathTest, InputWithoutInputServiceHasNoHostInput) {
  // The threadsafe style starts the test binary again for the child, so no service handle from an
  // earlier test is alive there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failed expectations in a child do not reach the parent, so the findings are gathered in ok and
  // returned as the exit code. The inner scope destroys node and input first, since std::exit does
  // not destroy local objects, and so their cleanup without a service is exercised too.
  EXPECT_EXIT(
      {
        simhost::Host host;
        host.withhold("NodeInputFuncs");
        host.withhold("NodeInputFuncs 2");
        hkit::SetSuperGlobal(&simhost::Host::globalLookup);
        bool ok = true;
        {
          hkit::LWNode node(host.service<simhost::NodeServices>().makeNode());
          ok = ok && node.getInputFuncs() == nullptr;
          std::unique_ptr<hkit::LWNodeInput> in(node.addInput(hostapi::kScalarConnection, "Quality", nullptr));
          double v = 2.0;
          ok = ok && in && in->getInput() == nullptr && !in->isConnected() && !in->evaluate(nullptr, &v) && v == 2.0;
        }
        ok = ok && host.service<simhost::NodeServices>().inputs().empty();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HandlerBasesDeathTest, InstanceUpdateWithoutServiceDoesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler is given a class name, so that the missing service is the only reason for no
  // update; without a class nothing would be sent in any case.
  EXPECT_EXIT(
      {
        simhost::Host host;
        host.withhold("Instance Update");
        hkit::SetSuperGlobal(&simhost::Host::globalLookup);
        {
          hkit::TextureHandler tex(hostapi::kTextureHandlerClass);
          tex.UpdateInstance();
        }
        std::exit(host.service<simhost::Commands>().updates().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- communication ring ----

struct Listener : hkit::comRingCommunicator {
  explicit Listener(const std::string& topic) : comRingCommunicator(topic) {}
  void RingEvent(void* port, int code, void* data) override {
    // 99 is this test's own signal for a failing listener; the event is not recorded then.
    if (code == 99) throw std::runtime_error("listener failed");
    events.push_back({port, code, data});
  }
  struct Event {
    void* port;
    int code;
    void* data;
  };
  std::vector<Event> events;
};

TEST_F(HandlerBases, CommunicatorHearsItsTopicUntilDestroyed) {
  auto& ring = host.service<simhost::ComRing>();
  int payload = 0;
  {
    Listener a("krvZantoMapComRing");
    EXPECT_EQ(a.getTopic(), "krvZantoMapComRing");
    EXPECT_EQ(ring.listeners("krvZantoMapComRing"), 1);
    // The module's sender has no topic and listens nowhere.
    hkit::comRingCommunicator& sender = krv::Singleton<hkit::comRingCommunicator>::Instance();
    // Each call gives the same object, which outlives this scope and so plays no part in the count
    // of detaches below.
    EXPECT_EQ(&sender, &krv::Singleton<hkit::comRingCommunicator>::Instance());
    EXPECT_TRUE(sender.getTopic().empty());
    ASSERT_TRUE(sender.available());
    sender.getGlobal()->message("krvZantoMapComRing", 1, &payload);
    // Delivered before message returned.
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].code, 1);
    EXPECT_EQ(a.events[0].data, &payload);
    EXPECT_EQ(a.events[0].port, ring.port("krvZantoMapComRing"));
    ring.send("NT_Package_Scene", 1, nullptr);
    EXPECT_EQ(a.events.size(), 1u);
    // A throwing listener is reported, not unwound into the host.
    ring.send("krvZantoMapComRing", 99, nullptr);
    // The exception ends in the ring callback and becomes one error box, with the exception's text
    // as the second line.
    auto boxes = host.service<simhost::Messages>().ofKind("error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].line1, "An exception occured in comRingCommunicator::RingEvent():");
    EXPECT_EQ(boxes[0].line2, "listener failed");
  }
  EXPECT_EQ(ring.listeners("krvZantoMapComRing"), 0);
  EXPECT_EQ(ring.detaches(), 1);
}

TEST_F(HandlerBases, RefusedAttachKeepsNoTopicAndDetachesNothing) {
  auto& ring = host.service<simhost::ComRing>();
  ring.refuseAttach("NT_Package_Scene");
  // Taken before the listener is made: a refused attach must still give the service handle back,
  // yet there is no attachment to detach.
  const auto users = hkit::GlobalBase<LWComRing>::usageCount();
  {
    Listener l("NT_Package_Scene");
    EXPECT_TRUE(l.getTopic().empty());
    ring.send("NT_Package_Scene", 1, nullptr);
    EXPECT_TRUE(l.events.empty());
  }
  EXPECT_EQ(ring.refusedAttaches(), 1);
  EXPECT_EQ(ring.detaches(), 0);
  EXPECT_EQ(hkit::GlobalBase<LWComRing>::usageCount(), users);
}

struct Made {
  // Counts constructions, so a second object made by a racing thread would show.
  static inline std::atomic<int> count{0};
  Made() { ++count; }
};

TEST(Singleton, MadeOnceWhoeverAsksFirst) {
  std::vector<std::thread> threads;
  std::atomic<Made*> seen[8] = {};
  // t is captured by value because the loop goes on changing it; each thread writes only its own
  // slot, and the slots are compared after all threads have joined.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = &krv::Singleton<Made>::Instance(); });
  for (auto& th : threads) th.join();
  EXPECT_EQ(Made::count.load(), 1);
  for (auto& s : seen) EXPECT_EQ(s.load(), &krv::Singleton<Made>::Instance());
}

// ---- Layout generic tool bases ----

TEST_F(HandlerBases, GenericToolBasesDestroyTheirPanels) {
  struct XTool : hkit::LayoutGenericXPanelHandler {
    int Activate() override { return 0; }
  };
  struct CTool : hkit::LayoutGenericLWPanelHandler {
    int Activate() override { return 0; }
  };
  auto& xpanels = host.service<simhost::XPanels>();
  static const LWXPanelControl controls[] = {{0x9000, "Image", "iPopChoice"}, {0, nullptr, nullptr}};
  static const LWXPanelDataDesc data[] = {{0x9000, "Image", "integer"}, {0, nullptr, nullptr}};
  LWXPanelID owned = nullptr, lent = nullptr;
  {
    XTool a, b;
    EXPECT_EQ(a.context, nullptr);
    // The last argument decides whether the handler owns its panel: a's is destroyed with it and
    // b's stays.
    a.CreateViewXPanel(controls, data, nullptr, true);
    b.CreateViewXPanel(controls, data, nullptr, false);
    owned = a.getXPanel().getID();
    lent = b.getXPanel().getID();
    ASSERT_TRUE(owned && lent);
  }
  EXPECT_TRUE(xpanels.find(owned) == nullptr || xpanels.find(owned)->destroyed);
  ASSERT_NE(xpanels.find(lent), nullptr);
  EXPECT_FALSE(xpanels.find(lent)->destroyed);
  // Taken before the tool exists, so the equal count at the end shows that its handle on the panel
  // service was given back.
  const auto users = hkit::GlobalBase<LWPanelFuncs>::usageCount();
  LWPanelID classic = nullptr;
  {
    CTool c;
    c.getPanel().Create("zantoMap Converter");
    classic = c.getPanel().getID();
    ASSERT_NE(classic, nullptr);
  }
  ASSERT_NE(host.service<simhost::Panels>().find(classic), nullptr);
  EXPECT_TRUE(host.service<simhost::Panels>().find(classic)->destroyed);
  EXPECT_EQ(hkit::GlobalBase<LWPanelFuncs>::usageCount(), users);
}

}  // namespace
