/*
 * Moves one set of proxy settings between a block file, a host panel and the step that renders and
 * saves the picture. The settings come from the defaults file, SetForm shows them, the static
 * panel callbacks keep the size and name fields current, GetForm takes the edited values back, and
 * Create does the work from what is then stored. Create reads the stored settings and file name
 * and not the panel, so SetForm, GetForm or the caller must have filled them first. Size limits
 * and the saver's extension are checked again there, because settings can be changed without
 * passing through the form.
 */
#include "mapping/Proxy.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

#include "framework/CallbackGuard.h"
#include "framework/DirInfo.h"
#include "framework/File.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/ProductName.h"
#include "framework/SendCommand.h"
#include "framework/TextFormat.h"
#include "framework/XPanelHint.h"
#include "hostapi/io.h"
#include "mapping/CoreServices.h"

using hkit::xpFunc;
using hkit::xpPtr;
using hkit::xpWord;
using zantoMap::orEmpty;

namespace {

constexpr FourCC kVersionBlock = hostapi::fourCC('V', 'E', 'R', 'S');
constexpr FourCC kDefaultsBlock = hostapi::fourCC('P', 'D', 'E', 'F');
constexpr FourCC kWidthBlock = hostapi::fourCC('W', 'I', 'D', 'T');
constexpr FourCC kHeightBlock = hostapi::fourCC('H', 'E', 'I', 'G');
constexpr FourCC kLoadBlock = hostapi::fourCC('L', 'O', 'A', 'D');
constexpr FourCC kSaverBlock = hostapi::fourCC('S', 'A', 'V', 'R');

// The writer picks its blocks from this table and the next one by index (0 is VERS, 1 is PDEF), so
// reordering entries changes what is written. The zero entry ends the list.
const LWBlockIdent id_root[] = {
    {kVersionBlock, "Version"},
    {kDefaultsBlock, "ProxyDefaults"},
    {0, nullptr},
};
const LWBlockIdent id_settings[] = {
    {kWidthBlock, "Width"},
    {kHeightBlock, "Height"},
    {kLoadBlock, "LoadBackToLW"},
    {kSaverBlock, "SaverIndex"},
    {0, nullptr},
};


// Shared by the settings reader, GetForm and Create, so one wording serves all three. A width of
// 20000 gives "Proxy width 20000 is outside 1 to 16384 pixels".
std::string sizeRefusal(const char* side, int value) {
  return krv::FormatText("Proxy %s %i is outside %i to %i pixels", side, value, ProxySettings::kMinimumSize,
                ProxySettings::kMaximumSize);
}

// A relative name lies in the content directory, as the core resolves the names it opens:
// the proxy goes beside its image, not wherever the host process happens to run.
std::string underContent(const std::string& name) {
  // An empty name stays empty instead of turning into the bare directory, which lets Create still
  // recognise that no file was named. The directory is joined without adding a separator.
  if (name.empty() || hkit::isSeparator(name.front())) return name;
  const std::string dir = hkit::DirInfo("Content").GetDirectory();
  return dir.empty() ? name : dir + name;
}

// "Use Loaded Image": off enables the proxy's own settings, on disables them.
constexpr int usex_map[] = {1, 0};

}  // namespace

// ---------------------------------------------------------------- settings file

