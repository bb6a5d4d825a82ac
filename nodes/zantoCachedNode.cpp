/*
 * Carries the construction, input, saving and panel steps that the node classes share. A
 * constructor calls refusal first, and only when that answers null goes on to prepareNode, whose
 * group becomes the parent for initImage. createPanel attaches the node to the sizing button as
 * user data, and autoSize gets it back from there when the button is pressed.
 */
#include "nodes/zantoCachedNode.h"

#include <vector>

#include "framework/LWNodeOutput.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/XPanelHint.h"
#include "mapping/PanelVocabulary.h"

namespace zantoNodes {

const char* refusal(const zantoCoreFuncs* core, const char* hostText) {
  if (hostText && !hkit::LightWave::Facts().atLeast(9, 3)) return hostText;
  // The version has to match exactly: 0x101 and 0x103 are both refused. The function pointer is
  // tested before it is called.
  if (!core || !core->zc_version || core->zc_version() != kCoreVersion) return kVersionRefusal;
  return nullptr;
}

HostGroupID prepareNode(zantoMapPlugin& plugin, hkit::LWNode& node, void* context) {
  plugin.getImageInstance().setColourList(true);
  plugin.setServerClassName(hostapi::kNodeHandlerClass);
  plugin.setHostContext(context);
  LWNodeFuncs* funcs = node.getGlobal();
  if (funcs && funcs->setColour) funcs->setColour(node.getNode(), kNodeRed, kNodeGreen, kNodeBlue);
  // The group is null when the host offers no channelGroup function.
  return funcs && funcs->channelGroup ? funcs->channelGroup(node.getNode()) : nullptr;
}

void initImage(zantoMapPlugin& plugin, HostGroupID group) {
  plugin.getImageInstance().Init("zantoMap", group, nullptr, false);
}

void saveFrame(const hkit::SaveState& state, imageInstance& instance) {
  static const LWBlockIdent version{kVersionBlock, "Version"};
  static const LWBlockIdent image{kImageBlock, "zantoMapImage"};
  const short one = 1;
  state.beginBlk(version, true);
  state.writeI2(&one, 1);
  state.endBlk();
  state.WriteItem(image, instance, false);
}

// ---------------------------------------------------------------- inputs

void CommonInputs::create(hkit::NodeHandler& node) {
  // The order must follow the Index enumeration, because names, inputs_ and kMirrors are all read
  // with the same index.
  static const char* const names[kCount] = {"Quality", "LoD Blending", "LeftEdge", "Width",    "TopEdge",
                                            "Height",  "U Tiles",      "V Tiles",  "U Offset", "V Offset",
                                            "Scale",   "Position",     "Rotation"};
  for (int i = 0; i < kCount; ++i) {
    // Indices 0 to 9 become scalars, and 10 to 12 (Scale, Position, Rotation) vectors. A new
    // scalar input therefore has to go before Scale in the enumeration.
    if (i < Scale)
      inputs_[i].reset(node.addScalarInput(names[i]));
    else
      inputs_[i].reset(node.addInput(hostapi::kVectorConnection, names[i], node.inputEventCallback()));
  }
}

bool CommonInputs::ghosts(unsigned int id) const {
  // Control 0x910D, for example, is entry 11, so the answer depends on whether Position is
  // connected. An id that no input mirrors gives false.
  for (int i = 0; i < kCount; ++i)
    if (kMirrors[i] == id) return connected(inputs_[i]);
  return false;
}

// ---------------------------------------------------------------- panel

int createPanel(hkit::XPanelInterface& owner, zantoMapPlugin& plugin, CommonInputs& inputs, void* self,
                const XPanelHintWord* hints, XPanelButtonFunc* autoSize, const XPanelHintWord* extra,
                LWInterface* local) {
  using hkit::xpFunc;
  using hkit::xpPtr;
  using hkit::xpWord;
  // data() is taken only after the last word is added, since growth can move the table. The call
  // hint pulls in the node's own table by pointer.
  std::vector<XPanelHintWord> table = {xpWord(hostapi::kHintCall), xpWord(0), xpPtr(hints)};
  for (unsigned long popup : {ZC_REFERENCE_OBJECT, ZC_REFERENCE_CAMERA, ZC_UVMAP}) {
    table.push_back(xpWord(hostapi::kHintPopFunctions));
    table.push_back(xpWord(popup));
    table.push_back(xpFunc(&hkit::PopUpCallback::PopCount));
    table.push_back(xpFunc(&hkit::PopUpCallback::PopName));
  }
  if (extra) table.insert(table.end(), {xpWord(hostapi::kHintCall), xpWord(0), xpPtr(extra)});
  table.insert(table.end(), {xpWord(hostapi::kHintButton), xpWord(ZC_AUTOMATIC_SIZING), xpFunc(autoSize)});
  // The zero word ends the table and has to stay last, after the optional `extra` part.
  table.push_back(xpWord(0));

  owner.CreateViewXPanel(all_controls, all_datadesc, table.data(), true);
  hkit::XPanel& panel = owner.getXPanel();
  plugin.PrepareView(panel);
  // User data can only be attached to a panel that was really made. The list is converted to
  // PopUpCallback before it becomes an untyped pointer, as the type is lost from there on.
  if (panel.getID()) {
    panel.SetUserData(ZC_UVMAP, static_cast<hkit::PopUpCallback*>(&inputs.vmaps()));
    panel.SetUserData(ZC_AUTOMATIC_SIZING, self);
  }
  if (local) local->panel = panel.getID();
  return 0;
}

void autoSize(LWXPanelID panel, hkit::LWNode* node, zantoMapPlugin* plugin, hkit::InstanceHandler* handler) {
  hkit::XPanel view(panel);
  // autoSizeOf passes one node pointer as three different bases, so a control without data makes
  // all of them null together.
  if (!node || !plugin) {
    view.Refresh();
    return;
  }
  hkit::LWNodeUtility utility;
  LWNodeUtilityFuncs* funcs = utility.getGlobal();
  Texture* texture = plugin->getImageInstance().getTexture();
  if (funcs && funcs->autoSize && texture) {
    // Unit size and zero centre stand in for anything the host leaves unwritten. If the host
    // function or the texture is missing, the placement keeps its values, but the refresh and the
    // instance update still follow.
    double size[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
    funcs->autoSize(node->getNode(), size, centre);
    texture->getSize().SetValue(hkit::Vector3<double>(size[0], size[1], size[2]));
    texture->getPosition().SetValue(hkit::Vector3<double>(centre[0], centre[1], centre[2]));
  }
  view.Refresh();
  if (handler) handler->UpdateInstance();
}

}  // namespace zantoNodes
