// Searches over the host's loaded objects ("Scene Objects 4").
#pragma once
#include <set>
#include <string>

#include "framework/GlobalBase.h"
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
};

}  // namespace hkit
