/*
 * Runs the panel commands that purge image memory, show facts about an image, write a proxy image
 * and keep a host texture layer showing one. Each command checks its inputs first and reports
 * through message boxes, so callers get no error code. The proxy commands share one sequence:
 * defaults are loaded into a Proxy, shown in a modal form, read back, and saved again if changed.
 * The layer command searches for a matching layer before it asks anything, and ends by copying the
 * instance's placement to the layer.
 */
#include "mapping/PanelCommands.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "framework/AboutPanel.h"
#include "framework/Image.h"
#include "framework/LWMessage.h"
#include "framework/SizeText.h"
#include "framework/TextFormat.h"
#include "framework/XPanel.h"
#include "mapping/CoreServices.h"
#include "mapping/Proxy.h"
#include "mapping/zantoMapPlugin.h"

using zantoMap::orEmpty;

// Measures the total before and after the purge, so the order of the three core calls matters.
// With 500 bytes before and 120 after it reports 380; with 520 after, it reports 0. A null core
// returns without a message.
void menuFreeMemory(const zantoCoreFuncs* core) {
  if (!core) return;
  const std::uint64_t before = core->zc_memUsed(nullptr);
  core->zc_memFree(nullptr);
  const std::uint64_t released = releasedBytes(before, core->zc_memUsed(nullptr));
  const std::string text = krv::SizeText(static_cast<double>(released)) + " Released";
  hkit::LWMessage::Info("zantoMap:", text.c_str());
}

void menuImageInfo(const zantoCoreFuncs* core, zantoCoreImage* image) {
  if (!core || !image) {
    hkit::LWMessage::Error("Sorry, I can't show information.",
                           "You need to have an image selected in\nto view information about it.");
    return;
  }
  const int width = core->zc_getWidth(image);
  const int height = core->zc_getHeight(image);
  const int bands = core->zc_getBands(image);
  // The cast comes first so the whole product is computed in double and cannot overflow int. 4096
  // x 4096 with 4 bands and a pixel depth of 1 gives 67108864; if 16777216 are in use, the share
  // below is 25%.
  const double raw = static_cast<double>(height) * width * bands * core->zc_getPixelDepth(image);
  const std::uint64_t used = core->zc_memUsed(image);
  // An image without a source has no raw size: no share rather than a division by zero.
  const double share =
      raw > 0 ? static_cast<double>(static_cast<float>(used) * 9.536743e-7f) / (raw * 9.5367431640625e-7) * 100.0 : 0.0;
  const std::string lines[] = {
      krv::FormatText("Image: %s", orEmpty(core->zc_getName(image))),
      krv::FormatText("File: %s", orEmpty(core->zc_getFileName(image))),
      krv::FormatText("Image Type: %s", orEmpty(core->zc_getType(image))),
      krv::FormatText("Size: %i x %i Pixels - %i Bands - %s", width, height, bands,
                      orEmpty(core->zc_getPixelFormatName(image))),
      krv::FormatText("Raw Size: %s - Compression: 1:%i", krv::SizeText(raw).c_str(), core->zc_getCompression(image)),
      krv::FormatText("Actual RAM Used: %s (%.2f%% of the raw image size)",
                      krv::SizeText(static_cast<double>(used)).c_str(), share),
  };
  // One slot more than there are lines: the braces leave it null, which ends the list. The other
  // slots point into the strings of `lines`, which must stay unchanged while the panel is open.
  const char* texts[std::size(lines) + 1] = {};
  for (std::size_t i = 0; i < std::size(lines); ++i) texts[i] = lines[i].c_str();
  hkit::AboutPanel panel("zantoMap: Image information", texts, nullptr, 0, 0);
  panel.Open();
}

// ---------------------------------------------------------------- proxy image and layer

namespace {

constexpr const char* kProxyFailed = "Proxy Texture creation failed:";
constexpr const char* kNoProxyLayer = "Sorry, I can't create an openGL proxy layer.";

void noImageForProxy() {
  hkit::LWMessage::Error("Sorry, I can't create a proxy.",
                         "You need to have an image selected in the preview\nto be able to create a Proxy.");
}

}  // namespace

// Cancelling the form returns null without a message.
LWImageID createProxy(zantoCoreImage* image) {
  if (!image) {
    noImageForProxy();
    return nullptr;
  }
  hkit::XPanel form;
  if (!Proxy::CreateForm(form, false)) return nullptr;
  Proxy proxy(image);
  proxy.LoadDefaults(Proxy::kSettingsFile);
  proxy.SetForm(form);
  LWImageID result = nullptr;
  if (form.Post() == 1) {
    const char* error = proxy.GetForm(form);
    // Both calls return null on success and an error text otherwise, so nothing is written from
    // settings that GetForm rejected.
    if (!error) error = proxy.Create(&result);
    if (error)
      hkit::LWMessage::Error(kProxyFailed, error);
    else
      hkit::LWMessage::Info("Proxy Texture created:", proxy.fileName().getRelativeName().c_str());
  }
  // Stands outside the accepted branch, so the check for changed settings also runs after a cancel
  // or a failed creation.
  if (proxy.changed()) proxy.SaveDefaults(Proxy::kSettingsFile);
  return result;
}

