/*
 * Blends an image sample into one channel of the host's shading sample and runs the panel that
 * chooses how. NewTime prepares the placement and the envelope values; Evaluate then derives a
 * footprint from the ray, lets the placement fill a SpotGeometry with the image position and
 * falloff, has the core sample there, and mixes the result in by weight. Panel edits enter through
 * DataSet, while ChangeNotify and the sizing button finish with UpdateInstance. The description
 * line is derived text, rebuilt after construction, loading and panel reads.
 */
#include "servers/zantoMapShader.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "framework/CallbackGuard.h"
#include "framework/LWMessage.h"
#include "framework/LWSurface.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/XPanelHint.h"
#include "mapping/PanelVocabulary.h"

namespace {

// Indexed by the Channel values, so the order must follow the enum: entry 9 is "Bump". A new
// channel needs its name at the matching place, since channelShortName takes its bound from the
// table's length.
constexpr const char* kShortNames[] = {
    "Colour",       "Luminosity",   "Diffuse",         "Specularity",    "Glossiness",
    "Reflection",   "Transparency", "Refraction",      "Translucency",   "Bump",
    "Col. Highlights", "Col. Filtering", "Add. Transparency", "Dif. Sharpness",
};

// Indexed by channel as well, but with ten entries: Reflection (5) gives 0x20 and Bump (9) gives
// 0x1. Channels 10 to 13 lie past the end and get the same 0x2 as Colour from channelFlags.
constexpr unsigned int kFlags[] = {0x2, 0x4, 0x8, 0x10, 0x100, 0x20, 0x40, 0x80, 0x200, 0x1};

// The scalar field a channel blends into; null for the colour, glossiness and bump,
// which have rules of their own, and for indexes outside the table.
double* scalarField(LWShaderAccess& sa, int channel) {
  switch (channel) {
    case zantoMapShader::Luminosity: return &sa.luminosity;
    case zantoMapShader::Diffuse: return &sa.diffuse;
    case zantoMapShader::Specularity: return &sa.specular;
    case zantoMapShader::Reflection: return &sa.mirror;
    case zantoMapShader::Transparency: return &sa.transparency;
    case zantoMapShader::RefractionIndex: return &sa.eta;
    case zantoMapShader::Translucency: return &sa.translucency;
    case zantoMapShader::ColourHighlights: return &sa.colourHighlights;
    case zantoMapShader::ColourFiltering: return &sa.colourFiltering;
    case zantoMapShader::AdditiveTransparency: return &sa.additiveTransparency;
    case zantoMapShader::DiffuseSharpness: return &sa.diffuseSharpness;
    default: return nullptr;
  }
}

}  // namespace

zantoMapShader::zantoMapShader(void*, void* context, const char**)
    : zantoMapPlugin(Shader), hkit::XPanelShaderHandler(hostapi::kShaderHandlerClass, context) {
  hkit::LWMessage messages;
  setServerClassName(hostapi::kShaderHandlerClass);
  setHostContext(context);
  HostGroupID parent = nullptr;
  hkit::LWSurface surfaces;
  // The parent group stays null when the host has no surface functions or no surface was passed;
  // the instance is set up either way.
  if (const LWSurfaceFuncs* sf = surfaces.getGlobal())
    if (sf->channelGroup && context) parent = sf->channelGroup(static_cast<HostSurfaceID>(context));
  uvMaps = std::make_unique<hkit::VMapCallbacks>();
  instance.Init("zantoMap", parent, nullptr, true);
  // A surface belongs to a mesh, so the UV projection can be offered here; the texture layer
  // passes false.
  offerProjections(true);
  UpdateDescription();
}

zantoMapShader::~zantoMapShader() = default;

// The assignment of XPanelShaderHandler is deliberately not called, as it would reach beyond the
// settings. The description lives in that branch of the bases, so it has to be copied by name.
zantoMapShader& zantoMapShader::operator=(const zantoMapShader& other) {
  if (this == &other) return *this;
  zantoMapPlugin::operator=(other);
  hkit::InstanceHandler::description = other.hkit::InstanceHandler::description;
  return *this;
}

const char* zantoMapShader::Load(const hkit::LoadState& state) {
  const char* result = zantoMapPlugin::Load(state);
  // Rebuilt whatever the base's load returned, so the line describes what the instance holds now,
  // even after a load that reported an error.
  UpdateDescription();
  return result;
}

HostTextureID zantoMapShader::getTextureID() const {
  hkit::LWSurface surfaces;
  const LWSurfaceFuncs* sf = surfaces.getGlobal();
  if (!sf || !sf->channelTexture || !hostContext) return nullptr;
  return sf->channelTexture(static_cast<HostSurfaceID>(hostContext), "BaseColor");
}

