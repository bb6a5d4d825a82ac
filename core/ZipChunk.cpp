#include "core/ZipChunk.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Decompressor {
  libdeflate_decompressor* state = libdeflate_alloc_decompressor();
  std::vector<unsigned char> inflated;
  ~Decompressor() {
    if (state) libdeflate_free_decompressor(state);
  }
};

}  // namespace

bool DecodeZipChunk(const void* packed, std::size_t packedSize, void* out, std::size_t size) {
  if (packedSize == size) {  // stored raw: no split, no deltas
    std::memcpy(out, packed, size);
    return true;
  }
  thread_local Decompressor decompressor;
  if (!decompressor.state) return false;
  decompressor.inflated.resize(size);
  unsigned char* t = decompressor.inflated.data();
  std::size_t got = 0;
  if (libdeflate_zlib_decompress(decompressor.state, packed, packedSize, t, size, &got) != LIBDEFLATE_SUCCESS ||
      got != size)
    return false;
  // Undo the deltas: each byte was stored as its difference to the one before, plus 128.
  for (std::size_t i = 1; i < size; ++i) t[i] = static_cast<unsigned char>(t[i - 1] + t[i] - 128);
  // Even bytes come first, odd bytes from (size + 1) / 2 on.
  auto* bytes = static_cast<unsigned char*>(out);
  const unsigned char* even = t;
  const unsigned char* odd = t + (size + 1) / 2;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    bytes[i] = *even++;
    bytes[i + 1] = *odd++;
  }
  if (size % 2) bytes[size - 1] = *even;
  return true;
}
