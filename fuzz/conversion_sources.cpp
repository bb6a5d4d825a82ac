// The conversion job's file sources, as the tiled writer drives them: the probes, then
// each reader made, two band buffers of the writer's band height prepared, and every band
// read from the top row down, the last one exactly as high as the rows left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "FuzzSupport.h"
#include "conversion/EXRReader.h"
#include "conversion/EXRWriter.h"
#include "conversion/PNGReader.h"

namespace {

// The smallest band the converter offers (tile 32): the most bands for the time.
constexpr int kBandRows = 32;
// What a fuzz run may spend on the two bands; the writer's own budget is kWriterMemoryBudget.
constexpr double kBandBudget = 64.0 * 1024 * 1024;

void readBands(ConversionReader& reader) {
  const std::int64_t width = reader.GetWidth();
  const std::int64_t height = reader.GetFullHeight();
  if (width < 1 || height < 1) return;
  double sampleBytes = 0;
  std::vector<WriterChannelCost> costs;
  for (NamedImageChannel* channel : reader.GetChannelList()) {
    const int bytes = channel->GetType() == Pixel::UChar ? 1 : channel->GetType() == Pixel::Short || channel->GetType() == Pixel::Half ? 2 : 4;
    sampleBytes += bytes;
    costs.push_back({bytes, Pixel::Half});
  }
  // The writer refuses what exceeds its budget before it prepares a band.
  if (WriterWorkingMemory(width, height, kBandRows, costs, 1) > kWriterMemoryBudget) return;
  const int rows = static_cast<int>(std::min<std::int64_t>(kBandRows, height));
  if (2.0 * static_cast<double>(width) * rows * sampleBytes > kBandBudget) return;
  Image bands[2];
  reader.PrepareTarget(bands[0], rows);
  reader.PrepareTarget(bands[1], rows);
  int cur = 0;
  for (std::int64_t y = 0; y < height; y += kBandRows) {
    bands[cur].SetDimension(static_cast<int>(width), static_cast<int>(std::min<std::int64_t>(kBandRows, height - y)));
    reader.ReadNextScanlines(bands[cur]);
    cur = 1 - cur;
  }
}

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const std::exception&) {
    // A damaged source fails its conversion with the message.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = zmfuzz::writeInput("source", data, size);
  imageInfo info;
  guarded([&] {
    if (EXRReader::isValidFile(path, info)) {
      EXRReader reader(path);
      readBands(reader);
    }
  });
  guarded([&] {
    if (PNGReader::isValidFile(path, info)) {
      PNGReader reader(path);
      readBands(reader);
    }
  });
  return 0;
}
