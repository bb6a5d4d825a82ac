/*
 * Keeps bytes in a temporary file that is first written, then read. Small consecutive writes
 * collect in one buffer, which flush puts in the file; finishWriting empties and frees it and
 * switches the object to reading. Reads and writes pass explicit offsets, so no file position is
 * shared.
 */
#include "conversion/SpoolFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace {

// Writes smaller than this are gathered; larger ones go to the file as they come.
constexpr std::size_t kGather = std::size_t(1) << 20;

[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

void checkRange(std::int64_t offset, std::size_t size) {
  // Subtracting from the maximum avoids overflow in offset + size: with 10 bytes, an offset 5
  // below the maximum is refused.
  if (offset < 0 || size > std::size_t(std::numeric_limits<off_t>::max()) ||
      offset > std::numeric_limits<off_t>::max() - off_t(size))
    throw std::length_error("spool file: offset out of range");
}

}  // namespace

std::string SpoolFile::directory() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the constructor can look at the last character.
  return dir && *dir ? dir : "/tmp";
}

SpoolFile::SpoolFile() {
  std::string pattern = directory();
  if (pattern.back() != '/') pattern += '/';
  pattern += kPrefix;
  pattern += "XXXXXX";
  // Replaces the six X's in place, so pattern then holds the real name.
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) fail("cannot create a temporary file in " + directory());
  name_ = pattern;
  gathered_.reserve(kGather);
}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(name_.c_str());
}

void SpoolFile::write(std::int64_t offset, const void* data, std::size_t size) {
  if (!writing_) throw std::logic_error("spool file " + name_ + " is no longer written");
  checkRange(offset, size);
  // Rows mostly come in order: they join what is gathered while they follow it.
  const bool follows = offset == gatheredAt_ + std::int64_t(gathered_.size());
  // The buffer holds one unbroken run: 100 bytes gathered at 1000 are continued only by offset
  // 1100. Flushing first also lets later bytes win where writes overlap.
  if (!follows || gathered_.size() + size > kGather) flush();
  if (size >= kGather) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const ssize_t n = ::pwrite(fd_, bytes, size, off_t(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write the temporary file " + name_);
      }
      bytes += n;
      offset += n;
      size -= std::size_t(n);
    }
    return;
  }
  if (gathered_.empty()) gatheredAt_ = offset;
  const auto* bytes = static_cast<const unsigned char*>(data);
  gathered_.insert(gathered_.end(), bytes, bytes + size);
}

void SpoolFile::flush() {
  std::size_t done = 0;
  while (done < gathered_.size()) {
    const ssize_t n = ::pwrite(fd_, gathered_.data() + done, gathered_.size() - done, off_t(gatheredAt_ + std::int64_t(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write the temporary file " + name_);
    }
    done += std::size_t(n);
  }
  // Reached only on success; after a failure the bytes stay gathered.
  gathered_.clear();
}

void SpoolFile::finishWriting() {
  if (!writing_) return;
  flush();
  writing_ = false;
  // Swapping frees the memory, which clear() would keep.
  std::vector<unsigned char>().swap(gathered_);
}

void SpoolFile::read(std::int64_t offset, void* data, std::size_t size) const {
  if (writing_) throw std::logic_error("spool file " + name_ + " is read before it is finished");
  checkRange(offset, size);
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    // A call may deliver fewer bytes than asked for, so the loop continues behind them.
    const ssize_t n = ::pread(fd_, bytes, size, off_t(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot read the temporary file " + name_);
    }
    if (n == 0) throw std::runtime_error("the temporary file " + name_ + " ends before the rows asked for");
    bytes += n;
    offset += n;
    size -= std::size_t(n);
  }
}