std::string readProxySettings(const hkit::LoadState& state, ProxySettings& settings) {
  std::string refused;
  // Puts the newline before every text but the first, so a refused width and height give two lines
  // with no trailing break, ready for the warning box.
  auto refuse = [&refused](std::string text) {
    if (!refused.empty()) refused += "\n";
    refused += text;
  };
  // findBlk yields 0 when no block is left, which ends the loop. Each block found is closed by
  // endBlk at the bottom of its loop, whether or not its content was read, so an unknown or short
  // block doesn't upset the next search.
  while (FourCC id = state.findBlk(id_root)) {
    if (id == kVersionBlock) {
      short version = 0;
      state.readI2(&version, 1);
    } else if (id == kDefaultsBlock) {
      while (FourCC inner = state.findBlk(id_settings)) {
        int value = 0;
        unsigned char flag = 0;
        switch (inner) {
          case kWidthBlock:
            // A value is used only when the read reports one whole item. A truncated block
            // therefore leaves the setting as it was and isn't reported as a refusal.
            if (state.readI4(&value, 1) == 1) {
              if (ProxySettings::validSize(value))
                settings.width = value;
              else
                refuse(sizeRefusal("width", value));
            }
            break;
          case kHeightBlock:
            if (state.readI4(&value, 1) == 1) {
              if (ProxySettings::validSize(value))
                settings.height = value;
              else
                refuse(sizeRefusal("height", value));
            }
            break;
          case kLoadBlock:
            // Only a stored 1 turns loading back on; any other byte turns it off.
            if (state.readU1(&flag, 1) == 1) settings.loadBack = flag == 1;
            break;
          case kSaverBlock:
            // Taken without a range check, since the number of savers isn't known here. SetForm
            // replaces an index outside the list with 0, and Create refuses one.
            if (state.readI4(&value, 1) == 1) settings.saverIndex = value;
            break;
          default:
            break;
        }
        state.endBlk();
      }
    }
    state.endBlk();
  }
  return refused;
}

void writeProxySettings(const hkit::SaveState& state, const ProxySettings& settings) {
  const short version = 1;
  state.beginBlk(id_root[0], true);
  state.writeI2(&version, 1);
  state.endBlk();
  // PDEF is opened with false because it holds further blocks, while the blocks that carry values
  // are opened with true. It stays open until the last endBlk, so the four settings are nested
  // inside it as the reader expects.
  state.beginBlk(id_root[1], false);
  state.beginBlk(id_settings[0], true);
  state.writeI4(&settings.width, 1);
  state.endBlk();
  state.beginBlk(id_settings[1], true);
  state.writeI4(&settings.height, 1);
  state.endBlk();
  // The flag is stored as exactly 1 or 0, matching the reader's comparison with 1.
  const unsigned char load = settings.loadBack ? 1 : 0;
  state.beginBlk(id_settings[2], true);
  state.writeU1(&load, 1);
  state.endBlk();
  state.beginBlk(id_settings[3], true);
  state.writeI4(&settings.saverIndex, 1);
  state.endBlk();
  state.endBlk();
}

// ---------------------------------------------------------------- the form

const char* const Proxy::sizeStrings[] = {"64 x 64",     "128 x 128",   "256 x 256",   "512 x 512", "1024 x 1024",
                                          "2048 x 2048", "4096 x 4096", "8192 x 8192", nullptr};
// Must stay parallel to sizeStrings, which has the same eight entries plus a closing null. Row 4,
// "1024 x 1024", selects 1024 here.
const int Proxy::sizeTable[8] = {64, 128, 256, 512, 1024, 2048, 4096, 8192};

const LWXPanelControl Proxy::ctrl_list[] = {
    {PX_ORIGINAL_SIZE, "Original image size:", "sInfo"},
    {PX_WIDTH, "Proxy Width", "integer"},
    {PX_HEIGHT, "Proxy Height", "integer"},
    {PX_SIZE_PRESETS, "Size Presets", "vPopCmd"},
    {PX_FILE_FORMAT, "File Format", "iPopChoice"},
    {PX_FILE_NAME, "Proxy File Name", "sFileName"},
    {PX_LOAD_BACK, "Load into LightWave", "iBoolean"},
    {PX_USE_LOADED, "Use Loaded Image", "iBoolean"},
    {PX_LOADED_IMAGE, "Image", "iPopChoice"},
    {0, nullptr, nullptr},
};

