// The common base of the three Node Editor nodes (image, extended, normal-map) and what
// they share: the construction checks and steps, the thirteen common inputs and the
// panel controls they ghost while connected, the node panel and its "Automatic Sizing"
// button. Each node derives from zantoCachedNode first and zantoMapPlugin second.
//
// Everything here runs on the host's interface thread, except CommonInputs' getters,
// which evaluation reads.
#pragma once
#include <array>
#include <memory>

#include "framework/LWNode.h"
#include "framework/LWServer.h"
#include "framework/NodeAdaptor.h"
#include "framework/SaveState.h"
#include "framework/VMapCallbacks.h"
#include "framework/XPanelAdaptor.h"
#include "framework/XPanelNodeHandler.h"
#include "hostapi/handlers.h"
#include "hostapi/xpanel.h"
#include "mapping/zantoMapPlugin.h"

// The framework's node handler with an XPanel; the nodes' shared base adds no state.
class zantoCachedNode : public hkit::XPanelNodeHandler {
 public:
  explicit zantoCachedNode(void* node) : hkit::XPanelNodeHandler(node) {}
};

namespace zantoNodes {

constexpr int kCoreVersion = 0x102;
constexpr const char* kVersionRefusal = "Incompatible version of zantoMap installed, Version 1.6a expected";
// Colour of the nodes in the editor.
constexpr int kNodeRed = 120, kNodeGreen = 160, kNodeBlue = 0;

// Refusal of construction: the text, or null when the node may be made. The extended
// and normal-map nodes pass their host text (hosts older than 9.3 are refused first);
// the image node passes null. A missing core table is refused like a wrong version.
const char* refusal(const zantoCoreFuncs* core, const char* hostText);

// Construction steps 4 to 7 on a node that passed the checks: the node layer list, the
// server class name, the host context, the node colour; answers the node's channel
// group (parent of its envelopes and of the image instance's group).
HostGroupID prepareNode(zantoMapPlugin& plugin, hkit::LWNode& node, void* context);

// Step 10: the image instance in a group under `group`, without a colour corrector.
// Step 11 is the node's: offerProjections(true), all six projections.
void initImage(zantoMapPlugin& plugin, HostGroupID group);

// Registers node class T while the module loads: its "NodeHandler" record, then its
// "NodeInterface" record, both with the node's tag table.
template <class T>
void registerNode(hkit::ServerUnit unit, const char* name, ServerTagInfo* tags) {
  hkit::LWServer::AddPlugin(unit, hostapi::kNodeHandlerClass, name, &hkit::NodeAdaptor<T, 1, 1>::Activate, tags);
  hkit::LWServer::AddPlugin(unit, hostapi::kNodeInterfaceClass, name, &hkit::XPanelAdaptor<T>::Interface, tags);
}

// The saved frame every node begins with: "VERS" (16-bit 1) and the image instance as
// the item "ZANM". The nodes' block tables name both the same way.
constexpr FourCC kVersionBlock = hostapi::fourCC('V', 'E', 'R', 'S');
constexpr FourCC kImageBlock = hostapi::fourCC('Z', 'A', 'N', 'M');
void saveFrame(const hkit::SaveState& state, imageInstance& instance);

// The thirteen inputs every node has after its own, in this order, and the "UVMap" list.
class CommonInputs {
 public:
  enum Index : int {
    Quality,
    LoDBlending,
    LeftEdge,
    Width,
    TopEdge,
    Height,
    UTiles,
    VTiles,
    UOffset,
    VOffset,
    Scale,
    Position,
    Rotation,
    kCount
  };

  // Makes the host inputs: scalar ones with the node's input callback, the three vector
  // ones likewise.
  void create(hkit::NodeHandler& node);
  // Null before create (a refused node).
  const hkit::LWNodeInput* get(Index i) const { return inputs_[i].get(); }
  // True when `id` is a control mirrored by one of the thirteen inputs and that input is
  // connected: the getter then answers null (the control shows unavailable).
  bool ghosts(unsigned int id) const;
  hkit::VMapCallbacks& vmaps() { return vmaps_; }

  // The control each input mirrors.
  static constexpr unsigned int kMirrors[kCount] = {0x9004, 0x9005, 0x9123, 0x9124, 0x9122, 0x9125, 0x913D,
                                                    0x913F, 0x9141, 0x9140, 0x910C, 0x910D, 0x910E};

 private:
  std::array<std::unique_ptr<hkit::LWNodeInput>, kCount> inputs_;
  hkit::VMapCallbacks vmaps_;
};

// True when `input` exists and is connected.
inline bool connected(const hkit::LWNodeInput* input) { return input && input->isConnected(); }
inline bool connected(const std::unique_ptr<hkit::LWNodeInput>& input) { return connected(input.get()); }

// The node panel: the view panel over the shared tables with `hints` (the node's own
// table), the plug-in base's view preparation, the "UVMap" list and the node as the
// data of "Automatic Sizing", the reference and UV popups' functions, the button bound
// to `autoSize`; then `extra` (may be null). The panel goes into the host's record.
// Answers 0.
int createPanel(hkit::XPanelInterface& owner, zantoMapPlugin& plugin, CommonInputs& inputs, void* self,
                const XPanelHintWord* hints, XPanelButtonFunc* autoSize, const XPanelHintWord* extra,
                LWInterface* local);

// "Automatic Sizing" for node class T: the host's automatic size and centre of the node
// into the placement's Scale and Position, then the panel refresh and an instance
// update. Without a node in the control's data only the refresh.
void autoSize(LWXPanelID panel, hkit::LWNode* node, zantoMapPlugin* plugin, hkit::InstanceHandler* handler);
template <class T>
void autoSizeOf(LWXPanelID panel, int control) {
  hkit::XPanel view(panel);
  T* self = static_cast<T*>(view.GetUserData(static_cast<unsigned long>(control)));
  autoSize(panel, self, self, self);
}

}  // namespace zantoNodes