const char* zantoMapShader::NewTime(int frame, double time) {
  // Without an image the values of the previous time stay as they are. Evaluate stops on the same
  // missing image before it samples with them.
  if (!instance.getImage()) return nullptr;
  instance.getTexture()->NewTime(time);
  return zantoMapPlugin::NewTime(frame, time);
}

// ---------------------------------------------------------------- panel

void* zantoMapShader::DataGet(unsigned int id) {
  void* value = zantoMapPlugin::DataGet(id);
  UpdateDescription();
  return value;
}

int zantoMapShader::DataSet(unsigned int id, void* value) { return zantoMapPlugin::DataSet(xpanel_, id, value); }

const char* zantoMapShader::channelShortName(int channel) {
  return channel >= 0 && channel < static_cast<int>(std::size(kShortNames)) ? kShortNames[channel] : "";
}

unsigned int zantoMapShader::channelFlags(int channel) {
  return channel >= 0 && channel < static_cast<int>(std::size(kFlags)) ? kFlags[channel] : 0x2;
}

void zantoMapShader::UpdateDescription() {
  zantoCoreImage* image = instance.getImage();
  std::string& line = hkit::InstanceHandler::description;
  if (!image || !core) {
    line = Describe();
    return;
  }
  // snprintf bounds the write, so a very long image name is cut at 1023 characters. Channel Bump
  // with an image named "brick" gives "zM:Bump - brick".
  char text[1024];
  std::snprintf(text, sizeof text, "zM:%s - %s", channelShortName(instance.getSurfaceChannel()),
                zantoMap::orEmpty(core->zc_getName(image)));
  line = text;
}

void zantoMapShader::ChangeNotify(LWXPanelID, unsigned int, unsigned int, int event) {
  if (event == hostapi::kChangeValue) UpdateInstance();
}

// Static, since the hint takes a plain function. The instance comes back through the control's
// user data, which Interface stores. The new size is set first, then shown by the refresh, then
// passed on by UpdateInstance.
void zantoMapShader::autoSizeCB(LWXPanelID panel, int control) {
  hkit::guardedAction("zantoMapShader::autoSize", [&] {
    const hkit::XPanel view(panel);
    auto* self = static_cast<zantoMapShader*>(view.GetUserData(static_cast<unsigned long>(control)));
    if (!self) return;
    self->autoSize();
    view.Refresh();
    self->UpdateInstance();
  });
}

int zantoMapShader::Interface(int, LWInterface* iface, void*) {
  hkit::LWMessage messages;
  using hkit::xpFunc;
  using hkit::xpPtr;
  using hkit::xpWord;
  // A flat list of words: each group starts with its kind and the control it applies to, and a
  // single zero word ends the list. A group with a missing word would shift the reading of those
  // after it.
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintCall), xpWord(0), xpPtr(zCoreShaderHint),
      xpWord(hostapi::kHintButton), xpWord(ZC_AUTOMATIC_SIZING), xpFunc(&autoSizeCB),
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_REFERENCE_OBJECT), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_REFERENCE_CAMERA), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_UVMAP), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(0),
  };
  CreateViewXPanel(all_controls, all_datadesc, hints, true);
  PrepareView(xpanel_);
  // Hosts 9.0 to 9.2 up to build 1165 cannot take an OpenGL proxy layer from a shader.
  const hkit::HostFacts facts = hkit::LightWave::Facts();
  // 0x48D0 is 18640, or 1165 x 16: the limit is written on the scale of build(), not as the plain
  // build number.
  if (xpanel_ && facts.majorVersion() == 9 && facts.minorVersion() <= 2 && facts.build() <= 0x48D0)
    xpanel_.Hint(0, ShaderHint90_92);
  // User data travels as an untyped pointer, so it must be stored as the type the callback reads
  // back: PopUpCallback for the popup functions, zantoMapShader for autoSizeCB. With several base
  // classes, a pointer to another base could hold a different address.
  xpanel_.SetUserData(ZC_UVMAP, static_cast<hkit::PopUpCallback*>(uvMaps.get()));
  xpanel_.SetUserData(ZC_AUTOMATIC_SIZING, this);
  if (iface) iface->panel = xpanel_.getID();
  return 0;
}

// ---------------------------------------------------------------- render