// Has an entry for each control that carries a value. The size presets are missing because that
// control is a command and holds nothing to store.
const LWXPanelDataDesc Proxy::data_descrip[] = {
    {PX_ORIGINAL_SIZE, "Original image size:", "string"},
    {PX_WIDTH, "Proxy Width", "integer"},
    {PX_HEIGHT, "Proxy Height", "integer"},
    {PX_FILE_FORMAT, "File Format", "integer"},
    {PX_FILE_NAME, "Proxy File Name", "string"},
    {PX_LOAD_BACK, "Load into LightWave", "integer"},
    {PX_USE_LOADED, "Use Loaded Image", "integer"},
    {PX_LOADED_IMAGE, "Image", "integer"},
    {0, nullptr, nullptr},
};

const XPanelHintWord* Proxy::hint() {
  // Static because the function returns a pointer to the array, which has to outlive the call.
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintLabel), xpWord(0), xpPtr("zantoMap: Create Proxy Image"), xpWord(0),
      xpWord(hostapi::kHintStringList), xpWord(PX_SIZE_PRESETS), xpPtr(sizeStrings), xpWord(0),
      xpWord(hostapi::kHintPopFunctions), xpWord(PX_FILE_FORMAT), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintPopCommand), xpWord(PX_SIZE_PRESETS), xpFunc(&Proxy::LWXPanelPopCmdFunc),
      xpWord(hostapi::kHintChangeNotify), xpFunc(&Proxy::LWXPanelChangeNotifyFunc),
      nullptr,
  };
  return hints;
}

const XPanelHintWord* Proxy::proxy_hint() {
  static constexpr XPanelHintWord hints[] = {
      xpWord(hostapi::kHintDelete), xpWord(PX_USE_LOADED),
      xpWord(hostapi::kHintDelete), xpWord(PX_LOADED_IMAGE),
      nullptr,
  };
  return hints;
}

const XPanelHintWord* Proxy::layer_hint() {
  static const XPanelHintWord hints[] = {
      xpWord(hostapi::kHintLabel), xpWord(0), xpPtr("zantoMap: Create openGL Preview Layer"), xpWord(0),
      xpWord(hostapi::kHintPopFunctions), xpWord(PX_LOADED_IMAGE), xpFunc(&hkit::PopUpCallback::PopCount),
      xpFunc(&hkit::PopUpCallback::PopName),
      xpWord(hostapi::kHintDelete), xpWord(PX_LOAD_BACK),
      xpWord(hostapi::kHintEnable), xpWord(PX_USE_LOADED), xpWord(0), xpWord(0), xpWord(0),
      xpWord(PX_LOADED_IMAGE), xpWord(0),
      xpWord(hostapi::kHintEnable), xpWord(PX_USE_LOADED), xpWord(0), xpWord(0), xpPtr(usex_map),
      xpWord(PX_SIZE_PRESETS), xpWord(PX_WIDTH), xpWord(PX_HEIGHT), xpWord(PX_FILE_FORMAT), xpWord(PX_FILE_NAME),
      xpWord(0),
      nullptr,
  };
  return hints;
}

bool Proxy::CreateForm(hkit::XPanel& panel, bool layerVariant) {
  if (!panel.Create(hostapi::kFormPanel, ctrl_list)) return false;
  panel.Describe(data_descrip, nullptr, nullptr);
  // The common hints go in first and the variant's second, so the layer form's title for control 0
  // follows the plain one.
  panel.Hint(0, hint());
  panel.Hint(0, layerVariant ? layer_hint() : proxy_hint());
  return true;
}

// ---------------------------------------------------------------- Proxy

Proxy::Proxy(zantoCoreImage* image) : image_(image), core_(zantoMap::lookupCoreServices()) {}

const char* Proxy::Load(const hkit::LoadState& state) {
  // Refused values are not passed on as a load error. They are kept for LoadDefaults, which shows
  // them once the file has been read.
  loadRefusals_ = readProxySettings(state, settings_);
  return nullptr;
}

const char* Proxy::Save(const hkit::SaveState& state) {
  writeProxySettings(state, settings_);
  return nullptr;
}

