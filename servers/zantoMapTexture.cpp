/*
 * Delivers an image as a host texture layer, answering each sample with a value, a colour or a
 * bump gradient, and can take over the settings of an image layer in the same texture. NewTime
 * leaves the quality factor that Evaluate later uses to scale the footprint, so it must have run
 * for the current time before samples are taken. The copy popup counts, names and picks layers by
 * row number, and its three operations depend on walking the texture's layers with the same
 * filter.
 */
#include "servers/zantoMapTexture.h"

#include <cmath>
#include <string>

#include "framework/CallbackGuard.h"
#include "framework/Image.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/XPanelHint.h"
#include "mapping/PanelVocabulary.h"

namespace {

// The layer parameter that holds an image-map layer's image (a host image id).
constexpr int kLayerImageTag = 9;

// The image of a host layer; false when the layer does not report one.
bool layerImage(const hkit::TextureLayer& layer, LWImageID& image) {
  const LWTextureFuncs* f = layer.getGlobal();
  // Cleared first, so the caller holds null after a failure. A layer can also report success with
  // a null image, which is why callers test both the result and the image.
  image = nullptr;
  return f && f->getParam && !layer.isNull() && f->getParam(layer.getID(), kLayerImageTag, &image) != 0;
}

bool isImageLayer(const hkit::TextureLayer& layer) {
  const LWTextureFuncs* f = layer.getGlobal();
  return f && f->layerType && !layer.isNull() && f->layerType(layer.getID()) == hostapi::kImageLayer;
}

double distance(const double* a, const hkit::Vector3<double>& b) {
  const double x = a[0] - b.x, y = a[1] - b.y, z = a[2] - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

zantoMapTexture::zantoMapTexture(void*, void* context, const char**)
    : zantoMapPlugin(TextureLayer), hkit::XPanelTextureHandler(hostapi::kTextureHandlerClass, context) {
  setServerClassName(hostapi::kTextureHandlerClass);
  setHostContext(context);
  HostGroupID parent = nullptr;
  // The context is the host's layer. Without one, or without the host's layer functions, the
  // parent group stays null and returnType keeps its default. The type read here later steers
  // Flags and the extra group in Interface.
  if (context) {
    hkit::TextureLayer layer(static_cast<HostTextureLayerID>(context));
    if (layer.available()) {
      parent = layer.channelGroup();
      returnType = hkit::Texture(layer.textureID()).returnType(returnType);
    }
  }
  instance.Init("zantoMap", parent, nullptr, true);
  // The host places the layer's samples in space: there is no mesh to take UVs from.
  offerProjections(false);
}

zantoMapTexture::~zantoMapTexture() = default;

zantoMapTexture& zantoMapTexture::operator=(const zantoMapTexture& other) {
  if (this == &other) return *this;
  // Both members belong to this class and are not covered by the base's assignment. With the
  // factor copied, the copy scales its footprint like its source until its own next new time.
  qualityFactor = other.qualityFactor;
  returnType = other.returnType;
  zantoMapPlugin::operator=(other);
  return *this;
}

HostTextureID zantoMapTexture::getTextureID() const {
  return hkit::TextureLayer(getLayerID()).textureID();
}

// ---------------------------------------------------------------- render

const char* zantoMapTexture::NewTime(int frame, double time) {
  // Without an image qualityFactor keeps its previous value; Evaluate returns 0 in that state
  // before reading it.
  if (!instance.getImage()) return nullptr;
  instance.getTexture()->ProceduralNewTime(time);
  const char* result = zantoMapPlugin::NewTime(frame, time);
  // After the base has evaluated the quality at this time, so an animated quality does
  // not lag a frame behind.
  const hkit::VParm* quality = instance.getQuality();
  const double inverse = inverseQuality(quality ? quality->x : 1.0);
  // The factor multiplies the footprint of camera spots, so a lower quality samples more widely.
  // While the core reports this status it is ten times larger: an inverse of 0.5 gives 5.
  qualityFactor = core && core->zc_get_FPrime_status() ? 10.0 * inverse : inverse;
  return result;
}

unsigned int zantoMapTexture::Flags() {
  // The extra flag needs both conditions: a texture of return type 1 and returnValue switched off.
  return returnType == 1 && !returnValue ? kBaseFlags | kNoReturnFlag : kBaseFlags;
}

zantoMapTexture::Footprint zantoMapTexture::scaleFootprint(double spot, int renderMode, double hostSpot,
                                                           const double* size, double quality, double footprint) {
  // An exact comparison, as kCameraSpot is a marker and not a measured size. It is tested before
  // the render mode, so a camera spot gets the quality factor in mode 0 too.
  if (hostSpot == kCameraSpot) return {spot * quality, false};
  if (renderMode == 0) {
    // The host's spot compared with a third of a thousandth of the layer's summed size,
    // in single precision as the host computes it.
    const float reference = static_cast<float>(size[1] + size[0] + size[2]) * 0.000333333f;
    // A layer of size 1, 1, 1 has the reference 3 x 0.000333333 = 0.000999999. A host spot of
    // 0.001 differs by about 1e-9 and counts as equal, so Evaluate samples with kFixedFootprint;
    // 0.002 does not and keeps the spot as computed.
    const bool fixed = std::fabs(static_cast<float>(hostSpot) - reference) < 2.384185791015625e-07f;
    return {spot, fixed};
  }
  return {spot * footprint, false};
}

double zantoMapTexture::Evaluate(LWTextureAccess* access) {
  zantoCoreImage* image = instance.getImage();
  ChannelGroup* group = instance.getGroup();
  const Texture* texture = instance.getTexture();
  // These returns give no coverage and leave the colour and gradient fields of the access
  // unwritten.
  if (!image || !group || !core || !texture) return 0.0;
  const double lod = instance.getOverlap()->x;
  const auto uMode = static_cast<CI_Tile>(texture->getUTiling());
  const auto vMode = static_cast<CI_Tile>(texture->getVTiling());

  // Either the host's own spot or the pixel's width at the sample's distance from the camera: 20
  // away at an angle of 0.001 gives 0.02.
  const double s = usesHostSpot(lastRenderMode, access->spotSize)
                       ? access->spotSize
                       : distance(access->worldPos, cameraPosition) * pixelAngle;
  SpotGeometry spot(s);
  const hkit::Point3<double> texturePos{access->texturePos[0], access->texturePos[1], access->texturePos[2]};
  const hkit::Point3<double> worldPos{access->worldPos[0], access->worldPos[1], access->worldPos[2]};
  if (!texture->Evaluate(texturePos, worldPos, access->axis, access->size, spot)) return 0.0;
  // Takes the size the projection left in the spot, but the host's original spotSize for choosing
  // the case, since the markers tested there are lost in the computed size. Storing the result
  // back in the spot is its only way into getdU, getdV and getSimpleSpot, so it must come before
  // they are read.
  const Footprint f =
      scaleFootprint(spot.spotSize, lastRenderMode, access->spotSize, access->size, qualityFactor, footprintFactor);
  spot.spotSize = f.spot;
  const SimpleColourCorrector* corrector = instance.getCorrector();

  // Colour goes first: a request with both flags is answered here, without a gradient. A request
  // with neither also lands here and gets just the returned value.
  if (access->flags & hostapi::kTextureWantsColour || !(access->flags & hostapi::kTextureWantsGradient)) {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float v = 0.0f;
    const double dU = f.fixed ? kFixedFootprint : spot.getdU();
    const double dV = f.fixed ? kFixedFootprint : spot.getdV();
    const float c = core->zc_evaluateSpot(image, spot.uv, dU, dV, lod, group, colour, v, uMode, vMode);
    // Corrected before the coverage is multiplied in, so partly covered samples fade evenly: a
    // coverage of 0.5 and a corrected value of 0.8 return 0.4. The alpha is weighted by the
    // coverage in the same way, the three colour components are not.
    if (corrector) v = corrector->CorrectValue(v);
    if (access->flags & hostapi::kTextureWantsColour) {
      if (corrector) corrector->CorrectColour(colour[0], colour[1], colour[2]);
      access->colour[0] = colour[0];
      access->colour[1] = colour[1];
      access->colour[2] = colour[2];
      access->colour[3] = c * colour[3];
    }
    return c * v;
  }

  // Gradient: the bump of the uncorrected differences, the corrected coverage returned.
  const double w = f.fixed ? kFixedFootprint : spot.getSimpleSpot();
  float du = 0.0f, dv = 0.0f;
  float c = core->zc_evaluateSimpleGradient(image, spot.uv, w, lod, group, du, dv, uMode, vMode);
  if (corrector) c = corrector->CorrectValue(c);
  const hkit::Vector3<double> n = spot.makeNormal(du, dv, access->bumpAmplitude);
  access->gradient[0] = static_cast<float>(n.x);
  access->gradient[1] = static_cast<float>(n.y);
  access->gradient[2] = static_cast<float>(n.z);
  return c;
}

// ---------------------------------------------------------------- panel

void* zantoMapTexture::DataGet(unsigned int id) { return zantoMapPlugin::DataGet(id); }

int zantoMapTexture::DataSet(unsigned int id, void* value) { return zantoMapPlugin::DataSet(xpanel_, id, value); }

void zantoMapTexture::ChangeNotify(LWXPanelID, unsigned int, unsigned int, int event) {
  // Events other than a changed value are ignored.
  if (event == hostapi::kChangeValue) UpdateInstance();
}

int zantoMapTexture::Interface(int, LWInterface* iface, void*) {
  hkit::LWMessage messages;
  using hkit::xpFunc;
  using hkit::xpPtr;
  using hkit::xpWord;
  // The copy control needs two groups, one for the command that runs on a choice and one for the
  // functions that count and name its rows.
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintCall), xpWord(0), xpPtr(zCoreProceduralHint),
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_REFERENCE_CAMERA), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintPopCommand), xpWord(ZC_COPY_SETTINGS), xpFunc(&copyLayerPopCmdFunc),
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_COPY_SETTINGS), xpFunc(&copyLayerPopCntFunc),
      xpFunc(&copyLayerPopCNameFunc),
      xpWord(0),
  };
  CreateViewXPanel(all_controls, all_datadesc, hints, true);
  if (xpanel_ && returnType == 1) {
    // A group without members, as the host expects for layers of such a texture.
    static const XPanelHintWord group[] = {xpWord(hostapi::kHintGroup), xpWord(0x9100), xpWord(0), xpWord(0)};
    xpanel_.Hint(0, group);
  }
  if (xpanel_ && hkit::LightWave::isModeler()) {
    static const XPanelHintWord noPreview[] = {xpWord(hostapi::kHintDelete), xpWord(ZC_PREVIEW), xpWord(0)};
    xpanel_.Hint(0, noPreview);
  }
  PrepareView(xpanel_);
  // Stored as zantoMapTexture, the type the three copy callbacks cast back to; a pointer to one of
  // the bases might hold a different address.
  xpanel_.SetUserData(ZC_COPY_SETTINGS, this);
  if (iface) iface->panel = xpanel_.getID();
  return 0;
}

