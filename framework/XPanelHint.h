// Words of XPanel hint tables: tags and ids, 32-bit values stored sign-extended, texts,
// tables and callbacks, each as one pointer-sized word.
#pragma once
#include <cstdint>

#include "hostapi/xpanel.h"

namespace hkit {

inline XPanelHintWord xpWord(unsigned long w) { return reinterpret_cast<XPanelHintWord>(static_cast<std::uintptr_t>(w)); }
// A 32-bit value, sign-extended into the word.
inline XPanelHintWord xpInt(std::int32_t v) { return reinterpret_cast<XPanelHintWord>(static_cast<std::intptr_t>(v)); }
inline XPanelHintWord xpPtr(const void* p) { return const_cast<void*>(p); }
template <class F>
XPanelHintWord xpFunc(F* f) {
  return reinterpret_cast<XPanelHintWord>(f);
}

}  // namespace hkit
