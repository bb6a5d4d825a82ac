/*
 * Keeps a host's pictures and pixmaps in memory and answers the module's image calls through two
 * static function tables. The table entries are static functions, so each fetches the current
 * instance through self() and gives a neutral answer (null, zero or nothing) when there is none.
 * An id is the address of its Picture or Pixmap; it is looked up in the owning vectors before use,
 * and an unknown one raises a shared counter. Removed pictures and destroyed pixmaps stay
 * allocated, so an old id cannot come to mean a newer object. One recursive mutex guards the
 * lists, because locked functions call others that lock again.
 */
#include "simhost/Images.h"

#include <algorithm>
#include <atomic>

#include "simhost/PictureFile.h"

namespace simhost {

namespace {
// Static storage: the module may keep the pointers beyond one host's life.
LWImageList list_{};
LWImageUtil util_{};

// Cuts after the last slash of either kind, so "a/b\c.png" gives "c.png"; a path without one is
// returned whole.
std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

Images* Images::self() { return LiveInstances<Images>::current(); }

// The tables are shared by all hosts, and each construction stores the same entries again. What
// directs calls to this object is its registration in LiveInstances. Both image list globals
// answer with the same table.
Images::Images(Host& host) {
  list_.first = &Images::first;
  list_.next = &Images::next;
  list_.load = &Images::load;
  list_.name = &Images::name;
  list_.filename = &Images::filename;
  list_.isColor = &Images::isColor;
  list_.hasAlpha = &Images::hasAlpha;
  list_.size = &Images::size;
  list_.RGB = &Images::rgb;
  list_.alpha = &Images::alpha;
  list_.sceneLoad = &Images::sceneLoad;
  list_.sceneSave = &Images::sceneSave;
  util_.create = &Images::pixCreate;
  util_.destroy = &Images::pixDestroy;
  util_.save = &Images::pixSave;
  util_.setPixel = &Images::pixSetPixel;
  util_.saverCount = &Images::saverCount;
  util_.saverName = &Images::saverName;
  savers_ = {{"PNG (.png)", Writes::Png}, {"Portable Float Map (.pfm)", Writes::Pfm}};
  LiveInstances<Images>::add(this);
  host.provide(hostapi::kImageListGlobal, &list_);
  host.provide(hostapi::kImageList5Global, &list_);
  host.provide(hostapi::kImageUtilGlobal, &util_);
}

// After this, self() yields the latest instance still alive, or null. The static tables keep their
// entries, so a module that kept a table pointer can still call through it.
Images::~Images() {
  LiveInstances<Images>::remove(this);
}

LWImageID Images::add(const std::string& name, int width, int height, bool colour, bool alpha,
                      std::vector<float> rgba, const std::string& fileName) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  auto p = std::make_unique<Picture>();
  p->name = name;
  p->fileName = fileName.empty() ? name : fileName;
  p->width = std::max(0, width);
  p->height = std::max(0, height);
  p->colour = colour;
  p->alpha = alpha;
  p->rgba = std::move(rgba);
  // Forces the buffer to the exact size the pixel readers index: a 2 x 2 picture always has 16
  // floats, with short input padded with zeros and long input cut. Negative sizes became 0 above.
  p->rgba.resize(static_cast<std::size_t>(p->width) * p->height * 4, 0.0f);
  // Taken before the move, which leaves p null; the Picture itself stays at the same address, so
  // the id remains valid.
  LWImageID id = p->id();
  pictures_.push_back(std::move(p));
  return id;
}

// The picture is listed under its bare name but keeps the full path as its file name, which is
// what sceneSave writes and sceneLoad compares.
LWImageID Images::loadFile(const std::string& fileName) {
  PictureData d;
  if (!readPicture(fileName, d)) return nullptr;
  return add(baseName(fileName), d.width, d.height, d.colour, d.alpha, std::move(d.rgba), fileName);
}

void Images::remove(LWImageID id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
    if ((*it)->id() == id) {
      removed_.push_back(std::move(*it));
      pictures_.erase(it);
      return;
    }
}

void Images::moveTo(LWImageID id, std::size_t position) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
    if ((*it)->id() == id) {
      auto p = std::move(*it);
      pictures_.erase(it);
      // The position is clamped after the erase, so it counts places among the remaining pictures:
      // in A, B, C, moving A to 1 gives B, A, C, and moving it to 9 puts it last.
      pictures_.insert(pictures_.begin() + static_cast<long>(std::min(position, pictures_.size())), std::move(p));
      return;
    }
}

