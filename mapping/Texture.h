// How one use of an image is placed on geometry: projection type and axis, size, position
// and rotation, the tiling, tile count and offset of each texture axis, world coordinates,
// the fixed front projection and its time, a reference object and camera, a UV map and a
// falloff. It owns the current projection, rebuilds it when the type changes (the new one
// starts from the old one's cached state), hands out clones and answers the placement
// controls of the panels.
//
// Everything but the Evaluate entries runs on the host's interface thread. The entries
// run on render threads and only forward to the current projection; nothing locks a
// Texture, which relies on the host not changing the placement while its samples render.
#pragma once
#include <cstdint>
#include <memory>

#include "framework/ChannelGroup.h"
#include "framework/ExtendedPopUp.h"
#include "framework/LWItemCallback.h"
#include "framework/LWItemTracker.h"
#include "framework/Nameable.h"
#include "framework/Storeable.h"
#include "framework/VParm.h"
#include "framework/XPanelInterface.h"
#include "hostapi/handlers.h"
#include "mapping/SpotGeometry.h"
#include "mapping/TextureFalloff.h"

class TextureProjection;

class Texture final : public hkit::Storeable, public hkit::XPanelView {
 public:
  // Projection types; a stored 6 (the former spherical-section projection) is read as
  // Spherical, and the factory builds a planar projection for any other value.
  enum TxType : std::int32_t {
    Planar = 0,
    Cylindrical = 1,
    Spherical = 2,
    Cubic = 3,
    Front = 4,
    UV = 5,
    SphericalSection = 6,
  };
  enum TxAxis : std::int32_t { AxisX = 0, AxisY = 1, AxisZ = 2 };

  // The name is not used. Creates the groups "Scale", "Position" and "Rotation" under the
  // parent, the falloff, the parameters (named for the host with pluginName), a planar
  // projection, and tracks the reference object and camera.
  Texture(const char* name, const hkit::ChannelGroup& parent, const char* pluginName);
  ~Texture();
  Texture(const Texture&) = delete;
  // Tiling, tile counts, offsets and front-projection time, axis, world coordinates, fixed
  // projection, the projection type, opacity, position, size, rotation, falloff, the
  // reference items, the UV map; not the segment parameters nor the current time.
  virtual Texture& operator=(const Texture& other);

  // ---- time ----
  // Evaluates every parameter at the time and re-times the projection (NewTime, cache,
  // NewTime).
  void NewTime(double time);
  // The texture layer's form: size, position and axis come with every sample, so only the
  // tile counts and the front-projection time are evaluated.
  void ProceduralNewTime(double time);
  const LWItemID* useItems() { return tracker_.useItems(); }
  void changeID(const LWItemID* ids) { tracker_.changeID(ids); }

  // ---- projection ----
  TxType& GetProjectionType() { return projectionType_; }
  // 6 shows the host's error message and becomes Spherical; the current type keeps the
  // projection object; another type builds its projection from the old one's state.
  void SetProjection(TxType type);
  // A new projection of the type's class (the caller owns it), started from the current
  // projection's cached state.
  TextureProjection* getProjectionCopy(TxType type);
  // Whether the server offers the type (an empty popup offers every kind).
  bool offers(TxType type);
  // A heap copy of the current projection (the caller owns it); null when none.
  TextureProjection* GetProjectionClone() const;
  TextureProjection* getProjection() const { return projection_.get(); }

