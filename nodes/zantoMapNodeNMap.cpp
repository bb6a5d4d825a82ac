/*
 * Turns a sampled colour into a normal: each axis takes one colour channel, subtracts the origin,
 * multiplies by the scale and a sign, and the result is turned by the object's matrix or the
 * spot's tangent frame. The panel and Load set the stored choices, NewTime works out the envelope
 * values and signs for the time, and Evaluate only reads them. A changed flip therefore reaches
 * the samples with the next NewTime, while channel and type choices are read directly.
 */
#include "nodes/zantoMapNodeNMap.h"

#include "framework/XPanelHint.h"
#include "hostapi/io.h"
#include "mapping/PanelVocabulary.h"

// The position in the list is the number stored per axis and later used to pick from the sampled
// colour, so the order must stay red, green, blue.
const char* const normChannelS[] = {"Red", "Green", "Blue", nullptr};
// The position is the value kept in `normalType` and saved, so the order has to agree with the
// ObjectSpace constant that Evaluate tests.
const char* const normDataS[] = {"Object Space", "Tangent Space", nullptr};

namespace {

using zantoNodes::kImageBlock;
using zantoNodes::kVersionBlock;
constexpr FourCC kTypeBlock = hostapi::fourCC('N', 'T', 'Y', 'P');
constexpr FourCC kOriginBlock = hostapi::fourCC('N', 'O', 'R', 'I');
constexpr FourCC kScaleBlock = hostapi::fourCC('N', 'S', 'C', 'L');
constexpr FourCC kChannelsBlock = hostapi::fourCC('A', 'C', 'H', 'L');
constexpr FourCC kFlipsBlock = hostapi::fourCC('F', 'C', 'H', 'L');

const LWBlockIdent kBlocks[] = {
    {kVersionBlock, "Version"},    {kImageBlock, "zantoMapImage"},
    {kTypeBlock, "NormalType"},    {kOriginBlock, "NormalOrigin"},
    {kScaleBlock, "NormalScale"},  {kChannelsBlock, "AssignedChannels"},
    {kFlipsBlock, "FlipChannels"}, {0, nullptr},
};

const LWBlockIdent& ident(FourCC id) { return hkit::blockIdent(kBlocks, id); }

using hkit::xpPtr;
using hkit::xpWord;

// Each popup takes four words: the tag, the control id, the list and a closing zero. The extra
// zero at the end closes the whole table.
const XPanelHintWord kStringLists[] = {
    xpWord(hostapi::kHintStringList),
    xpWord(ZC_NORMAL_X),
    xpPtr(normChannelS),
    xpWord(0),
    xpWord(hostapi::kHintStringList),
    xpWord(ZC_NORMAL_Y),
    xpPtr(normChannelS),
    xpWord(0),
    xpWord(hostapi::kHintStringList),
    xpWord(ZC_NORMAL_Z),
    xpPtr(normChannelS),
    xpWord(0),
    xpWord(hostapi::kHintStringList),
    xpWord(ZC_NORMAL_MAP_TYPE),
    xpPtr(normDataS),
    xpWord(0),
    xpWord(0),
};

// The axis of a flip toggle or channel popup; -1 for other ids.
int flipAxis(unsigned int id) {
  // Relies on the X, Y and Z ids being consecutive, here and in channelAxis: ZC_INVERT_Z gives 2,
  // the index into `flips`.
  return id >= ZC_INVERT_X && id <= ZC_INVERT_Z ? static_cast<int>(id - ZC_INVERT_X) : -1;
}
int channelAxis(unsigned int id) {
  return id >= ZC_NORMAL_X && id <= ZC_NORMAL_Z ? static_cast<int>(id - ZC_NORMAL_X) : -1;
}
bool isShowToggle(unsigned int id) { return id >= ZC_SHOW_OUTPUT && id <= ZC_SHOW_BUMP; }

}  // namespace

zantoMapNodeNMap::zantoMapNodeNMap(void*, void* context, const char** error)
    : zantoCachedNode(context), zantoMapPlugin(zantoMapPlugin::Node) {
  // After a refusal the envelopes and the output are never made, which is why the other methods
  // test `origin` and `scale` before using them.
  if (const char* refused = zantoNodes::refusal(core, kHostRefusal)) {
    if (error) *error = refused;
    return;
  }
  const HostGroupID group = zantoNodes::prepareNode(*this, *this, context);
  // The defaults spread a colour range of 0 to 1 over -1 to 1: with origin 0.5 and scale 2, a
  // value of 0 gives -1, 0.5 gives 0 and 1 gives 1.
  origin = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "NormalOrigin", "zantoMapNormalMap", group, 0.5);
  scale = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "NormalScale", "zantoMapNormalMap", group, 2.0);
  normal = std::make_unique<hkit::LWNodeOutput>(getNode(), hostapi::kVectorConnection, "Normal");
  common.create(*this);
  zantoNodes::initImage(*this, group);
  offerProjections(true);
}

