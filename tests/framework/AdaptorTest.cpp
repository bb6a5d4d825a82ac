/*
 * Drives the adaptors' host-facing callbacks through a simulated host and checks what comes back:
 * result codes, filled function tables, error texts, message boxes and the number of objects
 * alive. Small texture, shader and node handlers behave as a global script tells them, so a test
 * sets the script, calls through a HandlerServer and inspects the handler by casting the host's
 * instance pointer back. The fixture resets the shared state and activates its three servers
 * first, because instances are created through tables that activation fills. Failures are expected
 * by one of two routes, as a returned text or as one error box with a neutral result. The Layout
 * tools near the end live in static pointers and are reset by their own tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/InstanceAdaptor.h"
#include "framework/ItemAdaptor.h"
#include "framework/LayoutGenericHandler.h"
#include "framework/LayoutNonModalGenericAdaptor.h"
#include "framework/LightWave.h"
#include "framework/NodeAdaptor.h"
#include "framework/RenderAdaptor.h"
#include "framework/RenderFailures.h"
#include "framework/ShaderAdaptor.h"
#include "framework/TextureAdaptor.h"
#include "framework/XPanelAdaptor.h"
#include "framework/XPanelNodeHandler.h"
#include "framework/XPanelShaderHandler.h"
#include "framework/XPanelTextureHandler.h"
#include "simhost/BlockState.h"
#include "simhost/Handlers.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/NodeServices.h"

namespace {

// Counts the objects alive, so a test sees that a refused or failed creation left none.
struct Counted {
  // Atomic, so the total stays right even if objects come and go on different threads.
  static inline std::atomic<int> live{0};
  Counted() { ++live; }
  // A copy is a further object with its own destructor call, so it has to count too. Assignment
  // makes no new object and leaves the total alone.
  Counted(const Counted&) { ++live; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
};

// What the next test handler does; reset before every test.
struct Script {
  const char* refusal = nullptr;        // constructor's error text
  bool refuseWithOwnText = false;       // the text lives in the object
  bool throwInConstructor = false;
  bool throwEverywhere = false;         // every operation but the destructor throws
  // Raised before the throw check in TestTexture::Interface, so a call that throws is counted as
  // well. A value of 0 means that no call got as far as the handler.
  int interfaceCalls = 0;
};
// Global because the adaptors construct the handlers, so a test has no constructor argument of its
// own to pass. The Evaluate methods do not read it, which keeps render threads away from this
// unsynchronised state.
Script script;

// The entry with id 0 ends the list, since findBlk gets the array without a length.
const LWBlockIdent kValueBlock[] = {{hostapi::fourCC('V', 'A', 'L', 'U'), "Value"}, {0, nullptr}};

// Callers run this before they change the object, so a requested failure leaves the handler's data
// as it was. A copy that throws, for example, has not touched value.
void failIfAsked(const char* what) {
  if (script.throwEverywhere) throw std::runtime_error(what);
}

// One test handler per host interface; each refuses, throws or counts on request.
class TestTexture : public hkit::XPanelTextureHandler {
 public:
  // The throw comes from the constructor's body, when the base and all members already exist, so
  // unwinding has to free the buffer and lower the live count. If both kinds of refusal are
  // requested, the script's text wins because it is written last. With no refusal, *error is not
  // written at all.
  TestTexture(void*, void* context, const char** error) : XPanelTextureHandler(hostapi::kTextureHandlerClass, context) {
    // Gives a throwing constructor some heap memory to lose: if the members were not unwound, a
    // leak checker would show these 4096 doubles.
    buffer.resize(4096);
    if (script.throwInConstructor) throw std::runtime_error("no memory for tiles");
    ownText = "refused by the layer";
    // The pointer leads into this object and dangles once the object is destroyed, so the text has
    // to be copied out before that happens.
    if (script.refuseWithOwnText) *error = ownText.c_str();
    if (script.refusal) *error = script.refusal;
    description = "zM: test texture";
  }
  // Copies the setting alone. The evaluation count and the live counter belong to each object, and
  // the atomic member would make an implicit copy assignment deleted.
  TestTexture& operator=(const TestTexture& other) {
    failIfAsked("copy failed");
    value = other.value;
    return *this;
  }
  const char* Load(const hkit::LoadState& state) override {
    failIfAsked("damaged block");
    // Runs until findBlk gives 0. Each block found is closed with endBlk, also one whose id is not
    // known here, so that the next search starts behind it.
    while (FourCC id = state.findBlk(kValueBlock)) {
      if (id == kValueBlock[0].id) state.readI4(&value, 1);
      state.endBlk();
    }
    return nullptr;
  }
  // The value is written before it is judged. For -1 the block therefore holds -1 and the caller
  // still gets the error text; the text does not undo the write.
  const char* Save(const hkit::SaveState& state) override {
    failIfAsked("disk full");
    state.beginBlk(kValueBlock[0], true);
    state.writeI4(&value, 1);
    state.endBlk();
    return value < 0 ? "negative values are not saved" : nullptr;
  }
  // Names the base version outright, as the overrides below do, because an unqualified call would
  // come back here and recurse without end.
  const char* DescLn() override {
    failIfAsked("no description");
    return TextureHandler::DescLn();
  }
  const LWItemID* UseItems() override {
    failIfAsked("no items");
    return ItemHandler::UseItems();
  }
  void ChangeID(const LWItemID* ids) override {
    failIfAsked("bad ids");
    ItemHandler::ChangeID(ids);
  }
  const char* Init(int mode) override {
    failIfAsked("cannot start");
    return RenderHandler::Init(mode);
  }
  void Cleanup() override {
    failIfAsked("cannot stop");
    RenderHandler::Cleanup();
  }
  const char* NewTime(int frame, double time) override {
    failIfAsked("frame lost");
    return RenderHandler::NewTime(frame, time);
  }
  // A negative spot size stands for a sample the handler cannot take.
  double Evaluate(LWTextureAccess* ta) override {
    // The failure travels with the sample, not with throwEverywhere, so one sample in a batch can
    // fail while its neighbours succeed. A sample that throws here is not counted below.
    if (ta->spotSize < 0) throw std::runtime_error("bad spot");
    // Many render threads share this one object, so the increment must be atomic. Relaxed order is
    // enough for a plain tally, since no other data is published through it.
    evaluations.fetch_add(1, std::memory_order_relaxed);
    // With value 0, a worldPos[0] of 5 gives 10, so a result can be traced back to its sample.
    return ta->worldPos[0] * 2.0 + value;
  }
  unsigned int Flags() override {
    failIfAsked("no flags");
    return 0x0F;
  }
  // Puts the object's own address into the record, whatever the version, so a caller can tell
  // which instance answered. The answer is 0 for version 4 and 7 for others, and 7 shows that the
  // handler's own result was passed on. The record must not be null here.
  int Interface(int version, LWInterface* local, void*) override {
    ++script.interfaceCalls;
    failIfAsked("no panel");
    local->panel = reinterpret_cast<LWXPanelID>(this);
    return version == 4 ? 0 : 7;
  }

  int value = 0;
  std::atomic<int> evaluations{0};
  std::vector<double> buffer;
  std::string ownText;
  // As a member it is destroyed even when the constructor's body throws, which is what lets the
  // live count show a clean unwinding.
  Counted counted;
};

// Writes results that identify their sample and thread, and ignores the error pointer, so a shader
// never refuses its own creation.
class TestShader : public hkit::XPanelShaderHandler {
 public:
  TestShader(void*, void* context, const char**) : XPanelShaderHandler(hostapi::kShaderHandlerClass, context) {}
  TestShader& operator=(const TestShader&) { return *this; }
  void Evaluate(LWShaderAccess* sa) override {
    // Checked before any write, so a throwing sample keeps the luminosity and diffuse that its
    // caller set. A test presets 0.25 and expects to find it again.
    if (sa->spotSize < 0) throw std::runtime_error("bad spot");
    sa->luminosity = sa->worldPos[0] + 0.5;
    sa->diffuse = sa->threadNumber;
  }
  unsigned int Flags() override {
    failIfAsked("no flags");
    return 0x4;
  }
  Counted counted;
};

// Holds one host output for its whole life: created in the constructor, given back in the
// destructor and used as the target when tests evaluate the node.
class TestNode : public hkit::XPanelNodeHandler {
 public:
  // A refusal returns before the output is made, so output keeps its null and the destructor has
  // nothing to give back.
  TestNode(void*, void* context, const char** error) : XPanelNodeHandler(context) {
    if (script.refusal) {
      *error = script.refusal;
      return;
    }
    output = outputFuncs.getGlobal()->create(getNode(), hostapi::kScalarConnection, "Alpha");
  }
  // Also runs for a node that refused its creation, which has no output. Both the function table
  // and the output are therefore checked before the call.
  ~TestNode() override {
    if (auto* f = getOutputFuncs(); f && output) f->destroy(getNode(), output);
  }
  TestNode& operator=(const TestNode&) { return *this; }
  void Evaluate(LWNodalAccess* na, HostOutputID, HostNodeValue value) override {
    // Throws before setValue, so a failed sample leaves its value slot with no writes. A good one
    // writes once: a worldPos[1] of 4 gives 12.
    if (na->spotSize < 0) throw std::runtime_error("bad spot");
    const double v = na->worldPos[1] * 3.0;
    getOutputFuncs()->setValue(value, &v);
  }
  void CustomPreview(int, int) override { failIfAsked("no preview"); }

  HostOutputID output = nullptr;
  Counted counted;
};

// A texture whose teardown fails (it gives something back to the host that refuses).
class TornTexture : public hkit::XPanelTextureHandler {
 public:
  // Not part of Script, so SetUp does not reset it. A test that sets it has to put null back
  // itself.
  static inline const char* refusal = nullptr;
  TornTexture(void*, void* context, const char** error) : XPanelTextureHandler(hostapi::kTextureHandlerClass, context) {
    if (refusal) *error = refusal;
  }
  TornTexture& operator=(const TornTexture&) { return *this; }
  // A step apart from the destructor, which is noexcept by default: the same throw there would end
  // the process through std::terminate before anything could report it.
  void Teardown() override { throw std::runtime_error("proxy layer still in use"); }
  Counted counted;
};

using TexAdaptor = hkit::TextureAdaptor<TestTexture, 5, 5>;
using ShaAdaptor = hkit::ShaderAdaptor<TestShader, 4, 4>;
using NodAdaptor = hkit::NodeAdaptor<TestNode, 1, 1>;

// Gives a test its own host with one activated server per handler kind. Tests that need another
// handler class, or a server not yet activated, make their own beside these.
class Adaptors : public ::testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so a test can rely on three
  // activated servers.
  void SetUp() override {
    script = Script{};
    // Set to 0, not compared with it, so the counts inside a test are absolute whatever ran
    // earlier in the process.
    Counted::live = 0;
    // The record of boxes already shown is static and outlives a test. Without a new pass, a
    // failure shown by an earlier test could suppress the box that this one waits for.
    hkit::RenderFailures::NextPass();
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    ASSERT_EQ(texture.activate(5), hostapi::kActivated);
    ASSERT_EQ(shader.activate(4), hostapi::kActivated);
    ASSERT_EQ(node.activate(1), hostapi::kActivated);
  }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }
  std::vector<simhost::Message> errors() { return messages().ofKind("error"); }

  // Declared before the servers, so it is destroyed after them and still exists while they go.
  simhost::Host host;
  // Activated before each test.
  simhost::HandlerServer texture{simhost::HandlerKind::Texture, &TexAdaptor::Activate};
  simhost::HandlerServer shader{simhost::HandlerKind::Shader, &ShaAdaptor::Activate};
  simhost::HandlerServer node{simhost::HandlerKind::Node, &NodAdaptor::Activate};
};

// ---- activation ----

TEST_F(Adaptors, EachHandlerAcceptsExactlyItsVersion) {
  // Each kind is tried one version below, at and one above the version its adaptor was
  // instantiated for, such as 4, 5 and 6 for the texture.
  struct Case {
    simhost::HandlerKind kind;
    ActivationFunc* activate;
    int version;
    int expected;
  } cases[] = {
      {simhost::HandlerKind::Texture, &TexAdaptor::Activate, 4, hostapi::kVersionRefused},
      {simhost::HandlerKind::Texture, &TexAdaptor::Activate, 5, hostapi::kActivated},
      {simhost::HandlerKind::Texture, &TexAdaptor::Activate, 6, hostapi::kVersionRefused},
      {simhost::HandlerKind::Shader, &ShaAdaptor::Activate, 3, hostapi::kVersionRefused},
      {simhost::HandlerKind::Shader, &ShaAdaptor::Activate, 4, hostapi::kActivated},
      {simhost::HandlerKind::Shader, &ShaAdaptor::Activate, 5, hostapi::kVersionRefused},
      {simhost::HandlerKind::Node, &NodAdaptor::Activate, 0, hostapi::kVersionRefused},
      {simhost::HandlerKind::Node, &NodAdaptor::Activate, 1, hostapi::kActivated},
      {simhost::HandlerKind::Node, &NodAdaptor::Activate, 2, hostapi::kVersionRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " version " << c.version);
    // A fresh server for each row, because the fixture's own are already activated and their
    // filled entries would hide a refusal that filled something.
    simhost::HandlerServer server(c.kind, c.activate);
    // The host's count already includes the fixture's own activations, so the check below compares
    // the growth: one more lookup for an accepted version, none for a refused one.
    const int factsRead = host.lookups("System ID").transient;
    EXPECT_EQ(server.activate(c.version), c.expected);
    const bool filled = c.expected == hostapi::kActivated;
    // A refused version fills nothing and leaves the host facts unread.
    EXPECT_EQ(host.lookups("System ID").transient, factsRead + (filled ? 1 : 0));
    EXPECT_EQ(server.instanceFuncs().create != nullptr, filled);
    EXPECT_EQ(server.instanceFuncs().descriptionLine != nullptr, filled);
    // The item table counts as filled here because the host has not been set to Modeler. There the
    // same activation is expected to leave it alone.
    EXPECT_EQ(server.itemFuncs().useItems != nullptr, filled);
    EXPECT_EQ(server.renderFuncs().newTime != nullptr, filled);
    // Expected to be null for accepted versions too: activation sets no private data.
    EXPECT_EQ(server.instanceFuncs().priv, nullptr);
    switch (c.kind) {
      case simhost::HandlerKind::Texture:
        EXPECT_EQ(server.textureRecord().evaluate != nullptr, filled);
        EXPECT_EQ(server.textureRecord().flags != nullptr, filled);
        break;
      case simhost::HandlerKind::Shader:
        EXPECT_EQ(server.shaderRecord().evaluate != nullptr, filled);
        EXPECT_EQ(server.shaderRecord().flags != nullptr, filled);
        break;
      case simhost::HandlerKind::Node:
        EXPECT_EQ(server.nodeRecord().evaluate != nullptr, filled);
        EXPECT_EQ(server.nodeRecord().customPreview != nullptr, filled);
        // The node record's flags entry stays as the host set it.
        EXPECT_EQ(server.nodeRecord().flags, nullptr);
        break;
    }
  }
}

// The system id has to be set before activate, which decides by it whether to fill the item
// functions. Each id gets a new server, so entries filled for Layout cannot be mistaken for ones
// filled in Modeler.
TEST_F(Adaptors, ModelerKeepsTheHostsItemFunctions) {
  for (auto kind : {simhost::HandlerKind::Texture, simhost::HandlerKind::Node}) {
    ActivationFunc* activate = kind == simhost::HandlerKind::Texture ? &TexAdaptor::Activate : &NodAdaptor::Activate;
    const int version = kind == simhost::HandlerKind::Texture ? 5 : 1;
    host.setSystemID(simhost::Host::kModeler);
    simhost::HandlerServer modeler(kind, activate);
    ASSERT_EQ(modeler.activate(version), hostapi::kActivated);
    EXPECT_EQ(modeler.itemFuncs().useItems, nullptr);
    EXPECT_EQ(modeler.itemFuncs().changeID, nullptr);
    // The instance and render tables are still filled in Modeler, which shows that only the item
    // functions are left out and not the whole activation.
    EXPECT_NE(modeler.instanceFuncs().create, nullptr);
    EXPECT_NE(modeler.renderFuncs().init, nullptr);

    host.setSystemID(simhost::Host::kLayout);
    simhost::HandlerServer layout(kind, activate);
    ASSERT_EQ(layout.activate(version), hostapi::kActivated);
    EXPECT_NE(layout.itemFuncs().useItems, nullptr);
    EXPECT_NE(layout.itemFuncs().changeID, nullptr);
    // A host without an item record gets none filled.
    simhost::HandlerServer noItems(kind, activate);
    EXPECT_EQ(noItems.activate(version, true), hostapi::kActivated);
  }
}

// A host whose fact lookup throws stands for any failure inside an activation's set-up.
void* lookupThatThrowsOnFacts(const char* name, int use) {
  // strcmp must not get a null pointer, so a null name goes straight on to the real lookup, as
  // does any name but this one.
  if (name && std::strcmp(name, "Product Info") == 0) throw std::runtime_error("host facts unreadable");
  return simhost::Host::globalLookup(name, use);
}

// Calls the adaptors directly with hand-made records instead of through a server, because the
// lookup function is an argument of Activate and the failing one has to go in there.
TEST_F(Adaptors, ActivationThatThrowsAnswersFourWithOneBoxAndFillsNothing) {
  struct Case {
    const char* firstLine;
    std::function<int(InstanceFunctions*)> activate;
  } cases[] = {
      {"An exception occured in TextureAdaptor::Activate():",
       [](InstanceFunctions* inst) {
         // The record ends with the lambda, so its entries are examined here. If one was filled,
         // -1 is returned in place of the code and the caller's comparison fails.
         TextureHandlerRecord rec{inst, nullptr, nullptr, nullptr, nullptr};
         const int r = TexAdaptor::Activate(5, &lookupThatThrowsOnFacts, &rec, nullptr);
         return rec.evaluate || rec.flags ? -1 : r;
       }},
      {"An exception occured in ShaderAdaptor::Activate():",
       [](InstanceFunctions* inst) {
         ShaderHandlerRecord rec{inst, nullptr, nullptr, nullptr, nullptr};
         const int r = ShaAdaptor::Activate(4, &lookupThatThrowsOnFacts, &rec, nullptr);
         return rec.evaluate || rec.flags ? -1 : r;
       }},
      {"An exception occured in NodeHandler::Activate():",
       [](InstanceFunctions* inst) {
         NodeHandlerRecord rec{inst, nullptr, nullptr, nullptr, nullptr, nullptr};
         const int r = NodAdaptor::Activate(1, &lookupThatThrowsOnFacts, &rec, nullptr);
         return rec.evaluate || rec.customPreview ? -1 : r;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    messages().clear();
    // Zero-initialised, so a create entry that is not null afterwards could only have come from
    // the failed activation.
    InstanceFunctions inst{};
    EXPECT_EQ(c.activate(&inst), hostapi::kActivationFailed);
    EXPECT_EQ(inst.create, nullptr);
    auto boxes = errors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].line1, c.firstLine);
    EXPECT_EQ(boxes[0].line2, "host facts unreadable");
  }
  // The activations above were handed the failing lookup. Setting the normal one again keeps later
  // framework calls from reaching it.
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
}

TEST_F(Adaptors, InterfaceActivationChecksVersionAndRecord) {
  auto& server = texture;
  HostInstance inst = server.create();
  ASSERT_NE(inst, nullptr);
  // Called both through the server, which supplies a record, and directly, which allows the record
  // to be null.
  ActivationFunc* iface = &hkit::XPanelAdaptor<TestTexture>::Interface;

  EXPECT_EQ(server.openInterface(iface, inst, 3), hostapi::kVersionRefused);
  // Without a record the version is all there is to check, so 4 and 5 are accepted without any
  // instance being asked. The count of 0 below confirms that.
  EXPECT_EQ(iface(4, &simhost::Host::globalLookup, nullptr, nullptr), hostapi::kActivated);
  EXPECT_EQ(iface(5, &simhost::Host::globalLookup, nullptr, nullptr), hostapi::kActivated);
  EXPECT_EQ(script.interfaceCalls, 0);

  LWXPanelID panel = nullptr;
  EXPECT_EQ(server.openInterface(iface, inst, 4, &panel), 0);
  // A static_cast does not look up the real type, so this matches only if the adaptor handed out
  // the address of the TestTexture object itself.
  EXPECT_EQ(panel, reinterpret_cast<LWXPanelID>(static_cast<TestTexture*>(inst)));
  // Later versions reach the instance too, which answers for itself.
  EXPECT_EQ(server.openInterface(iface, inst, 5), 7);
  // The calls for versions 4 and 5 that carried a record. Version 3 and the two null records did
  // not get through to the handler.
  EXPECT_EQ(script.interfaceCalls, 2);

  script.throwEverywhere = true;
  EXPECT_EQ(server.openInterface(iface, inst, 4), hostapi::kActivationFailed);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].line1, "An exception occured in Xpanel::Interface():");
  EXPECT_EQ(errors()[0].line2, "no panel");
  script.throwEverywhere = false;
  server.destroy(inst);
}

// ---- creation ----

TEST_F(Adaptors, RefusalTextsReachTheHostVerbatim) {
  auto& server = texture;
  struct Case {
    const char* refusal;
    bool ownText;
    const char* expected;  // null: created
  } cases[] = {
      {nullptr, false, nullptr},
      {"", false, nullptr},
      {"Incompatible version of zantoMap installed, Version 1.6a expected", false,
       "Incompatible version of zantoMap installed, Version 1.6a expected"},
      {"The zantoMap Extended node requires at least LightWave 9.3.", false,
       "The zantoMap Extended node requires at least LightWave 9.3."},
      // A text kept in the refused object itself still reads after the object is gone.
      {nullptr, true, "refused by the layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected ? c.expected : "(created)");
    script.refusal = c.refusal;
    script.refuseWithOwnText = c.ownText;
    // The preset text shows whether create wrote through the pointer: an accepted creation must
    // leave it alone, a refused one must replace it.
    const char* error = "untouched";
    HostInstance inst = server.instanceFuncs().create(nullptr, nullptr, &error);
    if (!c.expected) {
      ASSERT_NE(inst, nullptr);
      EXPECT_STREQ(error, "untouched");
      EXPECT_EQ(Counted::live, 1);
      server.instanceFuncs().destroy(inst);
    } else {
      EXPECT_EQ(inst, nullptr);
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.expected);
    }
    // Holds after both branches: the created object was destroyed by the call above, and a refused
    // one must already be gone when create returns.
    EXPECT_EQ(Counted::live, 0);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(Adaptors, ThrowingConstructorYieldsNoInstanceAndLeaksNothing) {
  auto& server = texture;
  script.throwInConstructor = true;
  const char* error = nullptr;
  EXPECT_EQ(server.create(nullptr, &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "no memory for tiles");
  // The members built before the throw are gone (and the sanitizer build sees no leak).
  EXPECT_EQ(Counted::live, 0);
  EXPECT_TRUE(server.instances().empty());
  EXPECT_TRUE(errors().empty());
  // A null error pointer is not written.
  EXPECT_EQ(server.instanceFuncs().create(nullptr, nullptr, nullptr), nullptr);
}

// Calls the adaptor directly and not through the server, so the null is sure to arrive there.
TEST_F(Adaptors, DestroyIgnoresNull) {
  hkit::InstanceAdaptor<TestTexture>::Destroy(nullptr);
  EXPECT_TRUE(errors().empty());
}

// Teardown runs inside the guard: a throwing one is reported once and the object still
// goes, and the process carries on. A refused object's teardown error is the text.
TEST_F(Adaptors, ThrowingTeardownIsReportedAndTheInstanceStillGoes) {
  // Needs a server of its own, because the fixture's texture server is bound to TestTexture.
  simhost::HandlerServer server(simhost::HandlerKind::Texture, &hkit::TextureAdaptor<TornTexture, 5, 5>::Activate);
  ASSERT_EQ(server.activate(5), hostapi::kActivated);
  HostInstance inst = server.create();
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(Counted::live, 1);
  server.destroy(inst);
  EXPECT_EQ(Counted::live, 0);
  auto boxes = errors();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].line1, "An exception occured in Instance::Destroy():");
  EXPECT_EQ(boxes[0].line2, "proxy layer still in use");

  // Now the constructor refuses and the teardown of the refused object throws as well, so two
  // texts compete. The later one, from the teardown, is the one expected.
  TornTexture::refusal = "refused";
  const char* error = nullptr;
  EXPECT_EQ(server.create(nullptr, &error), nullptr);
  // Put back before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the static set for later ones.
  TornTexture::refusal = nullptr;
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "proxy layer still in use");
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(errors().size(), 1u) << "creation reports through its text, not a box";
}

// A host record that is missing is bad local data, never dereferenced.
TEST_F(Adaptors, MissingRecordsAreRefusedAsBadLocalData) {
  EXPECT_EQ(TexAdaptor::Activate(5, &simhost::Host::globalLookup, nullptr, nullptr), hostapi::kLocalRefused);
  EXPECT_EQ(ShaAdaptor::Activate(4, &simhost::Host::globalLookup, nullptr, nullptr), hostapi::kLocalRefused);
  EXPECT_EQ(NodAdaptor::Activate(1, &simhost::Host::globalLookup, nullptr, nullptr), hostapi::kLocalRefused);
  // This record exists but holds only null pointers, and is expected to be refused. A null pointer
  // in place of the record is a different case, which the interface test above expects to be
  // accepted.
  LWInterface iface{nullptr, nullptr};
  EXPECT_EQ(hkit::XPanelAdaptor<TestTexture>::Interface(4, &simhost::Host::globalLookup, &iface, nullptr),
            hostapi::kLocalRefused);
  EXPECT_EQ(script.interfaceCalls, 0);
  EXPECT_TRUE(errors().empty());
}

// ---- instance callbacks with an error result ----

TEST_F(Adaptors, SaveLoadCopyAndDescriptionReachTheInstance) {
  auto& server = texture;
  HostInstance a = server.create();
  HostInstance b = server.create();
  // Only a gets 42, so b can end up with it only by way of the saved bytes.
  static_cast<TestTexture*>(a)->value = 42;

  simhost::BlockWriter writer;
  EXPECT_EQ(server.save(a, writer.state()), nullptr);
  simhost::BlockReader reader(writer.bytes());
  EXPECT_EQ(server.load(b, reader.state()), nullptr);
  EXPECT_EQ(static_cast<TestTexture*>(b)->value, 42);

  static_cast<TestTexture*>(a)->value = -1;
  // A second writer keeps this save apart from the bytes already read back.
  simhost::BlockWriter second;
  EXPECT_STREQ(server.save(a, second.state()), "negative values are not saved");

  // The destination comes first. Copying has no rule against negative values, so the -1 that Save
  // objected to still arrives in b.
  EXPECT_EQ(server.copy(b, a), nullptr);
  EXPECT_EQ(static_cast<TestTexture*>(b)->value, -1);
  EXPECT_STREQ(server.describe(a), "zM: test texture");
  EXPECT_EQ(server.init(a, 1), nullptr);
  EXPECT_EQ(static_cast<TestTexture*>(a)->getRenderMode(), 1);
  EXPECT_EQ(server.newTime(a, 12, 0.5), nullptr);
  EXPECT_EQ(static_cast<TestTexture*>(a)->getFrame(), 12);
  server.cleanup(a);
  // Cleanup takes the render mode from the 1 set by init back to -1, the value for not rendering.
  EXPECT_EQ(static_cast<TestTexture*>(a)->getRenderMode(), -1);
  EXPECT_EQ(server.flags(a), 0x0Fu);
  bool none = false;
  EXPECT_TRUE(server.useItems(a, &none).empty());
  EXPECT_FALSE(none);  // the tracker answers an array holding only the terminator
  EXPECT_TRUE(errors().empty());
}

// Covers the callbacks that can return a text. Their exceptions must come back through that
// result, so no box is expected.
TEST_F(Adaptors, ExceptionMessagesBecomeLastingErrorTexts) {
  auto& server = texture;
  HostInstance a = server.create();
  HostInstance b = server.create();
  script.throwEverywhere = true;
  // Empty streams are enough, because the handler throws before it reads or writes a block.
  simhost::BlockReader reader({});
  simhost::BlockWriter writer;
  // The pointers are collected first and compared afterwards. If the callbacks shared one buffer,
  // a later message would overwrite an earlier one and the comparisons would fail.
  const char* load = server.load(a, reader.state());
  const char* save = server.save(a, writer.state());
  const char* copy = server.copy(b, a);
  const char* desc = server.describe(a);
  const char* init = server.init(a, 0);
  const char* newTime = server.newTime(a, 1, 0.04);
  // Every text is still there after its callback and the others have returned.
  EXPECT_STREQ(load, "damaged block");
  EXPECT_STREQ(save, "disk full");
  EXPECT_STREQ(copy, "copy failed");
  EXPECT_STREQ(desc, "no description");
  EXPECT_STREQ(init, "cannot start");
  EXPECT_STREQ(newTime, "frame lost");
  // None of them shows a box.
  EXPECT_TRUE(errors().empty());
  script.throwEverywhere = false;
}

// ---- callbacks that report in a box ----

TEST_F(Adaptors, OtherCallbacksShowOneBoxAndReturnTheirNeutralValue) {
  auto& tex = texture;
  auto& sha = shader;
  auto& nod = node;
  HostInstance t = tex.create();
  HostInstance s = sha.create();
  HostInstance n = nod.create();
  ASSERT_TRUE(t && s && n);
  const HostOutputID out = static_cast<TestNode*>(n)->output;

  // Each row makes one failing call and tells whether the neutral result came back. Evaluate rows
  // fail through a negative spot size, the others through throwEverywhere. Rows that return plain
  // true call something without a result, so the box is their whole check.
  struct Case {
    const char* firstLine;
    const char* secondLine;
    std::function<bool()> callAndCheckNeutral;
  } cases[] = {
      {"An exception occured in TextureHandler::Evaluate():", "bad spot",
       [&] {
         LWTextureAccess ta{};
         ta.spotSize = -1;
         return tex.evaluate(t, ta) == 0.0;
       }},
      {"An exception occured in TextureHandler::Flags():", "no flags", [&] { return tex.flags(t) == 0u; }},
      {"An exception occured in Item::UseItems():", "no items",
       [&] {
         // Starts as false, so true can only have been set by the call. It tells a missing list
         // from one that holds just the terminator, as both come back empty.
         bool none = false;
         return tex.useItems(t, &none).empty() && none;
       }},
      {"An exception occured in Item::ChangeID():", "bad ids",
       [&] {
         tex.changeID(t, {});
         return true;
       }},
      {"An exception occured in Render::Cleanup():", "cannot stop",
       [&] {
         tex.cleanup(t);
         return true;
       }},
      {"An exception occured in ShaderHandler::Evaluate():", "bad spot",
       [&] {
         LWShaderAccess sa{};
         sa.spotSize = -1;
         sa.luminosity = 0.25;
         sha.evaluate(s, sa);
         return sa.luminosity == 0.25;
       }},
      {"An exception occured in ShaderHandler::Flags():", "no flags", [&] { return sha.flags(s) == 0u; }},
      {"An exception occured in NodeHandler::evaluate():", "bad spot",
       [&] {
         LWNodalAccess na{};
         na.spotSize = -1;
         simhost::NodeServices::ValueSlot slot;
         // The output id was taken from the node beforehand, so the call has a valid target and
         // zero writes can be put down to the exception.
         nod.evaluate(n, na, out, slot);
         return slot.writes == 0;
       }},
      {"An exception occured in NodeHandler::customPreview():", "no preview",
       [&] {
         nod.customPreview(n, 64, 64);
         return true;
       }},
  };
  script.throwEverywhere = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    // Clears the box of the row before, so the count of one below belongs to this call.
    messages().clear();
    EXPECT_TRUE(c.callAndCheckNeutral());
    auto boxes = errors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].line1, c.firstLine);
    EXPECT_EQ(boxes[0].line2, c.secondLine);
  }
  script.throwEverywhere = false;
}

TEST_F(Adaptors, ThrowingSampleLeavesTheRestOfTheRender) {
  auto& server = texture;
  HostInstance inst = server.create();
  std::vector<LWTextureAccess> samples(16);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].worldPos[0] = static_cast<double>(i);
  // This sample's regular result would be 10, so the 0.0 expected for it can only come from the
  // failure. Sample 0 gives 0.0 as its proper result.
  samples[5].spotSize = -1;
  auto results = server.render(inst, samples, 1);
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(results[i], i == 5 ? 0.0 : 2.0 * static_cast<double>(i));
  auto boxes = errors();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].line1, "An exception occured in TextureHandler::Evaluate():");
  EXPECT_EQ(boxes[0].line2, "bad spot");
}

// ---- render threads ----

TEST_F(Adaptors, EvaluationRunsOnManyThreadsAtOnce) {
  // 8 threads share 4000 samples, 500 each when dealt out evenly, all calling into the same three
  // instances.
  constexpr int kThreads = 8;
  constexpr std::size_t kSamples = 4000;
  auto& tex = texture;
  auto& sha = shader;
  auto& nod = node;
  HostInstance t = tex.create();
  HostInstance s = sha.create();
  HostInstance n = nod.create();

  std::vector<LWTextureAccess> ts(kSamples);
  std::vector<LWShaderAccess> ss(kSamples);
  std::vector<LWNodalAccess> ns(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) {
    ts[i].worldPos[0] = static_cast<double>(i);
    ss[i].worldPos[0] = static_cast<double>(i);
    ns[i].worldPos[1] = static_cast<double>(i);
  }
  auto tr = tex.render(t, ts, kThreads);
  sha.render(s, ss, kThreads);
  auto nr = nod.render(n, ns, static_cast<TestNode*>(n)->output, kThreads);
  // An increment lost between threads would make this total too small.
  EXPECT_EQ(static_cast<TestTexture*>(t)->evaluations.load(), static_cast<int>(kSamples));
  for (std::size_t i = 0; i < kSamples; ++i) {
    ASSERT_EQ(tr[i], 2.0 * static_cast<double>(i));
    ASSERT_EQ(ss[i].luminosity, static_cast<double>(i) + 0.5);
    // Expects samples to be dealt out in turn, so sample 11 runs on thread 11 % 8 = 3. Another way
    // of sharing them out in the server would break this line, not the adaptor.
    ASSERT_EQ(ss[i].diffuse, static_cast<double>(i % kThreads));
    ASSERT_EQ(nr[i].writes, 1);
    ASSERT_EQ(nr[i].values[0], 3.0 * static_cast<double>(i));
  }
  EXPECT_TRUE(errors().empty());
}

// Every sample of a pass failing on every render thread: one box per kind of callback,
// the rest counted; the next pass (a new time) shows the box again.
TEST_F(Adaptors, RenderFailuresShowOneBoxPerKindAndPass) {
  constexpr int kThreads = 8;
  HostInstance t = texture.create();
  HostInstance s = shader.create();
  HostInstance n = node.create();
  std::vector<LWTextureAccess> ts(400);
  std::vector<LWShaderAccess> ss(400);
  std::vector<LWNodalAccess> ns(400);
  for (auto& a : ts) a.spotSize = -1;
  for (auto& a : ss) a.spotSize = -1;
  for (auto& a : ns) a.spotSize = -1;
  // The counter is static and keeps growing over passes and tests, so only its growth since here
  // is compared.
  const auto unshownBefore = hkit::RenderFailures::Unshown(hkit::RenderCallback::TextureEvaluate);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    messages().clear();
    texture.render(t, ts, kThreads);
    shader.render(s, ss, kThreads);
    node.render(n, ns, static_cast<TestNode*>(n)->output, kThreads);
    auto boxes = errors();
    // The three renders run one after another, so the boxes come in a fixed order although the
    // threads within one render race.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].line1, "An exception occured in TextureHandler::Evaluate():");
    EXPECT_EQ(boxes[1].line1, "An exception occured in ShaderHandler::Evaluate():");
    EXPECT_EQ(boxes[2].line1, "An exception occured in NodeHandler::evaluate():");
    for (const auto& b : boxes) EXPECT_EQ(b.line2, "bad spot");
    // Of 400 failures in a pass one is shown and 399 are counted, so the growth is 399 after the
    // first pass and 798 after the second.
    EXPECT_EQ(hkit::RenderFailures::Unshown(hkit::RenderCallback::TextureEvaluate) - unshownBefore,
              static_cast<std::uint64_t>(399 * (pass + 1)));
    // Only the texture is told the new time, yet the second round expects a box from all three
    // kinds again, so a pass is shared between them and not kept per handler.
    EXPECT_EQ(texture.newTime(t, pass + 1, (pass + 1) / 30.0), nullptr);
  }
}

// ---- Layout generic tools ----

struct ToolCounts {
  // Kept apart from the tool object, so the numbers stay readable when a construction fails and
  // there is no object to ask.
  int constructed = 0;
  int activated = 0;
  void* lastContext = nullptr;
};

// N is not used inside. It makes the tool of each test a type of its own, and with it a separate
// plugin pointer, counts and failure switches.
template <int N>
class TestTool : public hkit::LayoutGenericHandler {
 public:
  // The adaptor keeps its tool for the process; a test starts from none.
  static void startAfresh() {
    // Deleting null is harmless on the first run. The pointer has to be cleared along with the
    // delete, or the next activation would reuse a dead object.
    delete hkit::LayoutNonModalGenericAdaptor<TestTool>::plugin;
    hkit::LayoutNonModalGenericAdaptor<TestTool>::plugin = nullptr;
    counts = ToolCounts{};
    throwOnConstruction = 0;
    throwOnActivate = false;
  }
  static inline ToolCounts counts;
  static inline int throwOnConstruction = 0;  // constructions left that throw
  static inline bool throwOnActivate = false;
  TestTool() {
    // Throws before counting, so constructed holds only the constructions that were completed.
    if (throwOnConstruction > 0) {
      --throwOnConstruction;
      throw std::runtime_error("no panel services");
    }
    ++counts.constructed;
  }
  int Activate() override {
    if (throwOnActivate) throw std::runtime_error("settings unreadable");
    ++counts.activated;
    // Notes the context as it was during the call. Comparing it with the server's shows that the
    // adaptor set the context before it called Activate, not after.
    counts.lastContext = context;
    return 0;
  }
  Counted counted;
};

TEST_F(Adaptors, SecondToolActivationReusesTheSameObject) {
  using Tool = TestTool<1>;
  using Adaptor = hkit::LayoutNonModalGenericAdaptor<Tool>;
  Tool::startAfresh();
  simhost::GenericTool server(&Adaptor::Activate);
  EXPECT_EQ(server.activate(), hostapi::kActivated);
  Tool* first = Adaptor::plugin;
  ASSERT_NE(first, nullptr);
  LayoutGenericContext* firstContext = server.context();
  EXPECT_EQ(Tool::counts.lastContext, firstContext);
  // No version test: any version activates.
  EXPECT_EQ(server.activate(7), hostapi::kActivated);
  EXPECT_EQ(Adaptor::plugin, first);
  EXPECT_EQ(Tool::counts.constructed, 1);
  EXPECT_EQ(Tool::counts.activated, 2);
  // The server makes a new context for every activation, so the two checks below can tell that the
  // kept tool was given the new one.
  EXPECT_NE(server.context(), firstContext);
  EXPECT_EQ(first->context, server.context());
  EXPECT_EQ(Tool::counts.lastContext, server.context());
}

TEST_F(Adaptors, FailingToolIsReportedAndTriedAgain) {
  using Tool = TestTool<2>;
  using Adaptor = hkit::LayoutNonModalGenericAdaptor<Tool>;
  Tool::startAfresh();
  simhost::GenericTool server(&Adaptor::Activate);
  // Lets exactly one construction fail. The constructor counts this down to 0, so the next
  // activation on the same server succeeds.
  Tool::throwOnConstruction = 1;
  EXPECT_EQ(server.activate(), hostapi::kActivationFailed);
  // Nothing half-made may stay behind here, since a pointer that is not null would be taken for a
  // usable tool and prevent the second attempt.
  EXPECT_EQ(Adaptor::plugin, nullptr);
  auto boxes = errors();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].line1, "An exception occured in LayoutNonModalGenericAdaptor::Activate():");
  EXPECT_EQ(boxes[0].line2, "no panel services");

  EXPECT_EQ(server.activate(), hostapi::kActivated);
  ASSERT_NE(Adaptor::plugin, nullptr);
  EXPECT_EQ(Tool::counts.constructed, 1);

  messages().clear();
  // Here the tool exists already and its own Activate fails, so the failure must not cost the
  // object or lead to a second construction.
  Tool::throwOnActivate = true;
  EXPECT_EQ(server.activate(), hostapi::kActivationFailed);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].line2, "settings unreadable");
  Tool::throwOnActivate = false;
  // The tool made before stays and keeps the latest context.
  EXPECT_EQ(Adaptor::plugin->context, server.context());
  EXPECT_EQ(Tool::counts.constructed, 1);
}

// Without "Info Messages 2" the reports go to standard error. The message holder is made
// once per process, so this runs in a process of its own.
TEST(AdaptorsDeathTest, ReportsGoToStandardErrorWithoutMessages) {
  // The threadsafe style runs the test program anew for the child. A plain fork would inherit the
  // message holder that earlier tests have already made in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if activation succeeded, the failed sample gave 0.0 and the host
  // recorded no message. The last argument is a regular expression matched against the child's
  // standard error, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        simhost::Host host;
        host.withhold("Info Messages 2");
        simhost::HandlerServer server(simhost::HandlerKind::Texture, &TexAdaptor::Activate);
        const int activated = server.activate(5);
        HostInstance inst = server.create();
        LWTextureAccess ta{};
        ta.spotSize = -1;
        const double v = server.evaluate(inst, ta);
        const bool recorded = !host.service<simhost::Messages>().all().empty();
        server.destroy(inst);
        std::exit(activated == hostapi::kActivated && v == 0.0 && !recorded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "An exception occured in TextureHandler::Evaluate\\(\\):\n  bad spot");
}

}  // namespace
