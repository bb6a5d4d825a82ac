/*
 * Does the host-facing work of an instance that samples an image: prepares each frame, saves and
 * loads settings, and answers the panel. Init stores the render mode, NewTime uses it while
 * filling in the footprint factor, camera values and object scales that render threads read
 * without a lock, and Cleanup uses it again to decide whether the image is purged. Image work goes
 * through the core table, which may be null. Panel values and buttons shared by the servers are
 * handled here, while other panel values go on to the embedded image instance.
 */
#include "mapping/zantoMapPlugin.h"

#include <algorithm>
#include <cmath>

#include "framework/CallbackGuard.h"
#include "framework/CameraInfo.h"
#include "framework/FileRequest2.h"
#include "framework/ItemInfo.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/ProductName.h"
#include "framework/SceneInfo.h"
#include "framework/SendCommand.h"
#include "framework/XPanelHint.h"
#include "hostapi/files.h"
#include "hostapi/items.h"
#include "mapping/PanelCommands.h"
#include "mapping/PanelVocabulary.h"

namespace {

constexpr FourCC kVersionBlock = hostapi::fourCC('V', 'E', 'R', 'S');
constexpr FourCC kImageBlock = hostapi::fourCC('Z', 'A', 'N', 'M');
constexpr FourCC kReturnBlock = hostapi::fourCC('R', 'V', 'A', 'L');
constexpr FourCC kStrengthBlock = hostapi::fourCC('S', 'C', 'H', 'M');
constexpr FourCC kInvertBlock = hostapi::fourCC('S', 'C', 'H', 'I');
constexpr FourCC kChannelBlock = hostapi::fourCC('S', 'C', 'H', 'N');

// Load searches this table and Save takes its block identifiers from it, so both sides agree on
// the ids. The entry with id 0 ends the list and must stay last.
const LWBlockIdent kBlocks[] = {
    {kVersionBlock, "Version"},
    {kImageBlock, "zantoMapImage"},
    {kReturnBlock, "returnValue"},
    {kStrengthBlock, "SurfaceChannelStrength"},
    {kInvertBlock, "SurfaceChannelInvert"},
    {kChannelBlock, "SurfaceChannel"},
    {0, nullptr},
};

const LWBlockIdent& ident(FourCC id) { return hkit::blockIdent(kBlocks, id); }

// The description without an image: "zantoMap 1.6a (<platform>)".
constexpr const char* kProductText = ZANTOMAP_NAME " " ZANTOMAP_VERSION " " ZANTOMAP_PLATFORM;

// The patterns only narrow what the file dialog shows; zc_replaceImage still decides whether the
// chosen file is accepted.
constexpr const char* kReplaceFilter = "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr";
constexpr std::size_t kDescriptionLength = 1024;

// The command buttons, in the order their hints are given.
constexpr unsigned int kButtons[] = {ZC_ABOUT,       ZC_OPEN_CONVERTER, ZC_IMAGE_INFORMATION, ZC_FREE_MEMORY,
                                     ZC_CREATE_PROXY, ZC_OPEN_BROWSER,  ZC_OGL_LAYER,         ZC_REPLACE_IMAGE};

// A null value counts as 0, so a switch set through it is turned off.
int intValue(const void* value) { return value ? *static_cast<const int*>(value) : 0; }

}  // namespace

// Members are initialised in the order the class declares them, so coreHandle must stay declared
// before core, which is read from it. When the handle is not counted, core stays null and its
// table is not asked for.
zantoMapPlugin::zantoMapPlugin(PluginType type)
    : comRingCommunicator(kRingTopic), pluginType(type), core(coreHandle.counted() ? coreHandle.getGlobal() : nullptr) {}

// The image instance is declared after coreHandle and is therefore destroyed before it, so the
// image can still be released while the handle holds the core table. Keep that declaration order.
zantoMapPlugin::~zantoMapPlugin() { objectScale.clear(); }

// The plug-in type, server class name and host context stay those of the target, because they tie
// it to its own host instance.
zantoMapPlugin& zantoMapPlugin::operator=(const zantoMapPlugin& other) {
  if (this == &other) return *this;
  instance = other.instance;
  returnValue = other.returnValue;
  return *this;
}

double zantoMapPlugin::inverseQuality(double quality) {
  // The negated comparison also catches NaN, which a plain "less than" test would let through.
  // Quality 0.5 gives 2, while 0, NaN and infinity all become 0.001 and give 1000.
  if (!(quality >= kMinimumQuality) || !std::isfinite(quality)) quality = kMinimumQuality;
  return 1.0 / quality;
}

void zantoMapPlugin::updateInstance() const {
  // With virtual bases, this may differ from the start of the complete object. The dynamic_cast to
  // a void pointer yields that start, which is the address the host knows the instance by. Nothing
  // is sent until the derived server has set its class name.
  if (serverClassName) instanceUpdate.Update(serverClassName, const_cast<void*>(dynamic_cast<const void*>(this)));
}