zantoMapNodeNMap::~zantoMapNodeNMap() = default;

zantoMapNodeNMap& zantoMapNodeNMap::operator=(const zantoMapNodeNMap& other) {
  if (this == &other) return *this;
  zantoMapPlugin::operator=(other);
  normalType = other.normalType;
  for (int i = 0; i < 3; ++i) {
    channels[i] = other.channels[i];
    flips[i] = other.flips[i];
  }
  // Assigns the envelope's contents, not the pointer, so each node keeps a parameter of its own.
  // `signs` is not copied here; NewTime derives it from the flips.
  if (origin && other.origin) *origin = *other.origin;
  if (scale && other.scale) *scale = *other.scale;
  return *this;
}

// ---------------------------------------------------------------- render

const char* zantoMapNodeNMap::NewTime(int frame, double time) {
  const char* result = zantoMapPlugin::NewTime(frame, time);
  if (scale) scale->Evaluate(time);
  if (origin) origin->Evaluate(time);
  // Worked out once per time so that Evaluate can multiply without testing the flips for each
  // sample.
  for (int i = 0; i < 3; ++i) signs[i] = flips[i] ? -1.0 : 1.0;
  return result;
}

void zantoMapNodeNMap::Evaluate(LWNodalAccess* access, HostOutputID, HostNodeValue value) {
  zantoNodes::NodeSample sample;
  if (!zantoNodes::beginSample(*this, common, access, zantoNodes::kOtherNodesLowRes, 0.0, sample)) return;
  if (!zantoNodes::placeSample(access, sample)) return;
  LWNodeOutputFuncs* out = getOutputFuncs();
  // Without the host's setter or the core there is nothing to sample or deliver, and `value` stays
  // untouched.
  if (!out || !out->setValue || !core) return;

  float rgba[4] = {0, 0, 0, 0};
  float scalar = 0.0f;
  const SpotGeometry& spot = sample.spot;
  core->zc_evaluateSpot(instance.getImage(), spot.uv, spot.getdU(), spot.getdV(), sample.lod, instance.getGroup(), rgba,
                        scalar, sample.uTile, sample.vTile);
  // The fallbacks equal the defaults given to the envelopes in the constructor.
  const double o = origin ? origin->x : 0.5;
  const double s = scale ? scale->x : 2.0;
  double t[3];
  // The stored channel number comes unchecked from the panel or a file, so it passes through
  // usableChannel before it serves as an index. With the default origin and scale, a channel value
  // of 0.75 on a flipped axis gives (0.75 - 0.5) * 2 * -1 = -0.5.
  for (int i = 0; i < 3; ++i) t[i] = (static_cast<double>(rgba[usableChannel(channels[i])]) - o) * s * signs[i];

  double n[3];
  // Every other stored number, known or not, takes the tangent branch.
  if (normalType == ObjectSpace) {
    const double* M = access->objectTransform;
    // Weights the three consecutive rows of the matrix with t and adds them: t = (0, 0, 1) yields
    // M[6], M[7], M[8]. Translation plays no part, as a normal is a direction.
    for (int j = 0; j < 3; ++j) n[j] = t[0] * M[j] + t[1] * M[3 + j] + t[2] * M[6 + j];
  } else {
    const hkit::Vector3<double> N(access->normal[0], access->normal[1], access->normal[2]);
    const hkit::Vector3<double> r = spot.getTangentNormal(N, {t[0], t[1], t[2]});
    n[0] = r.x, n[1] = r.y, n[2] = r.z;
  }
  out->setValue(value, n);
}

// ---------------------------------------------------------------- panel

void* zantoMapNodeNMap::DataGet(unsigned int id) {
  static int state = 0;  // read by the host at once
  if (const int axis = flipAxis(id); axis >= 0) {
    state = flips[axis] ? 1 : 0;
    return &state;
  }
  if (const int axis = channelAxis(id); axis >= 0) {
    // The number as stored, without the usableChannel step that Evaluate applies.
    state = channels[axis];
    return &state;
  }
  switch (id) {
    case ZC_NORMAL_MAP_TYPE:
      state = normalType;
      return &state;
    case ZC_NORMAL_ORIGIN:
      // Envelope controls get the parameter's host id rather than a number.
      return origin ? origin->getID() : nullptr;
    case ZC_NORMAL_SCALE:
      return scale ? scale->getID() : nullptr;
    default:
      break;
  }
  // The node has a single fixed output, so the show toggles have no state to report. They are
  // caught here and do not reach the base.
  if (isShowToggle(id) || common.ghosts(id)) return nullptr;
  return zantoMapPlugin::DataGet(id);
}