void Proxy::LoadDefaults(const char* file) {
  // Cleared before the file is opened, so a missing file doesn't leave refusals from an earlier
  // load behind.
  loadRefusals_.clear();
  hkit::File settings(file, hkit::File::Read, hostapi::kTextIO);
  if (!settings.isOpen()) return;
  settings.Load(*this);
  if (!loadRefusals_.empty()) hkit::LWMessage::Warning(file, loadRefusals_.c_str());
}

void Proxy::SaveDefaults(const char* file) {
  hkit::File settings(file, hkit::File::Write, hostapi::kTextIO);
  if (settings.isOpen()) settings.Save(*this);
}

// Reduces a label such as "PNG (.png)" to ".png". A lone dot, or a result containing a slash,
// backslash, space or tab, counts as no extension and gives an empty string.
std::string Proxy::saverExtension(const char* label) {
  const std::string ext = hkit::FileName::extractImageExtension(label ? label : "");
  // Only a dot and a name ending a file name: nothing that moves the file elsewhere.
  if (ext.size() < 2 || ext.front() != '.' || ext.find_first_of("/\\ \t") != std::string::npos) return {};
  return ext;
}

void Proxy::applySaverExtension(int saver) {
  const std::string ext = saverExtension(savers_.popName(saver));
  if (!ext.empty()) fileName_.setExtension(ext);
}

const std::string& Proxy::fullName() {
  // The full name is assembled on demand, so callers should use this rather than ask fileName_
  // directly after changing one of its parts.
  if (!fileName_.isBuilt()) fileName_.buildFullName();
  return fileName_.getFullName();
}

void Proxy::SetForm(hkit::XPanel& panel) {
  // User data comes back as an untyped pointer, so the type stored must be the one the reader
  // casts to. The saver list is therefore converted to its PopUpCallback base here, while control
  // 0 holds the Proxy that the static callbacks fetch.
  panel.SetUserData(PX_FILE_FORMAT, static_cast<hkit::PopUpCallback*>(&savers_));
  panel.SetUserData(PX_SIZE_PRESETS, this);
  panel.SetUserData(0, this);
  // Without the core table the form still opens, showing 0 x 0 and a name built from an empty
  // string; Create then refuses.
  const int width = core_ ? core_->zc_getWidth(image_) : 0;
  const int height = core_ ? core_->zc_getHeight(image_) : 0;
  panel.setString(PX_ORIGINAL_SIZE, krv::FormatText("%i x %i Pixels", width, height));
  // A saver index the host's list does not have (a settings file from another set of
  // savers) is the first saver.
  if (settings_.saverIndex < 0 || settings_.saverIndex >= savers_.popCount()) settings_.saverIndex = 0;
  fileName_.setFullName(underContent(core_ ? orEmpty(core_->zc_getFileName(image_)) : ""));
  // The name is split into its parts before the extension is exchanged, and the full name is read
  // only afterwards, so the panel shows the image's name with the saver's extension.
  fileName_.splitFileName();
  applySaverExtension(settings_.saverIndex);
  panel.setString(PX_FILE_NAME, fullName());
  panel.setInt(PX_FILE_FORMAT, settings_.saverIndex);
  panel.setInt(PX_WIDTH, settings_.width);
  panel.setInt(PX_HEIGHT, settings_.height);
  panel.setInt(PX_LOAD_BACK, settings_.loadBack ? 1 : 0);
}

const char* Proxy::GetForm(hkit::XPanel& panel) {
  const int width = panel.getInt(PX_WIDTH);
  const int height = panel.getInt(PX_HEIGHT);
  // Both sizes are checked before any member changes, so a refusal leaves the earlier settings and
  // file name whole.
  if (!ProxySettings::validSize(width)) return fail(sizeRefusal("width", width));
  if (!ProxySettings::validSize(height)) return fail(sizeRefusal("height", height));
  fileName_.setFullName(underContent(panel.getString(PX_FILE_NAME)));
  fileName_.splitFileName();
  settings_.saverIndex = panel.getInt(PX_FILE_FORMAT);
  settings_.width = width;
  settings_.height = height;
  settings_.loadBack = panel.getInt(PX_LOAD_BACK) != 0;
  changed_ = true;
  return nullptr;
}

