// A walk over an OpenEXR file's headers before the library reads them. The library
// allocates what a header claims before it reads it: an attribute at its stated size, a
// preview at its stated pixel count, an offset table at the chunk count that the data
// window and tile size give, a tile or line buffer at the stated tile size or width. A
// file of a few bytes can claim gigabytes of each, so every such claim is checked first
// against what the file can hold:
//   - every attribute (and every string of a string vector, and a preview's pixels) lies
//     inside the file;
//   - the offset tables (8 bytes per chunk) fit in the bytes after the headers;
//   - one decoded chunk (a tile, or a block of scan lines) is at most kChunkBudget bytes,
//     or at most what the file could hold at deflate's greatest ratio (1032 : 1);
//   - with a tile edge limit, tiles are at most that many pixels each way;
//   - for a reader of the whole picture (a conversion source), the samples of level 0
//     fit in the file at the compression's greatest ratio (wholeImage).
// What the walk does not know (attribute types, values) is left to the library.
#pragma once
#include <cstdint>
#include <string>

class SourceFile;

namespace exrcheck {

// Decoded bytes of one chunk that any file may claim, whatever its size.
inline constexpr std::uint64_t kChunkBudget = 64u << 20;
// The image core takes tiles of at most this many pixels each way.
inline constexpr int kMaxTileEdge = 4096;

// Throws std::runtime_error naming the file and the claim when a header claims more than
// the file can hold (above); maxTileEdge 0: no limit on tile edges. A file that is no
// OpenEXR file, or of a version the walk does not know, passes: the library refuses it.
void CheckHeaders(const SourceFile& file, int maxTileEdge, bool wholeImage);

}  // namespace exrcheck
