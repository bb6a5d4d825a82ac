// A source file opened once and shared by every reader of one image source: only a
// regular file is taken (a FIFO or a device would block or never end), and reads name
// their offset (pread), so any number of threads read it at once without a lock.
// SourceFileStream is the library's input stream over it, with a position of its own.
#pragma once
#include <ImfIO.h>

#include <cstdint>
#include <memory>
#include <string>

class SourceFile {
 public:
  // The opened file, or null when the path cannot be opened or is not a regular file.
  static std::shared_ptr<SourceFile> Open(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Reads up to `size` bytes at `offset`; the count read (short only at the end of the
  // file), or -1 on an error (errno tells).
  std::int64_t ReadAt(void* buffer, std::uint64_t size, std::uint64_t offset) const;
  // The size when opened.
  std::int64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  SourceFile(int fd, std::int64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_;
  std::int64_t size_;
  std::string path_;
};

class SourceFileStream : public Imf::IStream {
 public:
  explicit SourceFileStream(std::shared_ptr<SourceFile> file);
  // Throws the library's input exception when fewer than n bytes are left or the read fails.
  bool read(char c[], int n) override;
  std::uint64_t tellg() override { return position_; }
  void seekg(std::uint64_t position) override { position_ = position; }

 private:
  std::shared_ptr<SourceFile> file_;
  std::uint64_t position_ = 0;
};
