/*
 * Offers the image core to plug-ins as one table of functions, handed out by zantoCoreGlobal on
 * request. Open images sit in one list under one lock: opening a name adds a holder to a listed
 * image or builds a new one, and the last close unlinks and deletes it. Most query slots reach
 * through the image to its source and return a neutral value when there is none. Loading a stored
 * name goes through the same open call, with a search directory and a file requester as fallbacks.
 * The service registers while the module loads, and its ring listener follows at activation.
 */
#include "core/zantoCoreServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <list>
#include <memory>
#include <mutex>

#include "core/ImageProvider.h"
#include "core/Pixmap.h"
#include "core/contentComRing.h"
#include "core/zantoCoreImage.h"
#include "core/zantoMapAbout.h"
#include "core/zantoMapLogo.h"
#include "framework/DirInfo.h"
#include "framework/FileName.h"
#include "framework/FileRequest2.h"
#include "framework/Image.h"
#include "framework/LWMessage.h"
#include "framework/LWServer.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/MeshInfo.h"
#include "framework/ObjectInfo.h"
#include "framework/ProductName.h"
#include "framework/SaveState.h"
#include "framework/SendCommand.h"
#include "framework/Singleton.h"
#include "framework/Texture.h"
#include "framework/XPanel.h"
#include "framework/comRingCommunicator.h"
#include "hostapi/globals.h"

using zantoCore::OpenImage;

