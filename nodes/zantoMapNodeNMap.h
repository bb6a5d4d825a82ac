// The normal-map node, Node Editor server "zantoMapProNMap": samples the image like the
// other nodes, takes three of the sample's four components (red, green, blue, alpha) as
// an encoded normal t = (c - origin) x scale x sign, and delivers it on "Normal" either
// through the object's transformation ("Object Space") or in the spot's tangent frame
// ("Tangent Space"). The result is not normalised.
//
// Saved as VERS, ZANM (the image instance), NTYP, NORI, NSCL, ACHL, FCHL.
//
// Evaluate runs on many render threads at once and only reads the settings, the sign
// factors and the envelope values NewTime left; every other operation runs on the host's
// interface thread.
#pragma once
#include <memory>

#include "framework/LWNodeOutput.h"
#include "framework/VParm.h"
#include "nodes/NodeFront.h"
#include "nodes/zantoCachedNode.h"

class zantoMapNodeNMap : public zantoCachedNode, public zantoMapPlugin {
 public:
  static constexpr const char* kHostRefusal = "The zantoMap Normal Mapper node requires at least LightWave 9.3.";
  enum NormalType : int { ObjectSpace = 0, TangentSpace = 1 };

  zantoMapNodeNMap(void* serverData, void* context, const char** error);
  ~zantoMapNodeNMap() override;
  // The plug-in base, type, channels, flips and both envelopes; the sign factors follow
  // at the next new time. Nothing onto itself.
  zantoMapNodeNMap& operator=(const zantoMapNodeNMap& other);

  const char* Load(const hkit::LoadState& state) override;
  const char* Save(const hkit::SaveState& state) override;

  void Evaluate(LWNodalAccess* access, HostOutputID output, HostNodeValue value) override;
  int Interface(int version, LWInterface* local, void* serverData) override;
  // The plug-in base, then "NormalScale" and "NormalOrigin" at the time and the sign
  // factors from the flips.
  const char* NewTime(int frame, double time) override;
  const char* Init(int mode) override { return zantoMapPlugin::Init(mode); }
  void Cleanup() override { zantoMapPlugin::Cleanup(); }
  void ChangeID(const LWItemID* ids) override { zantoMapPlugin::ChangeID(ids); }
  const LWItemID* UseItems() override { return zantoMapPlugin::UseItems(); }
  HostTextureLayerID getLayerID() const override { return nullptr; }
  HostTextureID getTextureID() const override { return nullptr; }

  void* DataGet(unsigned int id) override;
  int DataSet(unsigned int id, void* value) override;
  void ButtonClick(unsigned int id) override { zantoMapPlugin::ButtonClick(id); }

  static void autoSizeCB(LWXPanelID panel, int control);

  // The component an assigned channel reads: 0 to 3 as stored, anything else red.
  static int usableChannel(int channel) { return channel >= 0 && channel <= 3 ? channel : 0; }

  int getNormalType() const { return normalType; }
  int getChannel(int axis) const { return channels[axis]; }
  bool getFlip(int axis) const { return flips[axis]; }
  double getSign(int axis) const { return signs[axis]; }
  hkit::VParm* getOrigin() const { return origin.get(); }
  hkit::VParm* getScale() const { return scale.get(); }
  HostOutputID outputID() const { return normal ? normal->output() : nullptr; }

 private:
  int normalType = TangentSpace;
  int channels[3] = {0, 0, 0};
  bool flips[3] = {false, false, false};
  // +1 until the first new time derives them from the flips.
  double signs[3] = {1.0, 1.0, 1.0};
  std::unique_ptr<hkit::VParm> origin;
  std::unique_ptr<hkit::VParm> scale;
  std::unique_ptr<hkit::LWNodeOutput> normal;
  zantoNodes::CommonInputs common;
};

// The popups' string lists: the normal map's components and kinds.
extern const char* const normChannelS[];
extern const char* const normDataS[];