void Proxy::PopupCommand(hkit::XPanel& panel, unsigned long id, int entry) {
  // The row comes from the host and is checked against the table before use. A preset changes only
  // the two panel fields; the settings follow when GetForm runs.
  if (id != PX_SIZE_PRESETS || entry < 0 || entry >= static_cast<int>(std::size(sizeTable))) return;
  panel.setInt(PX_WIDTH, sizeTable[entry]);
  panel.setInt(PX_HEIGHT, sizeTable[entry]);
}

void Proxy::PanelChangeNotifyFunc(hkit::XPanel& panel, unsigned long id, unsigned long, int event) {
  // Other events are ignored. A typed name is only parsed and stored, while a new format rewrites
  // the name field, for example from "a.png" to "a.tga" when the saver's label names ".tga".
  if (event != hostapi::kChangeValue) return;
  if (id == PX_FILE_NAME) {
    fileName_.setFullName(underContent(panel.getString(PX_FILE_NAME)));
    fileName_.splitFileName();
  } else if (id == PX_FILE_FORMAT) {
    applySaverExtension(panel.getInt(PX_FILE_FORMAT));
    panel.setString(PX_FILE_NAME, fullName());
  }
}

void Proxy::LWXPanelPopCmdFunc(LWXPanelID id, int cid, int row) {
  // The host calls this through a plain function pointer, so the object is recovered from the
  // panel's user data. If none is set, the event is dropped.
  hkit::guardedAction("Proxy::PopupCommand", [&] {
    hkit::XPanel panel(id);
    if (auto* self = static_cast<Proxy*>(panel.GetUserData(0)))
      self->PopupCommand(panel, static_cast<unsigned long>(cid), row);
  });
}

void Proxy::LWXPanelChangeNotifyFunc(LWXPanelID id, unsigned long cid, unsigned long vid, int event) {
  hkit::guardedAction("Proxy::PanelChangeNotifyFunc", [&] {
    hkit::XPanel panel(id);
    if (auto* self = static_cast<Proxy*>(panel.GetUserData(0))) self->PanelChangeNotifyFunc(panel, cid, vid, event);
  });
}

// ---------------------------------------------------------------- creation

const char* Proxy::fail(std::string text) {
  // The text is kept in the object because callers receive only a pointer. The next failure
  // replaces it, so copy a message that must last longer.
  error_ = std::move(text);
  return error_.c_str();
}

void Proxy::status(const char* text) const {
  // Older hosts have no status line to show it on.
  if (hkit::LightWave::majorVersion() > 7) hkit::SendCommand("StatusMsg", "%s", text);
}

// Needs a non-null core table, which Create checks first. A path that doesn't exist can't
// overwrite anything and gives false at once.
bool Proxy::isOpenImageFile(const std::string& path) const {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  auto same = [&](zantoCoreImage* image) {
    const char* name = image ? core_->zc_getFileName(image) : nullptr;
    std::error_code e;
    // Compares the files themselves and not their spelling, so two different paths to one file
    // match. An error in the comparison counts as no match.
    return name && *name && std::filesystem::equivalent(path, underContent(name), e);
  };
  // The source image is tested by itself first, so the answer for it doesn't depend on its being
  // in the core's list.
  if (same(image_)) return true;
  for (int i = 0, n = core_->zc_imageCount(); i < n; ++i)
    if (same(core_->zc_imageID(i))) return true;
  return false;
}