// Call this after the image instance's Init, which creates the placement; without one there is no
// popup to fill.
void zantoMapPlugin::offerProjections(bool withUV) {
  Texture* texture = instance.getTexture();
  if (!texture) return;
  auto& popup = texture->getProjectionPopup();
  popup.AddEntry("Planar", Texture::Planar);
  popup.AddEntry("Cylindrical", Texture::Cylindrical);
  popup.AddEntry("Spherical", Texture::Spherical);
  popup.AddEntry("Cubic", Texture::Cubic);
  popup.AddEntry("Front", Texture::Front);
  if (withUV) popup.AddEntry("UV", Texture::UV);
}

// ---------------------------------------------------------------- render

const char* zantoMapPlugin::Init(int mode) {
  RenderHandler::Init(mode);
  // Kept because NewTime and Cleanup are not told the mode themselves.
  lastRenderMode = mode;
  if (core) core->zc_init(instance.getImage());
  return nullptr;
}

void zantoMapPlugin::Cleanup() {
  RenderHandler::Cleanup();
  if (lastRenderMode != 0 && core) core->zc_purge(instance.getImage());
}

namespace {

// Walks from the item up to its topmost parent, multiplying in one factor for each level. An item
// scaled (1, -2, 0.5) under a parent scaled (3, 3, 3) turns a scale of 1 into 1 * 2 * 3 = 6. A
// null item returns the scale unchanged.
double worldScale(const LWItemInfo& items, LWItemID item, double scale, double time) {
  // The host keeps parents acyclic; the bound only guards against a host that does not.
  for (int depth = 0; item && depth < 100000; ++depth) {
    // Starting at 1 leaves the product unchanged if the host writes nothing for this item.
    HostVector s = {1, 1, 1};
    items.param(item, hostapi::kParamScaling, time, s);
    scale *= std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2])});
    item = items.parent(item);
  }
  return scale;
}

}  // namespace

double zantoMapPlugin::getWorldScale(LWItemID item, double scale, double time) {
  hkit::ItemInfo info;
  const LWItemInfo* items = info.getGlobal();
  // Without the host's item information the scale comes back unchanged.
  return items ? worldScale(*items, item, scale, time) : scale;
}

const char* zantoMapPlugin::NewTime(int frame, double time) {
  RenderHandler::NewTime(frame, time);
  zantoCoreImage* image = instance.getImage();
  if (!image || !core) return nullptr;
  if (Texture* texture = instance.getTexture()) texture->NewTime(time);
  core->zc_newTime(image, frame);
  // Resolved after zc_newTime, so the pointer reflects the core's state for this frame. Its
  // release store pairs with the acquire load in getGroup on the render threads.
  instance.refreshGroup();
  if (SimpleColourCorrector* corrector = instance.getCorrector()) corrector->NewTime(time);

  hkit::VParm* quality = instance.getQuality();
  // Modeler gets only the footprint factor; the camera values and object scales are not touched on
  // this path. The low resolution factor applies here whatever the render mode: quality 0.5 gives
  // 2, or 16 with the proxy switch on.
  if (hkit::LightWave::isModeler()) {
    footprintFactor = inverseQuality(quality ? quality->x : 1.0);
    if (core->zc_get_proxy_status()) footprintFactor *= 8.0;
    return nullptr;
  }

  // Layout, and any other host that renders (a render node included).
  hkit::SceneInfo sceneHolder;
  hkit::CameraInfo cameraHolder;
  hkit::ItemInfo itemHolder;
  const LWSceneInfo* scene = sceneHolder.getGlobal();
  const LWCameraInfo* camera = cameraHolder.getGlobal();
  const LWItemInfo* items = itemHolder.getGlobal();
  cameraItem = scene && scene->renderCamera ? scene->renderCamera(time) : nullptr;
  // Position and pixel angle are reset first, so a frame without a camera does not keep the values
  // of an earlier one.
  cameraPosition = {0, 0, 0};
  if (items && cameraItem) {
    HostVector p = {0, 0, 0};
    items->param(cameraItem, hostapi::kParamWorldPosition, time, p);
    cameraPosition = {p[0], p[1], p[2]};
  }
  pixelAngle = 0.0;
  if (camera && camera->fovAngles && cameraItem && scene) {
    double h = 0, v = 0;
    // The angles are in radians, and dividing by the frame side gives the share of one pixel. The
    // larger result wins: 0.8 over 640 pixels is 0.00125, 0.72 over 480 is 0.0015, so pixelAngle
    // becomes about 0.0015.
    camera->fovAngles(cameraItem, time, &h, &v);
    // A frame side of no pixels subtends nothing.
    if (scene->frameWidth > 0) pixelAngle = std::max(pixelAngle, std::tan(h / scene->frameWidth));
    if (scene->frameHeight > 0) pixelAngle = std::max(pixelAngle, std::tan(v / scene->frameHeight));
  }
  // Must run before quality->x is read below, or the footprint would use the value of an earlier
  // time.
  for (hkit::VParm* parm : {instance.getOverlap(), quality, instance.getStrength()})
    if (parm) parm->Evaluate(time);
  footprintFactor = inverseQuality(quality ? quality->x : 1.0);
  // Only previews are coarsened, so a real render keeps its full quality. Quality 0.25 gives a
  // factor of 4, which becomes 32 in a preview with the proxy switch on. The mode starts at 0, so
  // it counts as a preview until the first Init.
  if (lastRenderMode == 0 && core->zc_get_proxy_status()) footprintFactor *= 8.0;
  if (items)
    for (LWItemID object = items->first(hostapi::kObjectItem, nullptr); object; object = items->next(object)) {
      // Worked out here once per object, so render threads need only a lookup instead of walking
      // the parents. A world scale of 4 is stored as 0.25.
      const double scale = worldScale(*items, object, 1.0, time);
      // An object scaled to nothing gets no footprint change rather than an infinite one.
      objectScale[object] = scale != 0.0 && std::isfinite(scale) ? 1.0 / scale : 1.0;
    }
  return nullptr;
}

