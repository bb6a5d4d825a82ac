// Searches over the host's item lists ("LW Item Info 3"). Every search walks the list of
// one type in the host's order; without the global every search finds nothing.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(st_LWItemInfo, hostapi::kItemInfoGlobal);

namespace hkit {

class LWItem;

class ItemInfo : private GlobalBase<st_LWItemInfo> {
 public:
  ItemInfo() = default;
  ~ItemInfo() override = default;

  using GlobalBase<st_LWItemInfo>::available;
  using GlobalBase<st_LWItemInfo>::getGlobal;

  // 0-based position of the item in the list of its type; -1 for a null item or an item
  // not in the list.
  int FindIndex(LWItemID item, int type) const;
  // The first item of the type whose name equals name exactly; null for an empty name or
  // no match.
  LWItemID FindItemID(const std::string& name, int type) const;
  // A new item (the caller deletes it) holding FindItemID's id and the type; null when
  // none.
  LWItem* FindItem(const std::string& name, int type) const;
  // 1-based index of the server of that class and name attached to the item (null: the
  // scene); 0 when absent.
  int findServer(const char* serverClass, const char* serverName, LWItemID item) const;
  int CountItems(int type) const;
  // A new item (the caller deletes it) holding the n-th item (0-based) of the type and the
  // type; its id is null when the list is shorter.
  LWItem* GetItemN(int type, int n) const;
  // True when an item of the type has this id.
  bool HasItem(LWItemID item, int type) const { return FindIndex(item, type) >= 0; }
  // The item types a host knows: objects, lights, cameras, bones.
  static bool KnownType(int type) { return type >= hostapi::kObjectItem && type <= hostapi::kBoneItem; }
};

}  // namespace hkit
