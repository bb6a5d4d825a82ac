// A named object. SetName(const char*) forwards to the virtual string form, so a class
// that overrides that form sees every rename.
#pragma once
#include <string>

namespace krv {

class Nameable {
 public:
  Nameable() = default;
  explicit Nameable(std::string name) : name_(std::move(name)) {}
  Nameable(const Nameable&) = default;
  virtual ~Nameable() = default;

  virtual Nameable& operator=(const Nameable& other) {
    if (this != &other) name_ = other.name_;
    return *this;
  }
  virtual void SetName(std::string name) { name_ = std::move(name); }
  // Null clears the name.
  virtual void SetName(const char* name) {
    if (!name)
      name_.clear();
    else
      SetName(std::string(name));
  }
  virtual const std::string& GetName() const { return name_; }

 private:
  std::string name_;
};

}  // namespace krv

namespace hkit {
// The same named object, as the wrapper's classes name it.
using Nameable = krv::Nameable;
}  // namespace hkit
