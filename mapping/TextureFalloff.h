// The falloff of one placement: a type and an animatable vector f that give a weight in
// [0, 1] at a point p relative to the placement's centre. Types: 0 Cubic (d = |p.x fx| +
// |p.y fy| + |p.z fz|), 1 Spherical (the root of the squares of those terms), 2 Linear X
// (d = p.x fx), 3 Linear Y, 4 Linear Z; weight = 1 - d limited to [0, 1]. No falloff
// (false, weight 1) when f is zero, for a linear type whose own component is 0, and for a
// type outside 0..4. Evaluate reads the vector as the last NewTime evaluated it and may
// run on any number of render threads; everything else runs on the interface thread.
#pragma once
#include <memory>

#include "framework/ChannelGroup.h"
#include "framework/Storeable.h"
#include "framework/VParm.h"
#include "framework/Vector3.h"
#include "framework/XPanelInterface.h"

class TextureFalloff : public hkit::Storeable, public hkit::XPanelView {
 public:
  static constexpr unsigned int kVectorId = 0x910F;
  static constexpr unsigned int kTypeId = 0x9110;
  static constexpr int kTypes = 5;

  // The group "Falloff" under the parent (made unique) and the vector (0, 0, 0) in it.
  TextureFalloff(const hkit::ChannelGroup& parent, const char* pluginName);
  // The vector first: the host wants its group empty when it goes.
  ~TextureFalloff();
  TextureFalloff(const TextureFalloff&) = delete;
  // The vector (value and envelope) and the type.
  TextureFalloff& operator=(const TextureFalloff& other);

  void NewTime(double time);
  // Whether a falloff applies, and the weight (1 when none); flag does not change it.
  bool Evaluate(hkit::Point3<double> p, bool flag, double& weight) const;

  // FLTY "FalloffType" (leaf, I2) and FLVA "FalloffValue" (the vector).
  const char* Save(const hkit::SaveState& state) override;
  const char* Load(const hkit::LoadState& state) override;

  // kVectorId: the host parameter; kTypeId: the address of the type; others null.
  void* DataGet(unsigned int vid) override;
  // kVectorId: 1; kTypeId: stores a type of 0..4 and returns 1 (another row is refused:
  // 0, unchanged); others 0.
  int DataSet(unsigned int vid, void* value) override;

  int getType() const { return type_; }
  void setType(int type) { type_ = type; }
  hkit::VParm& getVector() const { return *vector_; }
  const hkit::ChannelGroup& getGroup() const { return group_; }

 private:
  hkit::ChannelGroup group_;
  std::unique_ptr<hkit::VParm> vector_;
  int type_ = 0;
};