  // Shader form and texture-layer form of the evaluation; false without a projection.
  bool Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& weight) const;
  bool Evaluate(const hkit::Point3<double>& texturePos, const hkit::Point3<double>& worldPos, int axis,
                const double* size, SpotGeometry& spot) const;

  // ---- saved state: 25 block kinds, three of them (WWRP, HWRP, TIME) read only ----
  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;

  // ---- panel ----
  void* DataGet(unsigned int vid) override;
  // The host's refresh code: 3 for the projection (the visible controls change), 1 for
  // the other placement values, 0 for a refused value; other ids go to the falloff.
  int DataSet(unsigned int vid, void* value) override;

  // The popup row of the UV map re-derived from its name (0: none or not in the scene).
  int deriveUVMapIndex();

  // ---- settings ----
  int getAxis() const { return axis_; }
  void setAxis(int axis) { axis_ = axis; }
  int getWorldCoordinates() const { return worldCoordinates_; }
  void setWorldCoordinates(int w) { worldCoordinates_ = w; }
  int getUTiling() const { return uTiling_; }
  int getVTiling() const { return vTiling_; }
  void setTiling(int u, int v) {
    uTiling_ = u;
    vTiling_ = v;
  }
  int getFixedProjection() const { return fixedProjection_; }
  void setFixedProjection(int f) { fixedProjection_ = f; }
  double getCurrentTime() const { return currentTime_; }
  int getUVMapIndex() const { return uvMapIndex_; }
  const std::string& getUVMapName() const { return uvMapName_.GetName(); }
  void setUVMapName(const char* name) { uvMapName_.SetName(name); }

  hkit::VParm& getSize() const { return *size_; }
  hkit::VParm& getPosition() const { return *position_; }
  hkit::VParm& getRotation() const { return *rotation_; }
  hkit::VParm& getUTiles() const { return *uTiles_; }
  hkit::VParm& getVTiles() const { return *vTiles_; }
  hkit::VParm& getUOffset() const { return *uOffset_; }
  hkit::VParm& getVOffset() const { return *vOffset_; }
  hkit::VParm& getFrontTime() const { return *frontTime_; }
  hkit::VParm& getOpacity() const { return *opacity_; }
  hkit::VParm& getSegmentLeft() const { return *segmentLeft_; }
  hkit::VParm& getSegmentTop() const { return *segmentTop_; }
  hkit::VParm& getSegmentWidth() const { return *segmentWidth_; }
  hkit::VParm& getSegmentHeight() const { return *segmentHeight_; }
  TextureFalloff& getFalloff() { return falloff_; }
  const TextureFalloff& getFalloff() const { return falloff_; }
  hkit::ExtendedPopUp<TxType>& getProjectionPopup() { return projectionPopup_; }
  hkit::LWItemCallback& getReferenceObject() { return referenceObject_; }
  const hkit::LWItemCallback& getReferenceObject() const { return referenceObject_; }
  hkit::LWItemCallback& getReferenceCamera() { return referenceCamera_; }
  const hkit::LWItemCallback& getReferenceCamera() const { return referenceCamera_; }
  const hkit::ChannelGroup& getSizeGroup() const { return sizeGroup_; }
  const hkit::ChannelGroup& getPositionGroup() const { return positionGroup_; }
  const hkit::ChannelGroup& getRotationGroup() const { return rotationGroup_; }

 private:
  // A reference popup's row from the item's position among the items of its type.
  void* referenceRow(hkit::LWItemCallback& item, int& row);
  int setReference(hkit::LWItemCallback& item, int& row, const void* value);

  hkit::ChannelGroup sizeGroup_;
  hkit::ChannelGroup positionGroup_;
  hkit::ChannelGroup rotationGroup_;
  hkit::LWItemTracker tracker_;
  TxType projectionType_ = Planar;
  int axis_ = 0;
  int worldCoordinates_ = 0;
  int uTiling_ = 1;
  int vTiling_ = 1;
  std::unique_ptr<hkit::VParm> uTiles_;
  std::unique_ptr<hkit::VParm> vTiles_;
  std::unique_ptr<hkit::VParm> uOffset_;
  std::unique_ptr<hkit::VParm> vOffset_;
  int fixedProjection_ = 0;
  double currentTime_ = 0.0;
  std::unique_ptr<hkit::VParm> frontTime_;
  int uvMapIndex_ = 0;
  hkit::Nameable uvMapName_;
  std::unique_ptr<TextureProjection> projection_;
  std::unique_ptr<hkit::VParm> opacity_;
  std::unique_ptr<hkit::VParm> position_;
  std::unique_ptr<hkit::VParm> size_;
  std::unique_ptr<hkit::VParm> rotation_;
  std::unique_ptr<hkit::VParm> segmentLeft_;
  std::unique_ptr<hkit::VParm> segmentTop_;
  std::unique_ptr<hkit::VParm> segmentWidth_;
  std::unique_ptr<hkit::VParm> segmentHeight_;
  TextureFalloff falloff_;
  hkit::ExtendedPopUp<TxType> projectionPopup_;
  hkit::LWItemCallback referenceObject_{hostapi::kObjectItem};
  hkit::LWItemCallback referenceCamera_{hostapi::kCameraItem};
  int referenceObjectRow_ = 0;
  int referenceCameraRow_ = 0;
};
