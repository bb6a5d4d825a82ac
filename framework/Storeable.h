// What persists in host state: scenes and settings files. Each operation returns an
// error text, null on success.
#pragma once

namespace hkit {

class LoadState;
class SaveState;

class Storeable {
 public:
  virtual const char* Load(const LoadState& state);
  virtual const char* Save(const SaveState& state);

 protected:
  Storeable() = default;
  Storeable(const Storeable&) = default;
  Storeable& operator=(const Storeable&) = default;
  // Holders delete through their own types; a Storeable pointer is never deleted.
  ~Storeable() = default;
};

inline const char* Storeable::Load(const LoadState&) { return nullptr; }
inline const char* Storeable::Save(const SaveState&) { return nullptr; }

}  // namespace hkit
