/*
 * Answers questions about scene objects by index, from the host's object table fetched at each
 * call. findObject turns a name into the index that the other methods take, and its -1 for no
 * match makes them answer empty, 0, false or null.
 */
#include "framework/SceneObjects.h"

#include "framework/LWSurface.h"
#include "framework/LightWave.h"

namespace hkit {

namespace {
// The lowest matching index wins: a name held by rows 1 and 3 gives 1. Null texts are skipped.
int firstMatch(int n, const char* (*text)(int), const std::string& name) {
  if (!text) return -1;
  for (int i = 0; i < n; ++i) {
    const char* t = text(i);
    if (t && name == t) return i;
  }
  return -1;
}
}  // namespace

int SceneObjects::findObject(const std::string& name) const {
  const LWObjectFuncs* of = getGlobal();
  if (!of) return -1;
  const int n = of->numObjects();
  if (n <= 0) return -1;
  // In Modeler the reference name is tried first, and the file name only when no reference
  // matches.
  if (LightWave::isModeler())
    if (int i = firstMatch(n, of->refName, name); i >= 0) return i;
  return firstMatch(n, of->filename, name);
}

std::set<HostSurfaceID> SceneObjects::getSurfaces(int object) const {
  std::set<HostSurfaceID> result;
  const LWObjectFuncs* of = getGlobal();
  if (object == -1 || !of) return result;
  LWSurface surfaces;
  const LWSurfaceFuncs* sf = surfaces.getGlobal();
  const char* ref = of->refName(object);
  if (!sf || !ref) return result;
  // Copied so that the comparisons do not depend on the host keeping ref intact during the later
  // calls.
  const std::string owner(ref);
  for (HostSurfaceID s = sf->first(); s; s = sf->next(s)) {
    const char* o = sf->sceneObject(s);
    if (o && owner == o) result.insert(s);
  }
  return result;
}

int SceneObjects::layerCount(int object) const {
  const LWObjectFuncs* of = getGlobal();
  if (object < 0 || !of || !of->layerCount) return 0;
  return of->layerCount(object);
}

bool SceneObjects::hasLayer(int object, int layer) const {
  const LWObjectFuncs* of = getGlobal();
  return object >= 0 && layer >= 0 && of && of->hasLayer && of->hasLayer(object, layer) != 0;
}

std::unique_ptr<MeshInfo> SceneObjects::layerMesh(int object, int layer) const {
  const LWObjectFuncs* of = getGlobal();
  if (object < 0 || layer < 0 || !of || !of->layerMesh) return nullptr;
  HostMesh* mesh = of->layerMesh(object, layer);
  return mesh ? std::make_unique<MeshInfo>(mesh, true) : nullptr;
}

}  // namespace hkit
