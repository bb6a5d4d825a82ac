// The scene's vertex maps of one type ("TXUV": texture UV maps) as a popup, optionally led
// by "(none)"; through "Scene Objects 4".
#pragma once
#include "framework/PopUpCallback.h"
#include "framework/SceneObjects.h"
#include "hostapi/io.h"

namespace hkit {

class VMapCallbacks : public PopUpCallback {
 public:
  explicit VMapCallbacks(FourCC type = hostapi::fourCC('T', 'X', 'U', 'V'), bool leadingNone = true)
      : type_(type), leading_(leadingNone) {}
  ~VMapCallbacks() override = default;

  // The host's number of vertex maps of the type, plus 1 with the leading entry.
  int popCount() override;
  // "(none)" at row 0 with the leading entry; then the host's names ("" past the end).
  const char* popName(int index) override;

  FourCC getType() const { return type_; }

 private:
  FourCC type_;
  SceneObjects objects_;
  bool leading_;
};

}  // namespace hkit