std::vector<LWImageID> Images::list() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::vector<LWImageID> out;
  for (const auto& p : pictures_) out.push_back(p->id());
  return out;
}

Images::Picture* Images::find(LWImageID id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (auto& p : pictures_)
    if (p->id() == id) return p.get();
  return nullptr;
}

Images::Picture* Images::picture(LWImageID id) {
  Picture* p = find(id);
  if (!p) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    ++stale_;
  }
  return p;
}

std::vector<Images::Saved> Images::saves() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return saves_;
}

int Images::livePixmaps() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  int n = 0;
  for (const auto& p : pixmaps_) n += !p->destroyed;
  return n;
}

// Also finds destroyed pixmaps, unlike pixmap(), so their contents can still be inspected.
Images::Pixmap* Images::findPixmap(LWPixmapID id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (auto& p : pixmaps_)
    if (p->id() == id) return p.get();
  return nullptr;
}

// The lookup behind the module's calls: a destroyed pixmap counts as stale just like an unknown
// id, so destroying one twice is counted on the second call.
Images::Pixmap* Images::pixmap(LWPixmapID id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Pixmap* p = findPixmap(id);
  if (!p || p->destroyed) {
    ++stale_;
    return nullptr;
  }
  return p;
}

int Images::staleCalls() const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return stale_;
}

// Takes no lock itself; pixSave calls it with the mutex held. An index out of range or a saver
// that writes Nothing leaves ok false, and the attempt is recorded either way.
bool Images::save(Pixmap& p, int saver, const std::string& fileName) {
  PictureData d;
  d.width = p.width;
  d.height = p.height;
  d.colour = p.type != hostapi::kPixmapGreyFloat;
  d.alpha = p.type == hostapi::kPixmapRgbaFloat;
  d.rgba = p.rgba;
  bool ok = false;
  if (saver >= 0 && static_cast<std::size_t>(saver) < savers_.size()) {
    if (savers_[static_cast<std::size_t>(saver)].writes == Writes::Png) ok = writePNG(fileName, d);
    if (savers_[static_cast<std::size_t>(saver)].writes == Writes::Pfm) ok = writePFM(fileName, d);
  }
  saves_.push_back({saver, fileName, ok, p.type});
  return ok;
}

int Images::addSaver(const std::string& label, Writes writes) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  savers_.push_back({label, writes});
  return static_cast<int>(savers_.size()) - 1;
}

// ---- image list ----

LWImageID Images::first() {
  Images* me = self();
  if (!me) return nullptr;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  return me->pictures_.empty() ? nullptr : me->pictures_.front()->id();
}

// The end of the list and an unknown id both answer null, but only the unknown id counts as a
// stale call.
LWImageID Images::next(LWImageID id) {
  Images* me = self();
  if (!me) return nullptr;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  for (std::size_t i = 0; i < me->pictures_.size(); ++i)
    if (me->pictures_[i]->id() == id) return i + 1 < me->pictures_.size() ? me->pictures_[i + 1]->id() : nullptr;
  ++me->stale_;
  return nullptr;
}

LWImageID Images::load(const char* fileName) {
  Images* me = self();
  return me && fileName ? me->loadFile(fileName) : nullptr;
}

const char* Images::name(LWImageID id) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  return p ? p->name.c_str() : nullptr;
}

const char* Images::filename(LWImageID id, int) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  return p ? p->fileName.c_str() : nullptr;
}

int Images::isColor(LWImageID id) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  return p && p->colour ? 1 : 0;
}

int Images::hasAlpha(LWImageID id) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  return p && p->alpha ? 1 : 0;
}

void Images::size(LWImageID id, int* w, int* h) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  if (w) *w = p ? p->width : 0;
  if (h) *h = p ? p->height : 0;
}

void Images::rgb(LWImageID id, int x, int y, float out[3]) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  // Cleared before the checks, so a missing picture or a point outside it reads as black.
  out[0] = out[1] = out[2] = 0.0f;
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  // Four floats per pixel, row by row: in a picture 4 wide, x 1 and y 2 start at (2 * 4 + 1) * 4 =
  // 36. The cast comes first so that the product is not computed in int.
  const float* px = &p->rgba[(static_cast<std::size_t>(y) * p->width + x) * 4];
  std::copy_n(px, 3, out);
}

