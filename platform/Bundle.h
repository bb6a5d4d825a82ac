// Stand-in for bundle loading: opens a loadable module by path and finds its symbols.
#pragma once
#include <string>

namespace platform {

class Bundle {
 public:
  Bundle() = default;
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  Bundle(Bundle&& other) noexcept;
  Bundle& operator=(Bundle&& other) noexcept;

  // Opens the file; false with error() set when it is not a loadable module. A name
  // without a "/" is a file in the current directory, never one the system's library
  // search finds.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  // Address of an exported symbol, or null.
  void* symbol(const char* name) const;
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
