#include "conversion/TargetFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions the target gets: those of the file it replaces, otherwise what creating
// it would have given (mkstemp's own 0600 would hide the texture from other users, a
// render farm's for one). The mask is read without changing it, as other threads of the
// host may be creating files meanwhile.
mode_t modeFor(const std::string& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 0777;
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  return 0666 & ~mask;
}

}  // namespace

TargetFile::TargetFile(std::string name) : target(std::move(name)) {
  // The rename would put the picture in place of a device, a pipe or a directory's entry
  // (as root, "/dev/null" itself): only a regular file, or no file, may be replaced.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    throw std::runtime_error("cannot write " + target + ": it is not a regular file");
  buffer.reserve(kBufferBytes);
  std::string pattern = directoryOf(target) + "/." + baseOf(target) + ".XXXXXX";
  fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    const int error = errno;
    throw std::runtime_error("cannot create " + target + ": " + std::strerror(error));
  }
  temporary = std::move(pattern);
}

TargetFile::~TargetFile() {
  if (!committed) Discard();
}

void TargetFile::fail(const char* what, int error) {
  if (failure.empty()) failure = target + ": " + what + ": " + std::strerror(error);
}

bool TargetFile::Write(const void* data, std::size_t size, std::uint64_t offset) {
  if (discarded || committed || !failure.empty()) return false;
  const char* bytes = static_cast<const char*>(data);
  if (!buffer.empty() && offset != bufferStart + buffer.size() && !flush()) return false;
  if (buffer.size() + size > kBufferBytes && !flush()) return false;
  if (size >= kBufferBytes) return writeOut(bytes, size, offset);
  if (buffer.empty()) bufferStart = offset;
  buffer.insert(buffer.end(), bytes, bytes + size);
  return true;
}

bool TargetFile::flush() {
  const bool written = buffer.empty() || writeOut(buffer.data(), buffer.size(), bufferStart);
  buffer.clear();
  return written;
}

bool TargetFile::writeOut(const char* bytes, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
      return false;
    }
    if (n == 0) {
      fail("cannot write", ENOSPC);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

void TargetFile::Commit() {
  if (discarded || committed) throw std::logic_error(target + " was already finished");
  flush();
  if (failure.empty() && ::fchmod(fd, modeFor(target)) != 0) fail("cannot set the file's permissions", errno);
  const int closing = fd;
  fd = -1;
  // A close can report a write that failed late (a full disk, a network file system).
  if (::close(closing) != 0) fail("cannot close", errno);
  if (failure.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) fail("cannot rename the finished file", errno);
  if (!failure.empty()) {
    Discard();
    throw std::runtime_error(failure);
  }
  committed = true;
}

void TargetFile::Discard() noexcept {
  if (committed || discarded) return;
  discarded = true;
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!temporary.empty()) ::unlink(temporary.c_str());
}

bool TargetFile::SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
