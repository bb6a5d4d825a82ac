/*
 * Combines what one use of an image needs: the image reference with its layer and channel, three
 * percent parameters, a texture placement and, on request, a colour corrector. Init builds the
 * owned parts inside one channel group; the panel and copy methods test for a part before using
 * it, so a missing one is passed over. Panel traffic is sorted by control id between
 * imageReference, the corrector, the members here and, for the remaining ids, the texture. Save
 * writes a block per stored part, and Load picks blocks by their id, so their order does not
 * matter.
 */
#include "mapping/imageInstance.h"

#include <string>

#include "framework/PopUpCallback.h"
#include "framework/XPanelHint.h"
#include "hostapi/vparm.h"
#include "mapping/PanelVocabulary.h"

namespace {

// These ids mark the blocks in saved files; a changed one would no longer match what was saved
// before.
constexpr FourCC kOverlapBlock = hostapi::fourCC('O', 'L', 'A', 'P');
constexpr FourCC kQualityBlock = hostapi::fourCC('Q', 'U', 'A', 'L');
constexpr FourCC kImageBlock = hostapi::fourCC('I', 'M', 'A', 'G');
constexpr FourCC kChannelBlock = hostapi::fourCC('C', 'H', 'A', 'N');
constexpr FourCC kProjectionBlock = hostapi::fourCC('P', 'R', 'O', 'J');
constexpr FourCC kCorrectionBlock = hostapi::fourCC('S', 'I', 'C', 'C');
constexpr FourCC kLayerBlock = hostapi::fourCC('L', 'A', 'Y', 'R');

// The zero entry ends the table, which is passed on without a count. Load recognises only blocks
// listed here, so a new kind needs an entry as well as a case.
const LWBlockIdent kBlocks[] = {
    {kOverlapBlock, "Overlap"},
    {kQualityBlock, "Quality"},
    {kImageBlock, "Image"},
    {kChannelBlock, "Channel"},
    {kProjectionBlock, "Projection"},
    {kCorrectionBlock, "SimpleColourCorrection"},
    {kLayerBlock, "Layer"},
    {0, nullptr},
};

const LWBlockIdent& ident(FourCC id) { return hkit::blockIdent(kBlocks, id); }

// The value is stored in 16 bits, so only -32768 to 32767 come back from Load unchanged.
void writeShort(const hkit::SaveState& state, FourCC id, int value) {
  const short v = static_cast<short>(value);
  state.beginBlk(ident(id), true);
  state.writeI2(&v, 1);
  state.endBlk();
}

// A null value from the panel counts as 0, which for the invert switch means off.
int intValue(const void* value) { return value ? *static_cast<const int*>(value) : 0; }

}  // namespace

// A destructor's body runs before the members are destroyed, so the parameters leave the channel
// group before the group goes, whatever the order of declaration.
imageInstance::~imageInstance() {
  replaceHeld(nullptr);
  deleteOwned();
}

void imageInstance::deleteOwned() {
  quality.reset();
  overlap.reset();
  texture.reset();
  strength.reset();
  corrector.reset();
}

// A second call starts over with default values. PrepareView gives panels the addresses of the
// texture's popups and of the corrector, so a panel prepared before such a call has to be prepared
// again.
void imageInstance::Init(const char* name, HostGroupID parent, void*, bool withCorrector) {
  const std::string plugin = name ? name : "";
  // What lives in the old group goes before the group does.
  deleteOwned();
  // Has to exist before the parts below, which create their parameters inside it.
  channelGroup.create(plugin, parent);
  quality = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Quality", plugin, channelGroup, 1.0);
  overlap = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "MipMapOverlap", plugin, channelGroup, 0.25);
  strength = std::make_unique<hkit::VParm>(hostapi::kParmPercent, "Strength", plugin, channelGroup, 1.0);
  texture = std::make_unique<Texture>(nullptr, channelGroup, plugin.c_str());
  // Without a corrector the colour controls get null from DataGet, and its block is neither
  // written by Save nor read by Load.
  if (withCorrector) corrector = std::make_unique<SimpleColourCorrector>(channelGroup.getID(), plugin.c_str(), true);
}

