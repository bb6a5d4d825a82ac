// Base part of handlers that reference scene items: answers the host's item-use and
// id-change callbacks from the instance's tracker.
#pragma once
#include "framework/LWItemTracker.h"
#include "hostapi/items.h"

namespace hkit {

class ItemHandler {
 public:
  ItemHandler() = default;
  ItemHandler(const ItemHandler&) = delete;
  // Each instance tracks its own items.
  ItemHandler& operator=(const ItemHandler&) { return *this; }
  virtual ~ItemHandler() = default;

  // Null-terminated; valid until the next call.
  virtual const LWItemID* UseItems() { return tracker.useItems(); }
  // Pairs (old, new) ended by a null old id.
  virtual void ChangeID(const LWItemID* ids) { tracker.changeID(ids); }

  LWItemTracker& getTracker() { return tracker; }

 protected:
  LWItemTracker tracker;
};

}  // namespace hkit
