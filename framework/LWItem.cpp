/*
 * Stores a scene item reference as blocks, turns it back into a live host id on load, and derives
 * a number and transforms from what the host reports about the item. Load tries the name first and
 * falls back to the stored id, which must then match an item in the host's list. The transform
 * methods share one helper that reads a vector parameter and yields zeros when the service or the
 * id is missing.
 */
#include "framework/LWItem.h"

#include <climits>
#include <cstdint>

#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"

namespace hkit {

const LWBlockIdent LWItem::item_root[] = {
    {hostapi::fourCC('I', 'T', 'E', 'M'), "Item"},
    {hostapi::fourCC('I', 'T', 'I', 'D'), "ItemID"},
    {hostapi::fourCC('I', 'T', 'T', 'Y'), "ItemType"},
    {0, nullptr},
};

namespace {
constexpr FourCC kItem = hostapi::fourCC('I', 'T', 'E', 'M');
constexpr FourCC kItemID = hostapi::fourCC('I', 'T', 'I', 'D');
constexpr FourCC kItemType = hostapi::fourCC('I', 'T', 'T', 'Y');

Vector3<double> param(const LWItemInfo* ii, LWItemID id, int which, double time) {
  HostVector v = {0, 0, 0};
  if (ii && id) ii->param(id, which, time, v);
  return {v[0], v[1], v[2]};
}
}  // namespace

const char* LWItem::Save(const SaveState& state) {
  // In the modeller the name is left alone, so one loaded earlier is written back unchanged when
  // the object is saved there.
  if (!LightWave::isModeler()) {
    if (!id_) {
      name_ = "(none)";
    } else if (const LWItemInfo* ii = info_.getGlobal()) {
      if (const char* n = ii->name(id_)) name_ = n;
    }
  }
  if (!name_.empty()) {
    state.beginBlk(item_root[0], true);
    state.writeStr(name_.c_str());
    state.endBlk();
  }
  const unsigned int low = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(id_));
  state.beginBlk(item_root[1], true);
  state.writeU4(&low, 1);
  state.endBlk();
  const unsigned int type = static_cast<unsigned int>(type_);
  state.beginBlk(item_root[2], true);
  state.writeU4(&type, 1);
  state.endBlk();
  return nullptr;
}

const char* LWItem::Load(const LoadState& state) {
  bool knownType = true;
  // Each block found is closed by endBlk before the next search, even when its number could not be
  // read; the member then keeps its earlier value.
  while (FourCC block = state.findBlk(item_root)) {
    if (block == kItemID) {
      unsigned int v = 0;
      if (state.readU4(&v, 1) == 1) id_ = reinterpret_cast<LWItemID>(static_cast<std::uintptr_t>(v));
    } else if (block == kItemType) {
      unsigned int v = 0;
      if (state.readU4(&v, 1) == 1) {
        knownType = ItemInfo::KnownType(static_cast<int>(v));
        if (knownType) type_ = static_cast<int>(v);
      }
    } else if (block == kItem) {
      char buffer[1024];
      state.readStr(buffer, sizeof buffer);
      name_ = buffer;
    }
    state.endBlk();
  }
  // A type the host does not know names no item: the host's item lists are never walked
  // with it, and the item keeps its type and holds none.
  if (!knownType) {
    id_ = nullptr;
    return nullptr;
  }
  // The lookup waits until the loop is done because it needs both the name and the type, and the
  // blocks may come in any order.
  if (!LightWave::isModeler() && !name_.empty()) {
    if (LWItemID found = info_.FindItemID(name_, type_)) {
      id_ = found;
      return nullptr;
    }
  }
  // The id is only a number from the file: the host is never handed one that names no
  // item of the stored type.
  if (id_ && !info_.HasItem(id_, type_)) id_ = nullptr;
  return nullptr;
}

int LWItem::getExtension() const {
  const char* n = "(none)";
  if (id_) {
    const LWItemInfo* ii = info_.getGlobal();
    n = ii ? ii->name(id_) : nullptr;
    if (!n) n = "";
  }
  const std::string name(n);
  // Scans backwards: end stops just after the last digit, begin at the first digit of that run.
  // "Wing12_v3b" gives end 9 and begin 8, so the value is 3, not 12.
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] < '0' || name[end - 1] > '9')) --end;
  std::size_t begin = end;
  while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
  long long value = 0;
  // Without digits begin equals end and the value stays 0. The test after each digit caps the
  // result at INT_MAX long before the long long itself could overflow.
  for (std::size_t i = begin; i < end; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void LWItem::transformToWorld(Point3<double>& p, double time) const {
  const LWItemInfo* ii = info_.getGlobal();
  if (!ii || !id_) return;
  auto rounded = [&](int which) {
    Vector3<double> v = param(ii, id_, which, time);
    return Vector3<double>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
  };
  const Vector3<double> pos = rounded(hostapi::kParamPosition), right = rounded(hostapi::kParamRight), up = rounded(hostapi::kParamUp),
                        fwd = rounded(hostapi::kParamForward);
  // The loop overwrites p one component at a time, so the products read a copy; otherwise y would
  // be computed from the new x.
  const Point3<double> in = p;
  for (int i = 0; i < 3; ++i) p[i] = pos[i] + in.x * right[i] + in.y * up[i] + in.z * fwd[i];
}

Matrix4x4<double> LWItem::getObjectToWorld(double time) const {
  const LWItemInfo* ii = info_.getGlobal();
  Matrix4x4<double> m;
  // With the axes as rows, a row vector (x, y, z, 1) times this matrix gives the same sum as
  // transformToWorld, but without the rounding to float. Without an item the first three rows are
  // all zero and the last is 0, 0, 0, 1.
  const Vector3<double> rows[4] = {param(ii, id_, hostapi::kParamRight, time), param(ii, id_, hostapi::kParamUp, time),
                                   param(ii, id_, hostapi::kParamForward, time), param(ii, id_, hostapi::kParamPosition, time)};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = rows[r][c];
    m[r][3] = r == 3 ? 1.0 : 0.0;
  }
  return m;
}

Matrix4x4<double> LWItem::getWorldTransform(double time) const {
  Matrix4x4<double> m = getObjectToWorld(time);
  const Vector3<double> w = param(info_.getGlobal(), id_, hostapi::kParamWorldPosition, time);
  // Only columns 0 to 2 are replaced, so the 1 in the corner and the three axis rows stay as
  // getObjectToWorld set them.
  for (int c = 0; c < 3; ++c) m[3][c] = w[c];
  return m;
}

}  // namespace hkit
