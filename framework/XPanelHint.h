// Words of XPanel hint tables: tags and ids, 32-bit values stored sign-extended, texts,
// tables and callbacks, each as one pointer-sized word. All but callbacks are made at
// compile time, so tables of them are constant data.
#pragma once
#include <cstdint>
#include <cstring>

#include "hostapi/xpanel.h"

namespace hkit {

constexpr XPanelHintWord xpWord(unsigned long w) { return XPanelHintWord(static_cast<std::uintptr_t>(w)); }
// A 32-bit value, sign-extended into the word.
constexpr XPanelHintWord xpInt(std::int32_t v) {
  return XPanelHintWord(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v)));
}
constexpr XPanelHintWord xpPtr(const void* p) { return XPanelHintWord(p); }
template <class F>
XPanelHintWord xpFunc(F* f) {
  return XPanelHintWord(reinterpret_cast<const void*>(f));
}

// A word as the host reads it, as a number or as an address (its bytes either way).
inline std::uintptr_t xpValueOf(const XPanelHintWord& w) {
  std::uintptr_t v;
  std::memcpy(&v, &w, sizeof v);
  return v;
}
inline const void* xpAddressOf(const XPanelHintWord& w) {
  const void* p;
  std::memcpy(&p, &w, sizeof p);
  return p;
}

}  // namespace hkit
