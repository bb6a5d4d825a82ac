// One open tiled, mip-mapped OpenEXR file as the rest of the system sees it: its source,
// one level table per resolution level and its preview cache. Shared by reference count
// (starting at 1). Render threads sample it concurrently without its lock; Open, Init,
// the eviction pass, the purge and destruction take the image lock and must not overlap
// sampling of the same image (the system runs them between frames, after renders and on
// the interface thread). Lock order: image lock, then a level lock, then the provider
// lock.
#pragma once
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
  // An empty image; opens the path when there is one (the caller tests ValidFile first).
  explicit zantoCoreImage(const char* path = nullptr);
  ~zantoCoreImage() override;

  // Whether the core accepts the file (the bool is ignored).
  static bool ValidFile(const char* path, bool = false);

  // Opens the file, or replaces the open one: the new file is opened first and swapped
  // in only when it opened, so a failure leaves the image as it was. Exceptions of the
  // acceptance test or the opening pass to the caller.
  bool Open(const char* path);
  // Makes an opened source the image's source (the end of Open): every tile of the old
  // one is released and the levels are rebuilt. When the rebuild throws, the old source
  // and its levels stay (without their tiles) and the exception passes on.
  void Adopt(std::unique_ptr<ImageProvider> source);
  // Rebuilds the level tables from the source.
  void Init();

  // The eviction pass: true when no tile of any level survived it.
  bool Flush() override;
  using Cacheable::Purge;
  // Releases every loaded tile of every level and flushes the preview; takes the image
  // lock when `lock` is true.
  bool Purge(bool lock);
  // Stores the frame and runs the eviction pass when it differs from the last one;
  // true when the pass ran.
  bool NewTime(int frame);

  // 128 + 8 per level table + the tables' usedMemory(); takes no image lock.
  std::uint64_t usedMemory() const;

  // Colour (four floats) and alpha of the group at the point, through the group's
  // colour-and-alpha form; returns the coverage. Extents along u and v in texture units,
  // blend = level-of-detail blending width. Without a source, with a group that does
  // not fit the image, or at a non-finite or huge point: 0 and nothing written.
  float EvaluateSpot(UVPoint point, double extentU, double extentV, double blend, const ChannelGroup* group,
                     float* colour, float& alpha, CI_Tile wrapU, CI_Tile wrapV) const;
  // Grey differences across the spot in u and v; returns the coverage. Same refusals.
  float EvaluateSimpleGradient(UVPoint point, double spot, double blend, const ChannelGroup* group, float& du,
                               float& dv, CI_Tile wrapU, CI_Tile wrapV) const;

  ImageProvider* GetSource() const { return source_.get(); }
  int GetNumLevels() const { return levelCount_; }
  int GetNumChannels() const { return channelCount_; }
  TileSet* GetLevel(int level) const { return levels_[static_cast<std::size_t>(level)].get(); }
  int GetLastFrame() const { return lastFrame_; }
  void SetLastFrame(int frame) { lastFrame_ = frame; }
  zantoCorePreview& GetPreview() { return preview_; }

 private:
  // Whether the group's indexes name channels of this image and the point's texel
  // positions are finite and small enough for integer texel coordinates.
  bool canSample(const UVPoint& point, const ChannelGroup* group) const;

  zantoCorePreview preview_;
  std::unique_ptr<ImageProvider> source_;
  std::vector<std::unique_ptr<TileSet>> levels_;
  int levelCount_ = 0;
  int channelCount_ = 0;
  int lastFrame_ = -1;
};