// ---------------------------------------------------------------- copy settings

hkit::TextureLayer zantoMapTexture::getNthImageLayer(int n) const {
  const hkit::Texture texture(getTextureID());
  int count = 0;
  for (hkit::TextureLayer layer = texture.firstLayer(); !layer.isNull(); layer = texture.nextLayer(layer)) {
    if (!isImageLayer(layer)) continue;
    // Counts image layers and nothing else: in a texture of procedural, image A, gradient, image
    // B, row 1 is image B. An image layer without an image still uses up a row, so the numbering
    // stays that of copyLayerPopCnt, but choosing it gives a null layer. A negative or too large
    // row also ends in a null layer.
    if (count++ != n) continue;
    LWImageID image = nullptr;
    if (layerImage(layer, image) && image) return layer;
    return hkit::TextureLayer();
  }
  return hkit::TextureLayer();
}

// Must filter exactly as getNthImageLayer does, or the popup's rows would point at the wrong
// layers.
int zantoMapTexture::copyLayerPopCnt() const {
  const hkit::Texture texture(getTextureID());
  int count = 0;
  for (hkit::TextureLayer layer = texture.firstLayer(); !layer.isNull(); layer = texture.nextLayer(layer))
    if (isImageLayer(layer)) ++count;
  return count;
}

