/*
 * Keeps one output record per channel group of the current image and answers render samples
 * through them. `channels` finds a record by layer and group, `outputTable` finds the same outputs
 * by host id; buildOutputList fills both, EnableOutput changes single entries, and Evaluate reads
 * only the map. A new image from the panel, a replaced one and a loaded one all lead to
 * buildOutputList. It has to run before outputs are switched or copied, because EnableOutput does
 * nothing for a group without a record.
 */
#include "nodes/zantoMapNodeEx.h"

#include <algorithm>
#include <exception>

#include "hostapi/io.h"
#include "mapping/PanelVocabulary.h"

namespace {

using zantoNodes::kImageBlock;
using zantoNodes::kVersionBlock;
constexpr FourCC kOutputBlock = hostapi::fourCC('N', 'O', 'U', 'T');
constexpr FourCC kLayerBlock = hostapi::fourCC('L', 'A', 'Y', 'N');
constexpr FourCC kChannelBlock = hostapi::fourCC('C', 'H', 'A', 'N');
constexpr FourCC kTypeBlock = hostapi::fourCC('T', 'Y', 'P', 'E');

const LWBlockIdent kBlocks[] = {
    {kVersionBlock, "Version"}, {kImageBlock, "zantoMapImage"}, {kOutputBlock, "ActiveOutput"}, {0, nullptr}};
const LWBlockIdent kOutputBlocks[] = {
    {kLayerBlock, "LayerNumber"}, {kChannelBlock, "ChannelNumber"}, {kTypeBlock, "OutputType"}, {0, nullptr}};


// The order in which kinds are offered, copied and saved.
constexpr OutputType kKinds[] = {OutputValue, OutputBump, OutputNormal};

// The toggle's kind: "Show Output" the value, "Show Normal" the normal, "Show Bump" the
// bump output.
bool toggleKind(unsigned int id, OutputType& kind) {
  switch (id) {
    case ZC_SHOW_OUTPUT:
      kind = OutputValue;
      return true;
    case ZC_SHOW_NORMAL:
      kind = OutputNormal;
      return true;
    case ZC_SHOW_BUMP:
      kind = OutputBump;
      return true;
    default:
      return false;
  }
}

}  // namespace

zantoMapNodeEx::zantoMapNodeEx(void*, void* context, const char** error)
    : zantoCachedNode(context), zantoMapPlugin(zantoMapPlugin::Node) {
  // A refused node stops here, before its inputs, image and panel choices are set up. The caller
  // may pass no place for the error text.
  if (const char* refused = zantoNodes::refusal(core, kHostRefusal)) {
    if (error) *error = refused;
    return;
  }
  const HostGroupID group = zantoNodes::prepareNode(*this, *this, context);
  common.create(*this);
  zantoNodes::initImage(*this, group);
  offerProjections(true);
}

zantoMapNodeEx::~zantoMapNodeEx() = default;

zantoMapNodeEx& zantoMapNodeEx::operator=(const zantoMapNodeEx& other) {
  if (this == &other) return *this;
  // The order matters: the base brings the image, buildOutputList makes the records for it, and
  // only then can copyActiveOutputs switch outputs on those records.
  zantoMapPlugin::operator=(other);
  buildOutputList(false);
  other.copyActiveOutputs(*this);
  return *this;
}

// ---------------------------------------------------------------- outputs

void zantoMapNodeEx::buildOutputList(bool defaults) {
  // Only the records are dropped here. `outputTable` still refers to the old outputs, which keeps
  // them alive until the new records have had their chance to adopt them.
  channels.clear();
  std::map<HostOutputID, hkit::Reference<NodeOutput>> table;
  zantoCoreImage* image = instance.getImage();
  if (image && core) {
    // A negative count would turn into a huge size in the cast, so it is raised to 0 first. The
    // loops ask for the count again on each pass, and their second test keeps the index inside the
    // size set here.
    channels.resize(static_cast<std::size_t>(std::max(0, core->zc_layer_pop_cnt(image, true))));
    for (int l = 0; l < core->zc_layer_pop_cnt(image, true) && static_cast<std::size_t>(l) < channels.size(); ++l) {
      auto& groups = channels[static_cast<std::size_t>(l)];
      groups.resize(static_cast<std::size_t>(std::max(0, core->zc_channel_pop_cnt(image, l, true))));
      for (int c = 0; c < core->zc_channel_pop_cnt(image, l, true) && static_cast<std::size_t>(c) < groups.size();
           ++c) {
        std::string name = zantoMap::orEmpty(core->zc_channel_pop_name(image, l, c, true));
        // Groups above layer 0 carry their layer's name, so equal group names in two layers stay
        // distinct: group "RGB" in a layer "Spec" becomes "Spec.RGB", while in layer 0 it stays
        // "RGB".
        if (l > 0) name = std::string(zantoMap::orEmpty(core->zc_layer_pop_name(image, l, true))) + "." + name;
        ChannelGroup* group = core->zc_getChannelGroup(image, l, c, true);
        hkit::Reference<ChannelOutput> record =
            new ChannelOutput(name, group, core->zc_getNumChannels(group), static_cast<void*>(getNode()));
        groups[static_cast<std::size_t>(c)] = record;

        bool adopted = false;
        // Each old output is offered to the new record under each kind. One that is taken goes
        // into the new table under its old host id, so the host can go on asking for it by that
        // id.
        for (const auto& [id, output] : outputTable)
          for (OutputType kind : kKinds)
            if (record->assignOutput(output, kind)) {
              table[id] = output;
              adopted = true;
            }
        // For example, a first image with groups RGB and Alpha in layer 0 gets four outputs:
        // value, normal and bump for RGB, and value for Alpha. A group that adopted even one
        // output gets no defaults, so kinds that were switched off stay off.
        if (!adopted && defaults && l == 0) {
          auto enable = [&](OutputType kind) {
            // A null id means that no output was made, and nothing is entered for it.
            if (void* id = record->Enable(kind, true)) table[static_cast<HostOutputID>(id)] = record->output(kind);
          };
          enable(OutputValue);
          if (c == 0) {
            enable(OutputNormal);
            enable(OutputBump);
          }
        }
      }
    }
  }
  // Outputs no record adopted go with their host outputs.
  outputTable.swap(table);
}

