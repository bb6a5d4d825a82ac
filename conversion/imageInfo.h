// The facts a probe reports about a source file before it is converted. The caller owns
// the record; a probe fills what it learns and leaves the rest as it was.
#pragma once
#include <cstdint>
#include <string>

struct imageInfo {
  // The source's format text; empty means there is no usable source.
  std::string format;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Samples per pixel.
  std::int32_t channels = 0;
  // Bytes of one sample.
  std::int32_t bytesPerChannel = 0;
  // 1 when the samples have more than 8 bits; only the PNG probe sets it.
  std::int32_t sixteenBit = 0;
};
