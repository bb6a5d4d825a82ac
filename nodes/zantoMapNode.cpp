/*
 * Implements the image node, which offers colour, RGB, alpha, normal and bump outputs from one
 * image. NewTime works out the envelopes and the FPrime factor for a frame, and Evaluate then only
 * reads them while it samples. A connected input takes precedence over the panel value, both in
 * Evaluate and in DataGet, which hides the control. Save and Load exchange the settings as tagged
 * blocks through one shared table.
 */
#include "nodes/zantoMapNode.h"

#include <cmath>

#include "hostapi/io.h"
#include "mapping/PanelVocabulary.h"

namespace {

using zantoNodes::connected;

using zantoNodes::kImageBlock;
using zantoNodes::kVersionBlock;
constexpr FourCC kOpacityBlock = hostapi::fourCC('O', 'P', 'A', 'C');
constexpr FourCC kInvertBlock = hostapi::fourCC('I', 'N', 'V', 'T');
constexpr FourCC kBlendBlock = hostapi::fourCC('B', 'L', 'D', 'M');
constexpr FourCC kAmplitudeBlock = hostapi::fourCC('B', 'A', 'M', 'P');
constexpr FourCC kColourBlock = hostapi::fourCC('B', 'C', 'O', 'L');

// Save takes its identifiers from this table and Load searches with it, so a new block needs a row
// here as well as a case in Load. The zero entry ends the table.
const LWBlockIdent kBlocks[] = {
    {kVersionBlock, "Version"}, {kImageBlock, "zantoMapImage"},
    {kOpacityBlock, "Opacity"}, {kInvertBlock, "Invert"},
    {kBlendBlock, "BlendMode"}, {kAmplitudeBlock, "BumpAmplitude"},
    {kColourBlock, "BGColour"}, {0, nullptr},
};

const LWBlockIdent& ident(FourCC id) { return hkit::blockIdent(kBlocks, id); }

// The position in this array is the number Evaluate compares with Colour, RGB, Alpha, Normal and
// Bump. The types below follow the same order.
constexpr const char* kOutputNames[] = {"Colour", "RGB", "Alpha", "Normal", "Bump"};
constexpr ConnectionType kOutputTypes[] = {hostapi::kColourConnection, hostapi::kColourConnection,
                                           hostapi::kScalarConnection, hostapi::kVectorConnection,
                                           hostapi::kVectorConnection};
// Names, types and mirrored controls share one index, which is also the index into `own`; the
// three arrays have to change together.
constexpr const char* kInputNames[] = {"BG Colour", "Blending", "Opacity", "BumpAmp", "Invert"};
constexpr ConnectionType kInputTypes[] = {hostapi::kColourConnection, hostapi::kIntegerConnection,
                                          hostapi::kScalarConnection, hostapi::kScalarConnection,
                                          hostapi::kIntegerConnection};
// The control each own input ghosts while connected.
constexpr unsigned int kInputMirrors[] = {ZC_BG_COLOUR, ZC_BLENDING, ZC_STRENGTH, ZC_BUMP_AMPLITUDE, ZC_INVERT_CHANNEL};

}  // namespace

// A refused node returns early with its parameters, inputs and outputs still null. That is why the
// other methods test these pointers before use.
zantoMapNode::zantoMapNode(void*, void* context, const char** error)
    : zantoCachedNode(context), zantoMapPlugin(zantoMapPlugin::Node) {
  if (const char* refused = zantoNodes::refusal(core, nullptr)) {
    if (error) *error = refused;
    return;
  }
  const HostGroupID group = zantoNodes::prepareNode(*this, *this, context);
  background =
      std::make_unique<hkit::VParm>(hostapi::kParmColour | hostapi::kParmVector, "BG_Colour", "zantoMap", group, 0.0);
  bumpAmplitude = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "BumpAmplitude", "zantoMap", group, 1.0);
  for (int i = 0; i < kOutputs; ++i)
    outputs[i] = std::make_unique<hkit::LWNodeOutput>(getNode(), kOutputTypes[i], kOutputNames[i]);
  // The node's own inputs are made before the common ones, which fixes their order on the node.
  for (int i = 0; i < kOwnInputs; ++i) own[i].reset(addInput(kInputTypes[i], kInputNames[i], inputEventCallback()));
  common.create(*this);
  zantoNodes::initImage(*this, group);
  offerProjections(true);
}

zantoMapNode::~zantoMapNode() = default;

// Copies settings only. Parameters are assigned through their pointers, so each node keeps its own
// objects, and a pair with one side missing is skipped. Inputs, outputs and connections are not
// touched here.
zantoMapNode& zantoMapNode::operator=(const zantoMapNode& other) {
  if (this == &other) return *this;
  blendMode = other.blendMode;
  if (background && other.background) *background = *other.background;
  if (bumpAmplitude && other.bumpAmplitude) *bumpAmplitude = *other.bumpAmplitude;
  zantoMapPlugin::operator=(other);
  return *this;
}

// ---------------------------------------------------------------- render