void zantoMapNodeEx::EnableOutput(OutputType kind, int layer, int channel, bool on) {
  hkit::Reference<ChannelOutput> record;
  if (!channels.GetChannelOutput(layer, channel, record)) return;
  const hkit::Reference<NodeOutput>& held = record->output(kind);
  // Read before anything is cleared, since the table entry can only be found by this id.
  HostOutputID id = held ? held->output() : nullptr;
  if (!on) {
    if (id) {
      // The table and the record both refer to the output, so both have to let go of it for it to
      // disappear.
      outputTable.erase(id);
      record->clear(kind);
    }
    return;
  }
  // Switching on an output that exists keeps it and its id, so repeated calls from copying or
  // loading make no second one.
  if (id) return;
  // Reached only without a host id; an output held without one is dropped before a new one is
  // made.
  record->clear(kind);
  if (void* made = record->Enable(kind, true)) outputTable[static_cast<HostOutputID>(made)] = record->output(kind);
}

bool zantoMapNodeEx::OutputActive(OutputType kind, int layer, int channel, int& active) const {
  hkit::Reference<ChannelOutput> record;
  if (!channels.GetChannelOutput(layer, channel, record)) return false;
  const hkit::Reference<NodeOutput>& held = record->output(kind);
  active = held && held->output() ? 1 : 0;
  return true;
}

void zantoMapNodeEx::copyActiveOutputs(zantoMapNodeEx& target) const {
  zantoCoreImage* image = instance.getImage();
  if (!image || !core) return;
  for (int l = 0; l < core->zc_layer_pop_cnt(image, true); ++l)
    for (int c = 0; c < core->zc_channel_pop_cnt(image, l, true); ++c) {
      hkit::Reference<ChannelOutput> record;
      if (!channels.GetChannelOutput(l, c, record)) continue;
      // Passes the off state as well: if the target has a bump output for this group and this node
      // has none, the target's is removed.
      for (OutputType kind : kKinds) target.EnableOutput(kind, l, c, static_cast<bool>(record->output(kind)));
    }
}

void zantoMapNodeEx::RingEvent(void*, int event, void*) {
  if (event != kImageReplaced) return;
  instance.refreshGroup();
  // Without defaults, so outputs that were switched off do not come back because the image was
  // replaced.
  buildOutputList(false);
  updateInstance();
}

// ---------------------------------------------------------------- render

void zantoMapNodeEx::Evaluate(LWNodalAccess* access, HostOutputID output, HostNodeValue value) {
  zantoNodes::NodeSample sample;
  // When either step fails the function returns without touching `value`.
  if (!zantoNodes::beginSample(*this, common, access, zantoNodes::kOtherNodesLowRes, 0.0, sample)) return;
  if (!zantoNodes::placeSample(access, sample)) return;
  try {
    // Read only: no reference is taken on a render thread.
    auto it = outputTable.find(output);
    if (it == outputTable.end() || !it->second) return;
    it->second->Evaluate(access, *this, value, core, instance.getImage(), sample.spot, sample.lod, sample.uTile,
                         sample.vTile);
  } catch (const std::exception&) {
    // The sample has no value.
  }
}

// ---------------------------------------------------------------- panel

void* zantoMapNodeEx::DataGet(unsigned int id) {
  if (OutputType kind; toggleKind(id, kind)) {
    static int state = 0;  // read by the host at once
    int active = 0;
    // Null stands for a group without a record; a group whose output is merely off answers 0.
    if (!OutputActive(kind, active)) return nullptr;
    state = active;
    return &state;
  }
  if (common.ghosts(id)) return nullptr;
  return zantoMapPlugin::DataGet(id);
}

