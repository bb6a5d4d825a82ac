// The plug-in base of every instance that samples a streamed image: the texture layer,
// the shader and the three nodes. It embeds the instance's image selection and settings
// (imageInstance), holds the core services table for the instance's life, and owns what
// those servers share:
//   - the per-frame preparation the render threads read (NewTime): the footprint factor,
//     the render camera and its world position, the angle one frame pixel subtends, and
//     1 / world scale of every scene object;
//   - the render hooks, the item bookkeeping and the description text;
//   - the saved blocks of the texture layer and the shader: VERS, ZANM (the image
//     instance), then RVAL (texture layer) or SCHN, SCHM, SCHI (shader);
//   - the panel values and buttons every image panel has;
//   - the copy of settings from and to a host texture layer and the shader's automatic
//     sizing;
//   - listening on "krvZantoMapComRing", where the core announces a replaced image: each
//     instance then asks the host to refresh it through "Instance Update".
//
// Every operation runs on the host's interface thread. The render threads read, without
// a lock, the fields NewTime prepared (footprint factor, camera item and position, pixel
// angle, object scales, render mode) and the image instance's image, group, parameters,
// placement and corrector; only the constructor, NewTime, assignment, loading and the
// panel operations write them.
#pragma once
#include <map>
#include <string>

#include "framework/InstanceUpdate.h"
#include "framework/ItemHandler.h"
#include "framework/LoadState.h"
#include "framework/RenderHandler.h"
#include "framework/SaveState.h"
#include "framework/Storeable.h"
#include "framework/Texture.h"
#include "framework/Vector3.h"
#include "framework/XPanel.h"
#include "framework/comRingCommunicator.h"
#include "hostapi/surfaces.h"
#include "hostapi/textures.h"
#include "mapping/CoreServices.h"
#include "mapping/imageInstance.h"