namespace {

// The list and its two locks. Made at module load and never destroyed, so a holder that
// closes its image while the process ends still finds them; images still open then are
// not destroyed by the core.
struct CoreState {
  // Held through the whole of zc_open, so two callers naming the same file cannot both build an
  // image for it. zc_memUsed and zc_memFree take an image's lock while holding this one, so code
  // under an image lock must not ask for it.
  krv::CriticalSection cSec;
  // Serialises zc_getUVs (the UV projection has a lock of its own).
  krv::CriticalSection UVcSec;
  // Entries never move, so the names handed out stay valid while their image is open.
  std::list<OpenImage> ImageList;
};

CoreState& state() {
  // Built by the first call, so it is ready whatever order the program's units initialise in.
  static auto* s = new CoreState;
  return *s;
}

// Module-wide switches: "Low Res Preview" (on at start) and "Low Res FPrime" (off).
std::atomic<bool> ProxyRender{true};
std::atomic<bool> LowResFPrime{false};

// The listener on "NT_Package_Scene", made on the first activation of the service.
std::mutex comRingLock;
// Null means not attached. Created, tested and deleted under comRingLock, which keeps it to one
// listener at a time.
contentComRing* comRing = nullptr;

// Set by copy through zantoCoreSetConverter; a conversion slot whose callback is unset returns
// null.
zantoCoreConverter converter;

constexpr FourCC kFILE = hostapi::fourCC('F', 'I', 'L', 'E');
// The zero id ends the table. zc_save writes with the first entry and zc_load searches with the
// whole table, so both use the same block id.
const LWBlockIdent idroot[] = {{kFILE, "Filename"}, {0, nullptr}};

constexpr char kReplaceTitle[] = "Replace Image";
constexpr char kReplaceFilter[] = "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr";
constexpr char kRingTopic[] = "krvZantoMapComRing";

// Folds "no image" and "image without a source" into one null, so the slots need a single test.
ImageProvider* sourceOf(const zantoCoreImage* image) { return image ? image->GetSource() : nullptr; }

// Under cSec.
std::list<OpenImage>::iterator findEntry(const zantoCoreImage* image) {
  // The caller keeps the lock for as long as it uses the iterator, since a close on another thread
  // may erase the entry.
  auto& list = state().ImageList;
  return std::find_if(list.begin(), list.end(), [&](const OpenImage& e) { return e.image == image; });
}

// Gives an empty string rather than null because cmpNames dereferences both of its arguments.
const char* displayName(const zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetName().c_str() : "";
}

// ---- per-image slots ----

int zc_version() { return ZANTOCORE_VERSION; }

// Every successful call hands the caller one reference, whether the image was listed already or is
// new, and so needs one zc_close.
zantoCoreImage* zc_open(const char* name) {
  if (!name) return nullptr;
  const std::string path = zantoCore::resolveName(name);
  if (path.empty()) return nullptr;
  CoreState& s = state();
  krv::ScopedLock lock(s.cSec);
  for (OpenImage& e : s.ImageList) {
    const ImageProvider* src = e.image->GetSource();
    // The resolved paths are compared as exact text, so "/a/Sky.exr" and "/a/sky.exr" open as two
    // images.
    if (src && path == src->GetFileName()) {
      e.image->Acquire();
      return e.image;
    }
  }
  std::unique_ptr<zantoCoreImage> image;
  // A damaged or deep file named in a scene makes the acceptance test or the opening
  // throw: such a file is not accepted.
  try {
    if (!zantoCoreImage::ValidFile(path.c_str())) return nullptr;
    image = std::make_unique<zantoCoreImage>(path.c_str());
  } catch (const std::exception&) {
    return nullptr;
  }
  // The constructor can return without a source when the opening fails quietly; the unique_ptr
  // then deletes the image before it is ever listed.
  if (!image->GetSource()) return nullptr;
  // Keeps the name as the caller gave it, not the resolved path, so zc_save writes a
  // content-relative name back in that form.
  s.ImageList.push_back(OpenImage{image.get(), name});
  // Sorting a std::list relinks its nodes, so name pointers stay valid and equal names keep their
  // order. Positions do shift: an index from zc_imageNumber holds only until the list changes.
  s.ImageList.sort([](const OpenImage& a, const OpenImage& b) {
    return zantoCore::cmpNames(displayName(a.image), displayName(b.image));
  });
  return image.release();
}

void zc_close(zantoCoreImage* image) {
  if (!image) return;
  krv::ScopedLock lock(state().cSec);
  // The count drops under the list lock, the one zc_open holds when it adds a reference, so
  // zc_open cannot hand out an image between its count reaching zero and its removal.
  if (image->Release() > 0) return;
  auto it = findEntry(image);
  // Only listed images are deleted here; one that is not in the list is left alone.
  if (it == state().ImageList.end()) return;
  state().ImageList.erase(it);
  delete image;
}

zantoCoreImage* zc_imageID(int index) {
  CoreState& s = state();
  krv::ScopedLock lock(s.cSec);
  if (index < 0 || static_cast<std::size_t>(index) >= s.ImageList.size()) return nullptr;
  // Adds no reference: a caller that keeps the image has to call zc_acquire.
  return std::next(s.ImageList.begin(), index)->image;
}

int zc_imageNumber(zantoCoreImage* image) {
  CoreState& s = state();
  krv::ScopedLock lock(s.cSec);
  int n = 0;
  for (const OpenImage& e : s.ImageList) {
    if (image && e.image == image) return n;
    ++n;
  }
  // Null and unlisted images both end here. As the image popup puts two fixed rows before the
  // images, -2 + 2 gives row 0, "(none)".
  return -2;
}

const char* zc_imageName(zantoCoreImage* image) {
  krv::ScopedLock lock(state().cSec);
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetName().c_str() : nullptr;
}

const char* zc_getFileName(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  if (!src) return nullptr;
  krv::ScopedLock lock(state().cSec);
  auto it = findEntry(image);
  // The name given at opening or replacing comes first, the source's own path only for an unlisted
  // image. A replace assigns a new name, so the pointer should not be kept across one.
  return it != state().ImageList.end() ? it->name.c_str() : src->GetFileName();
}

void zc_save(zantoCoreImage* image, const LWSaveState* save) {
  hkit::SaveState s(save);
  const char* name = zc_getFileName(image);
  s.beginBlk(idroot[0], true);
  // The block is written even without a name; zc_load skips an empty one, so it asks the user
  // nothing.
  s.writeStr(name ? name : "");
  s.endBlk();
}

// The directory searched for images that cannot be found; set on first need.
std::string& lastPath() {
  static std::string path;
  return path;
}
// Kept apart from the string because the looked-up directory may itself be empty; the flag stops
// the lookup from being repeated.
bool& lastPathSet() {
  static bool set = false;
  return set;
}

std::string joinPath(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  // "/img" and "/img/" both give "/img/a.exr" for "a.exr".
  return hkit::isSeparator(dir.back()) ? dir + file : dir + "/" + file;
}

// Opens a stored name, searching the last directory and asking the user while it cannot
// be opened; null when the user gives up (or on a render node).
zantoCoreImage* openStored(std::string name) {
  zantoCoreImage* image = zc_open(name.c_str());
  // Each round tries the file part of the name in the search directory and then asks the user. A
  // picked file becomes the new name and its folder the new search directory, so further missing
  // images from that folder load without a question.
  while (!image) {
    // A render node has nobody to answer a requester, so it reports the name and gives up before
    // the search directory is tried.
    if (hkit::LightWave::isScreamerNet()) {
      hkit::LWMessage::Error(ZANTOMAP_TITLE ": Error opening image ", name.c_str());
      return nullptr;
    }
    if (!lastPathSet()) {
      lastPath() = hkit::DirInfo("Images").GetDirectory();
      lastPathSet() = true;
    }
    hkit::FileName stored("Content");
    stored.setFullName(name);
    const std::string candidate = joinPath(lastPath(), stored.getFileName());
    image = zc_open(candidate.c_str());
    if (image) {
      hkit::LWMessage::Info(candidate.c_str(),
                            "An image has been loaded from the search path, please save the object to make "
                            "the change permanent");
      return image;
    }
    if (!hkit::LWMessage::YesNo(ZANTOMAP_TITLE ": Error", name.c_str(),
                                "Error opening image file.\nThe file either does not exist or can't be loaded by "
                                "zantoMap.\nReplace with another image file?"))
      return nullptr;
    // The requester starts in the search directory as a full path.
    const std::string start = zantoCore::resolveName(lastPath());
    hkit::FileRequest2 request(hostapi::kRequestLoad, kReplaceTitle, kReplaceFilter,
                               start.empty() ? lastPath().c_str() : start.c_str(), name.c_str());
    // Cancelling the requester leaves the name unchanged: it is tried once more and, if it still
    // fails, the question returns. Answering no to that question is what ends the loop.
    if (request.Post()) {
      const char* picked = request.getFullName();
      if (picked && *picked) {
        name = picked;
        hkit::FileName chosen("Content");
        chosen.setFullName(name);
        lastPath() = chosen.getPath();
      }
    }
    image = zc_open(name.c_str());
  }
  return image;
}

zantoCoreImage* zc_load(const LWLoadState* load, const char*) {
  hkit::LoadState s(load);
  zantoCoreImage* result = nullptr;
  while (FourCC id = s.findBlk(idroot)) {
    if (id == kFILE) {
      char buffer[1024] = {};
      s.readStr(buffer, sizeof buffer);
      if (buffer[0]) {
        // A second block replaces the first result instead of leaking its reference.
        if (zantoCoreImage* image = openStored(buffer)) {
          if (result) zc_close(result);
          result = image;
        }
      }
    }
    // Runs for each block found, whether or not its name led to an image, so that the next findBlk
    // starts behind it.
    s.endBlk();
  }
  return result;
}

void zc_draw_logo(XPanelDrawRegion area, int width, int height);

void zc_draw_thumbnail(zantoCoreImage* image, XPanelDrawRegion area, int width, int height, ChannelGroup* group,
                       SimpleColourCorrector* corrector) {
  // Both are needed for a picture: the group selects the channels to show. The corrector may be
  // null, which draws uncorrected.
  if (!image || !group) {
    zc_draw_logo(area, width, height);
    return;
  }
  hkit::XPanelFuncs xpanel;
  hkit::XPDrawArea drawArea{area, xpanel.getGlobal() ? xpanel.getGlobal()->drawFuncs : nullptr, width, height};
  image->GetPreview().Draw(drawArea, group, corrector);
}

// Null asks for the sum over all open images. The list lock is kept while adding up, so no image
// can be closed by zc_close during the walk.
std::uint64_t zc_memUsed(zantoCoreImage* image) {
  krv::ScopedLock lock(state().cSec);
  if (image) return image->usedMemory();
  std::uint64_t total = 0;
  for (const OpenImage& e : state().ImageList) total += e.image->usedMemory();
  return total;
}

// Releases every tile (not the eviction pass, which keeps what was used since the last).
void zc_memFree(zantoCoreImage* image) {
  krv::ScopedLock lock(state().cSec);
  if (image) {
    image->Purge(true);
    return;
  }
  for (const OpenImage& e : state().ImageList) e.image->Purge(true);
}

// Changes the file behind an image whose address stays the same, so every holder keeps a valid
// pointer. Returns 1 when the new file is in place and 0 when it was refused.
int zc_replaceImage(zantoCoreImage* image, const char* name) {
  if (!image || !name) return 0;
  const std::string path = zantoCore::resolveName(name);
  if (path.empty()) return 0;
  {
    // This scope ends before the messages below, so no listener or host code runs with the list
    // lock held.
    krv::ScopedLock lock(state().cSec);
    try {
      if (!zantoCoreImage::ValidFile(path.c_str())) return 0;
      if (!image->Open(path.c_str())) return 0;
    } catch (const std::exception&) {
      return 0;
    }
    // The entry keeps its position under the new name; the next zc_open that adds an image sorts
    // the list again.
    if (auto it = findEntry(image); it != state().ImageList.end()) it->name = name;
    }
  // Every plug-in instance listens here and resolves its channel group again.
  if (LWComRing* ring = krv::Singleton<hkit::comRingCommunicator>::Instance().getGlobal(); ring && ring->message)
    ring->message(kRingTopic, 1, nullptr);
  // Each host service is tested and skipped when missing. That does not fail the call, as the new
  // file is already in place.
  const hkit::TextureEditor editor;
  if (st_LWTxtrEdFuncs* f = editor.getGlobal(); f && f->refresh) f->refresh(nullptr);
  if (hkit::LightWave::Facts().isLayout()) hkit::SendCommand("Surf_UpdateWindow");
  return 1;
}

int zc_getWidth(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetWidth() : 0;
}

int zc_getHeight(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetHeight() : 0;
}

const char* zc_getName(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetName().c_str() : nullptr;
}

const char* zc_getType(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetTypeName() : nullptr;
}

int zc_getCompression(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetCompression() : 0;
}

int zc_getBands(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->GetNumBands() : 0;
}

const char* zc_getPixelFormatName(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->getPixelFormatName() : "*none*";
}

int zc_getPixelDepth(zantoCoreImage* image) {
  const ImageProvider* src = sourceOf(image);
  return src ? src->getPixelFormatDepth() : 0;
}

// Null also for an empty size and for a read or allocation that fails.
Pixmap* zc_getBitmap(zantoCoreImage* image, int width, int height) {
  if (!image || width <= 0 || height <= 0) return nullptr;
  // Exceptions end here, so callers of the table see a failure only as null.
  try {
    return Pixmap::getPixmap(image, width, height);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void zc_getPixel(Pixmap* pixmap, int x, int y, float* rgba) {
  // Outside the bitmap nothing is written, so a caller that may ask for such a pixel has to preset
  // rgba.
  if (!pixmap || !rgba || x < 0 || y < 0 || x >= pixmap->GetWidth() || y >= pixmap->GetHeight()) return;
  pixmap->getPixel(x, y, rgba);
}

// Frees the bitmap in the module that hands it out, so the caller needs no matching allocator;
// null is allowed.
void zc_freeBitmap(Pixmap* pixmap) { delete pixmap; }

// Layer `layer` of the chosen list, or null outside it (and without a source).
const Layer* layerOf(zantoCoreImage* image, int layer, bool colour) {
  // The flag chooses between the source's two layer lists, so a layer index means something only
  // together with it.
  const ImageProvider* src = sourceOf(image);
  if (!src || layer < 0) return nullptr;
  const LayerList& layers = src->GetLayers(colour);
  return static_cast<std::size_t>(layer) < layers.size() ? &layers[static_cast<std::size_t>(layer)] : nullptr;
}

ChannelGroup* groupOf(zantoCoreImage* image, int layer, int group, bool colour) {
  const Layer* l = layerOf(image, layer, colour);
  if (!l || group < 0 || static_cast<std::size_t>(group) >= l->size()) return nullptr;
  // The layer keeps ownership of the group. After a replace the pointer belongs to the former
  // source, so callers fetch the group again when the ring message arrives.
  return (*l)[static_cast<std::size_t>(group)].get();
}

ChannelGroup* zc_getChannelGroup(zantoCoreImage* image, int layer, int group, bool colour) {
  return groupOf(image, layer, group, colour);
}

int zc_getNumChannels(ChannelGroup* group) { return group ? group->GetNumChannels() : 0; }

float zc_evaluateSpot(zantoCoreImage* image, UVPoint point, double extentU, double extentV, double blend,
                      ChannelGroup* group, float* colour, float& alpha, CI_Tile wrapU, CI_Tile wrapV) {
  // No list lock is taken, so render threads do not queue here; the caller's own reference keeps
  // the image alive. A result of 0 leaves colour and alpha unwritten.
  if (!image || !group) return 0.0f;
  return image->EvaluateSpot(point, extentU, extentV, blend, group, colour, alpha, wrapU, wrapV);
}

float zc_evaluateSimpleGradient(zantoCoreImage* image, UVPoint point, double spot, double blend, ChannelGroup* group,
                                float& du, float& dv, CI_Tile wrapU, CI_Tile wrapV) {
  if (!image || !group) return 0.0f;
  return image->EvaluateSimpleGradient(point, spot, blend, group, du, dv, wrapU, wrapV);
}

// Does nothing: opening has already built the levels. The table is filled by position, so removing
// this entry would shift all those after it.
void zc_init(zantoCoreImage*) {}

void zc_newTime(zantoCoreImage* image, int frame) {
  if (image) image->NewTime(frame);
}

void zc_purge(zantoCoreImage* image) {
  if (image) image->Purge(true);
}

void zc_acquire(zantoCoreImage* image) {
  // Raises the count without the list lock, so the caller must already hold a reference. Each call
  // needs a zc_close of its own.
  if (image) image->Acquire();
}

// ---- list, popups, switches, panels ----

int zc_imageCount() {
  krv::ScopedLock lock(state().cSec);
  return static_cast<int>(state().ImageList.size());
}

// The two extra rows are the fixed entries: three open images give five rows, of which rows 2 to 4
// are images 0 to 2.
int zc_image_pop_cnt(void*) { return zc_imageCount() + 2; }

const char* zc_image_pop_name(void*, int row) {
  if (row == 0) return "(none)";
  if (row == 1) return "(load image)";
  // Rows 0 and 1 have returned already, so this catches negative rows.
  if (row < 2) return nullptr;
  // Count and name come from separate calls, and the list may shrink in between; a row that no
  // longer exists gives null.
  zantoCoreImage* image = zc_imageID(row - 2);
  return image ? zc_imageName(image) : nullptr;
}

int zc_layer_pop_cnt(zantoCoreImage* image, bool colour) {
  const ImageProvider* src = sourceOf(image);
  return src ? static_cast<int>(src->GetLayers(colour).size()) : 0;
}

const char* zc_layer_pop_name(zantoCoreImage* image, int row, bool colour) {
  // Without an image every row gets this text; with one, a row outside its layers gives null.
  if (!image) return "(unnamed)";
  const Layer* l = layerOf(image, row, colour);
  return l ? l->GetName().c_str() : nullptr;
}

int zc_channel_pop_cnt(zantoCoreImage* image, int layer, bool colour) {
  const Layer* l = layerOf(image, layer, colour);
  return l ? static_cast<int>(l->size()) : 0;
}

const char* zc_channel_pop_name(zantoCoreImage* image, int layer, int row, bool colour) {
  if (!image) return "(none)";
  const ChannelGroup* g = groupOf(image, layer, row, colour);
  return g ? g->GetName().c_str() : nullptr;
}

void zc_draw_logo(XPanelDrawRegion area, int width, int height) {
  hkit::XPanelFuncs xpanel;
  LWXPanelFuncs* f = xpanel.getGlobal();
  if (!f || !f->drawFuncs) return;
  hkit::XPDrawArea drawArea{area, f->drawFuncs, width, height};
  zantoMapDrawLogo(drawArea, width, height);
}

// Relaxed order is enough for both switches: each is a lone flag, and no other data is read on the
// strength of it.
bool zc_get_proxy_status() { return ProxyRender.load(std::memory_order_relaxed); }
void zc_set_proxy_status(bool on) { ProxyRender.store(on, std::memory_order_relaxed); }
bool zc_get_FPrime_status() { return LowResFPrime.load(std::memory_order_relaxed); }
void zc_set_FPrime_status(bool on) { LowResFPrime.store(on, std::memory_order_relaxed); }

void zc_about() { zantoMapAbout::Show(zc_memUsed(nullptr)); }

// Tests a name without opening or listing an image. Unlike zc_open, it shows the text of an
// exception to the user before refusing.
bool zc_accept(const char* name) {
  if (!name) return false;
  try {
    const std::string path = zantoCore::resolveName(name);
    return !path.empty() && ImageProvider::Accept(path, false);
  } catch (const std::exception& e) {
    hkit::LWMessage::Error("An exception occured:", e.what());
    return false;
  }
}

// The UVs of the polygon's four vertices from the named texture map: the value the map
// holds for the vertex on this polygon first, else the vertex's own. No server calls it.
bool zc_getUVs(LWItemID object, st_GCorePolygon* polygon, st_GCoreVertex* const points[4], float uv[4][2],
               bool found[4], const char* mapName) {
  if (!mapName || !points || !uv || !found) return false;
  hkit::ObjectInfo objects;
  LWObjectInfo* info = objects.getGlobal();
  if (!info || !info->meshInfo) return false;
  // The map chosen by pntVSelect stays selected on the mesh for the reads that follow. Without the
  // lock, another thread could select a different map between this selection and the loop.
  krv::ScopedLock lock(state().UVcSec);
  hkit::MeshInfo mesh(info->meshInfo(object, 1), true);
  HostMesh* m = mesh.getMesh();
  if (!m) return false;
  if (m->pntVLookup && m->pntVSelect) m->pntVSelect(m, m->pntVLookup(m, hostapi::kTextureVMap, mapName));
  bool all = true;
  // A vertex without a value does not end the loop, so found is set for all four and tells which
  // uv pairs hold a value even when the result is false.
  for (int i = 0; i < 4; ++i) {
    found[i] = (m->pntVPGet && m->pntVPGet(m, points[i], polygon, uv[i]) != 0) ||
               (m->pntVGet && m->pntVGet(m, points[i], uv[i]) != 0);
    all = all && found[i];
  }
  return all;
}

// ---- conversion ----

const char* zc_convert(const char* name) {
  // The returned pointer refers to this string, so it holds only until the next call.
  // zc_convertLWImage has a string of its own, and the two do not overwrite each other.
  static std::string targetImage;
  if (!name || !converter.convertFile) return nullptr;
  try {
    return converter.convertFile(std::string(name), targetImage) ? targetImage.c_str() : nullptr;
  } catch (const std::exception& e) {
    hkit::LWMessage::Error("An exception occured:", e.what());
    return nullptr;
  }
}

const char* zc_convertLWImage(LWImageID hostImage) {
  static std::string targetImage;
  if (!converter.convertImage) return nullptr;
  try {
    hkit::Image image(hostImage);
    // The string is returned only when the callback reports success; whatever a failed conversion
    // left in it is not handed out.
    return converter.convertImage(image, targetImage) ? targetImage.c_str() : nullptr;
  } catch (const std::exception& e) {
    hkit::LWMessage::Error("An exception occured:", e.what());
    return nullptr;
  }
}

// The one table handed out; complete before any code of the module runs.
constinit zantoCoreFuncs zc_func = {
    &zc_version,
    &zc_open,
    &zc_close,
    &zc_imageID,
    &zc_imageNumber,
    &zc_imageName,
    &zc_save,
    &zc_load,
    &zc_draw_thumbnail,
    &zc_memUsed,
    &zc_memFree,
    &zc_replaceImage,
    &zc_getWidth,
    &zc_getHeight,
    &zc_getName,
    &zc_getFileName,
    &zc_getType,
    &zc_getCompression,
    &zc_getBands,
    &zc_getPixelFormatName,
    &zc_getPixelDepth,
    &zc_getBitmap,
    &zc_getPixel,
    &zc_freeBitmap,
    &zc_getChannelGroup,
    &zc_getNumChannels,
    &zc_evaluateSpot,
    &zc_evaluateSimpleGradient,
    &zc_init,
    &zc_newTime,
    &zc_purge,
    &zc_acquire,
    &zc_imageCount,
    &zc_image_pop_cnt,
    &zc_image_pop_name,
    &zc_layer_pop_cnt,
    &zc_layer_pop_name,
    &zc_channel_pop_cnt,
    &zc_channel_pop_name,
    &zc_draw_logo,
    &zc_get_proxy_status,
    &zc_set_proxy_status,
    &zc_get_FPrime_status,
    &zc_set_FPrime_status,
    &zc_about,
    &zc_accept,
    &zc_getUVs,
    &zc_convert,
    &zc_convertLWImage,
    {nullptr, nullptr, nullptr},
};

// What lives for one session of the module goes with its shut-down: the packaging
// listener (so no listener of a shut-down module stays on the ring; the next start-up
// attaches a new one at its first activation) and the search directory of zc_load.
void endModuleSession() {
  {
    // Taken so that an activation on another thread finds either the whole listener or null.
    std::lock_guard<std::mutex> g(comRingLock);
    delete comRing;
    comRing = nullptr;
  }
  lastPath().clear();
  // With the flag down, the next session's first missing image looks the directory up again.
  lastPathSet() = false;
}

void attachPackagingListener() {
  std::lock_guard<std::mutex> g(comRingLock);
  // Runs at each activation, but a listener that is already there is kept.
  if (comRing) return;
  try {
    comRing = new contentComRing();
  } catch (const std::exception&) {
    comRing = nullptr;  // tried again at the next activation
  }
}

// The unit's start-up, while the module loads.
struct registerCoreServices {
  registerCoreServices() {
    // Creates the list and its locks during module load, before the service is offered to the
    // host.
    state();
    // Queues the clean-up for the module's shut-down; the list of images is not part of it.
    hkit::LWServer::shutdownList().push_back(&endModuleSession);
    hkit::LWServer::AddPlugin(hkit::ServerUnit::CoreServices, hostapi::kGlobalServerClass, ZANTOCORE_GLOBAL,
                              &zantoCoreGlobal, nullptr);
  }
} registerCoreServicesAtLoad;

}  // namespace

int zantoCoreGlobal(int version, GlobalLookupFunc* global, void* local, void*) {
  // Refused before anything is stored or attached, so a refused call leaves no trace.
  if (version < 1) return hostapi::kVersionRefused;
  // Stored before the listener is made, so a host lookup during attaching already has the function
  // to use.
  hkit::SetSuperGlobal(global);
  attachPackagingListener();
  auto* record = static_cast<GlobalServiceRecord*>(local);
  if (!record) return hostapi::kLocalRefused;
  // An id other than this service's still returns kActivated, but with null data, so the caller
  // has to test the pointer.
  record->data = record->id && std::strcmp(record->id, ZANTOCORE_GLOBAL) == 0 ? static_cast<void*>(&zc_func) : nullptr;
  return hostapi::kActivated;
}

// Assigned without a lock, so it has to be set before any conversion slot can run.
void zantoCoreSetConverter(const zantoCoreConverter& c) { converter = c; }

namespace zantoCore {

const krv::CriticalSection& listLock() { return state().cSec; }

// Returns the live list, not a copy: hold listLock() for the whole walk.
const std::list<OpenImage>& openImages() { return state().ImageList; }

std::string resolveName(const std::string& name) {
  // An empty name and one that starts with a separator are returned unchanged; other names are
  // taken relative to the content directory.
  if (name.empty() || hkit::isSeparator(name.front())) return name;
  const std::string dir = hkit::DirInfo("Content").GetDirectory();
  // The directory is joined as it comes, with no separator added: "/proj/" and "img/a.exr" give
  // "/proj/img/a.exr". An empty result means there is no content directory, and the open, replace
  // and accept slots treat it as a refusal.
  return dir.empty() ? std::string() : dir + name;
}

bool cmpNames(const char* a, const char* b) {
  auto lower = [](char c) {
    // Signed on every platform, so bytes above 127 are negative and sort before the ASCII letters.
    // Only A to Z are folded, independent of the locale.
    const auto s = static_cast<signed char>(c);
    return s >= 'A' && s <= 'Z' ? static_cast<signed char>(s + ('a' - 'A')) : s;
  };
  for (; *a && *b; ++a, ++b) {
    const signed char x = lower(*a), y = lower(*b);
    if (x != y) return x < y;
  }
  // Both pointers have moved past the equal part, so this compares what remains: "Sky" against
  // "sky2" leaves 0 < 1 and sorts first. "SKY" and "sky" leave 0 and 0, so neither precedes the
  // other, as a sort requires of equal names.
  return std::strlen(a) < std::strlen(b);
}

}  // namespace zantoCore
