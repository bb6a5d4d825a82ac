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
  static constexpr int kMinVersion = LWINTERFACE_VERSION;

  // local: the host's LWInterface, whose first field is the instance.
  static int Interface(int version, GlobalFunc* global, void* local, void* serverData) noexcept {
    if (version < kMinVersion) return AFUNC_BADVERSION;
    if (!local) return AFUNC_OK;
    return guardedAction("Xpanel::Interface", static_cast<int>(AFUNC_BADAPP), [&] {
      SetSuperGlobal(global);
      auto* iface = static_cast<LWInterface*>(local);
      return static_cast<T*>(iface->inst)->Interface(version, iface, serverData);
    });
  }
};

}  // namespace hkit
