/*
 * Keeps one descriptor open for as long as the file object lives and layers a stream on it. ReadAt
 * gathers partial reads into one count and leaves the cause of an error in errno;
 * SourceFileStream::read turns a short count or an error into an exception and keeps the position,
 * which ReadAt only receives.
 */
#include "core/SourceFile.h"

#include <Iex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/RegularFile.h"

std::shared_ptr<SourceFile> SourceFile::Open(const std::string& path) {
  const int fd = platform::openRegularFile(path);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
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
  // pread may deliver less than asked, so each round continues behind what has arrived; an
  // interrupted call repeats the same step.
  while (done < size) {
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

SourceFileStream::SourceFileStream(std::shared_ptr<SourceFile> file)
    : Imf::IStream(file->Path().c_str()), file_(std::move(file)) {}

bool SourceFileStream::read(char c[], int n) {
  if (n < 0) THROW(Iex::InputExc, "negative read from " << fileName());
  const std::int64_t got = file_->ReadAt(c, static_cast<std::uint64_t>(n), position_);
  if (got < 0)
    THROW(Iex::InputExc, "cannot read " << fileName() << ": " << std::error_code(errno, std::generic_category()).message());
  // The position advances even when the read falls short: with 4 bytes left and n = 10 it moves by
  // 4 before the throw.
  position_ += static_cast<std::uint64_t>(got);
  if (got < n) THROW(Iex::InputExc, "unexpected end of " << fileName());
  return static_cast<std::int64_t>(position_) < file_->Size();
}
