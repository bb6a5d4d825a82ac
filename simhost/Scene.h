// The scene of this host: items of every type (objects, lights, cameras, bones) with ids,
// names, parents, attached servers and motion over time; the loaded objects with their
// file and reference names; vertex-map names; surfaces; cameras and the render camera;
// the frame and time. It answers "LW Item Info 3", "Scene Objects 4", "LW Object Info 4",
// "LW Scene Info 3", "LW Camera Info 2", "LW Time Info", "LW Server Info" and
// "Surface Functions 3".
//
// Motion: position, rotation (heading, pitch, bank, radians) and scaling relative to the
// parent, each component a keyed channel (linear between keys). Orientation of a row
// vector v: v * Rb * Rp * Rh, with heading about +Y, pitch about +X (nose down), bank
// about +Z; at rest right is +X, up +Y, forward +Z. The world axes are unit vectors of
// the rotations of the item and its parents; the world position applies the parents'
// scaling, rotation and position.
//
// Cameras: zoom factor Z and a frame of width w and height h pixels of aspect a give the
// field of view 2 atan(w a / (h Z)) across and 2 atan(1 / Z) up; zoom and pixel aspect
// are keyed channels like the motion. Scene info's frame size and pixel aspect are the
// render camera's (the aspect at time 0).
//
// Item ids hold the type in bits 28 to 31 (type + 1) and a serial number below, so they
// fit the 32 bits a scene file keeps.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/items.h"
#include "hostapi/surfaces.h"
#include "simhost/Host.h"
#include "simhost/KeyedChannel.h"

namespace simhost {

using Vec3 = std::array<double, 3>;

class Scene : public Service {
 public:
  explicit Scene(Host& host);
  ~Scene() override;

  // Items, listed per type in the order added. A bone's parent is its object or a bone.
  LWItemID addItem(int type, const std::string& name, LWItemID parent = nullptr);
  // An object item with the file and reference names "Scene Objects 4" reports.
  LWItemID addObject(const std::string& name, const std::string& fileName, const std::string& refName);
  void removeItem(LWItemID item);
  void renameItem(LWItemID item, const std::string& name);
  // Throws std::invalid_argument for unknown items and for a parent that would make a
  // cycle.
  void setParent(LWItemID item, LWItemID parent);
  void setObjectNames(LWItemID object, const std::string& fileName, const std::string& refName);
  // Keys of the motion channels (a key at time 0 sets a constant).
  void setPosition(LWItemID item, const Vec3& value, double time = 0);
  void setRotation(LWItemID item, const Vec3& hpb, double time = 0);
  void setScaling(LWItemID item, const Vec3& value, double time = 0);
  // A plug-in server attached to the item (null: to the scene), in order per class.
  void addServer(LWItemID item, const std::string& serverClass, const std::string& name);

  std::vector<LWItemID> items(int type) const;
  bool hasItem(LWItemID item) const;
  // What "LW Item Info 3" answers for a parameter.
  Vec3 param(LWItemID item, int which, double time) const;
  // A point in the item's own coordinates, in the world at the time (the item's and its
  // parents' scaling, rotation and position).
  Vec3 toWorld(LWItemID item, const Vec3& point, double time) const;

  void addVMap(FourCC type, const std::string& name);
  // Vertex-map names asked for past the count the host gave: a module fault.
  int vmapQueriesPastCount() const { return vmapPastCount_.load(); }
  // A surface owned by the object of that reference name.
  HostSurfaceID addSurface(const std::string& name, const std::string& objectRefName);
  // What "Surface Functions 3" answers for the surface's channel group and for the
  // texture of one of its channels (null until set).
  void setSurfaceGroup(HostSurfaceID surface, HostGroupID group);
  void setChannelTexture(HostSurfaceID surface, const std::string& channel, HostTextureID texture);

