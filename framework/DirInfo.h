// The host's directory table ("Directory Info"): the directory of a type name such as
// "Content", "Settings" or "Images". A null or empty type means "Content".
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/files.h"

HKIT_GLOBAL_NAME(DirectoryInfoFunc, hostapi::kDirectoryInfoGlobal);

namespace hkit {

// The path separator. Only "/" separates components on this platform: a backslash and
// ":" are ordinary characters of file names ("back\slash.exr" is one file).
inline constexpr char fSeps[] = "/";
inline bool isSeparator(char c) { return c == '/'; }

class DirInfo : private GlobalBase<DirectoryInfoFunc> {
 public:
  explicit DirInfo(const char* type = "Content");
  ~DirInfo() override = default;

  using GlobalBase<DirectoryInfoFunc>::available;
  using GlobalBase<DirectoryInfoFunc>::getGlobal;

  // The directory of `type` (null: this object's type) ending in a separator ("/" is
  // added when needed); empty when the host has none, or an empty one. The result is
  // also kept until the next call.
  std::string GetDirectory(const char* type = nullptr);

  // path without this type's directory and one separator after it, when path lies in
  // that directory (the match ends at a separator or the end of path); otherwise path.
  std::string stripPath(const std::string& path) const;

  const char* getType() const { return type_.c_str(); }

 private:
  // The host's string for the type, null when it has none.
  const char* hostDirectory(const char* type) const;

  std::string type_;
  std::string scratch_;
};

}  // namespace hkit