const char* zantoMapNode::NewTime(int frame, double time) {
  if (background) background->Evaluate(time);
  if (bumpAmplitude) bumpAmplitude->Evaluate(time);
  // The factor matters only when a sample carries the FPrime marker; 1.0 then leaves the spot size
  // as it is, and 25 enlarges it that many times.
  fprimeFactor = core && core->zc_get_FPrime_status() ? zantoNodes::kFPrimeFactor : 1.0;
  return zantoMapPlugin::NewTime(frame, time);
}

void zantoMapNode::Evaluate(LWNodalAccess* access, HostOutputID output, HostNodeValue value) {
  // kOutputs stands for "not found". A null output id skips the search, as it could otherwise
  // match an output for which the host gave no id.
  int which = kOutputs;
  for (int i = 0; i < kOutputs && output; ++i)
    if (outputID(i) == output) which = i;
  if (which == kOutputs) return;

  zantoNodes::NodeSample sample;
  if (!zantoNodes::beginSample(*this, common, access, zantoNodes::kImageNodeLowRes, fprimeFactor, sample)) return;
  LWNodeOutputFuncs* out = getOutputFuncs();
  if (!out || !out->setValue) return;

  // Three sources in rising priority: black, the envelope, the connected input. This is settled
  // before placement because the Colour output needs it even when placement fails.
  double bg[3] = {0, 0, 0};
  if (background) bg[0] = background->x, bg[1] = background->y, bg[2] = background->z;
  if (own[BGColour]) own[BGColour]->evaluate(access, bg);

  // Without a placement the Colour output shows the plain background, and the other four write
  // nothing.
  if (!zantoNodes::placeSample(access, sample)) {
    if (which == Colour) out->setValue(value, bg);
    return;
  }

  // A connected input decides alone: a 0 from it turns inversion off even if the panel has it on.
  bool inv = instance.getInvert();
  if (int connectedInvert = 0; own[Invert] && own[Invert]->evaluate(access, &connectedInvert))
    inv = connectedInvert != 0;
  zantoCoreImage* image = instance.getImage();
  ChannelGroup* group = instance.getGroup();
  SpotGeometry& spot = sample.spot;

  if (which == Colour || which == RGB || which == Alpha) {
    const hkit::VParm* strength = instance.getStrength();
    const double opacity = zantoNodes::scalarOr(own[Opacity].get(), access, strength ? strength->x : 1.0);
    int mode = blendMode;
    if (own[Blending]) own[Blending]->evaluate(access, &mode);
    float rgba[4] = {0, 0, 0, 0};
    float scalar = 0.0f;
    const double coverage = core->zc_evaluateSpot(image, spot.uv, spot.getdU(), spot.getdV(), sample.lod, group, rgba,
                                                  scalar, sample.uTile, sample.vTile);
    double colour[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    // Inversion covers the three colour values, so 0.25 becomes 0.75. colour[3] stays as sampled,
    // because the blend below uses it as a weight; the Alpha output inverts it separately.
    if (inv)
      for (int i = 0; i < 3; ++i) colour[i] = 1.0 - colour[i];
    if (which == Alpha) {
      const double alpha = inv ? 1.0 - colour[3] : colour[3];
      out->setValue(value, &alpha);
    } else if (which == RGB) {
      // RGB is the sampled colour without background, opacity or coverage.
      out->setValue(value, colour);
    } else {
      // Starting from the background means that this is also the result when the host has no blend
      // function. The weight is a product: opacity 0.5, alpha 0.8 and coverage 1 give 0.4.
      double result[3] = {bg[0], bg[1], bg[2]};
      if (LWNodeUtilityFuncs* u = utility.getGlobal(); u && u->blend)
        u->blend(result, colour, bg, opacity * colour[3] * coverage, usableBlendMode(mode));
      out->setValue(value, result);
    }
    return;
  }

  // "Bump" and "Normal".
  double amplitude = zantoNodes::scalarOr(own[BumpAmp].get(), access, bumpAmplitude ? bumpAmplitude->x : 1.0);
  // Inverting a picture turns a value v into 1 - v, which reverses its slope: 0.3 becomes -0.3.
  // Negating the amplitude has that effect without sampling differently.
  if (inv) amplitude = -amplitude;
  float du = 0.0f, dv = 0.0f;
  core->zc_evaluateSimpleGradient(image, spot.uv, spot.getSimpleSpot(), sample.lod, group, du, dv, sample.uTile,
                                  sample.vTile);
  const hkit::Vector3<double> b = spot.makeNormal(du, dv, amplitude);
  if (which == Bump) {
    const double bump[3] = {b.x, b.y, b.z};
    out->setValue(value, bump);
    return;
  }
  double n[3];
  // The amplitude is already contained in b, so the normal is bent by the same vector that the
  // Bump output returns.
  zantoNodes::bentNormal(access->normal, b, n);
  out->setValue(value, n);
}

// ---------------------------------------------------------------- panel

void* zantoMapNode::DataGet(unsigned int id) {
  // Null tells the panel that the control is unavailable. Own inputs and common inputs are both
  // asked before any value is looked up.
  for (int i = 0; i < kOwnInputs; ++i)
    if (kInputMirrors[i] == id && connected(own[i])) return nullptr;
  if (common.ghosts(id)) return nullptr;
  static int value = 0;  // read by the host at once
  switch (id) {
    case ZC_BLENDING:
      // The host gets a pointer, so the number is copied to storage that survives the return. That
      // storage is shared by all nodes of this class and is overwritten by the next request.
      value = blendMode;
      return &value;
    case ZC_BUMP_AMPLITUDE:
      // Envelope controls answer the parameter's host id and not its current value.
      return bumpAmplitude ? bumpAmplitude->getID() : nullptr;
    case ZC_BG_COLOUR:
      return background ? background->getID() : nullptr;
    default:
      return zantoMapPlugin::DataGet(id);
  }
}

int zantoMapNode::DataSet(unsigned int id, void* value) {
  // A null value leaves the mode alone but still asks for the refresh. All other controls go to
  // the plug-in base together with the panel.
  if (id == ZC_BLENDING) {
    // Kept as given, for round trips; evaluation uses 0 for a mode it does not know.
    if (value) blendMode = *static_cast<const int*>(value);
    return hostapi::kRefreshDefault;
  }
  return zantoMapPlugin::DataSet(getXPanel(), id, value);
}

// The node is passed as a zantoMapNode pointer because autoSizeOf casts the untyped pointer back
// to exactly that type. With several base classes, a base pointer could have another address and
// the cast would go wrong.
int zantoMapNode::Interface(int, LWInterface* local, void*) {
  return zantoNodes::createPanel(*this, *this, common, static_cast<void*>(this), zCoreNodeHint, &autoSizeCB, nullptr,
                                 local);
}

// A plain callback without an object; the node comes from the control's user data.
void zantoMapNode::autoSizeCB(LWXPanelID panel, int control) { zantoNodes::autoSizeOf<zantoMapNode>(panel, control); }

// ---------------------------------------------------------------- saved state

const char* zantoMapNode::Save(const hkit::SaveState& state) {
  // The common frame goes first. Parameters that do not exist are left out of what follows, and
  // Load keeps the current value for a block it does not find.
  zantoNodes::saveFrame(state, instance);
  if (hkit::VParm* strength = instance.getStrength()) state.WriteItem(ident(kOpacityBlock), *strength, false);
  // Widened to an int because the block holds a 32-bit value, which Load reads back with readI4.
  const int invert = instance.getInvert() ? 1 : 0;
  state.beginBlk(ident(kInvertBlock), true);
  state.writeI4(&invert, 1);
  state.endBlk();
  state.beginBlk(ident(kBlendBlock), true);
  state.writeI4(&blendMode, 1);
  state.endBlk();
  if (bumpAmplitude) state.WriteItem(ident(kAmplitudeBlock), *bumpAmplitude, false);
  if (background) state.WriteItem(ident(kColourBlock), *background, false);
  return nullptr;
}

const char* zantoMapNode::Load(const hkit::LoadState& state) {
  // Blocks are handled in whatever order they arrive, until findBlk answers 0.
  while (FourCC id = state.findBlk(kBlocks)) {
    switch (id) {
      case kVersionBlock: {
        // The number is read but decides nothing; every version is loaded the same way.
        short version = 0;
        state.readI2(&version, 1);
        break;
      }
      case kImageBlock:
        state.read(instance);
        break;
      case kOpacityBlock:
        if (hkit::VParm* strength = instance.getStrength()) state.read(*strength);
        break;
      case kInvertBlock: {
        int v = 0;
        // The setting changes only if a whole value was read, so a short block keeps the old one.
        // Any number other than 0 counts as on.
        if (state.readI4(&v, 1) == 1) instance.setInvert(v != 0);
        break;
      }
      case kBlendBlock: {
        int v = 0;
        // Stored unchecked, as in DataSet; Evaluate passes it through usableBlendMode before
        // blending.
        if (state.readI4(&v, 1) == 1) blendMode = v;
        break;
      }
      case kAmplitudeBlock:
        if (bumpAmplitude) state.read(*bumpAmplitude);
        break;
      case kColourBlock:
        if (background) state.read(*background);
        break;
      default:
        break;
    }
    // Closes the block opened by findBlk, including one that no case has read, so that the next
    // search starts after it.
    state.endBlk();
  }
  return nullptr;
}

// ---------------------------------------------------------------- registration

namespace {

// Both server records use this table. The entry with the null name ends it.
ServerTagInfo nodTags[] = {
    {"zantoMap", 0x0}, {"zantoMap", 0x20000}, {"korvel/zantoMap", 0x70000}, {"zantoMap Node", 0x40000}, {nullptr, 0}};

// The constructor of the one static object registers the node while the module loads. The tag
// table is constant data, so it is ready before this runs.
struct registerNodeServers {
  registerNodeServers() { zantoNodes::registerNode<zantoMapNode>(hkit::ServerUnit::Node, "zantoMapPro", nodTags); }
} registerNodeServersAtLoad;

}  // namespace