class zantoMapPlugin : public virtual hkit::ItemHandler,
                       public virtual hkit::RenderHandler,
                       public virtual hkit::Storeable,
                       public hkit::comRingCommunicator {
 public:
  // What the type decides: the saved blocks and the layer copies.
  enum PluginType : std::int32_t { TextureLayer = 0, Shader = 1, Node = 3 };

  // The ring topic of image replacements, and its one event.
  static constexpr const char* kRingTopic = "krvZantoMapComRing";
  static constexpr int kImageReplaced = 1;
  // The least texture quality the footprint divides by (0.1%).
  static constexpr double kMinimumQuality = 0.001;

  // Acquires the core table (kept null when missing; the image instance reports it) and
  // listens on the ring topic when the host lets it. The derived server then sets the
  // server class name and host context, calls the image instance's Init and fills the
  // projection popup.
  explicit zantoMapPlugin(PluginType type);
  zantoMapPlugin(const zantoMapPlugin&) = delete;
  // The image instance (with a reference of its own to the same image) and the return
  // value; the per-frame fields wait for the next NewTime.
  zantoMapPlugin& operator=(const zantoMapPlugin& other);

  // Texture layer and shader only; blocks in any order, unknown ones skipped. Both answer
  // no error.
  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;
  // Lets go of the image, its parameters and placement, the object scales, the ring
  // listener and the core table.
  ~zantoMapPlugin() override;

  // Stores the mode (0 preview, 1 render; kept until the next Init) and starts the
  // image's render.
  const char* Init(int mode) override;
  // After a render (a mode other than 0) the image's tiles are released.
  void Cleanup() override;
  // The host texture layer of the instance (texture layer only), and the host texture a
  // proxy layer goes to.
  virtual HostTextureLayerID getLayerID() const = 0;
  virtual HostTextureID getTextureID() const = 0;
  // The host context as the shader's surface.
  virtual HostSurfaceID getSurfaceID() const { return static_cast<HostSurfaceID>(hostContext); }
  // The per-frame preparation; nothing without an image. No error text.
  const char* NewTime(int frame, double time) override;

  // 0x9111 "Low Res Preview", 0x9112 "Low Res FPrime", 0x912C "Return Value" (the
  // address of one integer shared by every instance, read at once); others go to the
  // image instance.
  virtual void* DataGet(unsigned int id);
  // The host's refresh code: 3 for the two switches (which act on every instance of the
  // module; turning "Low Res Preview" off warns every time), 1 for "Return Value"; others
  // go to the image instance.
  virtual int DataSet(hkit::XPanel& panel, unsigned int id, void* value);
  // "zantoMap: <image name>", or the product's name and version without an image.
  virtual const char* Describe();
  void ChangeID(const LWItemID* ids) override;
  const LWItemID* UseItems() override;
  // An image was replaced (any image): the group is resolved again from the current
  // source, then the host is asked to refresh this instance.
  void RingEvent(void* portData, int event, void* eventData) override;

  // Wires a view panel: the image instance's controls, in Modeler without the converter
  // and browser buttons, and the eight command buttons with this instance as their data.
  void PrepareView(hkit::XPanel& panel);
  // The host's button callback of those buttons.
  static void LWXPanelBtnClickFunc(LWXPanelID panel, int id);
  // The command buttons; ids without a command do nothing.
  virtual void ButtonClick(unsigned int id);

  // Settings from an image layer of a host texture, and the placement to one (values the
  // host does not report are not copied); the shader's placement sized and centred on
  // the bounding box of its surface's polygons (unchanged when the surface has none).
  void copyFromTextureLayer(const hkit::TextureLayer& source);
  void copyToTextureLayer(const hkit::TextureLayer& target);
  void autoSize();

  // 1 / quality as the footprint uses it: a quality below kMinimumQuality (0 and
  // negative ones included) or not finite counts as kMinimumQuality.
  static double inverseQuality(double quality);
  // scale times the largest absolute scaling component of the item and of each of its
  // ancestors at the time.
  static double getWorldScale(LWItemID item, double scale, double time);

  // ---- what the derived servers set and the render threads read ----
  PluginType getPluginType() const { return pluginType; }
  const char* getServerClassName() const { return serverClassName; }
  void setServerClassName(const char* name) { serverClassName = name; }
  void* getHostContext() const { return hostContext; }
  void setHostContext(void* context) { hostContext = context; }
  const zantoCoreFuncs* getCore() const { return core; }
  imageInstance& getImageInstance() { return instance; }
  const imageInstance& getImageInstance() const { return instance; }
  double getFootprintFactor() const { return footprintFactor; }
  const hkit::Vector3<double>& getCameraPosition() const { return cameraPosition; }
  LWItemID getCameraItem() const { return cameraItem; }
  double getPixelAngle() const { return pixelAngle; }
  int getLastRenderMode() const { return lastRenderMode; }
  const std::map<LWItemID, double>& getObjectScale() const { return objectScale; }
  bool getReturnValue() const { return returnValue; }
  void setReturnValue(bool on) { returnValue = on; }

 protected:
  // Asks the host to refresh this instance (the complete object, as create returned it).
  void updateInstance() const;
  // Fills the placement's projection popup: Planar, Cylindrical, Spherical, Cubic, Front
  // and, with withUV, UV (a server whose samples carry no mesh offers no UV).
  void offerProjections(bool withUV);
  void replaceImage();

  const char* serverClassName = nullptr;
  PluginType pluginType;
  void* hostContext = nullptr;
  std::map<LWItemID, double> objectScale;
  // Defined before the first new time: a preview sampled before it reads these.
  double footprintFactor = 1.0;
  hkit::Vector3<double> cameraPosition{0, 0, 0};
  LWItemID cameraItem = nullptr;
  double pixelAngle = 0.0;
  // The mode of the last Init; 0 until the first render (Cleanup keeps it).
  int lastRenderMode = 0;
  std::string description;
  zantoMap::CoreServicesHandle coreHandle;
  const zantoCoreFuncs* core = nullptr;
  bool returnValue = false;
  imageInstance instance;
  hkit::InstanceUpdate instanceUpdate;
};
