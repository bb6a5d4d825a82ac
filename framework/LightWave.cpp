#include "framework/LightWave.h"

#include <cstdlib>

#include "framework/LWMessage.h"
#include "hostapi/globals.h"
#include "platform/System.h"

namespace hkit {

std::atomic<GlobalLookupFunc*> SuperGlobal{nullptr};
std::atomic<std::uint32_t> LightWave::systemID{0};
std::atomic<std::uint32_t> LightWave::productInfo{0};

void* LookupGlobal(const char* name, int use) {
  GlobalLookupFunc* g = SuperGlobal.load(std::memory_order_acquire);
  return g ? g(name, use) : nullptr;
}

namespace {
// Lives from the first activation to process exit; its destruction at exit gives the
// message service back.
LWMessage* moduleMessage = nullptr;
void releaseModuleMessage() {
  delete moduleMessage;
  moduleMessage = nullptr;
}
}  // namespace

void SetSuperGlobal(GlobalLookupFunc* global) {
  SuperGlobal.store(global, std::memory_order_release);
  static const bool once = [] {
    moduleMessage = new LWMessage;
    std::atexit(releaseModuleMessage);
    return true;
  }();
  (void)once;
  LightWave::Init();
}

void LightWave::Init() {
  // Plain values returned in place of a pointer; the low 32 bits are the word.
  auto word = [](const char* name) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(LookupGlobal(name, hostapi::kLookupTransient)));
  };
  systemID.store(word(hostapi::kSystemIdGlobal));
  productInfo.store(word(hostapi::kProductInfoGlobal));
}

int LightWave::GetNumCores() { return platform::processorCount(); }

}  // namespace hkit