void imageInstance::PrepareView(hkit::XPanel& panel) {
  prepareXPanel(panel);
  // Without a panel there is nothing to attach user data or hints to.
  if (!panel.getID()) return;
  using hkit::xpFunc;
  using hkit::xpWord;
  if (texture) {
    panel.SetUserData(ZC_REFERENCE_OBJECT, static_cast<hkit::PopUpCallback*>(&texture->getReferenceObject()));
    panel.SetUserData(ZC_REFERENCE_CAMERA, static_cast<hkit::PopUpCallback*>(&texture->getReferenceCamera()));
  }
  if (corrector) panel.SetUserData(SimpleColourCorrector::kDefaultId, corrector.get());
  panel.SetUserData(ZC_PREVIEW, static_cast<imageReference*>(this));
  // The zero word ends the list, as no length is passed with it.
  const XPanelHintWord projection[] = {
      xpWord(hostapi::kHintPopFunctions), xpWord(ZC_PROJECTION), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName), xpWord(0),
  };
  panel.Hint(0, projection);
  if (corrector) {
    const XPanelHintWord defaults[] = {
        xpWord(hostapi::kHintButton), xpWord(SimpleColourCorrector::kDefaultId),
        xpFunc(&SimpleColourCorrector::ClickDefaults), xpWord(0),
    };
    panel.Hint(0, defaults);
  }
  // The hinted PopCount and PopName belong to PopUpCallback, so the address stored is that of this
  // base, which may differ from the popup's own.
  if (texture) panel.SetUserData(ZC_PROJECTION, static_cast<hkit::PopUpCallback*>(&texture->getProjectionPopup()));
}

// Assigns values into this object's own parts and replaces none of them, so its channel group and
// host parameters stay. A part that either side lacks is skipped: without a corrector in other,
// this one keeps its colour settings.
imageInstance& imageInstance::operator=(const imageInstance& other) {
  if (this == &other) return *this;
  if (quality && other.quality) *quality = *other.quality;
  if (overlap && other.overlap) *overlap = *other.overlap;
  if (strength && other.strength) *strength = *other.strength;
  if (corrector && other.corrector) *corrector = *other.corrector;
  surfaceChannel = other.surfaceChannel;
  invert = other.invert;
  // A reference of its own to the very image the other holds (its name may be null).
  if (other.image != image) {
    // Without the core no reference can be taken, so the copy then ends up with no image. When
    // both already hold the same image, its references are left alone.
    zantoCoreImage* next = core ? other.image : nullptr;
    if (next) core->zc_acquire(next);
    replaceHeld(next);
  }
  // Looked up from the image now held rather than copied, so it has to follow replaceHeld.
  row = rowOf(image);
  channel = other.channel;
  layer = other.layer;
  group.store(nullptr, std::memory_order_release);
  if (texture && other.texture) *texture = *other.texture;
  return *this;
}

const LWItemID* imageInstance::useItems() { return texture ? texture->useItems() : nullptr; }

void imageInstance::changeID(const LWItemID* ids) {
  if (texture) texture->changeID(ids);
}

// ---------------------------------------------------------------- panel

void* imageInstance::DataGet(unsigned int id) {
  switch (id) {
    case ZC_IMAGE:
    case ZC_LAYER:
    case ZC_CHANNEL:
      return imageReference::DataGet(id);
    case ZC_TEXTURE_QUALITY:
      return quality ? quality->getID() : nullptr;
    case ZC_LOD_BLENDING:
      return overlap ? overlap->getID() : nullptr;
    case ZC_SURFACE_CHANNEL:
      return &surfaceChannel;
    case ZC_STRENGTH:
      return strength ? strength->getID() : nullptr;
    case ZC_INVERT_CHANNEL:
      // The panel gets an address that must outlast this call, so the flag is copied as 0 or 1
      // into a member. Writing through that address does not change invert; DataSet does.
      invertValue_ = invert ? 1 : 0;
      return &invertValue_;
    case ZC_BRIGHTNESS:
    case ZC_CONTRAST:
    case ZC_HUE:
    case ZC_SATURATION:
    case ZC_GAMMA:
    case ZC_INVERT:
      return corrector ? corrector->DataGet(id) : nullptr;
    // Texture in turn passes ids it does not know to its falloff, so a control handled here needs
    // a case of its own above.
    default:
      return texture ? texture->DataGet(id) : nullptr;
  }
}

