#include "platform/Bundle.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

Bundle::~Bundle() { close(); }

Bundle::Bundle(Bundle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

Bundle& Bundle::operator=(Bundle&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool Bundle::open(const std::string& path) {
  close();
  if (path.empty()) {
    error_ = "no file name";
    return false;
  }
  // A name without a directory is a file in the current directory, as a path names it;
  // the loader's library search would otherwise find (and initialise) a system library.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_LOCAL keeps two modules' symbols apart, as separate bundles are. Loaded code
  // stays mapped after close (RTLD_NODELETE): a module's registry lives until the
  // process ends, and its static objects may still be referenced.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : ("cannot open " + file);
    return false;
  }
  error_.clear();
  return true;
}

void Bundle::close() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

void* Bundle::symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace platform
