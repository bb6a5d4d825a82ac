// Names of the plain-value globals and the small single-function services.
#pragma once

extern "C" {

// "LW Command Interface": runs one command text, returns the host's result.
typedef int HostCommandFunc(const char* command);

// "Instance Update": asks the host to refresh one instance of a server class.
typedef void InstanceUpdateFunc(const char* className, void* instance);

// A global that no host service answers is asked of the plug-ins' "Global" servers of
// that name: the host activates the server with this record as its local data, and the
// server sets `data` to what the lookup answers (null: not served).
struct GlobalServiceRecord {
  const char* id;
  void* data;
};

}  // extern "C"

namespace hostapi {

inline constexpr char kSystemIdGlobal[] = "System ID";
inline constexpr char kProductInfoGlobal[] = "Product Info";
inline constexpr char kCommandGlobal[] = "LW Command Interface";
inline constexpr char kInstanceUpdateGlobal[] = "Instance Update";

// Server class and interface version of plug-in globals.
inline constexpr char kGlobalServerClass[] = "Global";
inline constexpr int kGlobalServerVersion = 1;

// Host kinds in the top four bits of "System ID".
inline constexpr unsigned kHostKindMask = 0xF0000000u;
inline constexpr unsigned kHostLayout = 0x00000000u;
inline constexpr unsigned kHostModeller = 0x10000000u;
inline constexpr unsigned kHostRenderNode = 0x20000000u;

}  // namespace hostapi
