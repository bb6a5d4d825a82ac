// The ZIP and ZIPS chunks of an OpenEXR file decoded with libdeflate: zlib data holding
// the chunk's bytes split into even and odd halves and delta-coded. About twice as fast as
// zlib's inflate, which the library's own decode step uses.
#pragma once
#include <cstddef>

// Decodes `packedSize` bytes into exactly `size` bytes at `out`; false when the data is
// damaged or of another size. A chunk whose packed size is its size is stored raw and is
// copied. Safe on any number of threads at once.
bool DecodeZipChunk(const void* packed, std::size_t packedSize, void* out, std::size_t size);
