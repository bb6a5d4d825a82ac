/*
 * Runs the image, layer and channel choice of a panel on top of a table of core functions, holding
 * the chosen image as a counted handle. prepareXPanel gives the panel static callbacks and this
 * object as user data; the callbacks turn that pointer back into a reference and ask the core for
 * lists and thumbnails. DataSet carries a popup choice into the members, and an image change goes
 * through replaceHeld, which also clears the stored group. After that getGroup answers null until
 * refreshGroup has run.
 */
#include "mapping/imageReference.h"

#include <atomic>
#include <vector>

#include "framework/CallbackGuard.h"
#include "framework/DirInfo.h"
#include "framework/FileRequest2.h"
#include "framework/LWMessage.h"
#include "framework/XPanelHint.h"
#include "hostapi/files.h"
#include "mapping/CoreServices.h"
#include "mapping/PanelVocabulary.h"

using zantoMap::orEmpty;

namespace {

int intValue(const void* value) { return value ? *static_cast<const int*>(value) : 0; }

// The pointer must have been stored as an imageReference*, as prepareXPanel does: a cast from
// void* makes no adjustment between base classes, and imageInstance has more than one.
imageReference* referenceOf(void* data) { return static_cast<imageReference*>(data); }

}  // namespace

imageReference::imageReference() : core(zantoMap::lookupCoreServices()) {
  if (!core) hkit::LWMessage::Error("Error opening Global", ZANTOCORE_GLOBAL);
}

imageReference::~imageReference() = default;

// ---------------------------------------------------------------- lists

int imageReference::layerCount() { return core ? core->zc_layer_pop_cnt(image, colourList) : 0; }

const char* imageReference::layerName(int i) {
  return core ? orEmpty(core->zc_layer_pop_name(image, i, colourList)) : "";
}

int imageReference::channelCount() { return channelCount(layer); }

int imageReference::channelCount(int l) { return core ? core->zc_channel_pop_cnt(image, l, colourList) : 0; }

const char* imageReference::channelName(int i) { return channelName(layer, i); }

const char* imageReference::channelName(int l, int i) {
  return core ? orEmpty(core->zc_channel_pop_name(image, l, i, colourList)) : "";
}

// Asks the core anew on each call and stores nothing; refreshGroup is what publishes the result to
// getGroup.
ChannelGroup* imageReference::resolveGroup() const {
  return core && image ? core->zc_getChannelGroup(image, layer, channel, colourList) : nullptr;
}

void imageReference::ControlDraw(unsigned int, XPanelDrawRegion area, int width, int height) {
  if (!core) return;
  // The group is resolved here, not taken from the stored one, so the thumbnail follows a layer or
  // channel just picked, before the next refreshGroup.
  core->zc_draw_thumbnail(image, area, width, height, resolveGroup(), nullptr);
}

// Popup rows 0 and 1 drop and load an image, so list position 3 is row 5; DataSet subtracts the
// same 2.
int imageReference::rowOf(zantoCoreImage* img) const { return core ? core->zc_imageNumber(img) + 2 : 0; }

void imageReference::replaceHeld(zantoCoreImage* next) {
  zantoCoreImage* old = image;
  // The handle is switched and the group cleared before the old image is closed, so by then this
  // object hands out neither.
  image = next;
  group.store(nullptr, std::memory_order_release);
  if (old && core) core->zc_close(old);
}

// ---------------------------------------------------------------- panel

void imageReference::prepareXPanel(hkit::XPanel& panel) {
  // Completed once, and only from a table that exists: a list with null functions would
  // be handed to every later panel.
  static std::atomic<bool> completed{false};
  static std::vector<XPanelHintWord> hints;
  if (core && !completed.load(std::memory_order_acquire)) {
    using hkit::xpFunc;
    using hkit::xpWord;
    // The table holds only control ids and function pointers, so one copy serves every instance.
    // The image list goes straight to the core's functions and needs no instance, hence its null
    // user data below.
    hints = {
        xpWord(hostapi::kHintDraw), xpWord(ZC_PREVIEW), xpFunc(&LWXPanelControlDrawFunc),
        xpWord(hostapi::kHintPopFunctions), xpWord(ZC_IMAGE), xpFunc(core->zc_image_pop_cnt),
        xpFunc(core->zc_image_pop_name),
        xpWord(hostapi::kHintPopFunctions), xpWord(ZC_LAYER), xpFunc(&layerPopCntCB), xpFunc(&layerPopNameCB),
        xpWord(hostapi::kHintPopFunctions), xpWord(ZC_CHANNEL), xpFunc(&channelPopCntCB), xpFunc(&channelPopNameCB),
        xpWord(0),
    };
    completed.store(true, std::memory_order_release);
  }
  if (!panel.getID()) return;
  if (completed.load(std::memory_order_acquire)) panel.Hint(0, hints.data());
  panel.SetUserData(ZC_IMAGE, nullptr);
  panel.SetUserData(ZC_LAYER, this);
  panel.SetUserData(ZC_CHANNEL, this);
  panel.SetUserData(ZC_PREVIEW, this);
}