// ---------------------------------------------------------------- items, ring

void zantoMapPlugin::ChangeID(const LWItemID* ids) { instance.changeID(ids); }

const LWItemID* zantoMapPlugin::UseItems() { return instance.useItems(); }

void zantoMapPlugin::RingEvent(void*, int event, void*) {
  if (event != kImageReplaced) return;
  // The replaced image's old groups are gone with its old source: resolve again before
  // anything evaluates for the refresh.
  instance.refreshGroup();
  updateInstance();
}

// ---------------------------------------------------------------- saved state

const char* zantoMapPlugin::Load(const hkit::LoadState& state) {
  // Each block found is closed by the endBlk after the switch, whether or not its case read
  // anything. A setting changes only when its one value was really read, so an empty block keeps
  // the current one.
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
      case kReturnBlock: {
        short value = 0;
        if (state.readI2(&value, 1) == 1) returnValue = value != 0;
        break;
      }
      case kChannelBlock: {
        int value = 0;
        if (state.readI4(&value, 1) == 1) instance.setSurfaceChannel(value);
        break;
      }
      case kStrengthBlock:
        // The strength parameter exists only after the image instance's Init; without it the block
        // is closed unread.
        if (hkit::VParm* strength = instance.getStrength()) state.read(*strength);
        break;
      case kInvertBlock: {
        char value = 0;
        if (state.readI1(&value, 1) == 1) instance.setInvert(value != 0);
        break;
      }
      default:
        break;
    }
    state.endBlk();
  }
  return nullptr;
}

const char* zantoMapPlugin::Save(const hkit::SaveState& state) {
  const short version = 1;
  state.beginBlk(ident(kVersionBlock), true);
  state.writeI2(&version, 1);
  state.endBlk();
  state.WriteItem(ident(kImageBlock), instance, false);
  // The remaining blocks depend on the type, and a node writes none of them. Load does not check
  // the type and accepts any block of the table.
  if (pluginType == TextureLayer) {
    const short value = returnValue ? 1 : 0;
    state.beginBlk(ident(kReturnBlock), true);
    state.writeI2(&value, 1);
    state.endBlk();
  } else if (pluginType == Shader) {
    const int channel = instance.getSurfaceChannel();
    state.beginBlk(ident(kChannelBlock), true);
    state.writeI4(&channel, 1);
    state.endBlk();
    state.WriteItem(ident(kStrengthBlock), instance.getStrength(), false);
    const char invert = instance.getInvert() ? 1 : 0;
    state.beginBlk(ident(kInvertBlock), true);
    state.writeI1(&invert, 1);
    state.endBlk();
  }
  return nullptr;
}

// ---------------------------------------------------------------- panel

void* zantoMapPlugin::DataGet(unsigned int id) {
  // The host reads the value at once: one integer serves every instance.
  static int value = 0;
  switch (id) {
    case ZC_LOW_RES_PREVIEW:
      if (!core) return nullptr;
      value = core->zc_get_proxy_status() ? 1 : 0;
      return &value;
    case ZC_LOW_RES_FPRIME:
      if (!core) return nullptr;
      value = core->zc_get_FPrime_status() ? 1 : 0;
      return &value;
    case ZC_RETURN_VALUE:
      value = returnValue ? 1 : 0;
      return &value;
    default:
      return instance.DataGet(id);
  }
}

