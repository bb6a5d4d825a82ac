// The image core's tiled source, as a scene's image is used: the acceptance test, the
// opening, samples of every level through every group (texels, filtered spots,
// gradients, every wrap mode), the thumbnail, and the eviction passes and purge of
// frames going by.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "FuzzSupport.h"
#include "core/Pixmap.h"
#include "core/zantoCoreImage.h"

namespace {

// A failed tile throws once per frame; the others read zeros.
template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

void sampleLevels(const zantoCoreImage& image, const ChannelGroup* group) {
  const int n = std::min(group->GetNumChannels(), kMaxGroupValues);
  for (int level = 0; level < image.GetNumLevels(); ++level) {
    const TileSet* table = image.GetLevel(level);
    const int w = table->GetLevelWidth(), h = table->GetLevelHeight();
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        float out[kMaxGroupValues] = {};
        const int x = static_cast<int>(static_cast<std::int64_t>(w - 1) * i / 2);
        const int y = static_cast<int>(static_cast<std::int64_t>(h - 1) * j / 2);
        guarded([&] { table->getTexel(out, x, y, group, n); });
      }
  }
  const CI_Tile wraps[] = {CI_Tile(0), CI_Tile(1), CI_Tile(2), CI_Tile(3)};
  const double points[][2] = {{0.5, 0.5}, {0.0, 0.0}, {0.999, 0.001}, {-1.25, 2.75}, {1e9, -3e7}};
  const double extents[] = {0.0, 1e-4, 0.05, 1.0};
  for (int k = 0; k < 5; ++k)
    for (int e = 0; e < 4; ++e) {
      UVPoint p(points[k][0], points[k][1]);
      const CI_Tile u = wraps[(k + e) % 4], v = wraps[(k + 2 * e) % 4];
      float colour[4] = {};
      float alpha = 0, du = 0, dv = 0;
      guarded([&] { image.EvaluateSpot(p, extents[e], extents[e] * 0.5, 0.25, group, colour, alpha, u, v); });
      guarded([&] { image.EvaluateSimpleGradient(p, extents[e], 0.25, group, du, dv, u, v); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = zmfuzz::writeInput("tiled.exr", data, size);
  try {
    if (!zantoCoreImage::ValidFile(path.c_str())) return 0;
    zantoCoreImage image(path.c_str());
    ImageProvider* source = image.GetSource();
    if (!source) return 0;
    int frame = 0;
    for (bool colour : {false, true}) {
      int groups = 0;
      for (const Layer& layer : source->GetLayers(colour))
        for (const auto& group : layer) {
          if (++groups > 6) break;
          sampleLevels(image, group.get());
          image.NewTime(++frame);
        }
    }
    guarded([&] {
      Pixmap thumbnail(17, 11, &image);
      float rgba[4];
      for (int y = 0; y < 11; y += 5)
        for (int x = 0; x < 17; x += 8) thumbnail.getPixel(x, y, rgba);
    });
    image.NewTime(++frame);
    image.NewTime(++frame);
    image.Purge(true);
    (void)image.usedMemory();
  } catch (const std::exception&) {
    // Refused or damaged: reported to the caller, as the core services report it.
  }
  return 0;
}
