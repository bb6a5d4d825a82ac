/*
 * Maps popup rows to the host's item chain. With the leading entry, row 1 is the first item, so
 * popName lowers the index by one before walking, and popCount adds the matching row.
 */
#include "framework/LWItemCallback.h"

#include "framework/LightWave.h"

namespace hkit {

int LWItemCallback::popCount() { return info_.CountItems(type_) + (leading_ ? 1 : 0); }

const char* LWItemCallback::popName(int index) {
  if (LightWave::isModeler()) return "(none)";
  if (leading_) {
    if (index == 0) return leadingText_;
    --index;
  }
  const LWItemInfo* f = info_.getGlobal();
  if (index < 0 || !f || !f->first || !f->next || !f->name) return "(none)";
  LWItemID item = f->first(type_, nullptr);
  for (int i = 0; item && i < index; ++i) item = f->next(item);
  const char* name = item ? f->name(item) : nullptr;
  return name ? name : "(none)";
}

}  // namespace hkit