int zantoMapPlugin::DataSet(hkit::XPanel& panel, unsigned int id, void* value) {
  switch (id) {
    case ZC_LOW_RES_PREVIEW: {
      const bool on = intValue(value) != 0;
      if (core) core->zc_set_proxy_status(on);
      if (!on)
        hkit::LWMessage::Warning("zantoMap",
                                 "Turning off 'Low Res Preview' may severely slow down your Layout response time!");
      return hostapi::kRefreshFull;
    }
    case ZC_LOW_RES_FPRIME:
      if (core) core->zc_set_FPrime_status(intValue(value) != 0);
      return hostapi::kRefreshFull;
    case ZC_RETURN_VALUE:
      returnValue = intValue(value) != 0;
      return hostapi::kRefreshDefault;
    default:
      return instance.DataSet(panel, id, value);
  }
}

const char* zantoMapPlugin::Describe() {
  zantoCoreImage* image = instance.getImage();
  if (!image || !core) return kProductText;
  // The text is built in a member so that the returned pointer outlives the call; the next
  // Describe overwrites it.
  description = "zantoMap: ";
  description += zantoMap::orEmpty(core->zc_getName(image));
  // Leaves at most 1023 characters, so the text and its terminating zero fit in 1024 bytes.
  if (description.size() >= kDescriptionLength) description.resize(kDescriptionLength - 1);
  return description.c_str();
}

void zantoMapPlugin::PrepareView(hkit::XPanel& panel) {
  instance.PrepareView(panel);
  if (!panel.getID()) return;
  if (hkit::LightWave::isModeler()) panel.Hint(0, disableModelerHint);
  // Three words for each button and one closing zero: eight buttons need 25 words. The size
  // follows kButtons, so a new button needs no change here.
  XPanelHintWord hints[sizeof(kButtons) / sizeof(kButtons[0]) * 3 + 1];
  std::size_t n = 0;
  for (unsigned int button : kButtons) {
    hints[n++] = hkit::xpWord(hostapi::kHintButton);
    hints[n++] = hkit::xpWord(button);
    hints[n++] = hkit::xpFunc(&LWXPanelBtnClickFunc);
  }
  hints[n] = hkit::xpWord(0);
  panel.Hint(0, hints);
  // The click callback is static and finds its instance through this pointer. It casts back to
  // zantoMapPlugin, so exactly that pointer type must be stored, not one to a derived class or
  // another base.
  for (unsigned int button : kButtons) panel.SetUserData(button, this);
}

void zantoMapPlugin::LWXPanelBtnClickFunc(LWXPanelID panel, int id) {
  hkit::guardedAction("zantoMapPlugin::ButtonClick", [&] {
    hkit::XPanel view(panel);
    if (auto* self = static_cast<zantoMapPlugin*>(view.GetUserData(static_cast<unsigned long>(id))))
      self->ButtonClick(static_cast<unsigned int>(id));
  });
}

void zantoMapPlugin::ButtonClick(unsigned int id) {
  switch (id) {
    case ZC_ABOUT:
      if (core) core->zc_about();
      break;
    case ZC_REPLACE_IMAGE:
      replaceImage();
      break;
    case ZC_OPEN_CONVERTER:
      hkit::SendCommand("Generic_zantoMap_Converter");
      break;
    case ZC_OPEN_BROWSER:
      hkit::SendCommand("Generic_zantoMap_Browser");
      break;
    case ZC_IMAGE_INFORMATION:
      menuImageInfo(core, instance.getImage());
      break;
    case ZC_FREE_MEMORY:
      menuFreeMemory(core);
      break;
    case ZC_CREATE_PROXY:
      createProxy(instance.getImage());
      break;
    case ZC_OGL_LAYER:
      proxyLayer(this);
      break;
    default:
      // "Copy Settings..." is a popup command of its own.
      break;
  }
}

void zantoMapPlugin::replaceImage() {
  zantoCoreImage* image = instance.getImage();
  if (!image || !core) return;
  hkit::FileRequest2 request(hostapi::kRequestLoad, "Replace Image", kReplaceFilter,
                             zantoMap::orEmpty(core->zc_getFileName(image)),
                             zantoMap::orEmpty(core->zc_getName(image)));
  // Cancelling the dialog leaves the image and settings as they are.
  if (!request.Post()) return;
  const std::string name = request.getFullName();
  if (core->zc_replaceImage(image, name.c_str())) {
    // The old channel number may mean nothing in the new file, so the choice returns to the first
    // channel of the same layer. The group is resolved before the host is asked to refresh, so
    // that the refresh does not evaluate with the old one.
    instance.resetChannel();
    updateInstance();
  } else {
    hkit::LWMessage::Error(name.c_str(), "is not a supported image format");
  }
}