int zantoMapNodeEx::DataSet(unsigned int id, void* value) {
  if (OutputType kind; toggleKind(id, kind)) {
    // A toggle sent without a value counts as off. The change applies to the group the popups hold
    // at this moment.
    EnableOutput(kind, value && *static_cast<const int*>(value) != 0);
    return hostapi::kRefreshFull;
  }
  // The old image is held across the change, so a new image cannot take its handle and
  // hide the change.
  zantoCoreImage* old = instance.getImage();
  if (old && core) core->zc_acquire(old);
  const int result = zantoMapPlugin::DataSet(getXPanel(), id, value);
  // The image itself is compared, not the control id, so a change is noticed whichever control
  // caused it. Defaults are wanted here, as a newly chosen image may have no group name in common
  // with the old one and would then offer no outputs.
  if (instance.getImage() != old) buildOutputList(true);
  // Released only after the comparison and under the same condition as the acquire, so that the
  // two stay paired.
  if (old && core) core->zc_close(old);
  return result;
}

int zantoMapNodeEx::Interface(int, LWInterface* local, void*) {
  return zantoNodes::createPanel(*this, *this, common, static_cast<void*>(this), zCoreNodeExHint, &autoSizeCB, nullptr,
                                 local);
}

void zantoMapNodeEx::autoSizeCB(LWXPanelID panel, int control) {
  zantoNodes::autoSizeOf<zantoMapNodeEx>(panel, control);
}

// ---------------------------------------------------------------- saved state

const char* zantoMapNodeEx::Save(const hkit::SaveState& state) {
  // The image must precede the output blocks: Load builds the records from it and can enable
  // outputs only on those.
  zantoNodes::saveFrame(state, instance);
  zantoCoreImage* image = instance.getImage();
  if (!image || !core) return nullptr;
  for (int l = 0; l < core->zc_layer_pop_cnt(image, true); ++l)
    for (int c = 0; c < core->zc_channel_pop_cnt(image, l, true); ++c) {
      hkit::Reference<ChannelOutput> record;
      if (!channels.GetChannelOutput(l, c, record)) continue;
      // The outer block holds nested blocks and the inner ones hold plain data, hence false here
      // and true below. Layer 0, group 1 with value and normal outputs gives LAYN 0, CHAN 1 and
      // two TYPE blocks. A group without outputs still gets its block, with no TYPE in it.
      state.beginBlk(hkit::blockIdent(kBlocks, kOutputBlock), false);
      state.beginBlk(hkit::blockIdent(kOutputBlocks, kLayerBlock), true);
      state.writeI4(&l, 1);
      state.endBlk();
      state.beginBlk(hkit::blockIdent(kOutputBlocks, kChannelBlock), true);
      state.writeI4(&c, 1);
      state.endBlk();
      for (OutputType kind : kKinds) {
        if (!record->output(kind)) continue;
        // The enumerator's number is what gets stored, so renumbering OutputType would change the
        // meaning of saved data.
        const int k = kind;
        state.beginBlk(hkit::blockIdent(kOutputBlocks, kTypeBlock), true);
        state.writeI4(&k, 1);
        state.endBlk();
      }
      state.endBlk();
    }
  return nullptr;
}

const char* zantoMapNodeEx::Load(const hkit::LoadState& state) {
  while (FourCC id = state.findBlk(kBlocks)) {
    switch (id) {
      case kVersionBlock: {
        short version = 0;
        // The version is read but has no influence on how the rest is loaded.
        state.readI2(&version, 1);
        break;
      }
      case kImageBlock:
        state.read(instance);
        // No defaults, because the NOUT blocks that follow name the outputs to make.
        buildOutputList(false);
        break;
      case kOutputBlock: {
        // A TYPE block acts at once on the layer and channel read so far, which is why Save writes
        // LAYN and CHAN before it. A missing one counts as 0.
        int layer = 0, channel = 0;
        while (FourCC inner = state.findBlk(kOutputBlocks)) {
          int v = 0;
          const bool read = state.readI4(&v, 1) == 1;
          if (read && inner == kLayerBlock) layer = v;
          if (read && inner == kChannelBlock) channel = v;
          // A kind this node does not know is ignored.
          if (read && inner == kTypeBlock && isOutputType(v))
            EnableOutput(static_cast<OutputType>(v), layer, channel, true);
          state.endBlk();
        }
        break;
      }
      default:
        break;
    }
    state.endBlk();
  }
  return nullptr;
}

// ---------------------------------------------------------------- registration

namespace {

ServerTagInfo nodplusTags[] = {{"zantoMap Extended", 0x0},
                               {"zantoMap", 0x20000},
                               {"korvel/zantoMap", 0x70000},
                               {"Extended zantoMap Node", 0x40000},
                               {nullptr, 0}};

// Registers the server while static objects are being constructed; the tag array holds only
// constants and does not depend on construction order.
struct registerNodeExServers {
  registerNodeExServers() {
    zantoNodes::registerNode<zantoMapNodeEx>(hkit::ServerUnit::NodeEx, "zantoMapProEx", nodplusTags);
  }
} registerNodeExServersAtLoad;

}  // namespace