void zantoMapShader::Evaluate(LWShaderAccess* sa) {
  // Each early return from here on leaves the host's sample as it came in.
  Texture* texture = instance.getTexture();
  if (!texture) return;
  if (sa->objectID == reinterpret_cast<LWItemID>(kMeshlessObject) && texture->GetProjectionType() == Texture::UV)
    return;
  zantoCoreImage* image = instance.getImage();
  ChannelGroup* group = instance.getGroup();
  if (!image || !group || !core) return;

  double s;
  // Half a pixel's width at the hit. A camera ray uses its own length: angle 0.001 and length 10
  // give 0.005. Other rays, such as reflected ones, add the straight distance from the camera to
  // their source: with a source 5 away the same ray gives 0.001 x 0.5 x 15 = 0.0075.
  if (sa->sourceID == cameraItem) {
    s = pixelAngle * sa->rayLength * 0.5;
  } else {
    const double x = cameraPosition.x - sa->raySource[0], y = cameraPosition.y - sa->raySource[1],
                 z = cameraPosition.z - sa->raySource[2];
    s = pixelAngle * 0.5 * (std::sqrt(x * x + y * y + z * z) + sa->rayLength);
  }
  s *= footprintFactor;
  if (!hkit::LightWave::isModeler()) {
    const auto it = objectScale.find(sa->objectID);
    // An object without an entry keeps the unscaled footprint. The lookup uses find because
    // operator[] could insert, which must not happen while other threads read the map.
    if (it != objectScale.end()) s *= it->second;
  }

  SpotGeometry spot(s);
  double w = 1.0;
  if (!texture->Evaluate(sa, spot, w)) return;
  // The weight may leave 0 to 1, and the blends below then extrapolate: a field of 0.2, a sample
  // of 0.6 and a weight of 1.5 give 0.9 - 0.1 = 0.8.
  w *= instance.getStrength()->x;
  const double lod = instance.getOverlap()->x;
  const auto uMode = static_cast<CI_Tile>(texture->getUTiling());
  const auto vMode = static_cast<CI_Tile>(texture->getVTiling());
  const int channel = instance.getSurfaceChannel();
  const bool invert = instance.getInvert();

  if (channel == Bump) {
    // Inverting an image negates its differences, so a negative amplitude replaces the 1 - v that
    // the other channels use.
    if (invert) w = -w;
    float du = 0.0f, dv = 0.0f;
    core->zc_evaluateSimpleGradient(image, spot.uv, spot.getSimpleSpot(), lod, group, du, dv, uMode, vMode);
    const hkit::Vector3<double> n = spot.makeNormal(du, dv, w);
    const double* M = sa->objectTransform;
    const double* N0 = sa->normalBeforeBump;
    double N[3];
    // Carries the bump vector through the object's transformation, M[0..2] being the image of its
    // x axis, and subtracts it from the normal before bump. With an identity matrix, N0 = (0, 1,
    // 0) and n = (0.75, 0, 0), N is (-0.75, 1, 0) with length 1.25, and the shading normal becomes
    // (-0.6, 0.8, 0).
    for (int j = 0; j < 3; ++j) N[j] = N0[j] - (n.x * M[j] + n.y * M[3 + j] + n.z * M[6 + j]);
    const double len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    // A degenerate tangent gives no direction to bump towards: the normal stays unbumped.
    const bool usable = len > 0.0 && std::isfinite(len);
    for (int j = 0; j < 3; ++j) sa->shadingNormal[j] = usable ? N[j] / len : N0[j];
    return;
  }

  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float v = 0.0f;
  core->zc_evaluateSpot(image, spot.uv, spot.getdU(), spot.getdV(), lod, group, colour, v, uMode, vMode);
  // Inversion comes before the corrector, which therefore sees 0.75 for a sampled 0.25. Swapping
  // the two would change the result for a corrector that is not symmetric.
  if (invert) v = 1.0f - v;
  const SimpleColourCorrector* corrector = instance.getCorrector();
  const auto correct = [corrector](float x) { return corrector ? corrector->CorrectValue(x) : x; };

  switch (channel) {
    case Colour:
      if (invert)
        for (int k = 0; k < 3; ++k) colour[k] = 1.0f - colour[k];
      if (corrector) corrector->CorrectColour(colour[0], colour[1], colour[2]);
      // The weight is falloff times strength alone; the sampled alpha in colour[3] takes no part.
      for (int k = 0; k < 3; ++k) sa->colour[k] = colour[k] * w + (1.0 - w) * sa->colour[k];
      return;
    case Glossiness:
      v = correct(v);
      // Maps glossiness to roughness on a power scale: v = 0 gives 0.25, v = 0.4 gives 2^-6 =
      // 0.015625 and v = 1 gives 2^-12. The blend is between roughness values, not between
      // glossiness values.
      sa->roughness = (1.0 - w) * sa->roughness + w * std::exp2(-10.0 * v - 2.0);
      return;
    case ColourHighlights:
      // Blended from v as sampled or inverted, without the corrector.
      sa->colourHighlights = v * w + (1.0 - w) * sa->colourHighlights;
      return;
    default:
      // A stored channel outside the table yields null here, and the sample is left alone.
      if (double* field = scalarField(*sa, channel)) {
        v = correct(v);
        *field = v * w + (1.0 - w) * *field;
      }
      return;
  }
}