void* imageReference::DataGet(unsigned int id) {
  switch (id) {
    case ZC_IMAGE:
      row = rowOf(image);
      return &row;
    case ZC_LAYER:
      return layerCount() <= 1 ? nullptr : &layer;
    case ZC_CHANNEL:
      return &channel;
    default:
      return nullptr;
  }
}

int imageReference::DataSet(hkit::XPanel& panel, unsigned int id, void* value) {
  const int v = intValue(value);
  switch (id) {
    case ZC_IMAGE:
      if (v == 0) {
        channel = 0;
        layer = 0;
        replaceHeld(nullptr);
        row = 0;
      } else if (v == 1) {
        hkit::FileRequest2 request(hostapi::kRequestLoad, "Load Image", "Images", "Images",
                                   hkit::FileRequest2::kBufferLength);
        // The request's own full name is already relative to the content directory when
        // it lies inside it.
        if (request.Post()) loadImage(request.getFullName());
      } else {
        if (v == row) return hostapi::kRefreshDefault;
        channel = 0;
        layer = 0;
        group.store(nullptr, std::memory_order_release);
        row = v;
        // The new row's image is found before the held one is let go: releasing first can
        // close an image and shift the list under the row.
        zantoCoreImage* next = core ? core->zc_imageID(v - 2) : nullptr;
        // The same image can turn up under another row when the list has moved; its count is then
        // neither raised nor lowered.
        if (next != image) {
          if (next) core->zc_acquire(next);
          replaceHeld(next);
        }
      }
      break;
    case ZC_LAYER:
      // A channel number counts within one layer's list, so it restarts at 0 with a new layer.
      layer = v;
      channel = 0;
      break;
    case ZC_CHANNEL:
      channel = v;
      break;
    default:
      return 0;
  }
  panel.Refresh();
  return hostapi::kRefreshFull;
}

int imageReference::loadImage(const std::string& chosen) {
  if (!core) return 0;
  std::string name = chosen;
  if (!core->zc_accept(name.c_str())) {
    const char* converted = core->zc_convert(name.c_str());
    // Cancelled or failed: the converter has said why.
    if (!converted) return 0;
    // An empty result or a file the core still refuses ends in the error box, which names the file
    // chosen, not the converted one; the held image, layer and channel stay as they were.
    if (*converted && core->zc_accept(converted)) {
      name = converted;
    } else {
      hkit::LWMessage::Error(chosen.c_str(), "is not a supported image format");
      return 0;
    }
  }
  channel = 0;
  layer = 0;
  // Opened before the held image goes, so choosing the same file again keeps it open.
  zantoCoreImage* next = core->zc_open(name.c_str());
  replaceHeld(next);
  row = rowOf(image);
  return 1;
}

// ---------------------------------------------------------------- callbacks

int imageReference::layerPopCntCB(void* data) {
  return hkit::guardedQuery(0, [&] { return data ? referenceOf(data)->layerCount() : 0; });
}

const char* imageReference::layerPopNameCB(void* data, int i) {
  return hkit::guardedQuery("", [&] { return data ? referenceOf(data)->layerName(i) : "(unnamed)"; });
}

int imageReference::channelPopCntCB(void* data) {
  return hkit::guardedQuery(0, [&] { return data ? referenceOf(data)->channelCount() : 0; });
}

const char* imageReference::channelPopNameCB(void* data, int i) {
  return hkit::guardedQuery("", [&] { return data ? referenceOf(data)->channelName(i) : "(unnamed)"; });
}

void imageReference::LWXPanelControlDrawFunc(LWXPanelID panel, unsigned long cid, XPanelDrawRegion area, int width,
                                             int height) {
  hkit::XPanel view(panel);
  // A control without user data is left undrawn.
  if (void* data = view.GetUserData(cid))
    hkit::guardedQuery([&] { referenceOf(data)->ControlDraw(static_cast<unsigned int>(cid), area, width, height); });
}
