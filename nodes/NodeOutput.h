// The extended node's output records: one host output (NodeOutput) of a kind (value,
// bump, normal) bound to the channel group it samples; one record per channel group of
// the image (ChannelOutput) holding at most one output of each kind; the table of those
// records by layer and group number (NodeChannelList).
//
// An output is named after its group plus the kind's suffix ("Colour", "Colour(Bump)",
// "Colour(Normal)"); that name is how outputs move to new records when the table is
// rebuilt. A NodeOutput lives while a record or the node's output table holds it; with
// its last reference its host output goes (an output the host gave no id is never
// destroyed through the host).
//
// NodeOutput::Evaluate runs on many render threads at once and writes only into its
// locals, the caller's spot and the host's value slot. Everything else runs on the
// host's interface thread; reference counts are never touched by evaluation.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Wrap.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWNode.h"
#include "framework/LWNodeOutput.h"
#include "framework/Nameable.h"
#include "framework/ReferenceCounted.h"
#include "framework/Storeable.h"
#include "hostapi/handlers.h"
#include "mapping/SpotGeometry.h"

enum OutputType : std::int32_t { OutputValue = 0, OutputBump = 1, OutputNormal = 2 };

// The kind's name suffix: none, "(Bump)", "(Normal)".
const char* outputSuffix(OutputType kind);
// A saved kind the node knows (0, 1 or 2).
inline bool isOutputType(std::int32_t kind) { return kind >= OutputValue && kind <= OutputNormal; }

class ChannelOutput;

// Both records have the count as their first base: the last reference then deletes the
// object at its own address (g++ 12 reports a free of an inner pointer otherwise).
class NodeOutput final : public hkit::ReferenceCounted, public hkit::LWNodeOutput, public hkit::Nameable {
 public:
  // Creates the host output of that type and name on the node (its id kept, also null).
  NodeOutput(void* node, ConnectionType type, std::string name, ChannelOutput* channel, OutputType kind);
  ~NodeOutput() override = default;

  // The value of this output for one sample: kind 0 the group's colour (three values),
  // kind 1 the bump vector of its grey value, kind 2 the normal bent by that bump.
  void Evaluate(const LWNodalAccess* access, hkit::LWNode& node, HostNodeValue value, const zantoCoreFuncs* core,
                zantoCoreImage* image, SpotGeometry& spot, double lod, CI_Tile uTile, CI_Tile vTile) const;

  ChannelOutput* getChannel() const { return channel_; }
  void setChannel(ChannelOutput* channel) { channel_ = channel; }
  OutputType getKind() const { return kind_; }
  ConnectionType getType() const { return type_; }

 private:
  ChannelOutput* channel_;
  OutputType kind_;
  ConnectionType type_;
};

class ChannelOutput final : public hkit::ReferenceCounted, public hkit::Nameable {
 public:
  ChannelOutput(std::string name, ChannelGroup* group, int components, void* node);
  ~ChannelOutput() override = default;

  // On: the output of the kind, made when there is none (colour for groups of 2 or more
  // channels, scalar below, vector for bump and normal); answers its host id (null when
  // the host made none). Off: the record lets go of it; null.
  void* Enable(OutputType kind, bool on);
  // Adopts `output` under `kind` when its name is this record's name plus the kind's
  // suffix (exactly); the output then samples this record's group.
  bool assignOutput(hkit::Reference<NodeOutput> output, OutputType kind);

  // The output of a kind (empty when none).
  const hkit::Reference<NodeOutput>& output(OutputType kind) const;
  void clear(OutputType kind) { outputs_[kind] = nullptr; }
  ChannelGroup* getGroup() const { return group_; }
  int getComponents() const { return components_; }
  void* getNode() const { return node_; }

 private:
  std::string outputName(OutputType kind) const { return GetName() + outputSuffix(kind); }

  std::map<OutputType, hkit::Reference<NodeOutput>> outputs_;
  ChannelGroup* group_;
  std::int32_t components_;
  void* node_;
};

// Records by layer number, then group number; an entry may be empty. Saves nothing of
// its own: the node writes the output blocks.
class NodeChannelList : public hkit::Storeable, public std::vector<std::vector<hkit::Reference<ChannelOutput>>> {
 public:
  // False, `found` untouched, outside the table; otherwise `found` takes the entry and
  // the answer is whether it holds a record.
  bool GetChannelOutput(int layer, int channel, hkit::Reference<ChannelOutput>& found) const;
};
