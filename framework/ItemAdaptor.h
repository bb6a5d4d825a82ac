// Item callbacks of a handler class T (UseItems, ChangeID of ItemHandler).
#pragma once
#include "framework/AdaptorGuard.h"
#include "hostapi/handlers.h"

namespace hkit {

// Static functions with the signatures the host calls. Each casts the opaque instance straight to
// T, so the pointer given to the host must come from a T*, not from a pointer to one of its bases.
template <class T>
class ItemAdaptor {
 public:
  static const LWItemID* UseItems(HostInstance instance) noexcept {
    return guardedAction("Item::UseItems", static_cast<const LWItemID*>(nullptr),
                         [&] { return static_cast<T*>(instance)->UseItems(); });
  }

  static void ChangeID(HostInstance instance, const LWItemID* ids) noexcept {
    guardedAction("Item::ChangeID", [&] { static_cast<T*>(instance)->ChangeID(ids); });
  }

  static void Fill(ItemFunctions* item) {
    item->useItems = &UseItems;
    item->changeID = &ChangeID;
  }
};

}  // namespace hkit
