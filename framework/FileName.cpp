/*
 * Keeps a file name in two forms, a full name and a path and name relative to a host directory,
 * and converts between them. A stored or typed name is checked on disk to settle the full name,
 * which is then split. Saving joins the parts into one string and loading resolves that string
 * again, so files can be found under another machine's directory. The relative name is read from
 * the parts alone, so a newly set full name must be split before it shows there.
 */
#include "framework/FileName.h"

#include "framework/DirInfo.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "platform/RegularFile.h"

namespace hkit {

namespace {
// Position of the extension's dot: the last "." after the last separator.
std::size_t extensionDot(const std::string& s) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string::npos) return dot;
  const std::size_t sep = s.find_last_of(fSeps);
  // In "/u/v1.2/shot" the last dot belongs to a directory, so the name has no extension.
  return sep != std::string::npos && sep > dot ? std::string::npos : dot;
}

void replaceExtension(std::string& s, const std::string& ext) {
  const std::size_t dot = extensionDot(s);
  if (dot != std::string::npos) s.erase(dot);
  s += ext;
}
}  // namespace

FileName::FileName(const char* type) : type_(type && *type ? type : "Content") {}

bool FileName::setRelativeName(const std::string& name) {
  if (Exists(name)) {
    fullName_ = name;
    splitFileName();
    return true;
  }
  // Without a directory the candidate would be a name at the root.
  const std::string dir = DirInfo(type_.c_str()).GetDirectory();
  if (!dir.empty()) {
    // The directory already ends in a separator, so "Images/x.exr" becomes
    // "/u/Scene//Images/x.exr"; the split drops the extra one.
    const std::string candidate = dir + "/" + name;
    if (Exists(candidate)) {
      fullName_ = candidate;
      splitFileName();
      return true;
    }
  }
  fullName_ = name;
  splitFileName();
  return false;
}

std::string FileName::getRelativeName() {
  scratch_ = path_.empty() ? name_ : path_ + "/" + name_;
  return scratch_;
}

const char* FileName::getRelativeNameC() {
  getRelativeName();
  return scratch_.c_str();
}

std::string FileName::getPath() {
  splitFileName();
  return path_;
}

std::string FileName::getFileName() {
  splitFileName();
  return name_;
}

// With the directory "/u/Scene/", "/u/Scene/Images/x.exr" gives name "x.exr" and path "Images";
// "/tmp/x.exr" lies outside and keeps "/tmp".
void FileName::splitFileName() {
  std::string work = fullName_;
  const std::size_t sep = work.find_last_of(fSeps);
  if (sep == std::string::npos) {
    name_ = work;
    work.clear();
  } else {
    name_ = work.substr(sep + 1);
    work.erase(sep);
  }
  // The directory ends in a separator, so a match ends at a component; an empty one
  // (no such directory) never matches.
  const std::string dir = DirInfo(type_.c_str()).GetDirectory();
  inside_ = !dir.empty() && work.compare(0, dir.size(), dir) == 0;
  if (inside_) work.erase(0, dir.size());
  if (inside_) {
    const std::size_t first = work.find_first_not_of(fSeps);
    work.erase(0, first == std::string::npos ? work.size() : first);
  }
  // Trailing separators go because the joins add their own.
  const std::size_t last = work.find_last_not_of(fSeps);
  work.erase(last == std::string::npos ? 0 : last + 1);
  path_ = work;
}

void FileName::buildFullName() {
  splitFileName();
  std::string full;
  if (inside_) {
    std::string dir = DirInfo(type_.c_str()).GetDirectory();
    // A directory of "/" is trimmed to nothing here and gets its separator back below.
    const std::size_t last = dir.find_last_not_of(fSeps);
    dir.erase(last == std::string::npos ? 0 : last + 1);
    full = dir + "/";
  }
  if (!path_.empty()) full += path_ + "/";
  full += name_;
  fullName_ = full;
  built_ = true;
}

// Both forms change together, so they agree without a new split.
void FileName::setExtension(const std::string& ext) {
  replaceExtension(name_, ext);
  replaceExtension(fullName_, ext);
  built_ = false;
}

std::string FileName::extractExtension(const std::string& name) {
  const std::size_t dot = extensionDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileName::extractImageExtension(const std::string& label) {
  const std::size_t open = label.rfind('(');
  const std::size_t close = label.rfind(')');
  // For "OpenEXR (.exr)" the brackets are at 8 and 13, giving the 4 characters ".exr"; a label
  // such as ")(" gives nothing.
  if (open == std::string::npos || close == std::string::npos || close < open) return std::string();
  return label.substr(open + 1, close - open - 1);
}

bool FileName::Exists(const std::string& name) {
  // Runs on scene load for every saved name: a FIFO must not block it.
  return platform::isReadableRegularFile(name);
}

const char* FileName::Save(const SaveState& state) {
  state.writeStr(getRelativeNameC());
  return nullptr;
}

const char* FileName::Load(const LoadState& state) {
  char buffer[1024];
  state.readStr(buffer, sizeof buffer);
  if (buffer[0]) setRelativeName(buffer);
  return nullptr;
}

}  // namespace hkit