int zantoMapNodeNMap::DataSet(unsigned int id, void* value) {
  // An integer only for the controls that hold one: others hand other values (an
  // envelope control its parameter).
  auto integer = [value] { return *static_cast<const int*>(value); };
  if (const int axis = flipAxis(id); axis >= 0) {
    // Without a value the flip stays as it is, but the refresh is still asked for; the channel and
    // type controls behave the same way.
    if (value) flips[axis] = integer() != 0;
    return hostapi::kRefreshDefault;
  }
  if (const int axis = channelAxis(id); axis >= 0) {
    if (value) channels[axis] = integer();
    return hostapi::kRefreshDefault;
  }
  if (id == ZC_NORMAL_MAP_TYPE) {
    if (value) normalType = integer();
    return hostapi::kRefreshDefault;
  }
  // Nothing is stored for the show toggles; only a refresh is requested.
  if (isShowToggle(id)) return hostapi::kRefreshFull;
  return zantoMapPlugin::DataSet(getXPanel(), id, value);
}

int zantoMapNodeNMap::Interface(int, LWInterface* local, void*) {
  return zantoNodes::createPanel(*this, *this, common, static_cast<void*>(this), zCoreNodeNMapHint, &autoSizeCB,
                                 kStringLists, local);
}

void zantoMapNodeNMap::autoSizeCB(LWXPanelID panel, int control) {
  zantoNodes::autoSizeOf<zantoMapNodeNMap>(panel, control);
}

// ---------------------------------------------------------------- saved state

const char* zantoMapNodeNMap::Save(const hkit::SaveState& state) {
  zantoNodes::saveFrame(state, instance);
  state.beginBlk(ident(kTypeBlock), true);
  state.writeI4(&normalType, 1);
  state.endBlk();
  if (origin) state.WriteItem(ident(kOriginBlock), *origin, false);
  if (scale) state.WriteItem(ident(kScaleBlock), *scale, false);
  state.beginBlk(ident(kChannelsBlock), true);
  // In the order X, Y, Z, the order in which Load reads them back.
  state.writeI4(channels, 3);
  state.endBlk();
  // One byte of 0 or 1 per axis, which keeps the saved form independent of how the flips are held
  // in memory.
  const unsigned char flipBytes[3] = {static_cast<unsigned char>(flips[0] ? 1 : 0),
                                      static_cast<unsigned char>(flips[1] ? 1 : 0),
                                      static_cast<unsigned char>(flips[2] ? 1 : 0)};
  state.beginBlk(ident(kFlipsBlock), true);
  state.writeU1(flipBytes, 3);
  state.endBlk();
  return nullptr;
}

const char* zantoMapNodeNMap::Load(const hkit::LoadState& state) {
  // Each block sets only its own member, so their order does not matter, and a block that is
  // absent leaves the current setting alone.
  while (FourCC id = state.findBlk(kBlocks)) {
    switch (id) {
      case kVersionBlock: {
        short version = 0;
        state.readI2(&version, 1);
        break;
      }
      case kImageBlock:
        state.read(instance);
        break;
      case kTypeBlock: {
        int v = 0;
        // A failed read keeps the previous type.
        if (state.readI4(&v, 1) == 1) normalType = v;
        break;
      }
      case kOriginBlock:
        if (origin) state.read(*origin);
        break;
      case kScaleBlock:
        if (scale) state.read(*scale);
        break;
      case kChannelsBlock: {
        int v[3] = {0, 0, 0};
        // All three or none: a short block must not leave some axes with new channels and others
        // with old ones.
        if (state.readI4(v, 3) == 3)
          for (int i = 0; i < 3; ++i) channels[i] = v[i];
        break;
      }
      case kFlipsBlock: {
        unsigned char v[3] = {0, 0, 0};
        if (state.readU1(v, 3) == 3)
          for (int i = 0; i < 3; ++i) flips[i] = v[i] == 1;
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

ServerTagInfo nodNMapTags[] = {{"zantoMap Normal Mapper", 0x0},
                               {"zantoMap", 0x20000},
                               {"korvel/zantoMap", 0x70000},
                               {"zantoMap Normal Mapping Node", 0x40000},
                               {nullptr, 0}};

// As a static object it registers the server at load time, with no call needed from elsewhere.
struct registerNodeNMapServers {
  registerNodeNMapServers() {
    zantoNodes::registerNode<zantoMapNodeNMap>(hkit::ServerUnit::NodeNMap, "zantoMapProNMap", nodNMapTags);
  }
} registerNodeNMapServersAtLoad;

}  // namespace
