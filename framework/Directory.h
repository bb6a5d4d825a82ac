// Small directory utilities: listing a directory, testing for one, creating the
// directories along a file's path.
#pragma once
#include <filesystem>
#include <string>

namespace hkit {

class Directory {
 public:
  explicit Directory(const std::string& path);
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The next entry's name ("." and ".." never appear); null at the end or when the
  // directory did not open. Valid until the next call.
  const char* getEntry();

 private:
  std::filesystem::directory_iterator it_;
  std::string entry_;
};

// True when path exists and is a directory.
bool isDirectory(const std::string& path);

// Creates, with permissions 0777 under the process's creation mask, the directory named
// by every prefix of path that ends before a "/", except the first "/" met: for an
// absolute path that is the root, for a relative one the first component, taken to
// exist. The part after the last "/" is never created, so a file's full name can be
// passed. Failures are ignored. Only the first 1023 characters are considered.
void makeAllDirectories(const std::string& path);

}  // namespace hkit
