/*
 * Gathers OpenEXR's sequential writes into a 1 MiB buffer and hands them to the TargetFile by
 * offset; a full buffer, a seek or Finish empties it, and a kept failure surfaces there as an
 * exception.
 */
#include "conversion/TargetStream.h"

#include <OpenEXR/Iex.h>

#include <cstring>

namespace {
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
}

TargetStream::TargetStream(TargetFile& target) : Imf::OStream(target.Target().c_str()), file(target) {
  buffer.reserve(kBufferBytes);
}

void TargetStream::flush() {
  if (!buffer.empty() && !discarded) file.Write(buffer.data(), buffer.size(), bufferStart);
  buffer.clear();
  bufferStart = position;
  if (file.Failed() && !discarded) throw Iex::IoExc(file.Failure());
}

void TargetStream::write(const char c[], int n) {
  if (discarded || n <= 0) {
    position += n > 0 ? static_cast<std::uint64_t>(n) : 0;
    return;
  }
  if (buffer.size() + static_cast<std::size_t>(n) > kBufferBytes) flush();
  // With n this large the flush above ran unless the buffer was empty, so bufferStart equals
  // position and the block goes out uncopied.
  if (static_cast<std::size_t>(n) >= kBufferBytes) {
    position += static_cast<std::uint64_t>(n);
    if (!file.Write(c, static_cast<std::size_t>(n), bufferStart)) throw Iex::IoExc(file.Failure());
    bufferStart = position;
    return;
  }
  buffer.insert(buffer.end(), c, c + n);
  position += static_cast<std::uint64_t>(n);
}

void TargetStream::seekp(std::uint64_t pos) {
  flush();
  position = bufferStart = pos;
}

void TargetStream::Finish() { flush(); }
