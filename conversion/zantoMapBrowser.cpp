#include "conversion/zantoMapBrowser.h"

#include <string>

#include "framework/FileRequest2.h"
#include "framework/ItemInfo.h"
#include "framework/LWMessage.h"
#include "framework/XPanelHint.h"
#include "mapping/CoreServices.h"
#include "mapping/PanelCommands.h"
#include "mapping/PanelVocabulary.h"

using zantoMap::orEmpty;

namespace {

// Pictures the core opens, or the converter turns into such a file.
constexpr char kReplaceFilter[] = "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr";

// The browser's own hints: its buttons report to ButtonClick, and what needs a chosen
// image is enabled only while the image popup is off row 0.
const XPanelHintWord* browserButtons() {
  using hkit::xpFunc;
  using hkit::xpWord;
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintButton), xpWord(ZC_IMAGE_INFORMATION), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
      xpWord(hostapi::kHintButton), xpWord(ZC_FREE_MEMORY), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
      xpWord(hostapi::kHintButton), xpWord(ZC_ABOUT), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
      xpWord(hostapi::kHintButton), xpWord(ZC_REPLACE_IMAGE), xpFunc(&hkit::XPanelInterface::LWXPanelBtnClickFunc),
      xpWord(hostapi::kHintEnable), xpWord(ZC_IMAGE), xpWord(0), xpWord(0), xpWord(0),
      xpWord(ZC_IMAGE_INFORMATION), xpWord(ZC_CHANNEL), xpWord(ZC_LAYER), xpWord(ZC_REPLACE_IMAGE), xpWord(0),
      xpWord(0),
  };
  return hints;
}

// Without the core every control of the panel needs it: all of them are shown ghosted.
// The image popup then stays on row 0, which the map disables.
const int kNoCoreMap[2] = {0, 0};
const XPanelHintWord* noCoreHint() {
  using hkit::xpPtr;
  using hkit::xpWord;
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintEnable), xpWord(ZC_IMAGE), xpWord(0), xpWord(0), xpPtr(kNoCoreMap),
      xpWord(ZC_IMAGE), xpWord(ZC_LAYER), xpWord(ZC_CHANNEL), xpWord(ZC_PREVIEW), xpWord(ZC_LOW_RES_PREVIEW),
      xpWord(ZC_IMAGE_INFORMATION), xpWord(ZC_LOW_RES_FPRIME), xpWord(ZC_REPLACE_IMAGE), xpWord(ZC_FREE_MEMORY),
      xpWord(ZC_ABOUT), xpWord(0),
      xpWord(0),
  };
  return hints;
}

int intValue(const void* value) { return value ? *static_cast<const int*>(value) : 0; }

}  // namespace

zantoMapBrowser::zantoMapBrowser() = default;

int zantoMapBrowser::Activate() {
  if (xpanel_) {
    xpanel_.Open();
    return 0;
  }
  // Not owned: the tool never destroys its panel itself.
  CreateViewXPanel(all_controls, all_datadesc, BrowserHint, false);
  if (!xpanel_) return 0;
  xpanel_.Hint(0, browserButtons());
  if (!core) xpanel_.Hint(0, noCoreHint());
  prepareXPanel(xpanel_);
  xpanel_.Open();
  return 0;
}

void* zantoMapBrowser::DataGet(unsigned int id) {
  // One value for both switches, as the host reads them one at a time.
  static int switchValue = 0;
  switch (id) {
    case ZC_LOW_RES_PREVIEW:
      if (!core) return nullptr;
      switchValue = core->zc_get_proxy_status() ? 1 : 0;
      return &switchValue;
    case ZC_LOW_RES_FPRIME:
      if (!core) return nullptr;
      switchValue = core->zc_get_FPrime_status() ? 1 : 0;
      return &switchValue;
    default:
      return imageReference::DataGet(id);
  }
}

int zantoMapBrowser::DataSet(unsigned int id, void* value) {
  switch (id) {
    case ZC_LOW_RES_PREVIEW: {
      if (!core) return hostapi::kRefreshDefault;
      const bool on = intValue(value) != 0;
      core->zc_set_proxy_status(on);
      if (!on)
        hkit::LWMessage::Warning("zantoMap",
                                 "Turning off 'Low Res Preview' may severely slow down your Layout response time!");
      return hostapi::kRefreshFull;
    }
    case ZC_LOW_RES_FPRIME:
      if (!core) return hostapi::kRefreshDefault;
      core->zc_set_FPrime_status(intValue(value) != 0);
      return hostapi::kRefreshFull;
    default:
      return imageReference::DataSet(xpanel_, id, value);
  }
}

void zantoMapBrowser::ButtonClick(unsigned int id) {
  if (!core) return;
  switch (id) {
    case ZC_IMAGE_INFORMATION:
      menuImageInfo(core, image);
      break;
    case ZC_ABOUT:
      core->zc_about();
      break;
    case ZC_FREE_MEMORY:
      menuFreeMemory(core);
      break;
    case ZC_REPLACE_IMAGE:
      if (image) replaceImage();
      break;
    default:
      break;
  }
}

void zantoMapBrowser::replaceImage() {
  if (hkit::ItemInfo().findServer("MasterHandler", "Fprime", nullptr) &&
      !hkit::LWMessage::YesNo("zantoMap: Warning", "Replacing an image will crash LightWave 3D if you have FPrime rendering",
                              "Are you sure you want to replace this image?"))
    return;
  hkit::FileRequest2 request(hostapi::kRequestLoad, "Replace Image", kReplaceFilter,
                             orEmpty(core->zc_getFileName(image)), orEmpty(core->zc_getName(image)));
  if (!request.Post()) return;
  // Relative to the content directory when the file lies inside it.
  const std::string picked = request.getFullName();
  std::string name = picked;
  bool usable = core->zc_accept(name.c_str());
  if (!usable) {
    const char* converted = core->zc_convert(name.c_str());
    if (converted && *converted && core->zc_accept(converted)) {
      name = converted;
      usable = true;
    }
  }
  if (usable && core->zc_replaceImage(image, name.c_str())) {
    layer = 0;
    channel = 0;
    group.store(nullptr, std::memory_order_release);
    xpanel_.Refresh();
    return;
  }
  hkit::LWMessage::Error(picked.c_str(), "is not a supported image format");
}