// A point outside the picture is transparent (0), while a picture without alpha is opaque (1) at
// every point inside it.
float Images::alpha(LWImageID id, int x, int y) {
  Images* me = self();
  Picture* p = me ? me->picture(id) : nullptr;
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0.0f;
  return p->alpha ? p->rgba[(static_cast<std::size_t>(y) * p->width + x) * 4 + 3] : 1.0f;
}

// An image reference in a scene is its file name: the image with that file name, else the
// file loaded anew.
void Images::sceneSave(const LWSaveState* state, LWImageID id) {
  Images* me = self();
  if (!me || !state || !state->writeStr) return;
  // A null id is a valid "no image" and is not looked up, so it does not count as stale; it is
  // written as an empty name.
  Picture* p = id ? me->picture(id) : nullptr;
  state->writeStr(state->writeData, p ? p->fileName.c_str() : "");
}

LWImageID Images::sceneLoad(const LWLoadState* state) {
  Images* me = self();
  if (!me || !state || !state->readStr) return nullptr;
  char buffer[1024] = {};
  if (state->readStr(state->readData, buffer, sizeof buffer) <= 0) return nullptr;
  {
    // The lock covers only the search. It is released before loadFile, which reads the file
    // unlocked and locks again in add.
    std::lock_guard<std::recursive_mutex> g(me->mutex_);
    for (auto& p : me->pictures_)
      if (p->fileName == buffer) return p->id();
  }
  return me->loadFile(buffer);
}

// ---- image utility ----

LWPixmapID Images::pixCreate(int w, int h, int type) {
  Images* me = self();
  if (!me || w <= 0 || h <= 0 || (type != hostapi::kPixmapGreyFloat && type != hostapi::kPixmapRgbFloat && type != hostapi::kPixmapRgbaFloat))
    return nullptr;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  auto p = std::make_unique<Pixmap>();
  p->width = w;
  p->height = h;
  p->type = type;
  // Starts as all zeros, alpha included; only pixSetPixel gives a pixel the alpha of 1 used for
  // types without an alpha channel.
  p->rgba.assign(static_cast<std::size_t>(w) * h * 4, 0.0f);
  LWPixmapID id = p->id();
  me->pixmaps_.push_back(std::move(p));
  return id;
}

void Images::pixDestroy(LWPixmapID id) {
  Images* me = self();
  if (!me) return;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  if (Pixmap* p = me->pixmap(id)) p->destroyed = true;
}

int Images::pixSave(LWPixmapID id, int saver, const char* fileName) {
  Images* me = self();
  if (!me || !fileName) return 0;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  Pixmap* p = me->pixmap(id);
  return p && me->save(*p, saver, fileName) ? 1 : 0;
}

void Images::pixSetPixel(LWPixmapID id, int x, int y, const float* values) {
  Images* me = self();
  if (!me || !values) return;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  Pixmap* p = me->pixmap(id);
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  float* px = &p->rgba[(static_cast<std::size_t>(y) * p->width + x) * 4];
  // The type decides how many values are read: one for grey, three for RGB, four for RGBA. Storage
  // is always four floats, so grey 0.5 becomes 0.5, 0.5, 0.5, 1.
  if (p->type == hostapi::kPixmapGreyFloat) {
    px[0] = px[1] = px[2] = values[0];
    px[3] = 1.0f;
  } else {
    std::copy_n(values, 3, px);
    px[3] = p->type == hostapi::kPixmapRgbaFloat ? values[3] : 1.0f;
  }
}

int Images::saverCount() {
  Images* me = self();
  if (!me) return 0;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  return static_cast<int>(me->savers_.size());
}

const char* Images::saverName(int index) {
  Images* me = self();
  if (!me) return nullptr;
  std::lock_guard<std::recursive_mutex> g(me->mutex_);
  // A negative index is counted along with those past the end. The returned label stays in place
  // when savers are added, since appending to a deque does not move its elements.
  if (index >= 0 && static_cast<std::size_t>(index) < me->savers_.size())
    return me->savers_[static_cast<std::size_t>(index)].label.c_str();
  ++me->saverPastCount_;
  return nullptr;
}

SIMHOST_SERVICE(Images);

}  // namespace simhost
