// The three nodes over the simulated host: made, driven and destroyed through the
// framework's node adaptor as the host does, with the host's Node Editor services as
// the node graph (inputs a test connects, outputs it reads back).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/LoadState.h"
#include "framework/NodeAdaptor.h"
#include "framework/SaveState.h"
#include "framework/XPanelAdaptor.h"
#include "mapping/PluginFixture.h"
#include "simhost/BlockState.h"
#include "simhost/Handlers.h"
#include "simhost/NodeServices.h"

namespace nodetest {

// One node server as the host holds it: activated, making nodes on new editor nodes.
// Its instances go with it, so a test keeps it local (before the fixture's checks).
template <class T>
class Nodes {
 public:
  Nodes() : server(simhost::HandlerKind::Node, &hkit::NodeAdaptor<T, 1, 1>::Activate) {
    EXPECT_EQ(server.activate(1), hostapi::kActivated);
  }
  T* make(const char** error = nullptr) { return static_cast<T*>(server.create(nullptr, error)); }
  HostNodeID nodeOf(T* n) const { return static_cast<HostNodeID>(server.contextOf(n)); }
  // The panel the node's interface makes.
  LWXPanelID open(T* n) {
    LWXPanelID panel = nullptr;
    EXPECT_EQ(server.openInterface(&hkit::XPanelAdaptor<T>::Interface, n, hostapi::kInterfaceVersion, &panel), 0);
    return panel;
  }
  simhost::HandlerServer server;
};

class NodeTest : public plugintest::PluginTest {
 protected:
  simhost::NodeServices& graph() { return host.service<simhost::NodeServices>(); }
  void version(int major, int minor) {
    host.setProductInfo(simhost::Host::productInfoFor(major, minor));
    hkit::LightWave::Init();
  }
  void hostKind(std::uint32_t kind) {
    host.setSystemID(kind);
    hkit::LightWave::Init();
  }

  // A tiled file of the given channels; value(channel name, x, y) on every level.
  std::string picture(const std::string& name, std::vector<std::string> channels,
                      std::function<float(const std::string&, int, int)> value, int size = 32) {
    testimg::ExrLayout layout;
    layout.width = layout.height = size;
    layout.channels.clear();
    for (const std::string& c : channels) layout.channels.push_back({c, Imf::FLOAT});
    auto sorted = testimg::sortedChannels(layout);
    const std::string path = content + name;
    testimg::writeTiled(path, layout, [&](int c, int level, int x, int y) {
      return value(sorted[static_cast<std::size_t>(c)].first, x << level, y << level);
    });
    return path;
  }
  std::string rgb(const std::string& name, float r, float g, float b) {
    return picture(name, {"R", "G", "B"}, [=](const std::string& c, int, int) {
      return c == "R" ? r : c == "G" ? g : b;
    });
  }

  // Picks a file as the user does: "(load image)" in the image popup, then the file.
  template <class T>
  void pick(T& node, const std::string& path) {
    requests().pick(path);
    const int row = 1;
    node.DataSet(ZC_IMAGE, const_cast<int*>(&row));
    ASSERT_NE(node.getImageInstance().getImage(), nullptr) << path;
  }
  template <class T>
  static int setInt(T& node, unsigned int id, int value) {
    return node.DataSet(id, &value);
  }
  template <class T>
  static int getInt(T& node, unsigned int id) {
    const void* v = node.DataGet(id);
    return v ? *static_cast<const int*>(v) : -1;
  }

  // A sample on the object's X-facing plane: u = z + 0.5, v = 0.5 - y.
  static LWNodalAccess spot(double u, double v, std::array<double, 3> normal = {1, 0, 0}) {
    LWNodalAccess a{};
    a.objectPos[0] = a.worldPos[0] = 0.0;
    a.objectPos[1] = a.worldPos[1] = 0.5 - v;
    a.objectPos[2] = a.worldPos[2] = u - 0.5;
    for (int i = 0; i < 3; ++i) a.normal[i] = normal[i];
    a.rayLength = 1.0;
    a.spotSize = 0.001;
    for (int i = 0; i < 9; ++i) a.objectTransform[i] = i % 4 == 0 ? 1.0 : 0.0;
    return a;
  }