hkit::TextureLayer createTextureLayer(HostTextureID texture, LWImageID hostImage) {
  const hkit::Texture host(texture);
  hkit::TextureLayer layer = host.layerAdd(hostapi::kImageLayer);
  const LWTextureFuncs* funcs = host.getGlobal();
  // The parameter is passed by address, hence the pointer to the local id. The layer is returned
  // even when there is no setParam to give it the image.
  if (!layer.isNull() && funcs && funcs->setParam) funcs->setParam(layer.getID(), kLayerImageTag, &hostImage);
  return layer;
}

// Matching is by substring: "brick.tif" becomes "brick", which is found in "brick_proxy.jpg" but
// also in "oldbrick.png". A null name would leave an empty stem that every name contains, so the
// caller must not search with one.
hkit::TextureLayer findTextureLayer(HostTextureID texture, const char* fileName) {
  std::string stem = orEmpty(fileName);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
  const hkit::Texture host(texture);
  const LWTextureFuncs* funcs = host.getGlobal();
  if (!funcs || !funcs->layerType || !funcs->getParam) return hkit::TextureLayer();
  for (hkit::TextureLayer layer = host.firstLayer(); !layer.isNull(); layer = host.nextLayer(layer)) {
    // The type is tested before the image parameter is read, because that tag is meant for image
    // layers.
    if (funcs->layerType(layer.getID()) != hostapi::kImageLayer) continue;
    LWImageID image = nullptr;
    if (!funcs->getParam(layer.getID(), kLayerImageTag, &image) || !image) continue;
    const char* name = hkit::Image(image).getName();
    if (name && std::string_view(name).find(stem) != std::string_view::npos) return layer;
  }
  return hkit::TextureLayer();
}

void proxyLayer(zantoMapPlugin* plugin) {
  if (!plugin) return;
  const HostTextureID texture = plugin->getTextureID();
  if (!texture) {
    hkit::LWMessage::Error(kNoProxyLayer, "You need to have an existing texture layer on the RGB channel.");
    return;
  }
  zantoCoreImage* image = plugin->getImageInstance().getImage();
  const zantoCoreFuncs* core = plugin->getCore();
  if (!image || !core) {
    noImageForProxy();
    return;
  }
  // The choices of the last accepted form, for the module's life.
  static bool use_ex = false;
  static int use_idx = 0;

  // An image without a source has no name to find a layer by.
  const char* name = core->zc_getName(image);
  // A layer found here skips the whole form and goes straight to the placement copy at the end.
  hkit::TextureLayer layer = name ? findTextureLayer(texture, name) : hkit::TextureLayer();
  if (layer.isNull()) {
    hkit::XPanel form;
    if (!Proxy::CreateForm(form, true)) return;
    hkit::Image images;
    form.SetUserData(PX_LOADED_IMAGE, static_cast<hkit::PopUpCallback*>(&images));
    Proxy proxy(image);
    proxy.LoadDefaults(Proxy::kSettingsFile);
    // The layer needs the proxy loaded back; the plain form's default stays the user's.
    const bool loadBackDefault = proxy.settings().loadBack;
    proxy.SetForm(form);
    // These values must follow SetForm, which fills the form from the proxy's settings and would
    // overwrite them.
    form.setInt(PX_LOAD_BACK, 1);
    form.setInt(PX_USE_LOADED, use_ex ? 1 : 0);
    form.setInt(PX_LOADED_IMAGE, use_idx);
    if (form.Post() == 1) {
      LWImageID hostImage = nullptr;
      if (const char* error = proxy.GetForm(form)) {
        hkit::LWMessage::Error(kProxyFailed, error);
      } else {
        // Stored only once GetForm has accepted the form; a cancelled or rejected form keeps the
        // earlier choices, while a later failure to create the proxy does not undo them.
        use_ex = form.getInt(PX_USE_LOADED) != 0;
        use_idx = form.getInt(PX_LOADED_IMAGE);
        if (use_ex) {
          // Row 0 is "(none)": no image, so no layer.
          images.GetPopUp(use_idx);
          hostImage = images.getImage();
        } else if (const char* failure = proxy.Create(&hostImage)) {
          hkit::LWMessage::Error(kProxyFailed, failure);
          hostImage = nullptr;
        } else if (!hostImage) {
          // Written, but the host could not load it: say so rather than nothing.
          const std::string text = "LightWave could not load the proxy " + proxy.fileName().getRelativeName();
          hkit::LWMessage::Error(kNoProxyLayer, text.c_str());
        }
      }
      // Null here means that a failure was already reported or that "(none)" was picked, so no
      // further message is needed.
      if (hostImage) {
        layer = createTextureLayer(texture, hostImage);
        if (layer.isNull()) hkit::LWMessage::Error(kNoProxyLayer, "LightWave added no texture layer.");
      }
    }
    // Must come before the save: GetForm may have taken over the load-back value forced on above,
    // and saving that would change the default of the plain proxy form.
    proxy.settings().loadBack = loadBackDefault;
    if (proxy.changed()) proxy.SaveDefaults(Proxy::kSettingsFile);
  }
  // Found and newly made layers meet here and are placed alike; after a cancel or a failure the
  // layer is still null and nothing is copied.
  if (!layer.isNull()) plugin->copyToTextureLayer(layer);
}
