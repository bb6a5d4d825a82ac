// "LW Image List 3" (also answered as "LW Image List 5") and "Image Utility": the host's
// image list with real pixel buffers (size, colour or grey, alpha, readable pixels),
// pictures loaded from and saved to real files (PNG through libpng, and portable float
// maps), pixmaps, and image savers (two at the start; a test may add more).
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/images.h"
#include "simhost/Host.h"

namespace simhost {

class Images : public Service {
 public:
  struct Picture {
    std::string name;
    std::string fileName;
    int width = 0, height = 0;
    bool colour = true;
    bool alpha = false;
    std::vector<float> rgba;  // width x height x 4, rows top first; grey in all three
    LWImageID id() { return reinterpret_cast<LWImageID>(this); }
  };

  struct Pixmap {
    int width = 0, height = 0, type = 0;
    std::vector<float> rgba;  // width x height x 4
    bool destroyed = false;
    LWPixmapID id() { return reinterpret_cast<LWPixmapID>(this); }
  };

  struct Saved {
    int saver;
    std::string fileName;
    bool ok;
    int pixmapType;
  };

  // What a saver writes: a PNG (8 bits, grey, RGB or RGBA by pixmap type), a portable
  // float map (float grey or RGB; alpha is dropped), or nothing (it fails, as a saver
  // that cannot write the file does).
  enum class Writes { Png, Pfm, Nothing };
  // The savers at the start: "PNG (.png)" and "Portable Float Map (.pfm)".
  static constexpr int kSavers = 2;
  // Appends a saver with that label; its index.
  int addSaver(const std::string& label, Writes writes);

  explicit Images(Host& host);
  ~Images() override;

  // Appends an image; `rgba` holds width x height x 4 values (zeros when empty). The file
  // name defaults to the name.
  LWImageID add(const std::string& name, int width, int height, bool colour, bool alpha,
                std::vector<float> rgba = {}, const std::string& fileName = "");
  // Loads a PNG or portable float map into the list, as the host's load does; null when
  // the file is neither.
  LWImageID loadFile(const std::string& fileName);
  void remove(LWImageID id);
  // Moves an image to a place in the list (0 first).
  void moveTo(LWImageID id, std::size_t position);
  std::vector<LWImageID> list() const;
  Picture* find(LWImageID id);

  std::vector<Saved> saves() const;
  int livePixmaps() const;
  // Saver names asked for past the saver count: a module fault.
  int saverQueriesPastCount() const { return saverPastCount_.load(); }
  Pixmap* findPixmap(LWPixmapID id);
  // Calls that named an image or pixmap this host does not have.
  int staleCalls() const;

 private:
  static Images* self();
  Picture* picture(LWImageID id);  // counts a stale call when missing
  Pixmap* pixmap(LWPixmapID id);
  bool save(Pixmap& p, int saver, const std::string& fileName);

  static LWImageID first();
  static LWImageID next(LWImageID);
  static LWImageID load(const char*);
  static const char* name(LWImageID);
  static const char* filename(LWImageID, int);
  static int isColor(LWImageID);
  static int hasAlpha(LWImageID);
  static void size(LWImageID, int*, int*);
  static void rgb(LWImageID, int, int, float[3]);
  static float alpha(LWImageID, int, int);
  static LWImageID sceneLoad(const LWLoadState*);
  static void sceneSave(const LWSaveState*, LWImageID);
  static LWPixmapID pixCreate(int, int, int);
  static void pixDestroy(LWPixmapID);
  static int pixSave(LWPixmapID, int, const char*);
  static void pixSetPixel(LWPixmapID, int, int, const float*);
  static int saverCount();
  static const char* saverName(int);

  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<Picture>> pictures_;  // in list order
  std::vector<std::unique_ptr<Picture>> removed_;   // kept so an id is never reused
  std::vector<std::unique_ptr<Pixmap>> pixmaps_;
  std::vector<Saved> saves_;
  struct Saver {
    std::string label;
    Writes writes;
  };
  std::deque<Saver> savers_;  // labels keep their address while the host lives
  int stale_ = 0;
  std::atomic<int> saverPastCount_{0};
};

}  // namespace simhost
