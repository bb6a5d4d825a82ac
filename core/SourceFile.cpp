/*
 * Opens a regular file read-only and serves reads at explicit offsets through one descriptor,
 * which the SourceFile closes when destroyed. ReadAt keeps no position, while SourceFileStream
 * adds one on top and turns errors and short reads into exceptions. The stream shares ownership of
 * the file, so the descriptor stays open as long as the stream exists.
 */
#include "core/SourceFile.h"

#include <Iex.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

std::shared_ptr<SourceFile> SourceFile::Open(const std::string& path) {
  // Without O_NONBLOCK opening a FIFO would wait for a writer.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  try {
    return std::shared_ptr<SourceFile>(new SourceFile(fd, static_cast<std::int64_t>(st.st_size), path));
  } catch (...) {
    ::close(fd);
    throw;
  }
}

SourceFile::~SourceFile() { ::close(fd_); }

std::int64_t SourceFile::ReadAt(void* buffer, std::uint64_t size, std::uint64_t offset) const {
  auto* out = static_cast<char*>(buffer);
  std::uint64_t done = 0;
  while (done < size) {
    // pread may return less than asked: if 30 of 100 bytes at offset 50 arrive, the next call asks
    // for 70 at offset 80.
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

// The base is initialised before file_, so Path() is read before the pointer is moved from.
SourceFileStream::SourceFileStream(std::shared_ptr<SourceFile> file)
    : Imf::IStream(file->Path().c_str()), file_(std::move(file)) {}

bool SourceFileStream::read(char c[], int n) {
  if (n < 0) THROW(Iex::InputExc, "negative read from " << fileName());
  const std::int64_t got = file_->ReadAt(c, static_cast<std::uint64_t>(n), position_);
  if (got < 0)
    THROW(Iex::InputExc, "cannot read " << fileName() << ": " << std::error_code(errno, std::generic_category()).message());
  // Advances by what arrived even when the read is short, so tellg() then reports where the data
  // ended.
  position_ += static_cast<std::uint64_t>(got);
  if (got < n) THROW(Iex::InputExc, "unexpected end of " << fileName());
  return static_cast<std::int64_t>(position_) < file_->Size();
}
