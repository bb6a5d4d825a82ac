/*
 * Lists a directory one name per call and creates the directories leading to a file; filesystem
 * errors end the listing or are ignored.
 */
#include "framework/Directory.h"

#include <sys/stat.h>

#include <system_error>

namespace hkit {

Directory::Directory(const std::string& path) {
  std::error_code ec;
  it_ = std::filesystem::directory_iterator(path, ec);
  if (ec) it_ = std::filesystem::directory_iterator();
}

const char* Directory::getEntry() {
  if (it_ == std::filesystem::directory_iterator()) return nullptr;
  // The name is copied before the step because increment replaces the current entry. If the step
  // fails, this name is still returned and the next call gives null.
  entry_ = it_->path().filename().string();
  std::error_code ec;
  it_.increment(ec);
  if (ec) it_ = std::filesystem::directory_iterator();
  return entry_.c_str();
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

void makeAllDirectories(const std::string& path) {
  char buffer[1024];
  bool first = true;
  std::size_t n = 0;
  for (char c : path) {
    // Room is kept for the NUL; what does not fit is not looked at.
    if (n + 1 >= sizeof buffer) break;
    if (c == '/') {
      // For "/a/b/f" the first slash is passed over, then "/a" and "/a/b" are made, parents first.
      if (!first) {
        buffer[n] = '\0';
        ::mkdir(buffer, 0777);
      }
      first = false;
    }
    buffer[n++] = c;
  }
}

}  // namespace hkit
