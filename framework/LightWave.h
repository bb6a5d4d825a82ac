// Host facts: the global lookup of the latest activation and the host's kind and version.
#pragma once
#include <atomic>
#include <cstdint>

#include "hostapi/module.h"

namespace hkit {

// Global lookup of the latest activation; null before the first one. Render threads
// read it while an activation may store it, hence atomic.
extern std::atomic<GlobalLookupFunc*> SuperGlobal;

// Called at the start of every activation: stores the lookup, creates the module's
// message holder once, and re-reads the host facts.
void SetSuperGlobal(GlobalLookupFunc* global);

// Looks a global up through SuperGlobal; null when there is no lookup yet.
void* LookupGlobal(const char* name, int use);

// Decoding of the two host words, as pure functions.
struct HostFacts {
  std::uint32_t systemID = 0;
  std::uint32_t productInfo = 0;

  bool isModeler() const { return (systemID >> 28) == 0x1; }
  bool isScreamerNet() const { return (systemID >> 28) == 0x2; }
  bool isLayout() const { return (systemID >> 28) == 0x0; }
  int majorVersion() const { return static_cast<int>((productInfo & 0xF00000u) >> 20); }
  int minorVersion() const { return static_cast<int>((productInfo & 0xF0000u) >> 16); }
  // Compared unshifted.
  std::uint32_t build() const { return productInfo & 0xFFF0u; }
  // "NodeInputFuncs 2" from 9.5 on.
  bool useNodeInputFuncs2() const {
    return majorVersion() > 9 || (majorVersion() == 9 && minorVersion() > 4);
  }
  // The newer host mutex set from major version 9 on.
  bool useNewMutexSet() const { return majorVersion() > 8; }
  bool atLeast(int major, int minor) const {
    return majorVersion() > major || (majorVersion() == major && minorVersion() >= minor);
  }
};

class LightWave {
 public:
  static std::atomic<std::uint32_t> systemID;
  static std::atomic<std::uint32_t> productInfo;

  // Re-reads "System ID" and "Product Info"; a missing one reads as 0.
  static void Init();
  static HostFacts Facts() { return HostFacts{systemID.load(), productInfo.load()}; }
  static bool isModeler() { return Facts().isModeler(); }
  static bool isScreamerNet() { return Facts().isScreamerNet(); }
  static int majorVersion() { return Facts().majorVersion(); }
  static int minorVersion() { return Facts().minorVersion(); }
  static int GetNumCores();
};

}  // namespace hkit
