// OpenEXR's output stream over a TargetFile: buffered, every write checked. OpenEXR writes
// the tile offset table in its file's destructor and swallows any failure there; the
// TargetFile keeps that failure, so Finish and the commit after it still report it.
#pragma once
#include <OpenEXR/ImfIO.h>

#include <cstdint>
#include <vector>

#include "conversion/TargetFile.h"

class TargetStream : public Imf::OStream {
 public:
  explicit TargetStream(TargetFile& file);

  // Throw Iex::IoExc naming the target when the data cannot be written.
  void write(const char c[], int n) override;
  std::uint64_t tellp() override { return position; }
  void seekp(std::uint64_t pos) override;

  // Writes what is buffered; throws when that or any earlier write failed.
  void Finish();
  // From now on writes go nowhere (a failed or stopped conversion writes nothing more).
  void Discard() { discarded = true; }

 private:
  void flush();

  TargetFile& file;
  std::vector<char> buffer;
  // The file offset of buffer[0], and the write position.
  std::uint64_t bufferStart = 0;
  std::uint64_t position = 0;
  bool discarded = false;
};
