// A file name kept relative to one host directory type ("Content" by default), so that
// scenes and settings move between machines: path is relative to the type's directory
// when the file lies inside it (no leading or trailing separator), else absolute (no
// trailing separator). Saved as one string, its relative name; the block around it is
// the caller's.
#pragma once
#include <string>

#include "framework/Storeable.h"

namespace hkit {

class FileName : public Storeable {
 public:
  explicit FileName(const char* type = "Content");

  // Resolves a stored or typed name: the name itself when that file exists, else the
  // name under the type's directory when that exists, else the name unchanged (false).
  bool setRelativeName(const std::string& name);

  // path + "/" + name, or name alone when path is empty.
  std::string getRelativeName();
  // The same, valid until the next call.
  const char* getRelativeNameC();

  // Split the full name first, then return the part.
  std::string getPath();
  std::string getFileName();

  // The full name as last set or built; setting it does not split.
  const std::string& getFullName() const { return fullName_; }
  void setFullName(const std::string& fullName) { fullName_ = fullName; }

  // Splits the full name at its last separator into path and name; the path loses the
  // type's directory when the full name begins with it.
  void splitFileName();
  // Splits, then rebuilds the full name from directory, path and name; sets built.
  void buildFullName();

  // Replaces the extension (from the last "." after the last separator) of name and full
  // name by ext, which carries its own dot; appends ext when there is none. Clears built.
  void setExtension(const std::string& ext);

  // The text from the last "." after the last separator, dot included; empty when none.
  static std::string extractExtension(const std::string& name);
  // The text between the last "(" and the last ")" of a label such as "OpenEXR (.exr)".
  static std::string extractImageExtension(const std::string& label);
  // True when the name is a regular file that can be opened for reading (a directory, a
  // FIFO or a device is none).
  static bool Exists(const std::string& name);

  bool isBuilt() const { return built_; }
  bool isInside() const { return inside_; }
  const char* getType() const { return type_.c_str(); }

  const char* Save(const SaveState& state) override;
  // An empty string leaves the name as it was; a name found nowhere is kept as read.
  const char* Load(const LoadState& state) override;

 private:
  std::string type_;
  std::string name_;
  std::string path_;
  std::string fullName_;
  std::string scratch_;
  bool built_ = false;
  bool inside_ = false;
};

}  // namespace hkit
