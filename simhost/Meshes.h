// Meshes of the scene's objects, as "LW Object Info 4" hands them out (meshInfo): vertices
// with positions, polygons of three or four (or more) vertices with a surface tag, and
// vertex maps whose vertices hold a continuous value, a value per polygon, both or none.
// An object without a mesh answers null.
//
// Every meshInfo call hands out a record of its own (with its own map selection) that its
// destroy entry gives back. The host's mesh access is not made for concurrent use, so
// the counters record how many mesh reads overlapped at most: a caller that serialises
// its reads keeps it at 1. Meshes are built by the test before rendering.
#pragma once
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/items.h"
#include "hostapi/meshes.h"
#include "simhost/Host.h"

namespace simhost {

class Meshes : public Service {
 public:
  explicit Meshes(Host& host);
  ~Meshes() override;

  // The first vertex or polygon gives the object a mesh.
  st_GCoreVertex* addVertex(LWItemID object, const std::array<float, 3>& position);
  // Throws std::invalid_argument for a vertex of another mesh.
  st_GCorePolygon* addPolygon(LWItemID object, const std::vector<st_GCoreVertex*>& vertices,
                              const std::string& surface = "");
  // An empty map; values are set per vertex.
  void addVMap(LWItemID object, FourCC type, const std::string& name, int dimension);
  void setValue(LWItemID object, FourCC type, const std::string& name, st_GCoreVertex* vertex,
                const std::vector<float>& value);
  void setPolygonValue(LWItemID object, FourCC type, const std::string& name, st_GCoreVertex* vertex,
                       st_GCorePolygon* polygon, const std::vector<float>& value);
  void removeMesh(LWItemID object);
  bool hasMesh(LWItemID object) const;
  std::vector<st_GCoreVertex*> vertices(LWItemID object) const;
  std::vector<st_GCorePolygon*> polygons(LWItemID object) const;
  std::array<float, 3> position(LWItemID object, st_GCoreVertex* vertex) const;
  // The polygon's vertices in order (not counted as a read); empty for an unknown one.
  std::vector<st_GCoreVertex*> polygonVertices(LWItemID object, st_GCorePolygon* polygon) const;

  struct Counters {
    int meshInfo = 0;  // records handed out
    int destroyed = 0;
    int polSize = 0, polVertex = 0, pntVLookup = 0, pntVSelect = 0, pntVGet = 0, pntVPGet = 0, scans = 0;
    int lastFrozen = -1;    // the frozen argument of the latest meshInfo
    int maxConcurrent = 0;  // most mesh calls in progress at one time
  };
  Counters counters() const;
  void resetCounters();
  // Records handed out and not given back.
  int liveRecords() const;

  // What "LW Object Info 4" answers (the scene's object-info table calls this).
  static HostMeshID meshInfo(LWItemID object, int frozen);

  // Objects of several layers: every call above that takes an object also takes
  // layer(object, n) for its layer n. Layer 0 is the object itself (the mesh meshInfo
  // answers); a layer exists while it has a mesh. What "Scene Objects 4" answers for an
  // object item: the highest layer number with a mesh plus 1 (1 for an object without
  // any), whether layer n exists, and a record of its mesh (null when it does not).
  static LWItemID layer(LWItemID object, int n);
  static int layerCount(LWItemID object);
  static bool hasLayer(LWItemID object, int n);
  static HostMeshID layerMesh(LWItemID object, int n);

 private:
  struct VMap {
    int dimension = 0;
    std::map<st_GCoreVertex*, std::vector<float>> values;
    std::map<std::pair<st_GCoreVertex*, st_GCorePolygon*>, std::vector<float>> polygonValues;
  };
  struct Mesh {
    std::vector<st_GCoreVertex*> vertexOrder;
    std::map<st_GCoreVertex*, std::array<float, 3>> positions;
    std::vector<st_GCorePolygon*> polygonOrder;
    std::map<st_GCorePolygon*, std::pair<std::vector<st_GCoreVertex*>, std::string>> polygons;
    std::map<std::pair<FourCC, std::string>, VMap> vmaps;
  };
  // One handed-out record: the table the module calls, and what it reads.
  struct Record {
    HostMesh table{};
    std::shared_ptr<const Mesh> mesh;
    const VMap* selected = nullptr;
  };
  class Reading;

  static Meshes* self();
  Mesh& meshOf(LWItemID object);
  VMap& vmapOf(LWItemID object, FourCC type, const std::string& name);
  HostMeshID handOut(LWItemID object, int frozen);
  static Record* recordOf(HostMesh* mesh) { return mesh ? static_cast<Record*>(mesh->priv) : nullptr; }

  mutable std::mutex mutex_;
  // Copy on write: a record keeps the mesh it was handed, whatever the test changes later.
  std::map<LWItemID, std::shared_ptr<Mesh>> meshes_;
  std::map<HostMesh*, std::unique_ptr<Record>> records_;
  std::uintptr_t serial_ = 0;
  Counters counters_;
  std::atomic<int> inside_{0};
};

}  // namespace simhost
