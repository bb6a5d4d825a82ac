// A fresh directory under the build's test-tmp folder, removed with everything in it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#ifndef ZM_TEST_TMP
#define ZM_TEST_TMP "/tmp"
#endif

namespace zmtest {

class TempDir {
 public:
  TempDir() {
    std::filesystem::create_directories(ZM_TEST_TMP);
    std::string pattern = std::string(ZM_TEST_TMP) + "/zm-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zmtest
