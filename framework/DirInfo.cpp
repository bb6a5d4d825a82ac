#include "framework/DirInfo.h"

namespace hkit {

namespace {
const char* typeOrContent(const char* type) { return type && *type ? type : "Content"; }
}  // namespace

DirInfo::DirInfo(const char* type) : type_(typeOrContent(type)) {}

const char* DirInfo::hostDirectory(const char* type) const {
  DirectoryInfoFunc* f = getGlobal();
  return f ? f(typeOrContent(type)) : nullptr;
}

std::string DirInfo::GetDirectory(const char* type) {
  const char* dir = hostDirectory(type ? type : type_.c_str());
  // An empty directory is no directory: "/" alone would put every absolute name inside.
  if (!dir || !*dir) {
    scratch_.clear();
    return scratch_;
  }
  scratch_ = dir;
  if (!isSeparator(scratch_.back())) scratch_ += '/';
  return scratch_;
}

std::string DirInfo::stripPath(const std::string& path) const {
  const char* d = hostDirectory(type_.c_str());
  if (!d || !*d) return path;
  const std::string dir(d);
  if (path.compare(0, dir.size(), dir) != 0) return path;
  // "/u/Scene2/x.exr" does not lie in "/u/Scene": the match must end at a component.
  const bool boundary = isSeparator(dir.back()) || path.size() == dir.size() || isSeparator(path[dir.size()]);
  if (!boundary) return path;
  std::size_t rest = dir.size();
  if (rest < path.size() && isSeparator(path[rest])) ++rest;
  return path.substr(rest);
}

}  // namespace hkit