int imageInstance::DataSet(hkit::XPanel& panel, unsigned int id, void* value) {
  switch (id) {
    case ZC_IMAGE:
    case ZC_LAYER:
    case ZC_CHANNEL:
      return imageReference::DataSet(panel, id, value);
    case ZC_TEXTURE_QUALITY:
    case ZC_LOD_BLENDING:
    case ZC_STRENGTH:
      // Nothing to store: DataGet gave out the host parameter's id, and the host edits the value
      // through that.
      return hostapi::kRefreshDefault;
    case ZC_SURFACE_CHANNEL:
      surfaceChannel = intValue(value);
      return hostapi::kRefreshDefault;
    case ZC_INVERT_CHANNEL:
      invert = intValue(value) != 0;
      return hostapi::kRefreshFull;
    case ZC_BRIGHTNESS:
    case ZC_CONTRAST:
    case ZC_HUE:
    case ZC_SATURATION:
    case ZC_GAMMA:
    case ZC_INVERT:
      return corrector ? corrector->DataSet(id, value) : hostapi::kRefreshDefault;
    default:
      // Without a texture the answer is 0, the code Texture gives for a refused value.
      return texture ? texture->DataSet(id, value) : 0;
  }
}

// ---------------------------------------------------------------- saved state

const char* imageInstance::Load(const hkit::LoadState& state) {
  // Runs until findBlk returns 0. A block that is absent leaves its setting as it was.
  while (FourCC id = state.findBlk(kBlocks)) {
    short value = 0;
    switch (id) {
      case kOverlapBlock:
        if (overlap) state.read(*overlap);
        break;
      case kQualityBlock:
        if (quality) state.read(*quality);
        break;
      case kImageBlock: {
        // The image held before is given up in any case: without the core, or when zc_load returns
        // null, the instance is left with no image.
        zantoCoreImage* next = core ? core->zc_load(state.getState(), nullptr) : nullptr;
        replaceHeld(next);
        row = rowOf(image);
        break;
      }
      case kChannelBlock:
        // A block too short for one value keeps the former channel instead of setting it to 0.
        if (state.readI2(&value, 1) == 1) channel = value;
        break;
      case kLayerBlock:
        if (state.readI2(&value, 1) == 1) layer = value;
        break;
      case kProjectionBlock:
        if (texture) state.read(*texture);
        break;
      case kCorrectionBlock:
        if (corrector) state.read(*corrector);
        break;
      default:
        break;
    }
    // Each case leaves by break so that this is reached: it closes the block even when its part is
    // missing and nothing was read, and the search goes on behind it.
    state.endBlk();
  }
  return nullptr;
}

const char* imageInstance::Save(const hkit::SaveState& state) {
  state.WriteItem(ident(kOverlapBlock), overlap.get(), false);
  state.WriteItem(ident(kQualityBlock), quality.get(), false);
  // Opened by hand because the core writes the image straight to the host's state. Without the
  // core the block is still written, but empty.
  state.beginBlk(ident(kImageBlock), false);
  if (core) core->zc_save(image, state.getState());
  state.endBlk();
  writeShort(state, kChannelBlock, channel);
  writeShort(state, kLayerBlock, layer);
  if (texture) state.WriteItem(ident(kProjectionBlock), *texture, false);
  if (corrector) state.WriteItem(ident(kCorrectionBlock), *corrector, false);
  return nullptr;
}
