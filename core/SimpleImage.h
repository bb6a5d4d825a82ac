// An image of unnamed channels, the tile store of the image core: channel k matches
// entry k of the channel list it was set up from.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Image.h"

class SimpleImage : public BaseImage {
 public:
  SimpleImage() = default;
  SimpleImage(int width, int height) : BaseImage(width, height) {}
  ~SimpleImage() override;

  ImageChannel* getChannel(int index) const override {
    if (index < 0 || index >= GetNumChannels()) throw std::out_of_range("tile channel " + std::to_string(index));
    return channels_[static_cast<std::size_t>(index)];
  }
  // Same size: nothing. Otherwise every store gets the new size (samples undefined);
  // when an allocation fails nothing changes.
  void SetDimension(int width, int height) override;
  void Empty() override;
  // Writes 0 into every sample.
  void Clear() override;
  int GetNumChannels() const override { return static_cast<int>(channels_.size()); }
  // 8 + per channel (width x height x sample bytes + 16) with a store, 8 without.
  std::uint64_t MemoryUsed() const override;

  // Appends one unnamed channel per entry, of the entry's store type, at this image's
  // size; names are not compared and nothing is removed. An entry without samples (or a
  // null entry) gives a channel without a store, so positions still match.
  void CopyChannelSetup(const ChannelList& list);

  // The channel at a position known to be valid; no check.
  const ImageChannel* channelAt(int index) const { return channels_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<ImageChannel*> channels_;
};
