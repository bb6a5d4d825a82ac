// A proxy image: a small picture of a streamed image, made from the image's levels
// through the core services table and written through one of the host's image savers,
// optionally loaded back into the host's image list. `Proxy` holds the settings of one
// creation, the form that edits them, and the defaults kept in "zantoMap_Proxy.cfg".
// Interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/zantoCoreFuncs.h"
#include "framework/FileName.h"
#include "framework/ImageUtil.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "framework/Storeable.h"
#include "framework/XPanel.h"
#include "hostapi/images.h"
#include "hostapi/xpanel.h"

// Control ids of the proxy form.
enum ProxyControl : unsigned long {
  PX_SIZE_PRESETS = 0xB000,
  PX_WIDTH = 0xB003,
  PX_HEIGHT = 0xB004,
  PX_FILE_NAME = 0xB005,
  PX_FILE_FORMAT = 0xB006,
  PX_LOAD_BACK = 0xB007,
  PX_USE_LOADED = 0xB008,
  PX_LOADED_IMAGE = 0xB009,
  PX_ORIGINAL_SIZE = 0xB00A,
};

// What "zantoMap_Proxy.cfg" holds. Sizes are 1 to 16384 pixels on each side.
struct ProxySettings {
  static constexpr int kMinimumSize = 1;
  static constexpr int kMaximumSize = 16384;
  static bool validSize(std::int64_t size) { return size >= kMinimumSize && size <= kMaximumSize; }

  std::int32_t saverIndex = 0;
  bool loadBack = true;
  std::int32_t width = 1024;
  std::int32_t height = 1024;
};

// The settings blocks: VERS (ignored when read), then PDEF holding WIDT, HEIG, LOAD and
// SAVR, taken in any order; unknown blocks are skipped. A width or height outside 1 to
// 16384 is not taken (the value keeps what it held); the answer names every value not
// taken, one line each, and is empty when all were.
std::string readProxySettings(const hkit::LoadState& state, ProxySettings& settings);
void writeProxySettings(const hkit::SaveState& state, const ProxySettings& settings);

class Proxy : public hkit::Storeable {
 public:
  static constexpr const char* kSettingsFile = "zantoMap_Proxy.cfg";
  // "Size Presets": entry i sets both sides to sizeTable[i].
  static const char* const sizeStrings[];
  static const int sizeTable[8];

  // The form: controls, data, and the hints of its two variants. `hint` is common to
  // both; `proxy_hint` makes the plain form (no loaded-image choice); `layer_hint` the
  // proxy-layer form (title, the host image choice, no "Load into LightWave").
  static const LWXPanelControl ctrl_list[];
  static const LWXPanelDataDesc data_descrip[];
  static const XPanelHintWord* hint();
  static const XPanelHintWord* proxy_hint();
  static const XPanelHintWord* layer_hint();
  // A form panel of the plain or the proxy-layer variant; false when the host made none.
  static bool CreateForm(hkit::XPanel& panel, bool layerVariant);

  // For `image` (not owned; null makes Create refuse), with the built-in defaults.
  explicit Proxy(zantoCoreImage* image);
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;
  ~Proxy() = default;

  // The settings blocks; no error text (values not taken are kept in loadRefusals()).
  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;
  // Reads the settings file when it opens (a missing one leaves the defaults); a value
  // not taken is reported in a warning box.
  void LoadDefaults(const char* file);
  // Writes the settings file when it can be opened for writing.
  void SaveDefaults(const char* file);

  // Fills the form: user data, the original size, the proxy file beside the image with
  // the chosen saver's extension, the settings.
  void SetForm(hkit::XPanel& panel);
  // Takes the form's values; an error text (and nothing taken) when a size is outside
  // 1 to 16384. Sets changed on success.
  const char* GetForm(hkit::XPanel& panel);
  // Writes the proxy; with load back, hostImage receives the loaded image. Null on
  // success, else the error text (valid while this object lives).
  const char* Create(LWImageID* hostImage);

  void PopupCommand(hkit::XPanel& panel, unsigned long id, int entry);
  void PanelChangeNotifyFunc(hkit::XPanel& panel, unsigned long id, unsigned long value, int event);
  static void LWXPanelPopCmdFunc(LWXPanelID panel, int cid, int row);
  static void LWXPanelChangeNotifyFunc(LWXPanelID panel, unsigned long cid, unsigned long vid, int event);

  const ProxySettings& settings() const { return settings_; }
  ProxySettings& settings() { return settings_; }
  bool changed() const { return changed_; }
  hkit::FileName& fileName() { return fileName_; }
  const std::string& loadRefusals() const { return loadRefusals_; }
  // The extension a saver label names ("PNG (.png)" -> ".png"); empty when the label
  // names none that can end a file name.
  static std::string saverExtension(const char* label);

 private:
  // The full name, built if needed.
  const std::string& fullName();
  // Gives the file name the chosen saver's extension; a saver naming none leaves it.
  void applySaverExtension(int saver);
  // True when writing `path` would overwrite the file of an image the core has open.
  bool isOpenImageFile(const std::string& path) const;
  void status(const char* text) const;
  const char* fail(std::string text);

  ProxySettings settings_;
  zantoCoreImage* image_;
  hkit::ImageUtil savers_;
  const zantoCoreFuncs* core_ = nullptr;
  bool changed_ = false;
  hkit::FileName fileName_{"Content"};
  std::string loadRefusals_;
  std::string error_;
};
