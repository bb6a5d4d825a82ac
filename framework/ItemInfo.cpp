/*
 * Linear searches over the host's item chain: they start at first(type, nullptr) and follow next
 * until a null id, so each call reads the scene as it is at that moment. Name lookup feeds
 * FindItem, which wraps the id it gets in a new LWItem. findServer counts up through server
 * indices instead.
 */
#include "framework/ItemInfo.h"

#include <cstring>

#include "framework/LWItem.h"

namespace hkit {

int ItemInfo::FindIndex(LWItemID item, int type) const {
  const LWItemInfo* ii = getGlobal();
  if (!ii || !item) return -1;
  int index = 0;
  for (LWItemID i = ii->first(type, nullptr); i; i = ii->next(i), ++index)
    if (i == item) return index;
  return -1;
}

LWItemID ItemInfo::FindItemID(const std::string& name, int type) const {
  const LWItemInfo* ii = getGlobal();
  if (!ii || name.empty()) return nullptr;
  for (LWItemID i = ii->first(type, nullptr); i; i = ii->next(i)) {
    const char* n = ii->name(i);
    if (n && name == n) return i;
  }
  return nullptr;
}

LWItem* ItemInfo::FindItem(const std::string& name, int type) const {
  LWItemID id = FindItemID(name, type);
  return id ? new LWItem(id, type) : nullptr;
}

int ItemInfo::findServer(const char* serverClass, const char* serverName, LWItemID item) const {
  const LWItemInfo* ii = getGlobal();
  if (!ii || !ii->server || !serverName) return 0;
  // Indices start at 1, which leaves 0 free to mean absent. The null the host returns past the
  // last server ends the loop.
  for (int index = 1;; ++index) {
    const char* s = ii->server(item, serverClass, index);
    if (!s) return 0;
    if (std::strcmp(s, serverName) == 0) return index;
  }
}

int ItemInfo::CountItems(int type) const {
  const LWItemInfo* ii = getGlobal();
  if (!ii) return 0;
  int n = 0;
  for (LWItemID i = ii->first(type, nullptr); i; i = ii->next(i)) ++n;
  return n;
}

LWItem* ItemInfo::GetItemN(int type, int n) const {
  LWItemID found = nullptr;
  if (const LWItemInfo* ii = getGlobal(); ii && n >= 0) {
    LWItemID i = ii->first(type, nullptr);
    // In a list of two items, n = 2 steps twice and ends on null, which becomes the id of the
    // returned item.
    for (int k = 0; i && k < n; ++k) i = ii->next(i);
    found = i;
  }
  return new LWItem(found, type);
}

}  // namespace hkit
