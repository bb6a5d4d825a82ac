// One open tiled, mip-mapped OpenEXR file as the rest of the system sees it: its source,
// one level table per resolution level and its preview cache. Shared by reference count
// (starting at 1). Render threads sample it concurrently without its lock. Open, Init,
// the eviction pass and the purge take the image lock; lock order: image lock, then a
// level lock, then the provider lock. usedMemory takes the image lock.
//
// Freeing under a running render. Layout's interactive renders do not stop for the
// interface thread, so a pass, a purge or a replace may run while render threads hold a
// tile they are reading. Whatever is taken out of use is therefore never freed at once:
// tiles taken from their slots, and on a replace the whole former source with its level
// tables, go to the image's retired list, and a later pass or purge frees them once they
// have been retired for at least kRetiredGrace (level tables only when no tile read into
// them is still under way). A render thread holds a tile only for the texel reads of one
// filter, far shorter than that. Hits stay as they are: no lock, no reference count,
// nothing allocated. Memory a purge releases thus returns to the allocator at the next
// pass or purge; usedMemory stops counting it at once. Destruction frees everything
// immediately: it runs only when no instance holds the image, so nothing samples it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Cacheable.h"
#include "core/ChannelGroup.h"
#include "core/ImageProvider.h"
#include "core/TileSet.h"
#include "core/UVPoint.h"
#include "core/Wrap.h"
#include "core/zantoCorePreview.h"
#include "framework/CriticalSection.h"

class zantoCoreImage : public Cacheable, public Aquireable, private krv::CriticalSection {
 public:
  // How long a retired tile, level table or source stays allocated at least.
  static constexpr std::chrono::milliseconds kRetiredGrace{250};
  // An eviction pass that frees at least this much hands the heap's free memory back to
  // the system; a purge that frees anything does.
  static constexpr std::uint64_t kTrimAfterBytes = 64ull << 20;

  // An empty image; opens the path when there is one (the caller tests ValidFile first).
  explicit zantoCoreImage(const char* path = nullptr);
  ~zantoCoreImage() override;

  // Whether the core accepts the file (the bool is ignored).
  static bool ValidFile(const char* path, bool = false);

  // Opens the file, or replaces the open one: the new file is opened first and swapped
  // in only when it opened, so a failure leaves the image as it was. Exceptions of the
  // acceptance test or the opening pass to the caller.
  bool Open(const char* path);
  // Makes an opened source the image's source (the end of Open): the levels are built
  // for it aside and swapped in; the former source, its levels and their tiles are
  // retired. When the build throws, nothing changes and the exception passes on.
  void Adopt(std::unique_ptr<ImageProvider> source);
  // Rebuilds the level tables from the source; the former tables are retired.
  void Init();

  // The eviction pass: true when no tile of any level survived it.
  bool Flush() override;
  using Cacheable::Purge;
  // Takes every loaded tile of every level out of use and flushes the preview; takes the
  // image lock when `lock` is true.
  bool Purge(bool lock);
  // Stores the frame and runs the eviction pass when it differs from the last one;
  // true when the pass ran.
  bool NewTime(int frame);

  // 128 + 8 per level table + the tables' usedMemory(); retired memory is not counted.
  std::uint64_t usedMemory() const;
  // Retired tiles not yet freed (tiles in retired level tables included), and their
  // usedMemory().
  std::size_t RetiredTiles() const;
  std::uint64_t RetiredBytes() const;

  // Colour (four floats) and alpha of the group at the point, through the group's
  // colour-and-alpha form; returns the coverage. Extents along u and v in texture units,
  // blend = level-of-detail blending width. Without a source, with a group that does
  // not fit the image, or at a non-finite or huge point: 0 and nothing written.
  float EvaluateSpot(UVPoint point, double extentU, double extentV, double blend, const ChannelGroup* group,
                     float* colour, float& alpha, CI_Tile wrapU, CI_Tile wrapV) const;
  // Grey differences across the spot in u and v; returns the coverage. Same refusals.
  float EvaluateSimpleGradient(UVPoint point, double spot, double blend, const ChannelGroup* group, float& du,
                               float& dv, CI_Tile wrapU, CI_Tile wrapV) const;

  ImageProvider* GetSource() const { return current().source.get(); }
  int GetNumLevels() const { return current().levelCount; }
  int GetNumChannels() const { return current().channelCount; }
  TileSet* GetLevel(int level) const { return current().tables[static_cast<std::size_t>(level)].get(); }
  int GetLastFrame() const { return lastFrame_; }
  void SetLastFrame(int frame) { lastFrame_ = frame; }
  zantoCorePreview& GetPreview() { return preview_; }

  // Hands tiles taken out of their slots to the retired list (takes the image lock).
  void Retire(std::vector<DynamicTile*> tiles);

 private:
  friend class TileSet;
  // What a replace swaps as one: the source and the level tables built for it.
  struct Levels {
    std::shared_ptr<ImageProvider> source;
    std::vector<std::unique_ptr<TileSet>> tables;
    int levelCount = 0;
    int channelCount = 0;
    bool reading() const;  // a tile read into one of the tables is under way
    std::uint64_t tileBytes() const;
    std::size_t tileCount() const;
  };
  // Taken out of use at one moment: freed together.
  struct Retired {
    std::vector<DynamicTile*> tiles;
    std::unique_ptr<Levels> levels;
    std::chrono::steady_clock::time_point when;
  };

  const Levels& current() const { return *levels_.load(std::memory_order_acquire); }
  // Builds the level tables of a source aside.
  std::unique_ptr<Levels> build(std::shared_ptr<ImageProvider> source);
  // Publishes new levels and retires the former ones; under the image lock.
  void swapIn(std::unique_ptr<Levels> levels);
  // Adds a batch to the retired list and frees what has been retired long enough; the
  // bytes freed. Under the image lock.
  std::uint64_t retireAndReclaim(Retired batch);
  // Frees a batch (`afterGrace`: retired long enough; otherwise nothing samples the
  // image any more); its usedMemory().
  static std::uint64_t free(Retired& batch, bool afterGrace);
  // True for the first tile failure since the last pass: that one is reported.
  bool claimFailureReport() const { return !failureReported_.exchange(true, std::memory_order_acq_rel); }
  // Whether the group's indexes name channels of the levels' source and the point's
  // texel positions are finite and small enough for integer texel coordinates.
  static bool canSample(const Levels& levels, const UVPoint& point, const ChannelGroup* group);

  zantoCorePreview preview_;
  std::atomic<Levels*> levels_;  // owned; never null
  std::vector<Retired> retired_;  // under the image lock
  mutable std::atomic<bool> failureReported_{false};
  int lastFrame_ = -1;
};
