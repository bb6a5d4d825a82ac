// A reference to one scene item that survives saving and loading: saved with its name,
// id and type, found again by name after loading.
#pragma once
#include <string>

#include "framework/ItemInfo.h"
#include "framework/Matrix4x4.h"
#include "framework/Storeable.h"
#include "framework/Vector3.h"
#include "hostapi/items.h"

namespace hkit {

class LWItem : public Storeable {
 public:
  // "ITEM" "Item", "ITID" "ItemID", "ITTY" "ItemType", end.
  static const LWBlockIdent item_root[];

  LWItem() = default;
  explicit LWItem(LWItemID id, int type = hostapi::kObjectItem) : id_(id), type_(type) {}
  LWItem(const LWItem&) = default;
  LWItem& operator=(const LWItem&) = default;
  // Deleted through base pointers (the popups and the items that searches hand out).
  virtual ~LWItem() = default;

  // Outside the modeller the name is refreshed from the host first ("(none)" for no
  // item); then "ITEM" (when the name is not empty), "ITID" (low 32 bits), "ITTY".
  const char* Save(const SaveState& state) override;
  // Reads the three blocks in any order; outside the modeller and with a name, the item
  // of the stored type with that name is taken. Otherwise the id read is kept only when an
  // item of the stored type has it; else the item is null.
  const char* Load(const LoadState& state) override;

  LWItemID getID() const { return id_; }
  void setID(LWItemID id) { id_ = id; }
  int getType() const { return type_; }
  void setType(int type) { type_ = type; }
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  // Value of the last run of decimal digits of the host name ("(none)" for no item); 0
  // when it has no digit.
  int getExtension() const;
  // p = position + p.x right + p.y up + p.z forward at the time, parameters rounded to
  // single precision first.
  void transformToWorld(Point3<double>& p, double time) const;
  // Rows: right, up, forward (0 in column 3), position (1 in column 3).
  Matrix4x4<double> getObjectToWorld(double time) const;
  // The same with the world position in the last row.
  Matrix4x4<double> getWorldTransform(double time) const;

 protected:
  ItemInfo info_;
  LWItemID id_ = nullptr;
  int type_ = hostapi::kObjectItem;
  std::string name_;
};

}  // namespace hkit
