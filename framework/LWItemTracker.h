// The items one instance references: answers the host's item-use callback with their
// ids and applies the host's id changes to them. Items are not owned.
#pragma once
#include <memory>
#include <vector>

#include "framework/LWItem.h"

namespace hkit {

class LWItemTracker {
 public:
  LWItemTracker() = default;
  // A copy would track the other owner's items.
  LWItemTracker(const LWItemTracker&) = delete;
  LWItemTracker& operator=(const LWItemTracker&) = delete;

  // Appends the item (null ignored; duplicates allowed).
  void trackItem(LWItem* item);
  void trackItem(LWItem& item) { trackItem(&item); }
  // Removes the first entry of the item, if any.
  void unTrackItem(LWItem* item);
  void unTrackItem(LWItem& item) { unTrackItem(&item); }

  // The ids of the tracked items now, in order, ended by a null id; valid until the next
  // call or the tracker's end.
  const LWItemID* useItems();
  // ids: pairs (old, new) ended by a null old id; null changes nothing. Each item passes
  // through the pairs in order, so (A, B) then (B, C) takes A to C.
  void changeID(const LWItemID* ids);

  const std::vector<LWItem*>& getItems() const { return items_; }

 private:
  std::vector<LWItem*> items_;
  std::unique_ptr<LWItemID[]> ids_;
};

}  // namespace hkit
