// Holder of the host's "LW Server Info"; whether the host offers it is what is asked.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(LWServerInfo, hostapi::kServerInfoGlobal);

namespace hkit {

class ServerInfo : public GlobalBase<LWServerInfo> {};

}  // namespace hkit
