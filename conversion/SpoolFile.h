// A temporary file of this process: created with mkstemp (mode 0600) in $TMPDIR, or /tmp
// when that is not set, and removed by the destructor, whatever way the owner goes.
// Written at any offset while it is open for writing (small writes in order are gathered
// in a bounded buffer), then finished, then read at any offset. Offsets are 64-bit.
// Reads may come from one other thread at a time once writing is finished.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SpoolFile {
 public:
  // The file name starts with this, then mkstemp's six characters.
  static constexpr const char* kPrefix = "zan_tmp";

  // Throws std::system_error naming the directory when the file cannot be made.
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  const std::string& name() const { return name_; }
  bool isWriting() const { return writing_; }

  // Throws std::system_error when the bytes cannot be written, std::logic_error after
  // finishWriting.
  void write(std::int64_t offset, const void* data, std::size_t size);
  // Writes what is gathered; nothing can be written afterwards. Throws like write.
  void finishWriting();
  // Exactly size bytes at offset; throws std::runtime_error when the file ends first, or
  // std::system_error, or std::logic_error before finishWriting.
  void read(std::int64_t offset, void* data, std::size_t size) const;

  // The directory spool files are made in.
  static std::string directory();

 private:
  void flush();

  std::string name_;
  int fd_ = -1;
  bool writing_ = true;
  std::vector<unsigned char> gathered_;
  std::int64_t gatheredAt_ = 0;
};
