// Searches over the host's loaded objects ("Scene Objects 4").
#pragma once
#include <memory>
#include <set>
#include <string>

#include "framework/GlobalBase.h"
#include "framework/MeshInfo.h"
#include "hostapi/items.h"
#include "hostapi/surfaces.h"

HKIT_GLOBAL_NAME(st_LWObjectFuncs, hostapi::kObjectFuncsGlobal);

namespace hkit {

class SceneObjects : private GlobalBase<st_LWObjectFuncs> {
 public:
  SceneObjects() = default;
  ~SceneObjects() override = default;

  using GlobalBase<st_LWObjectFuncs>::available;
  using GlobalBase<st_LWObjectFuncs>::getGlobal;

  // Index of the first object matching name: in the modeller by reference name first,
  // then (in Layout at once) by file name; -1 when none.
  int findObject(const std::string& name) const;
  // The surfaces whose owning object is this object (by reference name); empty for -1.
  std::set<HostSurfaceID> getSurfaces(int object) const;

  // The object's layers: numbers from 0 below layerCount (0 without the global or for
  // -1), some of which may not exist. The mesh of an existing layer is handed over for one
  // use: the MeshInfo owns it and gives it back when it goes (no mesh when the layer does
  // not exist).
  int layerCount(int object) const;
  bool hasLayer(int object, int layer) const;
  std::unique_ptr<MeshInfo> layerMesh(int object, int layer) const;
};

}  // namespace hkit