const char* Proxy::Create(LWImageID* hostImage) {
  if (hostImage) *hostImage = nullptr;
  if (!image_ || !core_) return "No valid source image";
  const int width = settings_.width, height = settings_.height;
  if (!ProxySettings::validSize(width)) return fail(sizeRefusal("width", width));
  if (!ProxySettings::validSize(height)) return fail(sizeRefusal("height", height));
  const int saver = settings_.saverIndex;
  if (saver < 0 || saver >= savers_.popCount())
    return fail(krv::FormatText("There is no image saver number %i", saver));
  // A saver that names no extension would leave the proxy a name without one.
  if (saverExtension(savers_.popName(saver)).empty())
    return fail(krv::FormatText("The file format \"%s\" names no file extension", savers_.popName(saver)));
  // Building the full name comes first; the relative name taken next is used only in messages.
  const std::string path = fullName();
  const std::string shown = fileName_.getRelativeName();
  if (fileName_.getFileName().empty()) return "No proxy file name";
  if (hkit::FileName::extractExtension(path).empty())
    return fail(krv::FormatText("The proxy file name %s has no extension", shown.c_str()));
  // Never the file an image is streamed from, whatever the answer to the question below.
  if (isOpenImageFile(path))
    return fail(krv::FormatText("File %s is an image zantoMap has open and cannot be overwritten", shown.c_str()));
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const std::string question = krv::FormatText("File %s exists already", shown.c_str());
    if (!hkit::LWMessage::YesNo(ZANTOMAP_NAME " V" ZANTOMAP_VERSION, question.c_str(),
                                "Would you like to overwrite it?"))
      return "File exists, overwrite cancelled by the user.";
  }
  status("Creating Proxy");

  const int bands = core_->zc_getBands(image_);
  // One or two bands give a grey picture, three give RGB, and four or more give RGBA.
  const int type = bands <= 2   ? hostapi::kPixmapGreyFloat
                   : bands == 3 ? hostapi::kPixmapRgbFloat
                                : hostapi::kPixmapRgbaFloat;
  hkit::ImageUtil pixmap;
  if (!pixmap.Create(width, height, type)) return "Error creating Pixmap";
  auto freeBitmap = [this](Pixmap* p) { core_->zc_freeBitmap(p); };
  // The core made this bitmap, so it must go back through zc_freeBitmap. The deleter does that on
  // every way out, including the early returns.
  std::unique_ptr<Pixmap, decltype(freeBitmap)> bitmap(core_->zc_getBitmap(image_, width, height), freeBitmap);
  if (!bitmap) return "Error getting Proxy image from imageProvider";
  // What a read leaves unwritten (alpha of a group under four channels) keeps the
  // previous pixel's value; before the first pixel, black and opaque: a picture without
  // alpha shows whole, as its samples do.
  float rgba[4] = {0, 0, 0, 1};
  const bool withStatus = hkit::LightWave::majorVersion() > 7;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      core_->zc_getPixel(bitmap.get(), x, y, rgba);
      pixmap.setPixel(x, y, rgba);
    }
    if (withStatus)
      hkit::SendCommand("StatusMsg", "{%f}Converting Proxy",
                        static_cast<double>(static_cast<float>(x) / static_cast<float>(width)));
  }
  // Every pixel has been copied by now, so the core's bitmap is released before the save instead
  // of being held until the function returns.
  bitmap.reset();
  status("Saving Proxy");
  if (!pixmap.Save(saver, path.c_str()))
    return fail(krv::FormatText("The image saver \"%s\" could not write %s", savers_.popName(saver), shown.c_str()));
  if (settings_.loadBack) {
    status("Loading Proxy");
    const auto* list = static_cast<const LWImageList*>(
        hkit::LookupGlobal(hostapi::kImageList5Global, hostapi::kLookupTransient));
    // Loading back is optional to the result: if the host has no list or the load gives nothing,
    // the proxy file still exists and Create reports success. A caller that needs the image must
    // test hostImage for null.
    if (list && list->load && hostImage) *hostImage = list->load(path.c_str());
  }
  status("Proxy Generated");
  return nullptr;
}
