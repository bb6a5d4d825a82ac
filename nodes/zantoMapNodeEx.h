// The extended node, Node Editor server "zantoMapProEx": one output per channel group of
// its image (a colour output for groups of several channels, a scalar one for single
// channels) and, per group, an optional bump and normal output from the group's grey
// value. "Show Output", "Show Normal" and "Show Bump" switch the outputs of the group the
// Layer and Channel popups hold. Outputs survive image changes by name, and are saved
// (which exist, per group) and copied.
//
// Saved as VERS, ZANM (the image instance), then one NOUT per channel group (LAYN, CHAN,
// a TYPE per existing output).
//
// Evaluate runs on many render threads at once and only reads the output table; every
// change of the tables runs on the host's interface thread.
#pragma once
#include <map>

#include "framework/LWNodeOutput.h"
#include "nodes/NodeFront.h"
#include "nodes/NodeOutput.h"
#include "nodes/zantoCachedNode.h"

class zantoMapNodeEx : public zantoCachedNode, public zantoMapPlugin {
 public:
  static constexpr const char* kHostRefusal = "The zantoMap Extended node requires at least LightWave 9.3.";

  zantoMapNodeEx(void* serverData, void* context, const char** error);
  ~zantoMapNodeEx() override;
  // The plug-in base (a reference of its own to the other's image), the tables rebuilt
  // for it without defaults, then exactly the other's outputs; nothing onto itself.
  zantoMapNodeEx& operator=(const zantoMapNodeEx& other);

  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;

  void Evaluate(LWNodalAccess* access, HostOutputID output, HostNodeValue value) override;
  int Interface(int version, LWInterface* local, void* serverData) override;
  const char* NewTime(int frame, double time) override { return zantoMapPlugin::NewTime(frame, time); }
  const char* Init(int mode) override { return zantoMapPlugin::Init(mode); }
  void Cleanup() override { zantoMapPlugin::Cleanup(); }
  void ChangeID(const LWItemID* ids) override { zantoMapPlugin::ChangeID(ids); }
  const LWItemID* UseItems() override { return zantoMapPlugin::UseItems(); }
  HostTextureLayerID getLayerID() const override { return nullptr; }
  HostTextureID getTextureID() const override { return nullptr; }

  void* DataGet(unsigned int id) override;
  int DataSet(unsigned int id, void* value) override;
  void ButtonClick(unsigned int id) override { zantoMapPlugin::ButtonClick(id); }
  // A replaced image: its groups are new, so the tables follow it (outputs whose names
  // survive are kept, no defaults), then the host refreshes the node.
  void RingEvent(void* portData, int event, void* eventData) override;

  // Rebuilds the channel table from the image; outputs move to the new records by name,
  // the others go. With `defaults`, groups of layer 0 that adopted nothing get their
  // value output, the first one also its normal and bump outputs.
  void buildOutputList(bool defaults);
  // One output of a group (layer, channel; or the popups' group) on or off.
  void EnableOutput(OutputType kind, int layer, int channel, bool on);
  void EnableOutput(OutputType kind, bool on) { EnableOutput(kind, instance.getLayer(), instance.getChannel(), on); }
  // False when the group has no record; else `active` is 1 when its output of the kind
  // exists with a host id, 0 otherwise.
  bool OutputActive(OutputType kind, int layer, int channel, int& active) const;
  bool OutputActive(OutputType kind, int& active) const {
    return OutputActive(kind, instance.getLayer(), instance.getChannel(), active);
  }
  // Makes target's outputs those of this node, group by group and kind by kind.
  void copyActiveOutputs(zantoMapNodeEx& target) const;

  static void autoSizeCB(LWXPanelID panel, int control);

  const NodeChannelList& getChannels() const { return channels; }
  const std::map<HostOutputID, hkit::Reference<NodeOutput>>& getOutputTable() const { return outputTable; }

 private:
  NodeChannelList channels;
  std::map<HostOutputID, hkit::Reference<NodeOutput>> outputTable;
  hkit::LWNodeUtility utility;
  zantoNodes::CommonInputs common;
};