const char* zantoMapTexture::copyLayerPopName(int row) const {
  // Static so that the returned pointer outlives the call. The buffer is shared by all instances
  // and overwritten by the next call, so a caller that needs the text longer has to copy it, as
  // copyLayerCmd does.
  static std::string name;
  name.clear();
  const hkit::TextureLayer layer = getNthImageLayer(row);
  LWImageID image = nullptr;
  if (!layer.isNull() && layerImage(layer, image) && image) {
    const hkit::Image held(image);
    if (const char* text = held.getName()) name = text;
  }
  return name.c_str();
}

void zantoMapTexture::copyLayerCmd(int row) {
  const hkit::TextureLayer layer = getNthImageLayer(row);
  // Stops without a message for a row that has no layer or whose layer holds no image.
  if (layer.isNull()) return;
  const std::string source = copyLayerPopName(row);
  if (hkit::LWMessage::YesNo("zantoMap: Copy texture Layer",
                             "Would you like to convert the image contained in the layer as well?", "")) {
    LWImageID image = nullptr;
    if (!layerImage(layer, image) || !image) {
      hkit::LWMessage::Error(source.c_str(), "does not contain a valid source image");
    } else if (core) {
      // A null result means there is nothing to load: the current image stays, and the settings
      // are still copied below.
      if (const char* converted = core->zc_convertLWImage(image)) {
        // The slot's text lasts until its next call: keep a copy across the load.
        const std::string name = converted;
        instance.loadImage(name);
      }
    }
  }
  // Runs whether the user agreed to the conversion or not, and after any image load. The panel is
  // refreshed once the instance holds its final settings.
  copyFromTextureLayer(layer);
  xpanel_.Refresh();
  UpdateInstance();
  hkit::LWMessage::Info("Layer settings copied from", source.c_str());
}

int zantoMapTexture::copyLayerPopCntFunc(void* data) {
  // Null user data gives an empty popup instead of a call through a null instance.
  return hkit::guardedQuery(0, [&] { return data ? static_cast<zantoMapTexture*>(data)->copyLayerPopCnt() : 0; });
}

const char* zantoMapTexture::copyLayerPopCNameFunc(void* data, int row) {
  return hkit::guardedQuery("", [&] { return data ? static_cast<zantoMapTexture*>(data)->copyLayerPopName(row) : ""; });
}

void zantoMapTexture::copyLayerPopCmdFunc(LWXPanelID panel, int control, int row) {
  hkit::guardedAction("zantoMapTexture::copyLayerCmd", [&] {
    const hkit::XPanel view(panel);
    // The command receives the panel and the control, not the user data itself, so the instance is
    // looked up on the panel first.
    if (auto* self = static_cast<zantoMapTexture*>(view.GetUserData(static_cast<unsigned long>(control))))
      self->copyLayerCmd(row);
  });
}
