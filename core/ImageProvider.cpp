/*
 * Base behaviour shared by image providers: it owns the channel list, derives the selectable
 * channel groups from it, and answers questions about level sizes, tile metrics and pixel format.
 * The channel list has to be filled before the groups are built, because each group takes its name
 * or index from it. Groups and channels are cleared separately. Tile reading here only reports
 * failure, and path acceptance is passed on to EXRProvider.
 */
#include "core/ImageProvider.h"

#include <algorithm>

#include "core/EXRProvider.h"

namespace {

// Halves the size once per level, rounding down but never below 1: 5 gives 2 at level 1 and 1 at
// level 2. Levels from 31 up return early because shifting an int by its full width or more is
// undefined.
int reduced(int size, int level) {
  if (level <= 0) return std::max(1, size);
  if (level >= 31) return 1;
  return std::max(1, size >> level);
}

}  // namespace

ImageProvider::~ImageProvider() { clearChannelList(); }

void ImageProvider::clearChannelList() {
  for (NamedImageChannel* channel : channels_) delete channel;
  channels_.clear();
}

void ImageProvider::initLayers() {
  const int n = GetNumChannels();
  const int rgb[] = {0, 1, 2, 3};
  if (n >= 4) groupLayers_.addChannelGroup(new ChannelGroup("RGBA", 4, rgb, ChannelGroup::Plain), "");
  if (n >= 3) {
    groupLayers_.addChannelGroup(new ChannelGroup("RGB", 3, rgb, ChannelGroup::Plain), "");
    colourLayers_.addChannelGroup(new ChannelGroup("Colour", 3, rgb, ChannelGroup::Plain), "");
    groupLayers_.addChannelGroup(new ChannelGroup("Average", 3, rgb, ChannelGroup::Average), "");
    groupLayers_.addChannelGroup(new ChannelGroup("Luminance", 3, rgb, ChannelGroup::Luminance), "");
  }
  for (int i = 0; i < n; ++i) {
    const std::string& name = channels_[static_cast<std::size_t>(i)]->GetName();
    groupLayers_.addChannelGroup(new ChannelGroup(name, i, ChannelGroup::Plain), "");
    // Channels 0 to 2 are already covered by Colour, so with five channels only 3 and 4 are added
    // singly. A lone channel has no Colour group and is added itself.
    if (i > 2 || n < 2) colourLayers_.addChannelGroup(new ChannelGroup(name, i, ChannelGroup::Plain), "");
  }
}

void ImageProvider::ClearChannels() {
  groupLayers_.clear();
  colourLayers_.clear();
}

bool ImageProvider::ReadTile(SimpleImage*, int, int, int) { return false; }

int ImageProvider::GetLevelWidth(int level) const { return reduced(width_, level); }

int ImageProvider::GetLevelHeight(int level) const { return reduced(height_, level); }

const char* ImageProvider::getPixelFormatName() const {
  switch (pixelFormat_) {
    case Pixel::UChar: return "8bit";
    case Pixel::Short: return "16bit";
    case Pixel::Half: return "16bit float";
    case Pixel::Float: return "32bit float";
    default: return "*undefined*";
  }
}

int ImageProvider::getPixelFormatDepth() const {
  switch (pixelFormat_) {
    case Pixel::Short:
    case Pixel::Half: return 2;
    case Pixel::Float: return 4;
    default: return 1;
  }
}

bool ImageProvider::getMetrics(int& tileWidth, int& tileHeight, int& levels, double) {
  tileWidth = GetTileWidth();
  tileHeight = GetTileHeight();
  levels = GetNumLevels();
  return true;
}

bool ImageProvider::Accept(std::string path, bool) { return EXRProvider::Accept(std::move(path)); }

void ImageProvider::SetFileName(std::string path) {
  // Only "/" separates path components here; a backslash or ":" belongs to the name.
  const std::size_t cut = path.find_last_of('/');
  // The name is taken before the move below empties path; "a/b.exr" gives "b.exr".
  SetName(cut == std::string::npos ? path : path.substr(cut + 1));
  fileName_.SetName(std::move(path));
}
