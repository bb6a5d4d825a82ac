// The interface activation of a server class T ("...Interface" servers): hands the host's
// interface record to the instance's Interface operation (XPanelInterface). Versions 4
// and later are accepted.
#pragma once
#include "framework/AdaptorGuard.h"
#include "framework/LightWave.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T>
class XPanelAdaptor {
 public:
  static constexpr int kMinVersion = hostapi::kInterfaceVersion;

  // local: the host's LWInterface, whose first field is the instance; a record without
  // an instance is refused as bad local data.
  static int Interface(int version, GlobalLookupFunc* global, void* local, void* serverData) noexcept {
    if (version < kMinVersion) return hostapi::kVersionRefused;
    if (!local) return hostapi::kActivated;
    auto* iface = static_cast<LWInterface*>(local);
    if (!iface->instance) return hostapi::kLocalRefused;
    return guardedAction("Xpanel::Interface", static_cast<int>(hostapi::kActivationFailed), [&] {
      SetSuperGlobal(global);
      return static_cast<T*>(iface->instance)->Interface(version, iface, serverData);
    });
  }
};

}  // namespace hkit