  // Without a render camera set, the first camera renders.
  void setRenderCamera(LWItemID camera);
  // From the time on (until a later switch) the camera renders; before the first switch
  // the camera above does. The scene info's frame size stays the one above.
  void switchRenderCamera(LWItemID camera, double time);
  // Keys of the camera's channels (a key at time 0 sets a constant).
  void setZoomFactor(LWItemID camera, double zoom, double time = 0);
  void setResolution(LWItemID camera, int width, int height);
  void setPixelAspect(LWItemID camera, double aspect, double time = 0);
  void setRenderThreads(int threads);

  // The frame is the time times the frame rate, rounded down.
  void setFramesPerSecond(double fps);
  void setFrame(int frame);
  void setTime(double time);
  const LWTimeInfo& timeInfo() const { return time_; }

  // A new id for an item of the type, as the host gives when ids change.
  LWItemID freshID(int type);
  // Gives the items the new ids of the pairs (old, new), all at once, and hands every
  // listener the host's list (old, new, ..., null, null), which it also returns.
  // Throws std::invalid_argument when two items would share an id.
  std::vector<LWItemID> changeIDs(const std::vector<std::pair<LWItemID, LWItemID>>& pairs);
  using ChangeIDListener = std::function<void(const LWItemID*)>;
  int addChangeIDListener(ChangeIDListener listener);
  void removeChangeIDListener(int handle);

 private:
  struct Item {
    LWItemID id = nullptr;
    int type = 0;
    std::string name;
    LWItemID parent = nullptr;
    KeyedChannel position[3], rotation[3], scaling[3];
    std::vector<std::pair<std::string, std::string>> servers;
    std::string fileName, refName;  // objects
    KeyedChannel zoom;  // cameras; 3.2 without keys
    int width = 640, height = 480;
    KeyedChannel pixelAspect;  // 1.0 without keys
  };
  struct Surface {
    HostSurfaceID id;
    std::string name;
    std::string object;
    HostGroupID group = nullptr;
    std::map<std::string, HostTextureID> textures;
  };
  using Matrix = std::array<std::array<double, 4>, 4>;

  static Scene* self();
  // f(scene) under the scene's lock; neutral when no scene is current.
  template <class R, class F>
  static R locked(R neutral, F&& f) {
    Scene* s = self();
    if (!s) return neutral;
    std::lock_guard<std::recursive_mutex> g(s->mutex_);
    return f(*s);
  }
  Item* find(LWItemID id);
  const Item* find(LWItemID id) const;
  Item& at(LWItemID id);
  const Item* renderCamera() const;
  const Item* renderCamera(double time) const;
  void refreshSceneInfo();
  Matrix local(const Item& item, double time, bool withScale) const;
  Matrix world(const Item& item, double time, bool withScale) const;
  LWItemID first(int type, LWItemID parent) const;
  LWItemID next(LWItemID item) const;
  const Item* ownerObject(const Item& bone) const;
  const char* server(LWItemID item, const char* serverClass, int index) const;
  const Item* object(int index) const;
  const Surface* surface(HostSurfaceID id) const;

  mutable std::recursive_mutex mutex_;
  std::list<Item> items_;  // stable addresses for the names handed out
  std::vector<std::pair<std::string, std::string>> sceneServers_;
  std::map<FourCC, std::deque<std::string>> vmaps_;
  std::atomic<int> vmapPastCount_{0};
  std::list<Surface> surfaces_;
  LWItemID renderCamera_ = nullptr;
  std::map<double, LWItemID> cameraSwitches_;
  std::uint32_t serial_ = 0;
  double fps_ = 30.0;
  std::map<int, ChangeIDListener> listeners_;
  int nextListener_ = 1;

  // Static storage: the module may keep these pointers beyond one host's life.
  static inline LWItemInfo itemInfo_{};
  static inline LWObjectFuncs objectFuncs_{};
  static inline LWObjectInfo objectInfo_{};
  static inline LWSceneInfo sceneInfo_{};
  static inline LWCameraInfo cameraInfo_{};
  static inline LWTimeInfo time_{};
  static inline LWServerInfo serverInfo_{};
  static inline LWSurfaceFuncs surfaceFuncs_{};
};

}  // namespace simhost
