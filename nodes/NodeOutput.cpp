/*
 * Samples one channel group of an image for a host output and manages the records that hold such
 * outputs. ChannelOutput::Enable makes or drops an output, and assignOutput moves an existing one
 * to a record by name. A record counts references to its outputs, while an output points back to
 * its record with a plain pointer, which avoids a cycle. Evaluate finds its group through that
 * pointer, so it has to be redirected before an old record goes.
 */
#include "nodes/NodeOutput.h"

#include "nodes/NodeFront.h"

// The default branch serves OutputNormal and would also catch an unknown number, so saved kinds
// need isOutputType first.
const char* outputSuffix(OutputType kind) {
  switch (kind) {
    case OutputValue:
      return "";
    case OutputBump:
      return "(Bump)";
    default:
      return "(Normal)";
  }
}

// ---------------------------------------------------------------- NodeOutput

NodeOutput::NodeOutput(void* node, ConnectionType type, std::string name, ChannelOutput* channel, OutputType kind)
    : hkit::ReferenceCounted(),
      hkit::LWNodeOutput(static_cast<HostNodeID>(node), type, name),
      hkit::Nameable(std::move(name)),
      channel_(channel),
      kind_(kind),
      type_(type) {}

void NodeOutput::Evaluate(const LWNodalAccess* access, hkit::LWNode&, HostNodeValue value, const zantoCoreFuncs* core,
                          zantoCoreImage* image, SpotGeometry& spot, double lod, CI_Tile uTile, CI_Tile vTile) const {
  LWNodeOutputFuncs* out = getGlobal();
  if (!out || !out->setValue || !core || !access) return;
  ChannelGroup* group = channel_ ? channel_->getGroup() : nullptr;
  switch (kind_) {
    case OutputValue: {
      float colour[4] = {0, 0, 0, 0};
      float alpha = 0.0f;
      // alpha is only there to satisfy the call; the three colour values are what the host gets.
      core->zc_evaluateSpot(image, spot.uv, spot.getdU(), spot.getdV(), lod, group, colour, alpha, uTile, vTile);
      const double v[3] = {colour[0], colour[1], colour[2]};
      out->setValue(value, v);
      return;
    }
    case OutputBump:
    case OutputNormal: {
      float du = 0.0f, dv = 0.0f;
      core->zc_evaluateSimpleGradient(image, spot.uv, spot.getSimpleSpot(), lod, group, du, dv, uTile, vTile);
      // The amplitude is fixed at 1. b is an offset to subtract from the normal, so the normal
      // kind still has to go through bentNormal.
      const hkit::Vector3<double> b = spot.makeNormal(du, dv, 1.0);
      if (kind_ == OutputBump) {
        const double v[3] = {b.x, b.y, b.z};
        out->setValue(value, v);
        return;
      }
      double n[3];
      zantoNodes::bentNormal(access->normal, b, n);
      out->setValue(value, n);
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- ChannelOutput

ChannelOutput::ChannelOutput(std::string name, ChannelGroup* group, int components, void* node)
    : hkit::ReferenceCounted(), hkit::Nameable(std::move(name)), group_(group), components_(components), node_(node) {
  // A null entry means the kind is switched off.
  for (OutputType kind : {OutputValue, OutputBump, OutputNormal}) outputs_[kind] = nullptr;
}

const hkit::Reference<NodeOutput>& ChannelOutput::output(OutputType kind) const {
  // Gives the reference return something that outlives the call when the kind has no entry.
  static const hkit::Reference<NodeOutput> none;
  auto it = outputs_.find(kind);
  return it == outputs_.end() ? none : it->second;
}

// Switching on twice answers the same host id, since a held output is reused. For a group "Colour"
// of 3 components the value kind becomes a colour output "Colour", and the bump kind a vector
// output "Colour(Bump)".
void* ChannelOutput::Enable(OutputType kind, bool on) {
  hkit::Reference<NodeOutput>& held = outputs_[kind];
  if (!on) {
    held = nullptr;
    return nullptr;
  }
  if (!held) {
    ConnectionType type = hostapi::kVectorConnection;
    if (kind == OutputValue) type = components_ < 2 ? hostapi::kScalarConnection : hostapi::kColourConnection;
    held = new NodeOutput(node_, type, outputName(kind), this, kind);
  }
  return held->output();
}

bool ChannelOutput::assignOutput(hkit::Reference<NodeOutput> output, OutputType kind) {
  if (!output || output->GetName() != outputName(kind)) return false;
  // The channel is set before the move, because `output` is empty afterwards. Any output held
  // under this kind is replaced.
  output->setChannel(this);
  outputs_[kind] = std::move(output);
  return true;
}

// ---------------------------------------------------------------- NodeChannelList

bool NodeChannelList::GetChannelOutput(int layer, int channel, hkit::Reference<ChannelOutput>& found) const {
  if (layer < 0 || static_cast<std::size_t>(layer) >= size()) return false;
  const auto& groups = (*this)[static_cast<std::size_t>(layer)];
  if (channel < 0 || static_cast<std::size_t>(channel) >= groups.size()) return false;
  found = groups[static_cast<std::size_t>(channel)];
  return static_cast<bool>(found);
}
