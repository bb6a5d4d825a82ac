/*
 * Keeps borrowed item pointers, lists their ids for the host and rewrites the ids when the host
 * changes them. An item must be untracked before it is destroyed, because both callbacks
 * dereference every entry.
 */
#include "framework/LWItemTracker.h"

#include <algorithm>

namespace hkit {

void LWItemTracker::trackItem(LWItem* item) {
  if (item) items_.push_back(item);
}

void LWItemTracker::unTrackItem(LWItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
}

const LWItemID* LWItemTracker::useItems() {
  // The extra slot holds the ending null, so an empty tracker still returns a list.
  ids_ = std::make_unique<LWItemID[]>(items_.size() + 1);
  for (std::size_t i = 0; i < items_.size(); ++i) ids_[i] = items_[i]->getID();
  ids_[items_.size()] = nullptr;
  return ids_.get();
}

void LWItemTracker::changeID(const LWItemID* ids) {
  if (!ids) return;
  for (LWItem* item : items_) {
    LWItemID id = item->getID();
    for (const LWItemID* pair = ids; pair[0]; pair += 2)
      if (id == pair[0]) id = pair[1];
    item->setID(id);
  }
}

}  // namespace hkit