  // One output's value for one sample; the slot records whether anything was written.
  template <class T>
  simhost::NodeServices::ValueSlot eval(Nodes<T>& nodes, T* n, HostOutputID output, LWNodalAccess a) {
    simhost::NodeServices::ValueSlot slot;
    slot.type = graph().outputType(output);
    if (slot.type < 0) slot.type = hostapi::kVectorConnection;
    nodes.server.evaluate(n, a, output, slot);
    return slot;
  }

  template <class T>
  std::vector<std::uint8_t> saved(T& n) {
    simhost::BlockWriter w;
    EXPECT_EQ(n.Save(hkit::SaveState(w.state())), nullptr);
    return w.bytes();
  }
  template <class T>
  void load(T& n, const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    EXPECT_EQ(n.Load(hkit::LoadState(r.state())), nullptr);
    EXPECT_TRUE(r.errors().empty());
  }
  // Writes a parsed record again, blocks with their children.
  static void rewrite(const hkit::SaveState& s, const simhost::BlockRecord& r) {
    if (r.block) {
      s.beginBlk(LWBlockIdent{r.id, "block"}, r.leaf);
      for (const simhost::BlockRecord& c : r.children) rewrite(s, c);
      s.endBlk();
      return;
    }
    const int n = static_cast<int>(r.numbers.size());
    std::vector<char> c;
    std::vector<unsigned char> uc;
    std::vector<short> sh;
    std::vector<int> in;
    std::vector<float> fl;
    std::vector<unsigned short> us;
    std::vector<unsigned int> ui;
    for (double v : r.numbers) {
      us.push_back(static_cast<unsigned short>(v));
      ui.push_back(static_cast<unsigned int>(v));
      c.push_back(static_cast<char>(v));
      uc.push_back(static_cast<unsigned char>(v));
      sh.push_back(static_cast<short>(v));
      in.push_back(static_cast<int>(v));
      fl.push_back(static_cast<float>(v));
    }
    switch (r.type) {
      case 'c':
        s.writeI1(c.data(), n);
        break;
      case 'C':
        s.writeU1(uc.data(), n);
        break;
      case 's':
        s.writeI2(sh.data(), n);
        break;
      case 'S':
        s.writeU2(us.data(), n);
        break;
      case 'i':
        s.writeI4(in.data(), n);
        break;
      case 'I':
        s.writeU4(ui.data(), n);
        break;
      case 'f':
        s.writeFP(fl.data(), n);
        break;
      case 'd':
        s.writeDP(r.numbers.data(), n);
        break;
      case 'z':
        s.writeStr(r.text.c_str());
        break;
      default:
        ADD_FAILURE() << "value type " << r.type;
        break;
    }
  }
  // The records of `bytes` in reverse order, each followed by a block of another kind.
  static std::vector<std::uint8_t> reversedWithExtras(const std::vector<std::uint8_t>& bytes) {
    const std::vector<simhost::BlockRecord> records = simhost::parseRecords(bytes);
    simhost::BlockWriter w;
    const hkit::SaveState s(w.state());
    const LWBlockIdent odd{hostapi::fourCC('X', 'T', 'R', 'A'), "Extra"};
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      rewrite(s, *it);
      s.beginBlk(odd, true);
      const int nine = 9;
      s.writeI4(&nine, 1);
      s.endBlk();
    }
    return w.bytes();
  }
  static std::vector<std::string> topIds(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> ids;
    for (const simhost::BlockRecord& r : simhost::parseRecords(bytes))
      if (r.block) ids.push_back(simhost::idText(r.id));
    return ids;
  }
  std::vector<std::string> outputNames(HostNodeID node) {
    std::vector<std::string> names;
    for (const auto& o : graph().liveOutputs(node)) names.push_back(o.name);
    return names;
  }
};

}  // namespace nodetest
